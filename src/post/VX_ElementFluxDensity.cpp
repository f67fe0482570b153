/*
 * Computes the flux density B inside solids from edge values of the vector potential: at a free
 * point from the run's solution, at a batch of reference points from given edge values, and at
 * element centres from the change between Newton iterates. The batch routine sums hexahedra under
 * the Cartesian map directly and sends other cases through the header's single-point template. The
 * change check gathers one record per process and folds them in rank order, so all processes get
 * the same count, largest change and element ID, which print_max_delta_B then writes.
 */
#include "post/VX_ElementFluxDensity.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/sliding/VX_SlidingSets.h"
#include "domain/VX_MeshSetPotentials.h"
#include "domain/VX_PotentialField.h"
#include "mesh/core/VX_MeshSet.h"
#include "prop/VX_PropertiesSet.h"

void B_at_local_point_from_solution(const VX_MetricSolidRef& element, double xi, double eta,
                                    double zeta, const VX_MeshSetPotentials& potentials,
                                    const VX_DomainVectors<double>& solution,
                                    VX_ASourcePotentials* sources, double* B) {
  // Decided once for the element and passed along for each of its edges, since it depends on the
  // element's layer flag and not on the edge.
  const int flag = subtract_source(element.Element()) ? 1 : 0;
  const VX_PrimitiveMesh* mesh = element.mesh->accessor;
  B_at_local_point(
      element, xi, eta, zeta,
      [&](int e) {
        return edge_solution_value(flag, VX_ItemRef{element.EdgeIndex(e), mesh}, potentials,
                                   solution, sources);
      },
      B);
}

namespace {

// B at a hexahedron's reference point as B_at_reference_point forms it: J summed over
// the point's active nodes, G and the gradient cross products by the metric's formulas,
// then the curl terms of the edges with a nonzero value in the point's edge order.
// signedValues[e] is the edge's sign times its value.
void hexahedron_B(const VX_Node* const* nodes, const VX_ReferencePoint& point,
                  const double* signedValues, double* B) {
  double j00 = 0.0, j01 = 0.0, j02 = 0.0, j10 = 0.0, j11 = 0.0, j12 = 0.0, j20 = 0.0, j21 = 0.0,
         j22 = 0.0;
  const double* gradients = point.local_gradients.data();
  for (const int i : point.active_nodes) {
    const VX_Node* node = nodes[i];
    const double x = node->x, y = node->y, z = node->z;
    const double* d = gradients + 3 * i;
    // Row r of J holds the derivatives of x, y and z by local coordinate r, so each node adds its
    // position times its three local gradients.
    j00 += d[0] * x;
    j01 += d[0] * y;
    j02 += d[0] * z;
    j10 += d[1] * x;
    j11 += d[1] * y;
    j12 += d[1] * z;
    j20 += d[2] * x;
    j21 += d[2] * y;
    j22 += d[2] * z;
  }
  const double J[3][3] = {{j00, j01, j02}, {j10, j11, j12}, {j20, j21, j22}};
  double G[3][3];
  invert_jacobian(J, G);
  double cross[3][3];
  // The curl steps pick their vectors from these three rows by t.x and t.y, so one set of products
  // serves all edges at the point.
  VX_SolidElementType::GradientCrossProducts(G, cross);
  sum_hexahedron_curls(point, cross, [signedValues](int e) { return signedValues[e]; }, B);
}

}  // namespace

void B_at_reference_points(const VX_MetricSolidRef& element, const VX_ReferencePoint* points,
                           int count, const double* edgeValues, double (*B)[3]) {
  const VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  // Compares addresses: a copy of the element reference fails here even with the same index,
  // unless the metric was bound through that copy.
  VX_CHECK(metric.ref == &element);
  const VX_SolidElementType* type = metric.type;
  VX_CHECK(count == 0 || points[0].type == type);
  // The route is chosen from points[0] alone, so all points must belong to the element's type. A
  // count of 0 is tested first, which keeps points[0] from being read, and the loop then does
  // nothing.
  if (count == 0 || !points[0].hexahedron || metric.jacobian != &metric.cartesian) {
    for (int k = 0; k < count; ++k) {
      B_at_reference_point(element, points[k], [edgeValues](int e) { return edgeValues[e]; },
                           B[k]);
    }
    return;
  }
  // A signed value is 0 exactly where the value is, for the sums' zero test.
  double signedValues[kMaxSolidEdges];
  const int edges = type->num_edges;
  VX_CHECK(edges <= kMaxSolidEdges);
  for (int e = 0; e < edges; ++e) signedValues[e] = element.EdgeSign(e) * edgeValues[e];
  for (int k = 0; k < count; ++k) hexahedron_B(metric.nodes.get(), points[k], signedValues, B[k]);
}

namespace {

// Whether the solid's magnetic model is nonlinear; materials without a model (electric
// kinds) and runs without a material table count as linear.
bool nonlinear_material(const VX_SolidElement& solid) {
  if (!current_properties || !current_properties->solids) return false;
  const VX_SolidProperties& materials = *current_properties->solids;
  // The property serves as a direct index into the table here, so it must lie in 0 .. Count() - 1
  // before the access.
  VX_CHECK(solid.property >= 0 && solid.property < materials.Count());
  const VX_MagneticSolidProperty* material = materials[solid.property];
  return material->model && !material->model->IsLinear();
}

// One process's contribution to the change check, gathered as one record.
struct DeltaRecord {
  // Already multiplied by the scale; it stays 0, with id 0, when no nonlinear element of the
  // process changed.
  double largest;
  int32_t id;
  int32_t count;
};
// The record travels as raw bytes, so its size must be the plain sum of its fields, 8 + 4 + 4,
// without padding.
static_assert(sizeof(DeltaRecord) == 16, "a change record is sixteen bytes");

}  // namespace

void check_max_delta_B(VX_MeshSet* meshSet, const VX_DomainVectors<double>& change, double scale,
                       double tolerance, int& count, double& largest, int& id) {
  VX_CHECK(meshSet);
  DeltaRecord local{0.0, 0, 0};
  VX_Mesh* mesh = meshSet->OwnMesh();
  if (mesh && mesh->solids->Count() > 0) {
    VX_CHECK(meshSet->meshSetPotentials);
    VX_MeshPotentials* potentials = meshSet->meshSetPotentials->OwnMeshPotentials();
    VX_CHECK(potentials);
    // The sliding edges of a stator/rotor step follow slide variables.
    VX_SlideRows slideRows;
    const VX_SlideRows* slide = own_slide_rows(slideRows) ? &slideRows : nullptr;
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    for (int k = 0; k < solids.Count(); ++k) {
      if (!nonlinear_material(solids[k])) continue;
      element.index = k;
      element.BindMetric();
      const double* centre = metric.type->centre;
      double dB[3];
      // B is linear in the edge values, so the curl of the change vector is the difference of the
      // two iterates' B, and neither has to be formed.
      B_at_local_point(
          element, centre[0], centre[1], centre[2],
          [&](int e) {
            return edge_vector_value(*potentials, VX_ItemRef{element.EdgeIndex(e), mesh}, change,
                                     slide);
          },
          dB);
      // For dB = (0.03, 0.04, 0) and a scale of 0.5, d is 0.025; a tolerance of 0.02 would count
      // the element as unsatisfied.
      const double d = std::sqrt(dB[0] * dB[0] + dB[1] * dB[1] + dB[2] * dB[2]) * scale;
      // The strict comparison keeps the first element among equals, in mesh order.
      if (d > local.largest) {
        local.largest = d;
        local.id = solids[k].id;
      }
      if (d >= tolerance) ++local.count;
    }
  }
  std::vector<DeltaRecord> all(static_cast<size_t>(mpi_size()));
  // Outside the mesh test because it is collective: a process without solids takes part with a
  // record of zeros.
  mpi_allgather_records(&local, static_cast<int>(sizeof local), all.data());
  for (const DeltaRecord& r : all) {
    // The fold starts from the caller's values, so a largest left over from an earlier check would
    // hide smaller changes, and count would go on growing.
    if (r.largest > largest) {
      largest = r.largest;
      id = r.id;
    }
    count += r.count;
  }
}

void print_max_delta_B(FILE* file, int count, double largest, int id) {
  if (!file) return;
  // A largest of exactly 0 has no element to name, hence the shorter line.
  if (largest != 0.0) {
    std::fprintf(file,
                 "Max delta B = %11.2e, Element No.= %d, Number of unsatisfied elements= %d\n",
                 largest, id, count);
  } else {
    std::fprintf(file, "Max delta B = 0.0\n");
  }
}
