#pragma once

#include <cstdio>

#include "domain/VX_DomainVectors.h"
#include "element/VX_ElementRef.h"
#include "element/VX_SolidMetric.h"

class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_ASourcePotentials;

// The largest edge count of a solid type (the 24-edge hexahedron): metrics made with
// kMaxSolidNodes and this bind every solid.
constexpr int kMaxSolidEdges = 24;

// Flux density (T) inside one solid element from the edge values of the vector
// potential: B = sum over the local edges e of s_e v_e curl w_e, s_e the element's
// edge-direction sign, v_e the edge's value (Wb), curl w_e the curl of the type's edge
// function at the point in global coordinates. Edges whose value is exactly 0 add
// nothing. The element's metric must be bound (VX_MetricSolidRef::BindMetric).
// edgeValue(e) gives the value of local edge e; it is called once per edge, inline.
template <class EdgeValue>
void B_from_edge_curls(const VX_MetricSolidRef& element, EdgeValue edgeValue, double* B);

// B at a hexahedron's reference point from the gradient cross products there: the sum
// over the point's curl steps of s (a cross[x] + b cross[y]), s = signedValue(edge) the
// edge's sign times its value, in edge order, an edge with s = 0 left out. The three
// sums stay in registers (nothing in the loop is stored to memory); each term is added
// component by component, its zero factor left out.
template <class SignedValue>
void sum_hexahedron_curls(const VX_ReferencePoint& point, const double (&cross)[3][3],
                          SignedValue signedValue, double* B) {
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  for (const VX_ReferencePoint::CurlStep& t : point.curl_steps) {
    const double s = signedValue(t.edge);
    if (s == 0.0) continue;
    const double* x = cross[t.x];
    const double* y = cross[t.y];
    switch (t.factors) {
      case VX_ReferencePoint::CurlStep::aOnly:
        b0 += s * (t.a * x[0]);
        b1 += s * (t.a * x[1]);
        b2 += s * (t.a * x[2]);
        break;
      case VX_ReferencePoint::CurlStep::bOnly:
        b0 += s * (t.b * y[0]);
        b1 += s * (t.b * y[1]);
        b2 += s * (t.b * y[2]);
        break;
      case VX_ReferencePoint::CurlStep::both:
        b0 += s * (t.a * x[0] + t.b * y[0]);
        b1 += s * (t.a * x[1] + t.b * y[1]);
        b2 += s * (t.a * x[2] + t.b * y[2]);
        break;
    }
  }
  B[0] = b0;
  B[1] = b1;
  B[2] = b2;
}

template <class EdgeValue>
void B_at_local_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                      EdgeValue edgeValue, double* B) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  metric.Evaluate(xi, eta, zeta);
  metric.ComputeEdgeCurls();
  B_from_edge_curls(element, edgeValue, B);
}

// B_at_local_point at a reference point of the element's type, with the same bits (for
// finite node coordinates). For the hexahedra the curls are summed from the point's
// terms without being stored, leaving out the terms with a zero factor: at a corner a
// quarter of the edges have no curl and half have one term, and an exact zero added to
// a sum that starts at +0 changes nothing.
template <class EdgeValue>
void B_at_reference_point(const VX_MetricSolidRef& element, const VX_ReferencePoint& point,
                          EdgeValue edgeValue, double* B) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  metric.EvaluateAt(point);
  if (!point.hexahedron) {
    metric.ComputeEdgeCurlsAt(point);
    B_from_edge_curls(element, edgeValue, B);
    return;
  }
  double cross[3][3];
  VX_SolidElementType::GradientCrossProducts(metric.Gradients(), cross);
  sum_hexahedron_curls(point, cross, [&](int e) { return element.EdgeSign(e) * edgeValue(e); },
                       B);
}

// B_at_reference_point at points[0 .. count) of the element's type with the same bits,
// B[k] at points[k], from the element's edge values (edgeValues[e] for local edge e).
// For the hexahedra under the Cartesian map the Jacobian, its inverse and the curls are
// formed in registers from the bound metric's nodes, each edge's sign taken once for all
// the points, and the metric is not evaluated (what it held before stays); other shapes
// and the modified cylindrical map go through B_at_reference_point point by point. The
// element's metric must be bound.
void B_at_reference_points(const VX_MetricSolidRef& element, const VX_ReferencePoint* points,
                           int count, const double* edgeValues, double (*B)[3]);

// The sum of B_at_local_point over the edge curls the element's metric holds.
template <class EdgeValue>
void B_from_edge_curls(const VX_MetricSolidRef& element, EdgeValue edgeValue, double* B) {
  const VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  const double* curls = metric.edge_curls.get();
  const int edges = metric.type->num_edges;
  double b[3] = {0.0, 0.0, 0.0};
  for (int e = 0; e < edges; ++e) {
    const double v = edgeValue(e);
    if (v == 0.0) continue;
    const double s = element.EdgeSign(e) * v;
    const double* c = curls + 3 * e;
    b[0] += s * c[0];
    b[1] += s * c[1];
    b[2] += s * c[2];
  }
  B[0] = b[0];
  B[1] = b[1];
  B[2] = b[2];
}

// Region bits of a solid's flag byte: its potential-region number (0 a total-potential
// region, 1 to 3 a reduced-potential region) and whether it lies in the interface
// layer of a reduced region.
inline int potential_region(const VX_SolidElement& solid) {
  return (solid.flags & VX_SolidElement::PotentialRegionMask) >> 1;
}
inline bool in_interface_layer(const VX_SolidElement& solid) {
  return (solid.flags & VX_SolidElement::TouchesInterfaceEdge) != 0;
}

// The formulation choices the post calculation depends on (POTENTIAL of the
// formulation card).
struct VX_FluxDensityOptions {
  bool reducedEverywhere = false;  // POTENTIAL 4, which takes no Joule heat or current density
};

// Whether the edge values of the element carry the source potential that must be
// subtracted to give the field its potential stands for: an element of the interface
// layer of a reduced region, whose edges on the interface hold the total potential
// (the unknown they share with the total region) while the element's own field is the
// reduced one. Only the interface edges have source values, and an element of a total
// region takes their total potential as it is, whatever the formulation.
inline bool subtract_source(const VX_SolidElement& solid) { return in_interface_layer(solid); }

// B at (xi, eta, zeta) of an element of the own domain mesh from the run's solution
// (edge_solution_value, the source potential subtracted where subtract_source says).
void B_at_local_point_from_solution(const VX_MetricSolidRef& element, double xi, double eta,
                                    double zeta, const VX_MeshSetPotentials& potentials,
                                    const VX_DomainVectors<double>& solution,
                                    VX_ASourcePotentials* sources, double* B);

// The largest change of B between two Newton iterates over the nonlinear elements.
// Collective over all processes (one all-gather); the results are the same on every
// process. For every solid of the own domain mesh whose magnetic model is not linear,
// d = |dB| x scale at the element's reference centre, dB formed from the change vector
// (edge_vector_value on the own mesh potentials of the mesh set; in a stator/rotor step
// the sliding edges read their slide unknowns, own_slide_rows). An element with d at
// or above the tolerance adds 1 to count; the largest d and its element id replace
// largest and id when they exceed them, processes taken in rank order (ties keep the
// lower rank). The caller sets the three results to 0 before the call.
void check_max_delta_B(VX_MeshSet* meshSet, const VX_DomainVectors<double>& change, double scale,
                       double tolerance, int& count, double& largest, int& id);

// One line: "Max delta B = %11.2e, Element No.= %d, Number of unsatisfied elements= %d\n",
// or "Max delta B = 0.0\n" when largest is 0.
void print_max_delta_B(FILE* file, int count, double largest, int id);
