/*
 * Lorentz forces of one step are integrated over current-carrying solids and thin-conductor
 * facets, then summed per material and in total. The constructor sizes the arrays and picks out
 * the thin-conductor records of the own mesh; Calculate then integrates, gathers the sums over the
 * processes, prints, and treats the node forces last. Solids and facets both add to
 * force_to_region and total, whereas nodal_forces receives shares from facets only. The gathering
 * is collective, so a process without a mesh still takes part with zeros.
 */
#include "post/VX_JxBForce.h"

#include <algorithm>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

int solid_material_count() {
  return current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
}

int face_material_count() {
  return current_properties && current_properties->faces ? current_properties->faces->Count() : 0;
}

// The facet integrand of a thin-conductor facet: its record and the field ride along.
void facet_integrand(const VX_FaceRef& facet, double xi, double eta, double* values, void* record,
                     void* field) {
  // The casts must match the pointers that ThinConductors hands to the integration: first the
  // facet's record, then the field.
  JxB_on_facet_point(facet, xi, eta, values, *static_cast<const VX_ThinConductorElement*>(record),
                     *static_cast<const VX_PostField*>(field));
}

}  // namespace

bool JxB_force_in_a_v_element(const VX_MetricSolidRef& element, const double* edgeValues,
                              const VX_PostField& field, const VX_FieldSources* sources,
                              double* F, double* nodeShares) {
  F[0] = F[1] = F[2] = 0.0;
  const VX_SolidElementType* type = element.Type();
  const int n = type->num_nodes;
  if (nodeShares) std::fill(nodeShares, nodeShares + 3 * n, 0.0);
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  VX_RuleCurrents currents(element, field, sources);
  for (int p = 0; p < currents.Count(); ++p) {
    if (!currents.MoveTo(p)) {
      // Only the first point decides that the element carries no current; F and the node shares
      // are still zero then. A later point without current is just skipped, and the element keeps
      // the sum of the others.
      if (p == 0) return false;
      continue;
    }
    // B evaluates the metric at the point: J and the determinant below are the point's.
    double J[3], B[3];
    VX_PostField::B_at_a_local_point(element, currents.xi, currents.eta, currents.zeta, edgeValues,
                                     B);
    currents.J(J);
    const double dV = currents.Weight(p) * metric.Determinant();
    // The cross product scaled by the point's volume: J = (0, 0, 2), B = (0.5, 0, 0) and dV = 0.1
    // give f = (0, 0.1, 0).
    const double f[3] = {dV * (J[1] * B[2] - J[2] * B[1]), dV * (J[2] * B[0] - J[0] * B[2]),
                         dV * (J[0] * B[1] - J[1] * B[0])};
    for (int d = 0; d < 3; ++d) F[d] += f[d];
    if (!nodeShares) continue;
    // The shape functions are needed only for the node shares, so a call without nodeShares leaves
    // before this step.
    metric.ComputeShapeFunctions();
    const double* N = metric.nodal_shape_functions.get();
    for (int i = 0; i < n; ++i) {
      for (int d = 0; d < 3; ++d) nodeShares[3 * i + d] += N[i] * f[d];
    }
  }
  return true;
}

VX_JxBForce::VX_JxBForce(const VX_PostField& field_, const VX_JxBForceOptions& options_,
                         const VX_GeometrySettings& geometry_)
    : field(field_), options(options_), geometry(geometry_), solidCount(solid_material_count()) {
  const VX_Mesh* mesh = Mesh();
  if (mesh) {
    nodal_forces.assign(3 * static_cast<size_t>(mesh->nodes->Count()), 0.0);
    forces_to_v_elements.assign(3 * static_cast<size_t>(mesh->solids->Count()), 0.0);
  }
  // Sized from the material tables and not from the mesh, so processes without a domain send
  // records of the same length in GatherSums.
  force_to_region.assign(3 * static_cast<size_t>(solidCount + face_material_count()), 0.0);
  const auto* list = material_block.thinConductorElements.get();
  if (!mesh || !mesh->facets || !options.thin || !list || !field.meshSet) return;
  // The records' facet numbers count the facets of the set's meshes in mesh order.
  int offset = 0;
  for (int m = 0; m < field.meshSet->DomainCount(); ++m) {
    const VX_Mesh* other = field.meshSet->Mesh(m);
    // Only meshes ahead of the own one shift the numbering. If they have 10 and 4 facets, the
    // offset is 14: record facet 16 becomes own facet 2, while 12 becomes -2 and is dropped below.
    if (other == mesh) break;
    if (other && other->facets) offset += other->facets->Count();
  }
  for (int k = 0; k < list->Count(); ++k) {
    const int f = (*list)[k].facet - offset;
    if (f < 0 || f >= mesh->facets->Count()) continue;
    thinFacets.push_back(f);
    // The pointer refers into the run's list, which must neither be released nor relocate its
    // entries while this object is in use.
    thinRecords.push_back(&(*list)[k]);
  }
  facetAreas.assign(static_cast<size_t>(mesh->facets->Count()), 0.0);
  forces_in_thin_conductor_elements.assign(3 * thinFacets.size(), 0.0);
}

const VX_Mesh* VX_JxBForce::Mesh() const {
  return field.meshSet ? field.meshSet->OwnMesh() : nullptr;
}

bool VX_JxBForce::Carries(int k) const {
  // The range test comes first, so a solid without a material index never reaches the table
  // lookup.
  return k >= 0 && k < solidCount &&
         ((*current_properties->solids)[k]->solidFlags & current_flag) != 0;
}

void VX_JxBForce::Calculate() {
  std::fill(std::begin(total), std::end(total), 0.0);
  std::fill(force_to_region.begin(), force_to_region.end(), 0.0);
  // Facet shares are added to the node forces, so they must start from zero at each step; without
  // nodeOut nothing is added to them.
  if (options.nodeOut) std::fill(nodal_forces.begin(), nodal_forces.end(), 0.0);
  if (const VX_Mesh* mesh = Mesh()) {
    VolumeConductors(*mesh);
    if (!thinFacets.empty()) ThinConductors(*mesh);
  }
  // Runs outside the mesh test because every process has to join the gather, and before printing
  // so that the table shows sums of the whole model.
  GatherSums();
  if (options.print) {
    if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr) {
      PrintTable(output);
      std::fflush(output);
    }
  }
  if (options.nodeOut) SymmetryFactors();
}

void VX_JxBForce::VolumeConductors(const VX_Mesh& mesh) {
  const VX_SolidElementArray& solids = *mesh.solids;
  // Sized for the largest element, so one metric and one stack array serve every solid in the
  // loop.
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  VX_MetricSolidRef element(0, &mesh, &metric);
  double edgeValues[kMaxSolidEdges];
  for (int e = 0; e < solids.Count(); ++e) {
    const int k = solid_material_index(solids, solids[e]);
    // Solids passed over here keep the zero force set by the constructor.
    if (!Carries(k)) continue;
    double* F = &forces_to_v_elements[3 * static_cast<size_t>(e)];
    element.index = e;
    element.BindMetric();
    field.EdgeValues(element, edgeValues);
    if (!JxB_force_in_a_v_element(element, edgeValues, field, options.sources, F)) continue;
    for (int d = 0; d < 3; ++d) {
      force_to_region[3 * static_cast<size_t>(k) + d] += F[d];
      total[d] += F[d];
    }
  }
}

void VX_JxBForce::ThinConductors(const VX_Mesh& mesh) {
  const VX_FaceElementArray& facets = *mesh.facets;
  double sum[3 * kMaxFacetNodes + 1];
  double scratch[3 * kMaxFacetNodes + 1];
  for (size_t k = 0; k < thinFacets.size(); ++k) {
    const int f = thinFacets[k];
    double* F = &forces_in_thin_conductor_elements[3 * k];
    F[0] = F[1] = F[2] = 0.0;
    const VX_FaceRef facet(f, &mesh);
    const int n = facet.Type()->num_nodes;
    if (n == 0) continue;
    int index = -1;
    const VX_FaceProperty* material =
        face_material(facets, facets[f], *current_properties->faces, &index);
    // Each facet in the list must resolve to a thin-conductor material, as its thickness and table
    // index are used below.
    VX_CHECK(material != nullptr && material->IsThinConductor());
    // The integrand yields three force components per node and, last, the area: for 4 nodes 13
    // values, with the area in sum[12]. The const_casts only satisfy the void pointer parameters;
    // facet_integrand turns both back into const references.
    integrate_over_facet(facet, &facet_integrand, 3 * n + 1, sum, scratch,
                         const_cast<VX_ThinConductorElement*>(thinRecords[k]),
                         const_cast<VX_PostField*>(&field));
    facetAreas[static_cast<size_t>(f)] = sum[3 * n];
    const double t = material->Thickness();
    for (int j = 0; j < n; ++j) {
      double* node =
          options.nodeOut ? &nodal_forces[3 * static_cast<size_t>(facet.NodeIndex(j))] : nullptr;
      for (int d = 0; d < 3; ++d) {
        // The integral covers the surface only, and the thickness turns it into a volume integral:
        // 50 N/m times 0.002 m gives 0.1 N. The area stored above is not scaled.
        const double share = t * sum[3 * j + d];
        F[d] += share;
        if (node) node[d] += share;
      }
    }
    // Face materials follow the solid ones: with 3 solid materials, face material 1 is region 4
    // and fills entries 12 to 14.
    const size_t region = static_cast<size_t>(solidCount + index);
    for (int d = 0; d < 3; ++d) {
      force_to_region[3 * region + d] += F[d];
      total[d] += F[d];
    }
  }
}

void VX_JxBForce::GatherSums() {
  // The total leads the record and three values per material follow, so 2 solid and 1 face
  // material make 12 values.
  std::vector<double> sums(total, total + 3);
  sums.insert(sums.end(), force_to_region.begin(), force_to_region.end());
  const std::vector<double> all = mpi_allgather_doubles(sums);
  VX_CHECK(all.size() % sums.size() == 0);
  std::vector<double> added(sums.size(), 0.0);
  for (size_t at = 0; at < all.size(); at += sums.size()) {
    for (size_t k = 0; k < sums.size(); ++k) added[k] += all[at + k];
  }
  // The model sums replace the local ones, so this may run only once per step; a second run would
  // count them once per process. Calculate clears both first.
  std::copy(added.begin(), added.begin() + 3, total);
  std::copy(added.begin() + 3, added.end(), force_to_region.begin());
}

void VX_JxBForce::SymmetryFactors() {
  const VX_Mesh* mesh = Mesh();
  const int nodeCount = mesh ? mesh->nodes->Count() : 0;
  if (const VX_InterMeshBoundary* borders =
          field.meshSet ? field.meshSet->interMeshBoundary.get() : nullptr) {
    // Each domain has added only its own facets' shares, so border nodes are completed before any
    // factor is applied. The call precedes the mesh test, letting a process without a mesh take
    // part with a node count of 0.
    borders->SumSharedNodeValues(nodal_forces.data(), 3, nodeCount);
  }
  if (!mesh) return;
  // Factors start at 1, so a node whose factor is not changed keeps its force in the division
  // below.
  std::vector<int> factors(static_cast<size_t>(nodeCount), 1);
  const VX_Boundaries* boundaries = run_boundaries.get();
  nodal_force_symmetry_factors(*mesh, boundaries ? boundaries->ht0Planes.get() : nullptr,
                               boundaries ? boundaries->bn0Planes.get() : nullptr, options.axis2d,
                               boundaries, nodal_forces.data(), factors.data(), geometry);
  if (!options.perNode) return;
  for (int i = 0; i < nodeCount; ++i) {
    // A factor of 0 would divide by zero, so such a node's force is left as it is. Otherwise a
    // force of 3 N with factor 2 becomes 1.5 N.
    if (factors[static_cast<size_t>(i)] == 0) continue;
    for (int d = 0; d < 3; ++d) nodal_forces[3 * static_cast<size_t>(i) + d] /= factors[i];
  }
}

void VX_JxBForce::PrintTable(FILE* file) const {
  std::fputs(
      "***   Total J*B Forces   "
      "********************************************************************************\n",
      file);
  std::fputs("           No.      Fx(N)          Fy(N)          Fz(N)\n", file);
  const char* row = "  %13.5e  %13.5e  %13.5e \n";
  for (int k = 0; k < solidCount; ++k) {
    if (!Carries(k)) continue;
    const double* F = &force_to_region[3 * static_cast<size_t>(k)];
    std::fprintf(file, "   MAT    %4d", (*current_properties->solids)[k]->id);
    std::fprintf(file, row, F[0], F[1], F[2]);
  }
  // Without the thin option the loop ends at once, so no face material rows appear.
  for (int k = 0; options.thin && k < face_material_count(); ++k) {
    const VX_FaceProperty* material = (*current_properties->faces)[k];
    if (material->Kind() != 4) continue;
    const double* F = &force_to_region[3 * static_cast<size_t>(solidCount + k)];
    std::fprintf(file, "  SMAT    %4d", material->id);
    std::fprintf(file, row, F[0], F[1], F[2]);
  }
  std::fprintf(file, " Total          %13.5e  %13.5e  %13.5e \n", total[0], total[1], total[2]);
  std::fputc('\n', file);
}
