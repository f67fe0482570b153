/*
 * Holds the boundary conditions of the current run in run_boundaries and applies them to meshes
 * and potentials at different points of the set-up. Free functions act as hooks: several do
 * nothing without installed boundaries, whereas create_sliding_extrusions requires them.
 * CreateFarBoundaries must come before facets are taken or potentials fixed on far boundaries,
 * because it makes the per-domain objects those steps look up by mesh number. Periodic conditions
 * are paired first and connected to the potentials later. Where domains meet,
 * share_fixed_interface_items exchanges fixed states so that paired nodes and edges agree on both
 * sides.
 */
#include "boundary/VX_Boundaries.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "boundary/cards/VX_FixedLines.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "boundary/sliding/VX_SlidingSets.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/topo/VX_SurfaceFacets.h"

std::unique_ptr<VX_Boundaries> run_boundaries;

void create_far_boundaries(VX_MeshSet* meshSet, const VX_ElementSettings& element,
                           const VX_GeometrySettings& geometry) {
  if (run_boundaries && run_boundaries->condition) {
    run_boundaries->CreateFarBoundaries(meshSet, element, geometry);
  }
}
void flag_fixed_lines(VX_Mesh* mesh, const VX_GeometrySettings& geometry) {
  if (run_boundaries && A_fixed_lines) A_fixed_lines->FlagFixedEdges(mesh, geometry);
}
void find_plane_facets_on_cuts(VX_Mesh* mesh, const VX_GeometrySettings& geometry) {
  if (!run_boundaries) return;
  run_boundaries->bn0Planes->FindCutFacets(mesh, geometry);
  run_boundaries->ht0Planes->FindCutFacets(mesh, geometry);
}
void take_bn0_facets(VX_Mesh& mesh, const VX_GeometrySettings& geometry) {
  if (run_boundaries) run_boundaries->bn0Planes->FlagPlaneFacets(&mesh, geometry);
}
void take_ht0_facets(VX_Mesh& mesh, const VX_GeometrySettings& geometry) {
  if (run_boundaries) run_boundaries->ht0Planes->FlagPlaneFacets(&mesh, geometry);
}
// A mesh whose number has no far boundary is passed over here, because TakeFarBoundaryFacets
// treats a missing one as a failed check.
void take_far_boundary_facets(VX_Mesh& mesh) {
  if (run_boundaries && run_boundaries->FarBoundary(mesh.meshNumber)) {
    run_boundaries->TakeFarBoundaryFacets(&mesh);
  }
}

// Each condition is set up on the mesh set, then paired, and then exchanges its interface marks.
// Chains are built only for two or more conditions, where an image of one may be paired again by
// another, and only after all of them have gone through these steps.
void set_up_periodic_boundaries(VX_MeshSet* set, const VX_GeometrySettings& geometry) {
  VX_CHECK(set != nullptr);
  if (!run_boundaries || !run_boundaries->periodicConditions) return;
  VX_PeriodicConditions& list = *run_boundaries->periodicConditions;
  for (int k = 0; k < list.Count(); ++k) {
    VX_Cyclic& condition = list.Condition(k);
    condition.Setup(set);
    condition.MakePairs(geometry);
    condition.ExchangeInterfaceMarks();
  }
  if (list.Count() > 1) list.chains = std::make_unique<VX_PeriodicChains>(set, list);
}

void connect_mesh_set_domains_with_periodic(VX_MeshSet* set, VX_MeshSetPotentials* potentials) {
  // With a single domain, no installed boundaries or no periodic conditions, list is null and only
  // the plain connection of the domains is made.
  VX_PeriodicConditions* list =
      set && set->DomainCount() > 1 && run_boundaries ? run_boundaries->periodicConditions.get()
                                                      : nullptr;
  // Every copy of a chain of images gives its unknown the chain's value, and each pair
  // of domains holding copies shares it once.
  if (list && list->chains) {
    list->chains->SetChainSigns(*potentials);
    connect_mesh_set_domains(set, potentials);
    MakePutGetProfiles(list->chains.get(), potentials);
    return;
  }
  // The antiperiodic images take their negative coefficients before the plain lists are
  // made: a domain that holds an image edge or node without pairing it (its elements
  // touch the image face along the edge or at the node only) learns the sign through them.
  if (list) {
    for (int k = 0; k < list->Count(); ++k) {
      list->Condition(k).SetAntiperiodicEdgeSigns(*potentials);
      list->Condition(k).SetAntiperiodicNodeSigns(*potentials);
    }
  }
  connect_mesh_set_domains(set, potentials);
  if (!list) return;
  for (int k = 0; k < list->Count(); ++k) MakePutGetProfiles(&list->Condition(k), potentials);
}

void create_sliding_extrusions(VX_MeshSet* set, const VX_GeometrySettings& geometry) {
  VX_CHECK(run_boundaries && run_boundaries->slideSurface && run_boundaries->settings);
  // The list is made on the first call only; later calls extrude again with the same list and the
  // mode taken then.
  if (!sliding_boundary_list) {
    sliding_boundary_list = std::make_unique<SlidingBoundaryList>();
    sliding_boundary_list->items.push_back(std::make_unique<VX_SlidingBoundary>(1));
    sliding_boundary_list->mode = run_boundaries->slideSurface->lineInput;
  }
  sliding_boundary_list->CreateExtrusions(set, run_boundaries->periodicConditions.get(),
                                          run_boundaries->slideSurface.get(),
                                          *run_boundaries->settings, geometry);
}

namespace {

// Whether a boundary fixes the unknowns of a node or an edge of the own mesh: a Bn = 0
// plane, or a far boundary that fixes its faces' unknowns.
struct FixedItems {
  VX_Mesh* mesh;
  bool farFixes;
  bool Node(int i) const {
    const uint8_t flags = (*mesh->nodes)[i].boundaryFlags;
    return (flags & VX_Node::OnBn0Plane) || (farFixes && (flags & VX_Node::OnFarBoundary));
  }
  bool Edge(int i) const {
    const uint8_t flags = (*mesh->edges)[i].flags;
    return (flags & VX_EdgeElement::OnBn0Plane) ||
           (farFixes && (flags & VX_EdgeElement::OnFarBoundary));
  }
};

using FixList = VX_SimpleArray<uint32_t>;

// The fixed states of the neighbour mesh's paired nodes, then of its paired edges.
std::unique_ptr<FixList> fixed_list(const FixedItems& items, const VX_NeighborMesh& neighbour) {
  // Nodes come first and edges follow at offset nodes: 3 node pairs and 2 edge pairs give 5
  // entries, with the edges at 3 and 4. A missing pair array counts as empty.
  auto list = std::make_unique<FixList>();
  const int nodes = neighbour.nodePairs ? neighbour.nodePairs->Count() : 0;
  const int edges = neighbour.edgePairs ? neighbour.edgePairs->Count() : 0;
  list->SetCount(nodes + edges);
  for (int p = 0; p < nodes; ++p) (*list)[p] = items.Node((*neighbour.nodePairs)[p]) ? 1u : 0u;
  for (int p = 0; p < edges; ++p) {
    (*list)[nodes + p] = items.Edge((*neighbour.edgePairs)[p].index) ? 1u : 0u;
  }
  return list;
}

// Fixes every paired item that the partner's list marks fixed (by flagging it on a Bn = 0
// plane) and writes the resulting states back into the list.
void apply_fixed_list(const FixedItems& items, const VX_NeighborMesh& neighbour, FixList& list) {
  const int nodes = neighbour.nodePairs ? neighbour.nodePairs->Count() : 0;
  const int edges = neighbour.edgePairs ? neighbour.edgePairs->Count() : 0;
  // Entry p stands for pair p on both sides, so the two processes must hold equally many pairs in
  // the same order; the check covers the number only.
  VX_CHECK(list.Count() == nodes + edges);
  for (int p = 0; p < nodes; ++p) {
    const int i = (*neighbour.nodePairs)[p];
    // States are only ever added: an incoming 1 fixes a free item, and an incoming 0 leaves the
    // item as it is. Received 1, 0 against own 0, 1 therefore becomes 1, 1, which is what goes
    // back to the partner.
    if (list[p] && !items.Node(i)) (*items.mesh->nodes)[i].boundaryFlags |= VX_Node::OnBn0Plane;
    list[p] = items.Node(i) ? 1u : 0u;
  }
  for (int p = 0; p < edges; ++p) {
    const int i = (*neighbour.edgePairs)[p].index;
    if (list[nodes + p] && !items.Edge(i))
      (*items.mesh->edges)[i].flags |= VX_EdgeElement::OnBn0Plane;
    list[nodes + p] = items.Edge(i) ? 1u : 0u;
  }
}

}  // namespace

// In every partner stage of the inter-mesh boundary the sender's fixed states of its
// paired nodes and edges go to the receiver, which fixes what the sender fixes and
// answers with the combined states, which the sender takes in turn.
void share_fixed_interface_items(VX_MeshSet* set) {
  if (!run_boundaries) return;
  VX_InterMeshBoundary* boundary = set->interMeshBoundary.get();
  VX_CHECK(boundary != nullptr);
  VX_InterfaceExtruction* own = boundary->OwnExtrusion();
  // A process without an extrusion keeps mesh null. It still goes through each stage below with
  // nothing of its own to send, which keeps the exchanges and barriers matched across processes.
  FixedItems items{own ? own->mesh : nullptr, false};
  if (items.mesh) {
    items.farFixes = dynamic_cast<VX_Bn0FarBoundary*>(
                         run_boundaries->FarBoundary(items.mesh->meshNumber)) != nullptr;
  }
  for (int stage = 1; stage <= boundary->StageCount(); ++stage) {
    const VX_StagePartners partners = boundary->Partners(stage);
    const VX_NeighborMesh* toDestination =
        items.mesh && partners.destination != -1 ? own->Neighbour(partners.destination) : nullptr;
    std::unique_ptr<FixList> sent;
    // Built anew in each stage, so it includes items that earlier stages fixed.
    if (toDestination) sent = fixed_list(items, *toDestination);
    FixList received;
    exchangeArray<uint32_t>(sent.get(), partners.destination, &received, partners.source);
    mpi_barrier();
    sent.reset();
    const VX_NeighborMesh* fromSource =
        items.mesh && partners.source != -1 ? own->Neighbour(partners.source) : nullptr;
    if (fromSource && received.Count() > 0) {
      apply_fixed_list(items, *fromSource, received);
    } else {
      received.SetCapacity(0);
    }
    FixList answer;
    // The partners swap roles: received, now holding the combined states, returns to the process
    // it came from, and the answer comes from the process that was sent to first.
    exchangeArray<uint32_t>(&received, partners.source, &answer, partners.destination);
    mpi_barrier();
    if (toDestination && answer.Count() > 0) apply_fixed_list(items, *toDestination, answer);
  }
}

void install_boundaries(std::unique_ptr<VX_Boundaries> boundaries) {
  // Cleared before the move destroys the previous object, so that this plain pointer never refers
  // to deleted boundaries.
  potential_boundary_conditions = nullptr;
  run_boundaries = std::move(boundaries);
  potential_boundary_conditions = run_boundaries.get();
}

void release_boundaries() {
  release_sliding_sets();
  install_boundaries(nullptr);
}

VX_Boundaries::VX_Boundaries()
    : ht0Planes(std::make_unique<VX_Ht0Surfaces>()),
      bn0Planes(std::make_unique<VX_Bn0Surfaces>()) {}

VX_Boundaries::~VX_Boundaries() = default;

namespace {

// The box of the nodes of every domain's mesh (collective): low in the first three
// entries, high in the last three; the own mesh's nodes only in this process's share.
std::vector<double> model_box(const VX_MeshSet& set) {
  std::vector<double> own;
  if (const VX_Mesh* mesh = set.OwnMesh(); mesh && mesh->nodes && mesh->nodes->Count() > 0) {
    const VX_NodeArray& nodes = *mesh->nodes;
    own = {nodes[0].x, nodes[0].y, nodes[0].z, nodes[0].x, nodes[0].y, nodes[0].z};
    for (int i = 1; i < nodes.Count(); ++i) {
      const double p[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
      for (int k = 0; k < 3; ++k) {
        own[static_cast<size_t>(k)] = std::min(own[static_cast<size_t>(k)], p[k]);
        own[static_cast<size_t>(k + 3)] = std::max(own[static_cast<size_t>(k + 3)], p[k]);
      }
    }
  }
  // A process without nodes contributes an empty list, so there may be fewer than six values per
  // process. All processes must reach this call, and the check after it fails when no mesh has any
  // nodes.
  const std::vector<double> all = mpi_allgather_doubles(own);
  VX_CHECK(!all.empty() && all.size() % 6 == 0);
  std::vector<double> box(all.begin(), all.begin() + 6);
  for (size_t part = 6; part < all.size(); part += 6) {
    for (size_t k = 0; k < 3; ++k) {
      box[k] = std::min(box[k], all[part + k]);
      box[k + 3] = std::max(box[k + 3], all[part + k + 3]);
    }
  }
  return box;
}

}  // namespace

// Must run after meshSet is set, and in all processes together, since model_box gathers from each
// of them. The pole is written into the condition's own parameters, computed from the model box
// and both kinds of planes.
void VX_Boundaries::PlaceInfiniteElementPole(InfiniteCondition* infinite) const {
  const std::vector<double> box = model_box(*meshSet);
  std::vector<const VX_PlaneSurface*> planes;
  for (const VX_PlaneSurfaces* set : {static_cast<const VX_PlaneSurfaces*>(bn0Planes.get()),
                                      static_cast<const VX_PlaneSurfaces*>(ht0Planes.get())}) {
    for (int i = 0; i < set->Count(); ++i) planes.push_back(&(*set)[i]);
  }
  VX_3dPoint& pole = infinite->parameters.pole;
  pole = infinite_element_pole({box[0], box[1], box[2]}, {box[3], box[4], box[5]}, planes);
  if (check_stream) {
    std::fprintf(check_stream, "  Infinite elements: pole (%g, %g, %g)\n", pole.x, pole.y, pole.z);
  }
}

void VX_Boundaries::CreateFarBoundaries(VX_MeshSet* meshSet_, const VX_ElementSettings& element,
                                        const VX_GeometrySettings& geometry) {
  VX_CHECK(condition != nullptr);
  // Stored first because PlaceInfiniteElementPole reads it. The pole is then settled before
  // NewFarBoundary makes the per-domain objects from the condition.
  meshSet = meshSet_;
  if (auto* infinite = dynamic_cast<InfiniteCondition*>(condition.get())) {
    PlaceInfiniteElementPole(infinite);
  }
  farBoundaryCount = meshSet->DomainCount();
  farBoundaries =
      std::make_unique<std::unique_ptr<VX_FarBoundary>[]>(static_cast<size_t>(farBoundaryCount));
  for (int i = 0; i < farBoundaryCount; ++i) {
    farBoundaries[static_cast<size_t>(i)] =
        condition->NewFarBoundary(meshSet->Mesh(i), element, geometry);
  }
}

void VX_Boundaries::TakePlaneFacets(VX_Mesh* mesh, const VX_GeometrySettings& geometry) {
  bn0Planes->FlagPlaneFacets(mesh, geometry);
  ht0Planes->FlagPlaneFacets(mesh, geometry);
}

void VX_Boundaries::TakeFarBoundaryFacets(VX_Mesh* mesh) {
  VX_FarBoundary* far = FarBoundary(mesh->meshNumber);
  VX_CHECK(far != nullptr && far->mesh == mesh);
  far->TakeBoundaryFacets();
  // This test comes after the facets have been taken and applies to infinite elements only; other
  // kinds of far boundary skip it.
  if (auto* infinite = dynamic_cast<VX_InfiniteElementBase*>(far)) infinite->CheckFacetsFaceThePole();
}

// A far boundary is required even when only the planes matter. A non-zero withPlanes also fixes
// the unknowns on the Bn = 0 planes; the Ht = 0 planes are not touched here.
void VX_Boundaries::FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials,
                                          int withPlanes) {
  VX_FarBoundary* far = FarBoundary(mesh->meshNumber);
  VX_CHECK(far != nullptr);
  far->FixPotentials(potentials);
  if (withPlanes) bn0Planes->FixPlaneUnknowns(potentials, mesh);
}

int VX_Boundaries::PeriodicCount() const {
  return periodicConditions ? periodicConditions->Count() : 0;
}

VX_PeriodicItemLists& VX_Boundaries::PeriodicLists(int k) {
  // Without periodic conditions PeriodicCount is 0, so the check rejects any k before the null
  // list is used.
  VX_CHECK(k >= 0 && k < PeriodicCount());
  return periodicConditions->Lists(k);
}

void VX_Boundaries::SetPeriodicPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials) {
  if (periodicConditions) periodicConditions->SetPotentials(mesh, potentials);
}

// Only the far boundary of this process's rank is written, and nothing at all when there is none.
// Read applies the same test, so a file must be read with a far boundary present exactly when one
// was written.
void VX_Boundaries::Write(VX_BinaryFile* file) const {
  if (VX_FarBoundary* far = FarBoundary(process_rank)) far->Write(file);
}

void VX_Boundaries::Read(VX_BinaryFile* file) {
  if (VX_FarBoundary* far = FarBoundary(process_rank)) far->Read(file);
}
