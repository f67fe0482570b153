#pragma once

#include <vector>

#include "basic/VX_3dVector.h"
#include "element/VX_ElementRef.h"

class ThinConductorProperty;
class VX_FaceProperties;
class VX_FaceProperty;
class VX_PostField;
template <class T>
class VX_LinearProperty;
struct VX_ThinConductorElement;

// The surface machinery of thin conductors: sheets of conducting material carried by
// mesh facets whose face material is a thin conductor (conductivity sigma in S/m,
// thickness t in m). Their field lives on the facet surface: the tangential electric
// field from the facet's edge values (time derivatives of A, V/m x m) and node values
// (electric scalar potential, V), the current density J = sigma E, its heat and its
// J x B force. All of it is local to the process's own mesh and allocates nothing per
// call.

constexpr int kMaxFacetEdges = 12;

// The surface frame at a point (xi, eta) of a facet: the tangents t1 = dx/dxi and
// t2 = dx/deta, L = |t1 x t2| (the surface Jacobian), the unit normal, the physical
// point, the shape functions, and the global tangential vectors of the edge functions
// (w) and of the node shape-function gradients (gradN): a local 2-vector (U, V)
// becomes ((U t2 - V t1) x normal) / L.
struct VX_SurfaceFrame {
  int m = 0;  // edges
  int n = 0;  // nodes
  double L = 0.0;
  VX_3dVector normal{0, 0, 0};
  VX_3dPoint point{0, 0, 0};
  double N[kMaxFacetNodes] = {};
  VX_3dVector w[kMaxFacetEdges] = {};
  VX_3dVector gradN[kMaxFacetNodes] = {};
};

void surface_frame(const VX_FaceRef& facet, double xi, double eta, VX_SurfaceFrame* frame);
// The global vector of a local 2-vector (U, V) at a point of tangents t1, t2.
VX_3dVector surface_vector(const VX_3dVector& t1, const VX_3dVector& t2, double U, double V);

// The integrand of a facet integration: its values at (xi, eta) with two arguments
// passed through.
using VX_FacetIntegrand = void (*)(const VX_FaceRef& facet, double xi, double eta, double* values,
                                   void* first, void* second);
// sum[0..c) = the integral over the facet of the integrand's c values, by the current
// rule of the facet's shape (the weights of the reference shape: multiply by L inside
// the integrand for a surface integral). scratch holds c values.
void integrate_over_facet(const VX_FaceRef& facet, VX_FacetIntegrand integrand, int c, double* sum,
                          double* scratch, void* first, void* second);

// The surface material of a facet (its property field an id or an index) among faces,
// its index in *index; null when faces has none.
const VX_FaceProperty* face_material(const VX_FaceElementArray& facets,
                                     const VX_FacetElement& facet, const VX_FaceProperties& faces,
                                     int* index);

// +1 when the facet's local edge i runs from the lower to the higher node index, else -1.
double facet_edge_sign(const VX_FaceRef& facet, int i);

// E (V/m) at a frame point of a facet of the own mesh from the field's bound step: minus
// the edge derivatives times the edge vectors, minus the node potentials times the
// shape-function gradients (left out when the meshes have edge unknowns only).
VX_3dVector E_at_facet_point(const VX_SurfaceFrame& frame, const VX_FaceRef& facet,
                             const VX_PostField& field);
// sigma v for a conductivity at a point (the frame of a cylindrical tensor is taken
// there).
VX_3dVector conductivity_times(const VX_LinearProperty<double>& sigma, const VX_3dPoint& point,
                               const VX_3dVector& v);
// J (A/m^2) and Q = E.J (W/m^3) at (xi, eta) of a thin-conductor facet.
void J_and_Q_on_thin_conductor(const ThinConductorProperty& material, const VX_FaceRef& facet,
                               double xi, double eta, double* J, double* Q,
                               const VX_PostField& field);

// The packed lower triangle (row by row over edges 1..m, then nodes 1..n) of the
// integral of (u_i . sigma u_j) L over the facet, u the edge vectors and node gradients;
// nodes are left out when edgesOnly. A cylindrical tensor takes its frame at the facet
// centre. Returns the entry count (m(m+1)/2, or with nodes m(m+1)/2 + mn + n(n+1)/2) and
// writes the facet area to *area. matrix holds at least that many values.
int facet_conductivity_matrix(const VX_FaceRef& facet, const VX_LinearProperty<double>& sigma,
                              bool edgesOnly, double* matrix, double* area);
// The quadratic form of a packed facet matrix with edge values e (each taken with its
// orientation sign, bit i counted from the most significant bit of `bits`) and node
// values v (n = 0: edges only).
double facet_quadratic_form(const double* matrix, const double* e, const double* v, uint32_t bits,
                            int m, int n);

// The heat (W) of every thin-conductor facet of the own mesh, in facet order (perFacet,
// one entry per such facet), summed per face material index (perMaterial, one entry per
// face material) and returned as the total. areas, when not null, receives per facet
// of the mesh the area of the last integration (the area cache; other entries kept).
double thin_conductor_heat(const VX_PostField& field, const VX_FaceProperties& faces,
                           std::vector<double>* perFacet, std::vector<double>* perMaterial,
                           std::vector<double>* areas);

// The J x B integrand at (xi, eta) of a thin-conductor facet (for integrate_over_facet
// with c = 3n + 1): F = J x B, B = curl A in the solid of side 0 (side 1 when side 0 has
// none) at the facet point; per node j the three values F N_j L, then L. record names
// the facet's side solids.
void JxB_on_facet_point(const VX_FaceRef& facet, double xi, double eta, double* values,
                        const VX_ThinConductorElement& record, const VX_PostField& field);
