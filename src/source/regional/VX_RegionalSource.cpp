/*
 * Assembles the load vectors of sources that are made of regions, each region being the elements
 * of one material. SetMeshSet gives the regions the meshes and builds their element lists, on
 * which all later steps depend. AssembleLoadVector then makes a zeroed vector with room for just
 * the unknowns of those elements and lets each region add its integrals of J . N_i, together with
 * its loss. A second path integrates J . grad N_n for the nodes. If a regularization is attached,
 * its potential corrects J in the edge integrals but not in the node integrals.
 */
#include "source/regional/VX_RegionalSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_HeapVector.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/vector/VX_SparseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_CurrentRegularization.h"

// The position of the material in the current table of solids, found by pointer and not by id. It
// is the number that BuildElementLists compares with the property of the elements; -1 means no
// table or a material outside it.
int solid_material_index(const VX_MagneticSolidProperty* material) {
  if (!current_properties || !current_properties->solids) return -1;
  const VX_SolidProperties& solids = *current_properties->solids;
  for (int i = 0; i < solids.Count(); ++i) {
    if (solids[i] == material) return i;
  }
  return -1;
}

// A single domain is shared by every process; otherwise each rank has the domain of its own
// number. With 4 domains and 6 processes, ranks 4 and 5 get null, which callers must expect.
VX_Mesh* own_domain_mesh(const VX_MeshSet* set) {
  if (!set) return nullptr;
  if (set->DomainCount() == 1) return set->Mesh(0);
  return process_rank >= 0 && process_rank < set->DomainCount() ? set->Mesh(process_rank) : nullptr;
}

void add_edge_vector(const VX_SolidRef& element, const double* entries, VX_MeshPotentials* own,
                     double* values, VX_SlidingEdgeLoad* sliding) {
  // The sliding load gets the entries as integrated, before the edge signs below are applied.
  if (sliding) sliding->AddElementVector(element, entries, *own);
  const VX_SolidElement& record = element.Element();
  const int edges = element.Type()->num_edges;
  const int* edgeList = element.solids->secondList.Array() + record.edgeStart;
  for (int i = 0; i < edges; ++i) {
    int count = 0;
    const VX_PotentialRef ref = own->EdgePotential(edgeList[i]);
    const VARIABLE* variables = ref.Variables(count);
    // The entries follow the element's own edge directions. Where the bit is clear the sign is
    // turned, so that elements sharing an edge add to its unknown in one common direction.
    const double s = bit_array_get(record.edgeDirections, i) ? entries[i] : -entries[i];
    // An edge potential may be a combination of several variables, and the entry is spread by
    // their coefficients: s = 2 with coefficients 1 and -0.5 adds 2 and -1. With a count of 0
    // nothing is added.
    for (int k = 0; k < count; ++k) values[variables[k].position] += s * variables[k].coefficient;
  }
}

// The nodal counterpart of add_edge_vector; node functions have no direction, so no sign is
// applied.
void add_node_vector(const VX_SolidRef& element, const double* entries, VX_MeshPotentials* own,
                     double* values) {
  const int nodes = element.Type()->num_nodes;
  for (int n = 0; n < nodes; ++n) {
    int count = 0;
    const VARIABLE* variables = own->NodePotential(element.NodeIndex(n)).Variables(count);
    for (int k = 0; k < count; ++k) {
      values[variables[k].position] += entries[n] * variables[k].coefficient;
    }
  }
}

// Adds a vector indexed by overall position to the blocks. With shifts 0 and 3, entry 1 of block 1
// comes from values[4]. What values holds for a block that is null is not added.
void add_dense_to_block_vector(const double* values, VX_BlockVector<double>& block) {
  const auto* profile = static_cast<const VX_BlockVectorProfile*>(block.GetProfile());
  for (int b = 0; b < block.NumBlocks(); ++b) {
    VX_Vector<double>* part = block.GetBlock(b);
    if (!part) continue;
    const double* from = values + profile->Shifts()[b];
    if (auto* sparse = dynamic_cast<VX_SparseVector<double>*>(part)) {
      // The stored values in list order: one pass over the list instead of a search
      // per entry.
      const VX_SparseVectorProfile& list = *sparse->GetIndex();
      double* to = const_cast<double*>(sparse->Values());
      // The list holds positions within the block, and the stored values follow its order: for a
      // list of 2 and 5, to[0] takes from[2] and to[1] takes from[5]. Positions not in the list
      // are passed over, so the profile must cover every unknown that the elements touch.
      for (int k = 0; k < list.Size(); ++k) to[k] += from[list[k]];
    } else {
      double* to = part->GetData();
      for (int k = 0; k < profile->BlockSize(b); ++k) to[k] += from[k];
    }
  }
}

VX_SolidElementRegion::VX_SolidElementRegion(VX_MagneticSolidProperty* material, int materialIndex)
    : material(material), materialIndex(materialIndex) {}

void VX_SolidElementRegion::SetMeshSet(VX_MeshSet* set) {
  meshSet = set;
  numDomains = set ? set->DomainCount() : 0;
}

// Lists the region's elements in the own domain in ascending order. The list is cleared first, so
// a repeated call does not double it; a process without a mesh ends with an empty list.
void VX_SolidElementRegion::BuildElementLists() {
  elements.clear();
  const VX_Mesh* mesh = own_domain_mesh(meshSet);
  if (mesh) {
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int e = 0; e < solids.Count(); ++e) {
      if (solids[e].property == materialIndex) elements.push_back(e);
    }
  }
  elements.shrink_to_fit();
}

void VX_SolidElementRegion::CalcPotentials() { VX_UNSUPPORTED(); }

void VX_SolidElementRegion::PointCurrentDensity(const VX_MetricSolidRef&, double*) const {
  VX_UNSUPPORTED();
}

std::unique_ptr<VX_A_J_LoadElementVector> VX_SolidElementRegion::NewA_J_LoadElementVector(
    int maxUnknowns) const {
  return std::make_unique<VX_A_J_LoadElementVector>(this, maxUnknowns);
}

std::unique_ptr<VX_Phi_J_LoadElementVector> VX_SolidElementRegion::NewPhi_J_LoadElementVector(
    int maxUnknowns) const {
  return std::make_unique<VX_Phi_J_LoadElementVector>(this, maxUnknowns);
}

// Adds the region's edge integrals to the load and returns its loss summed over all processes. The
// sum is collective, so a process without a block, a mesh or elements skips the work but still
// reaches the return with 0; an early return there would leave the others waiting.
double VX_SolidElementRegion::AssembleA_J(VX_MeshPotentials* own, VX_DomainVectors<double>& load,
                                          VX_SlidingEdgeLoad& sliding) {
  double loss = 0.0;
  VX_BlockVector<double>* block = load.Own();
  VX_Mesh* mesh = own_domain_mesh(meshSet);
  if (block && mesh && !elements.empty()) {
    const VX_SolidElementArray& solids = *mesh->solids;
    // The elements add into a full-length vector, where a position is a plain index; the block
    // vector, which may be sparse, is then updated once after the loop.
    VX_HeapVector<double> values(static_cast<size_t>(block->GetDimension()), 0.0);
    VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
    const std::unique_ptr<VX_A_J_LoadElementVector> A = NewA_J_LoadElementVector(solids.maxEdges);
    for (size_t i = 0; i < elements.size(); ++i) {
      VX_MetricSolidRef ref(elements[i], mesh, &metric);
      ref.BindMetric();
      // This is the index within the region's list, not the element number in the mesh.
      A->SetListPosition(static_cast<int>(i));
      A->Integrate(ref);
      add_edge_vector(ref, A->GetData(), own, values.data(), &sliding);
      loss += A->loss;
    }
    add_dense_to_block_vector(values.data(), *block);
  }
  return global_sum(loss);
}

// Adds the region's integrals of J . grad N_n to the block. Unlike AssembleA_J it ends without a
// collective sum, so a process with nothing to add may return early.
void VX_SolidElementRegion::AssemblePhi_J(VX_MeshPotentials* own, VX_BlockVector<double>& block,
                                          VX_BlockVector<double>* magnitude) {
  VX_Mesh* mesh = own_domain_mesh(meshSet);
  if (!own || !mesh || elements.empty()) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  const size_t dimension = static_cast<size_t>(block.GetDimension());
  VX_HeapVector<double> values(dimension, 0.0);
  VX_HeapVector<double> sizes(magnitude ? dimension : 0, 0.0);
  std::vector<double> absolute(magnitude ? static_cast<size_t>(solids.maxNodes) : 0);
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  const std::unique_ptr<VX_Phi_J_LoadElementVector> P = NewPhi_J_LoadElementVector(solids.maxNodes);
  for (size_t i = 0; i < elements.size(); ++i) {
    VX_MetricSolidRef ref(elements[i], mesh, &metric);
    ref.BindMetric();
    P->SetListPosition(static_cast<int>(i));
    P->Integrate(ref);
    add_node_vector(ref, P->GetData(), own, values.data());
    if (magnitude) {
      const int nodes = ref.Type()->num_nodes;
      // The magnitudes are summed beside the signed entries, which may cancel: contributions 3 and
      // -3 at one node leave 0 in values but 6 in sizes, a measure of how large the cancelled
      // terms were.
      for (int n = 0; n < nodes; ++n) absolute[static_cast<size_t>(n)] = std::fabs(P->GetData()[n]);
      add_node_vector(ref, absolute.data(), own, sizes.data());
    }
  }
  add_dense_to_block_vector(values.data(), block);
  if (magnitude) add_dense_to_block_vector(sizes.data(), *magnitude);
}

// Both base classes keep their own element and must be bound. The regularization's values are
// fetched here once per element, as they do not depend on the integration point.
void VX_A_J_LoadElementVector::SetElement(const VX_MetricSolidRef& element) {
  VX_EdgeElementVector<double, VX_MetricSolidRef>::SetElement(element);
  VX_3dElementIntegrator<VX_MetricSolidRef>::SetElement(element);
  ruleCursor.Start(element.metric->type, this->rule);
  // The metric still holds the previous element's point, so the first point of this one must be
  // evaluated in full.
  evaluated = false;
  if (region->regularization) region->regularization->ElementValues(element, phi);
}

void VX_A_J_LoadElementVector::Clear() {
  Zero();
  loss = 0.0;
}

void VX_A_J_LoadElementVector::AddPoint(double xi, double eta, double zeta, double weight) {
  const VX_MetricSolidRef& element = *VX_3dElementIntegrator<VX_MetricSolidRef>::ref;
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  // The cursor is advanced at every point, also when its result is not used, so that it keeps step
  // with the rule.
  const VX_ReferencePoint* point = ruleCursor.Next(xi, eta, zeta);
  // With a uniform Jacobian the first evaluation holds for the whole element, and only the place
  // has to move. Otherwise a tabulated reference point is preferred to evaluating the coordinates
  // afresh.
  if (evaluated && metric.UniformJacobian()) {
    metric.MoveTo(xi, eta, zeta);
  } else if (point) {
    metric.EvaluateAt(*point);
  } else {
    metric.Evaluate(xi, eta, zeta);
  }
  evaluated = true;
  double J[3] = {0.0, 0.0, 0.0};
  PointCurrentDensity(J);
  metric.ComputeEdgeFunctions();
  // The determinant turns the rule's weight on the reference element into a volume of the real
  // one.
  const double wdet = weight * metric.Determinant();
  const double* N = metric.edge_functions.get();
  double* entries = GetData();
  for (int e = 0; e < GetDimension(); ++e) {
    entries[e] += wdet * (J[0] * N[3 * e] + J[1] * N[3 * e + 1] + J[2] * N[3 * e + 2]);
  }
  const double sigma = region->conductivity;
  // The loss uses the same J as the entries, including the correction by the regularization. A
  // SIGMA of 0 means no loss and must not reach the division.
  if (sigma != 0.0) loss += wdet * (J[0] * J[0] + J[1] * J[1] + J[2] * J[2]) / sigma;
}

// Subtracts the gradient of the regularization's potential, J - sum phi_n grad N_n, from the
// region's J. It relies on AddPoint having set the metric to the point and on SetElement having
// filled phi for this element.
void VX_A_J_LoadElementVector::PointCurrentDensity(double* J) {
  UncorrectedCurrentDensity(J);
  if (!region->regularization) return;
  VX_SolidMetric<VX_MetricSolidRef>& metric =
      *VX_3dElementIntegrator<VX_MetricSolidRef>::ref->metric;
  metric.ComputeGlobalGradients();
  const double* g = metric.global_gradients.get();
  for (int n = 0; n < metric.type->num_nodes; ++n) {
    for (int k = 0; k < 3; ++k) J[k] -= phi[n] * g[3 * n + k];
  }
}

void VX_A_J_LoadElementVector::UncorrectedCurrentDensity(double* J) {
  region->PointCurrentDensity(*VX_3dElementIntegrator<VX_MetricSolidRef>::ref, J);
}

// Takes the region's J without the correction, even when a regularization is attached, so the node
// integrals describe the source current itself.
void VX_Phi_J_LoadElementVector::PointCurrentDensity(double* J) {
  region->PointCurrentDensity(*VX_3dElementIntegrator<VX_MetricSolidRef>::ref, J);
}

void VX_Phi_J_LoadElementVector::AddPoint(double xi, double eta, double zeta, double weight) {
  VX_SolidMetric<VX_MetricSolidRef>& metric =
      *VX_3dElementIntegrator<VX_MetricSolidRef>::ref->metric;
  // Must come before PointCurrentDensity, which may read the metric at the current point.
  metric.Evaluate(xi, eta, zeta);
  double J[3] = {0.0, 0.0, 0.0};
  PointCurrentDensity(J);
  metric.ComputeGlobalGradients();
  const double wdet = weight * metric.Determinant();
  const double* g = metric.global_gradients.get();
  double* entries = GetData();
  for (int n = 0; n < GetDimension(); ++n) {
    entries[n] += wdet * (J[0] * g[3 * n] + J[1] * g[3 * n + 1] + J[2] * g[3 * n + 2]);
  }
}

void VX_RegionalSource::SetMeshSet(VX_MeshSet* set) {
  meshSet = set;
  for (const auto& region : regions) region->SetMeshSet(set);
  for (const auto& region : regions) region->BuildElementLists();
  // A material that no process has an element of leaves its region without load: the
  // field would be zero where the user expects one. A source whose every region is
  // without elements gives no field at all (an element block of the mesh file that was
  // not read, a material number mistyped): the run stops on every process. An empty
  // region beside others (a sector model that holds some of the magnets) is warned of.
  std::vector<int> counts(static_cast<size_t>(std::max(process_count, 1)));
  std::vector<const VX_SolidElementRegion*> empty;
  for (const auto& region : regions) {
    // Collective, once per region in the same order on each process. Since all receive the same
    // counts, all build the same list of empty regions and take the same branches below.
    mpi_allgather_int(static_cast<int>(region->elements.size()), counts.data());
    if (std::any_of(counts.begin(), counts.end(), [](int n) { return n > 0; })) continue;
    // A region without a material is not listed, which also keeps the pointer valid for the
    // messages below.
    if (region->material) empty.push_back(region.get());
  }
  // This also covers a source without regions, which would otherwise compare 0 with 0 and stop the
  // run.
  if (empty.empty()) return;
  if (empty.size() == regions.size()) {
    std::string ids;
    for (const VX_SolidElementRegion* region : empty)
      ids += (ids.empty() ? "" : ", ") + std::to_string(region->material->id);
    char message[400];
    std::snprintf(message, sizeof message,
                  "**** Field source SERIES_NO %d has no element in the mesh (MAT_ID %s): the "
                  "source would give no field. Job stops. ****\n",
                  ID, ids.c_str());
    stop_run_together(1, StopLog::errors_and_check, message);
  }
  // All processes hold the same list, so one of them is enough to give the warnings.
  if (process_rank != 0) return;
  for (const VX_SolidElementRegion* region : empty) {
    char message[200];
    std::snprintf(message, sizeof message,
                  "**** Warning: MAT_ID %d of field source SERIES_NO %d has no element in the "
                  "mesh: the source gives no field. ****\n",
                  region->material->id, ID);
    warn_everywhere(message);
  }
}

// Compares material pointers, while FindRegionOfElement compares table indices. If two regions
// share a material, the first in card order answers in both.
VX_SolidElementRegion* VX_RegionalSource::FindRegion(const VX_MagneticSolidProperty* material) {
  for (const auto& region : regions) {
    if (region->material == material) return region.get();
  }
  return nullptr;
}

bool VX_RegionalSource::HasConductiveRegion(const VX_MagneticSolidProperty* material) {
  const VX_SolidElementRegion* region = FindRegion(material);
  return region && region->conductivity != 0.0;
}

// Builds the profile of the load vector from the unknowns of all elements in the regions, so that
// storage is kept only where the source can contribute. SetMeshSet must have run, as it gives both
// the domain count and the element lists.
std::unique_ptr<VX_DomainVectorProfile> VX_RegionalSource::LoadVectorProfile(
    VX_MeshPotentials* own) const {
  VX_CHECK(meshSet);
  auto profile = std::make_unique<VX_DomainVectorProfile>(meshSet->DomainCount());
  // A process without a domain has no mesh potentials: its profile stays all null.
  if (!own) return profile;
  VX_CHECK(own->VectorProfile());
  VX_Mesh* mesh = own_domain_mesh(meshSet);
  // Each element's unknowns are listed on their own and gathered, then sorted once: an
  // insertion per unknown into one sorted list would cost a walk of the whole list.
  std::vector<int> gathered;
  if (mesh) {
    BLOCKED_ARRAY_LIST scratch;
    init_blocked_array_list(&scratch, static_cast<int>(sizeof(SORTED_INT_NODE)));
    int listed = 0;
    for (const auto& region : regions) {
      for (int e : region->elements) {
        // Each element starts a new list on the shared scratch pool. The values are copied to
        // gathered at once, so the pool's blocks can be freed between elements.
        SORTED_INT_LIST element = {&scratch, nullptr};
        own->AddElementVariables(VX_SolidRef(e, mesh), &element);
        for (const SORTED_INT_NODE* n = element.head; n; n = n->next) gathered.push_back(n->value);
        // A thousand elements list far fewer unknowns than one block holds.
        if (++listed % 1000 == 0) free_blocked_array_list_blocks(&scratch);
      }
    }
    free_blocked_array_list_blocks(&scratch);
  }
  std::sort(gathered.begin(), gathered.end());
  // Neighbouring elements share unknowns, and unique removes only adjacent repeats, hence the sort
  // first: 7, 3, 7, 1 becomes 1, 3, 7.
  gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
  BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(static_cast<int>(sizeof(SORTED_INT_NODE)));
  SORTED_INT_LIST unknowns = {pool, nullptr};
  sorted_int_list_merge(&unknowns, gathered.data(), static_cast<int>(gathered.size()));
  profile->SetOwnProfile(new VX_BlockVectorProfile(*own->VectorProfile(), unknowns));
  // The nodes of unknowns live in this pool, so it is freed only after the block profile has been
  // built from them.
  free_blocked_array_list(&pool);
  return profile;
}

// Starts a new load: the vector is built on the profile, which is therefore made first and kept as
// a member beside it. The sliding load is emptied too, since the assembly adds to both.
VX_BlockVector<double>* VX_RegionalSource::MakeLoadVector(VX_MeshPotentials* own) {
  vectorProfile = LoadVectorProfile(own);
  loadVector = std::make_unique<VX_DomainVectors<double>>(vectorProfile.get());
  loadVector->Zero();
  slidingLoad.Clear();
  return loadVector->Own();
}

// Overwrites vector, and magnitude if given, with the node integrals of all regions. Both are
// zeroed before the test for an own block, as the regions only add.
void VX_RegionalSource::RegionLoad(VX_MeshPotentials* own, VX_DomainVectors<double>& vector,
                                   VX_DomainVectors<double>* magnitude) const {
  vector.Zero();
  if (magnitude) magnitude->Zero();
  VX_BlockVector<double>* block = vector.Own();
  if (!block) return;
  VX_BlockVector<double>* sizes = magnitude ? magnitude->Own() : nullptr;
  for (const auto& region : regions) region->AssemblePhi_J(own, *block, sizes);
}

void VX_RegionalCurrentSource::CalcPotentials() {
  for (const auto& region : regions) region->CalcPotentials();
}

void VX_RegionalCurrentSource::MakeRegularization(const SourceAnalysis& settings) {
  AttachRegularization(std::make_unique<VX_CurrentRegularizationPotentials>(
      this, settings.iccgConvergence, settings.scaling, settings.edgeOnlyOption == 0));
}

// The source owns the regularization and the regions hold plain pointers to it, so every region is
// updated when it is replaced. With null the regions go back to their uncorrected J.
void VX_RegionalCurrentSource::AttachRegularization(
    std::unique_ptr<VX_CurrentRegularization> made) {
  regularization = std::move(made);
  for (const auto& region : regions) region->regularization = regularization.get();
}

VX_SolidElementRegion* VX_RegionalCurrentSource::FindRegionOfElement(
    const VX_SolidRef& element) const {
  const int material = element.Element().property;
  for (const auto& region : regions) {
    if (region->materialIndex == material) return region.get();
  }
  return nullptr;
}

void VX_RegionalSource::AssembleLoadVector(VX_MeshPotentials* own, double& resistance) {
  MakeLoadVector(own);
  resistance = 0.0;
  for (const auto& region : regions)
    resistance += region->AssembleA_J(own, *loadVector, slidingLoad);
}
