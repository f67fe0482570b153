/*
 * Pairs the nodes, edges and facets that this process's mesh shares with other domains, and
 * derives from the pairs which unknowns, marks and nodal values to exchange. The work runs in
 * stages over a ring of processes: send to the destination, match what came from the source,
 * return the result, take up the reply. Nodes are paired first, then edges, then facets, and the
 * pair lists kept per neighbour feed the later profile, mark, summation, file and print steps. The
 * ring routines are collective, so a process without a mesh runs the same stages with empty lists.
 */
#include "boundary/intermesh/VX_InterMeshBoundary.h"

#include <cstdio>

#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "potential/VX_MeshPotentials.h"

namespace {

using EdgeList = VX_SimpleArray<SimpleMesh::Edge>;
using FacetList = VX_SimpleArray<SimpleMesh::Facet>;

// The face record of a surface facet for the potential interfaces: the side with a
// solid, the lower one first.
VX_InterfaceFace interface_face(const VX_IncidentFacetElement& facet) {
  VX_InterfaceFace face;
  // A solid of -1 means that no solid lies on that side. A facet with solids on both sides is
  // recorded by its lower one; with lowerSolid -1 and upperSolid 4 the record takes solid 4 and
  // upperFace.
  const bool lower = facet.lowerSolid != -1;
  face.solid = lower ? facet.lowerSolid : facet.upperSolid;
  face.facet = facet.facet;
  face.faceNumber = lower ? facet.lowerFace : facet.upperFace;
  return face;
}

// The partner's side is known here by its region number alone, which travels with the exchanged
// facet record. A mesh without potential interfaces skips the step, though its facets are still
// paired.
void register_face(VX_Mesh& mesh, const VX_IncidentFacetElement& facet, int partnerRegion) {
  if (mesh.potentialInterfaces) {
    mesh.potentialInterfaces->AddFacetByRegion(interface_face(facet), partnerRegion);
  }
}

// Removes, in order, the records that a merge marked unmatched.
template <class T, class Unmatched>
void drop_unmatched(VX_SimpleArray<T>& list, Unmatched unmatched) {
  // Compacts in place: kept never passes i, so a slot is overwritten after its record has been
  // read. With records A, B, C and B unmatched, C moves to slot 1 and the count becomes 2. The
  // survivors keep their sorted order, which the pairing by position relies on.
  int kept = 0;
  for (int i = 0; i < list.Count(); ++i) {
    if (unmatched(list[i])) continue;
    if (kept != i) list[kept] = list[i];
    ++kept;
  }
  list.SetCount(kept);
}

// Walks two lists sorted by compare (-1, 0, 1) and marks the records whose key the
// other list lacks, then drops them from both.
template <class T, class Compare, class Mark, class Unmatched>
void intersect_sorted(VX_SimpleArray<T>& a, VX_SimpleArray<T>& b, Compare compare, Mark mark,
                      Unmatched unmatched) {
  // Both lists must be sorted ascending by the same compare. Keys 1, 3, 5 against 3, 4, 5: 1 is
  // marked in a, 3 matches, 4 is marked in b, 5 matches, and both lists end as 3, 5. Afterwards
  // record k of a and record k of b have the same key. A key that occurs twice in one list and
  // once in the other loses its second record, so the counts stay equal.
  int i = 0;
  int j = 0;
  while (i < a.Count() && j < b.Count()) {
    const int c = compare(a[i], b[j]);
    if (c < 0) {
      mark(a[i++]);
    } else if (c > 0) {
      mark(b[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  while (i < a.Count()) mark(a[i++]);
  while (j < b.Count()) mark(b[j++]);
  drop_unmatched(a, unmatched);
  drop_unmatched(b, unmatched);
}

// Orders by start, then by end; the edge index and the reversed flag are no part of the key. Two
// domains number the same edge differently and may run it in opposite directions, yet its records
// must still compare equal.
int compare_edge_keys(const SimpleMesh::Edge& a, const SimpleMesh::Edge& b) {
  if (a.start != b.start) return a.start < b.start ? -1 : 1;
  if (a.end != b.end) return a.end < b.end ? -1 : 1;
  return 0;
}

// The sign of the entry records the direction: positive when the mesh's edge runs as its key does,
// negative when it is reversed. Entries are appended, so repeated passes extend the list.
void append_edge_pairs(VX_NeighborMesh& neighbour, const EdgeList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    neighbour.edgePairs->Append(signed_index(list[i].edge, list[i].reversed == 0));
  }
}

// These overloads let make_index_list read plain and signed positions alike. A plain position
// counts as positive.
int32_t position_of(int32_t entry) { return entry; }
int32_t position_of(const SIGNED_INDEX& entry) { return entry.index; }
bool positive_of(int32_t) { return true; }
bool positive_of(const SIGNED_INDEX& entry) { return entry.positive != 0; }

// Turns a list of variable positions into the put/get list from own to partner. Negative positions
// are left out and a repeated one is kept at its first place: 4, -1, 2, 4 becomes 4, 2. When no
// position is zero or above, no list is made for the partner.
template <class T>
void make_index_list(VX_BlockPutGetProfile& profile, int partner, int own,
                     const VX_SimpleArray<T>& positions) {
  int largest = -1;
  for (int k = 0; k < positions.Count(); ++k) {
    if (position_of(positions[k]) > largest) largest = position_of(positions[k]);
  }
  if (largest < 0) return;
  // One flag per position from 0 to the largest one, hence the size of largest + 1; it finds
  // repeats without searching the list built so far.
  std::vector<unsigned char> taken(static_cast<size_t>(largest) + 1, 0);
  auto list = std::make_unique<VX_PutGetVectorProfile>();
  list->fromDomain = own;
  list->toDomain = partner;
  for (int k = 0; k < positions.Count(); ++k) {
    const int32_t p = position_of(positions[k]);
    if (p < 0 || taken[static_cast<size_t>(p)]) continue;
    taken[static_cast<size_t>(p)] = 1;
    list->Append(signed_index(p, positive_of(positions[k])));
  }
  // One partner may be listed several times, for instance for the edges and then for the infinite
  // elements' nodes. Later entries then join the list already made for that partner, and the
  // temporary list is freed on return.
  VX_BlockPutGetProfile::IndexLists& lists = profile.GetLists(own);
  for (int k = 0; k < lists.Count(); ++k) {
    VX_PutGetIndices<SIGNED_INDEX>* existing = lists[k];
    if (!existing || existing->fromDomain != own || existing->toDomain != partner) continue;
    for (int j = 0; j < list->Count(); ++j) existing->Append((*list)[j]);
    return;
  }
  // The profile's array takes the raw pointer over; release keeps the unique_ptr from deleting it.
  lists.Append(list.release());
}

// One pass of the ring schedule that lists the shared unknowns of each pair. The
// sender sends its unknown list of the pair; the receiver merges the missing entries
// both ways, lists its own entries and returns the merged list, from which the sender
// lists its own. An edge receiver without own entries returns nothing (skipOnEmpty).
template <class T, class MakeList>
void exchange_unknown_lists(VX_InterMeshBoundary& boundary, VX_MeshSetPotentials& potentials,
                            MakeList makeList, bool skipOnEmpty, VX_InterMeshBoundary::Side send,
                            VX_InterMeshBoundary::Side receive) {
  using Boundary = VX_InterMeshBoundary;
  VX_BlockPutGetProfile& profile = *potentials.CreateBlockVectorPutGetProfile();
  VX_InterfaceExtruction* own = boundary.OwnExtrusion();
  VX_MeshPotentials* unknowns = potentials.OwnMeshPotentials();
  // A domain without potentials behaves like a process without a mesh: no side neighbour is found,
  // so makeList is not called with missing unknowns, while the collective exchanges below still
  // run.
  if (!unknowns) own = nullptr;
  for (int stage = 1; stage <= boundary.StageCount(); ++stage) {
    const VX_StagePartners partners = boundary.Partners(stage);
    std::unique_ptr<VX_SimpleArray<T>> sent;
    if (const VX_NeighborMesh* n = Boundary::SideNeighbour(own, send, partners.destination)) {
      sent = makeList(*own->mesh, *n, *unknowns);
    }
    VX_SimpleArray<T> received;
    exchangeArray<T>(sent.get(), partners.destination, &received, partners.source);
    mpi_barrier();
    mpi_barrier();
    sent.reset();

    VX_SimpleArray<T> reply;
    if (const VX_NeighborMesh* n = Boundary::SideNeighbour(own, receive, partners.source)) {
      std::unique_ptr<VX_SimpleArray<T>> mine = makeList(*own->mesh, *n, *unknowns);
      if (!skipOnEmpty || mine->Count() > 0) {
        // The merge must come before the index list and the reply. It brings the entries that one
        // end lacks into both lists, so this process and the sender build their lists from the
        // same set of shared unknowns.
        MergeMissingVariables(received, *mine);
        make_index_list(profile, partners.source, process_rank, *mine);
        reply = received;
      }
    }
    // An empty reply, from a receiver without this neighbour or without edge entries, makes
    // make_index_list return at once. The sender then lists nothing for the pair, just as the
    // receiver did.
    VX_SimpleArray<T> returned;
    exchangeArray<T>(&reply, partners.source, &returned, partners.destination);
    mpi_barrier();
    if (own && partners.destination != -1) {
      make_index_list(profile, partners.destination, process_rank, returned);
    }
  }
}

// Cuts every pair list and the neighbour-mesh array to their counts; the array is
// released when it holds no neighbour mesh. A sender keeps its neighbour mesh towards a
// domain it does not touch, with empty pair lists (a receiver makes none).
void shrink_pairs(VX_InterfaceExtruction* own) {
  if (!own) return;
  VX_PointerArray<VX_NeighborMesh>& neighbours = own->neighbours;
  for (int i = 0; i < neighbours.Count(); ++i) {
    if (neighbours[i]) neighbours[i]->ShrinkToFit();
  }
  neighbours.SetCapacity(neighbours.Count());
}

// Adds the rows a partner sent in pair order to the own rows of the paired nodes.
void add_paired_rows(const VX_NeighborMesh* neighbour, const VX_SimpleArray<double>& rows,
                     double* values, int width) {
  // An empty array means that the partner had no rows for this pair, which is allowed even when
  // there is no neighbour mesh here. Otherwise the row count must fit the own pair list, because
  // row p is matched to pair p by position alone.
  if (rows.Count() == 0) return;
  VX_CHECK(neighbour && rows.Count() == neighbour->nodePairs->Count() * width);
  const VX_PutGetIndices<int>& pairs = *neighbour->nodePairs;
  for (int p = 0; p < pairs.Count(); ++p) {
    // With width 2, pair 3 and own node 7, rows[6] and rows[7] are added to values[14] and
    // values[15].
    double* row = values + static_cast<size_t>(pairs[p]) * static_cast<size_t>(width);
    for (int k = 0; k < width; ++k) row[k] += rows[p * width + k];
  }
}

}  // namespace

// Gathers the rows in pair order, the layout add_paired_rows expects at the other end. Without a
// neighbour mesh the result is empty, which the receiver takes as nothing to add.
VX_SimpleArray<double> paired_rows(const VX_NeighborMesh* neighbour, const double* values,
                                   int width) {
  VX_SimpleArray<double> rows;
  if (!neighbour) return rows;
  const VX_PutGetIndices<int>& pairs = *neighbour->nodePairs;
  rows.SetCapacity(pairs.Count() * width);
  for (int p = 0; p < pairs.Count(); ++p) {
    const double* row = values + static_cast<size_t>(pairs[p]) * static_cast<size_t>(width);
    for (int k = 0; k < width; ++k) rows.Append(row[k]);
  }
  return rows;
}

VX_InterMeshBoundary::VX_InterMeshBoundary() = default;

VX_InterMeshBoundary::~VX_InterMeshBoundary() = default;

// Passed as the deleter of VX_InterMeshBoundaryOwner. The destructor is virtual, so a derived
// boundary held through a base pointer is destroyed completely; a null pointer does nothing.
void delete_inter_mesh_boundary(VX_InterMeshBoundary* boundary) { delete boundary; }

void VX_InterMeshBoundary::Setup(VX_MeshSet* set) {
  VX_CHECK(set != nullptr);
  // The domain count used by the ring schedule is renewed on each call, before the early return.
  // The mesh set, numDomains and the extrusions are set by the first call alone, so pairs already
  // made survive a second one.
  domainCount = std::make_unique<int32_t>(set->DomainCount());
  if (meshSet) return;
  meshSet = set;
  numDomains = set->DomainCount();
  // One slot per domain, of which a process fills just its own. A rank at or above the domain
  // count fills none and OwnExtrusion then gives null.
  extrusions =
      std::make_unique<std::unique_ptr<VX_InterfaceExtruction>[]>(static_cast<size_t>(numDomains));
  if (process_rank < numDomains) {
    if (VX_Mesh* own = set->Mesh(process_rank)) {
      extrusions[static_cast<size_t>(process_rank)] =
          std::make_unique<VX_InterfaceMesh>(own, numDomains);
    }
  }
}

// Null is a normal answer here: the process has no domain, its domain has no mesh, or Setup has
// not run. Callers in the ring loops must then still go through the exchanges, with nothing to
// send.
VX_InterfaceExtruction* VX_InterMeshBoundary::OwnExtrusion() const {
  if (!extrusions || process_rank < 0 || process_rank >= numDomains) return nullptr;
  return extrusions[static_cast<size_t>(process_rank)].get();
}

bool VX_InterMeshBoundary::SameBody(int a, int b) const {
  VX_CHECK(meshSet != nullptr);
  // Domains numbered below noStatorMeshes form one body and the rest the other. With a value of 3,
  // domains 1 and 2 belong together while 2 and 3 do not; with 0 there is a single body.
  const int stator = meshSet->Settings().noStatorMeshes;
  return (a >= stator) == (b >= stator);
}

// A source or destination of -1 in the result means that the process has no partner on that side
// in this stage. Before Setup the schedule falls back on numDomains.
VX_StagePartners VX_InterMeshBoundary::Partners(int stage) const {
  return stage_partners(domainCount ? *domainCount : numDomains, process_rank, stage);
}

void VX_InterMeshBoundary::ExchangeNodes(const VX_GeometrySettings& geometry) {
  VX_InterfaceExtruction* own = OwnExtrusion();
  for (int stage = 1; stage <= StageCount(); ++stage) {
    const VX_StagePartners partners = Partners(stage);
    VX_SimpleArray<SimpleMesh::Node> received;
    exchangeArray<SimpleMesh::Node>(own ? own->nodes.get() : nullptr, partners.destination,
                                    &received, partners.source);
    mpi_barrier();
    std::unique_ptr<VX_PutGetIndices<int>> reply;
    // The reply holds node indices of the sender's mesh, not of this one: the sender stores the
    // returned list as its nodePairs and indexes its own nodes with it. That spares the sender a
    // matching of its own.
    if (partners.source != -1 && own) reply = own->MatchNodes(partners.source, received, geometry);
    received.SetCapacity(0);
    auto returned = std::make_unique<VX_PutGetIndices<int>>();
    exchangeArray<int>(reply.get(), partners.source, returned.get(), partners.destination);
    mpi_barrier();
    reply.reset();
    if (partners.destination == -1 || !own) continue;
    const int dest = partners.destination;
    if (VX_NeighborMesh* existing = own->Neighbour(dest)) {
      // Pairs for a domain that already has a neighbour mesh go behind the existing ones, in the
      // order in which the partner matched them. The order must not be changed, since later
      // exchanges identify a pair by its place in the list.
      for (int p = 0; p < returned->Count(); ++p) existing->nodePairs->Append((*returned)[p]);
    } else {
      own->neighbours.Append(new VX_NeighborMesh(process_rank, dest, std::move(returned)));
    }
  }
  if (!own) return;
  for (int d = 0; d < numDomains; ++d) {
    const VX_NeighborMesh* neighbour = own->Neighbour(d);
    if (!neighbour) continue;
    for (int p = 0; p < neighbour->nodePairs->Count(); ++p) {
      (*own->mesh->nodes)[(*neighbour->nodePairs)[p]].boundaryFlags |= VX_Node::OnInterMeshBoundary;
    }
  }
  // The node arrays serve the matching alone; the pair lists now carry what the edge, facet and
  // value exchanges need. This has to wait until the last stage, as every stage sends own->nodes
  // again.
  own->ReleaseNodes();
}

VX_NeighborMesh* VX_InterMeshBoundary::SideNeighbour(const VX_InterfaceExtruction* own, Side side,
                                                     int domain) {
  // Accepting a null extrusion and domain -1 lets the ring loops pass a stage's partner straight
  // in and test just the result.
  if (!own || domain == -1) return nullptr;
  if (side == Side::Sources) return own->Neighbour(domain);
  const VX_PointerArray<VX_NeighborMesh>& images = own->imageNeighbours;
  for (int i = 0; i < images.Count(); ++i) {
    if (images[i] && images[i]->domain == domain) return images[i];
  }
  return nullptr;
}

// Each stage matches on the receiving side only. The receiver intersects its edge list with the
// sender's, appends its own half of the pairs and sends back the sender's half. The sides choose
// which neighbour lists are used, so the same loop also serves passes between sources and images.
void VX_InterMeshBoundary::PairEdgesOverRing(Side send, Side receive) {
  VX_InterfaceExtruction* own = OwnExtrusion();
  for (int stage = 1; stage <= StageCount(); ++stage) {
    const VX_StagePartners partners = Partners(stage);
    std::unique_ptr<EdgeList> sent;
    if (own && partners.destination != -1) {
      sent = own->MakeEdgeList(SideNeighbour(own, send, partners.destination));
    }
    EdgeList received;
    exchangeArray<SimpleMesh::Edge>(sent.get(), partners.destination, &received, partners.source);
    mpi_barrier();
    sent.reset();

    EdgeList reply;
    if (own && partners.source != -1 && received.Count() > 0) {
      VX_NeighborMesh* neighbour = SideNeighbour(own, receive, partners.source);
      std::unique_ptr<EdgeList> mine = own->MakeEdgeList(neighbour);
      if (mine) {
        intersect_sorted(
            *mine, received, compare_edge_keys, [](SimpleMesh::Edge& e) { e.edge = -1; },
            [](const SimpleMesh::Edge& e) { return e.edge == -1; });
        // From here record k of both lists is the same edge, so the two ends append their pairs in
        // the same order.
        VX_CHECK(mine->Count() == received.Count());
        append_edge_pairs(*neighbour, *mine);
        // The surviving records still hold the sender's edge indices and reversed flags, so the
        // sender can append them as they are. If nothing was matched, the reply is empty and the
        // sender appends nothing.
        reply = received;
      }
    }
    EdgeList returned;
    exchangeArray<SimpleMesh::Edge>(&reply, partners.source, &returned, partners.destination);
    mpi_barrier();
    if (VX_NeighborMesh* neighbour = SideNeighbour(own, send, partners.destination)) {
      append_edge_pairs(*neighbour, returned);
    }
  }
}

// Needs the node pairs of ExchangeNodes, since the edge lists are made from the neighbour meshes.
// The flags are set after the last stage, over the complete pair lists. The return value is the
// number of domains, not of paired edges.
int VX_InterMeshBoundary::ExchangeEdges() {
  PairEdgesOverRing(Side::Sources, Side::Sources);
  if (VX_InterfaceExtruction* own = OwnExtrusion()) {
    for (int d = 0; d < numDomains; ++d) {
      const VX_NeighborMesh* neighbour = own->Neighbour(d);
      if (!neighbour) continue;
      for (int p = 0; p < neighbour->edgePairs->Count(); ++p) {
        (*own->mesh->edges)[(*neighbour->edgePairs)[p].index].flags |=
            VX_EdgeElement::OnInterMeshBoundary;
      }
    }
  }
  return numDomains;
}

// Both lists must be sorted by compare_simple_facets. Afterwards they hold the common facets at
// equal positions, and the result is their number.
int VX_InterMeshBoundary::MatchFacetLists(FacetList& own, FacetList& received) {
  intersect_sorted(
      own, received,
      [](const SimpleMesh::Facet& a, const SimpleMesh::Facet& b) {
        return compare_simple_facets(a, b);
      },
      [](SimpleMesh::Facet& f) { f.facet = -1; },
      [](const SimpleMesh::Facet& f) { return f.facet == -1; });
  return own.Count();
}

void VX_InterMeshBoundary::RegisterInterMeshFacets(VX_Mesh& mesh, const FacetList& own,
                                                   const FacetList& received, bool periodic) {
  const int n = own.Count();
  VX_CHECK(n == received.Count());
  for (int k = 0; k < n; ++k) {
    const int index = own[k].facet;
    // The lists must have been matched before, so that received[k] is the partner's record of
    // own[k] and its region is the one on the far side of the interface.
    register_face(mesh, (*mesh.surfaceFacets)[index], received[k].region);
    if (periodic) {
      mesh.AddInterMeshPeriodicFacet(index);
    } else {
      mesh.AddInterMeshFacet(index);
    }
  }
  // Dropping waits for the end of the loop because own[k].facet is a position in surfaceFacets;
  // removing facets earlier would shift the positions still to be used. Facet lists made before
  // this call are out of date after it.
  if (n > 0) mesh.DropTakenSurfaceFacets();
}

// Unlike the edge pass, the receiver returns its own matched records instead of the sender's,
// because the sender needs the receiver's region numbers to register its faces. Both ends
// therefore run MatchFacetLists and RegisterInterMeshFacets for themselves.
void VX_InterMeshBoundary::PairFacetsOverRing(Side send, Side receive, bool periodic) {
  VX_InterfaceExtruction* own = OwnExtrusion();
  for (int stage = 1; stage <= StageCount(); ++stage) {
    const VX_StagePartners partners = Partners(stage);
    std::unique_ptr<FacetList> sent;
    if (own && partners.destination != -1) {
      sent = own->MakeFacetList(SideNeighbour(own, send, partners.destination));
    }
    FacetList received;
    exchangeArray<SimpleMesh::Facet>(sent.get(), partners.destination, &received, partners.source);
    mpi_barrier();
    sent.reset();

    std::unique_ptr<FacetList> mine;
    if (own && partners.source != -1 && received.Count() > 0) {
      mine = own->MakeFacetList(SideNeighbour(own, receive, partners.source));
      if (mine) {
        MatchFacetLists(*mine, received);
        RegisterInterMeshFacets(*own->mesh, *mine, received, periodic);
      }
    }
    FacetList returned;
    exchangeArray<SimpleMesh::Facet>(mine.get(), partners.source, &returned, partners.destination);
    mpi_barrier();
    if (!own || partners.destination == -1) continue;
    // The list is made anew rather than kept from the send: the receiving half of the stage may
    // have dropped surface facets, and the old positions would then point at other facets. An
    // empty returned list leaves no match, so nothing is registered.
    std::unique_ptr<FacetList> again =
        own->MakeFacetList(SideNeighbour(own, send, partners.destination));
    if (!again) continue;
    MatchFacetLists(*again, returned);
    RegisterInterMeshFacets(*own->mesh, *again, returned, periodic);
  }
}

void VX_InterMeshBoundary::ExchangeFacets() {
  PairFacetsOverRing(Side::Sources, Side::Sources, false);
}

// Joins two meshes without any message, reading both extrusions directly. There is no intersection
// here: facet k of one list is taken as the partner of facet k of the other, so both lists must
// have the same length and order. The result is 0 when there is no pairing or no common facet.
int VX_InterMeshBoundary::MatchMeshesImpl(VX_Mesh* meshA, VX_Mesh* meshB) {
  VX_CHECK(meshA != nullptr && meshB != nullptr);
  if (!extrusions) return 0;
  const auto extrusion = [this](const VX_Mesh* m) -> VX_InterfaceExtruction* {
    const int k = m->meshNumber;
    return k >= 0 && k < numDomains ? extrusions[static_cast<size_t>(k)].get() : nullptr;
  };
  VX_InterfaceExtruction* a = extrusion(meshA);
  if (!a) return 0;
  const VX_NeighborMesh* entryA = a->Neighbour(meshB->meshNumber);
  if (!entryA) return 0;
  const std::unique_ptr<FacetList> facetsA = a->MakeFacetList(entryA);
  const int n = facetsA->Count();
  if (n == 0) return 0;
  VX_InterfaceExtruction* b = extrusion(meshB);
  VX_CHECK(b != nullptr);
  const std::unique_ptr<FacetList> facetsB = b->MakeFacetList(b->Neighbour(meshA->meshNumber));
  VX_CHECK(facetsB != nullptr && n == facetsB->Count());
  for (int k = 0; k < n; ++k) {
    VX_IncidentFacetElement& faceA = (*meshA->surfaceFacets)[(*facetsA)[k].facet];
    VX_IncidentFacetElement& faceB = (*meshB->surfaceFacets)[(*facetsB)[k].facet];
    // Registration must come before the solids are cleared, because interface_face reads them;
    // afterwards it would record solid -1. Clearing both sides to -1 marks the facets as taken for
    // the drop after the loop, which is delayed so that the listed positions stay valid.
    register_face(*meshA, faceA, (*facetsB)[k].region);
    register_face(*meshB, faceB, (*facetsA)[k].region);
    faceA.lowerSolid = faceA.upperSolid = -1;
    faceB.lowerSolid = faceB.upperSolid = -1;
  }
  meshA->DropTakenSurfaceFacets();
  meshB->DropTakenSurfaceFacets();
  return n;
}

void VX_InterMeshBoundary::PrintPairs(VX_TextFile* file, VX_Mesh* meshA, VX_Mesh* meshB,
                                      VX_NeighborMesh* entryA, VX_NeighborMesh* entryB) {
  VX_CHECK(file != nullptr && file->Stream() != nullptr && meshA != nullptr && entryA != nullptr);
  FILE* out = file->Stream();
  // When the partner mesh is not held by this process, its number still comes from the pair entry,
  // while its node and edge fields print as -1.
  const int numberB = meshB ? meshB->meshNumber : (entryA ? entryA->domain : -1);
  const auto nodeId = [](const VX_Mesh* m, int node) {
    return m && node >= 0 && node < m->nodes->Count() ? (*m->nodes)[node].id : -1;
  };
  const VX_PutGetIndices<int>& nodesA = *entryA->nodePairs;
  std::fprintf(out, "IntermeshBoundary:nodePairs(Mesh::%d, Mesh:%d), Count=%d\n", meshA->meshNumber,
               numberB, nodesA.Count());
  for (int p = 0; p < nodesA.Count(); ++p) {
    // Partners are found by place: pair p of one side belongs to pair p of the other. A partner
    // list that is absent or shorter gives -1.
    const int nodeB = entryB && p < entryB->nodePairs->Count() ? (*entryB->nodePairs)[p] : -1;
    std::fprintf(out, "  %d  --- %d \n", nodeId(meshA, nodesA[p]), nodeId(meshB, nodeB));
  }
  const VX_PutGetIndices<SIGNED_INDEX>& edgesA = *entryA->edgePairs;
  std::fprintf(out, "IntermeshBoundary:edgePairs(Mesh::%d, Mesh:%d), Count=%d\n", meshA->meshNumber,
               numberB, edgesA.Count());
  // Edge number and end-node ids of an edge, -1 each when unknown here.
  const auto edgeFields = [&nodeId](const VX_Mesh* m, int edge, int fields[3]) {
    fields[0] = fields[1] = fields[2] = -1;
    if (!m || edge < 0 || edge >= m->edges->Count()) return;
    const VX_EdgeElement& e = (*m->edges)[edge];
    fields[0] = e.number;
    fields[1] = nodeId(m, e.startNode);
    fields[2] = nodeId(m, e.endNode);
  };
  for (int p = 0; p < edgesA.Count(); ++p) {
    int a[3];
    int b[3];
    edgeFields(meshA, edgesA[p].index, a);
    edgeFields(meshB, entryB && p < entryB->edgePairs->Count() ? (*entryB->edgePairs)[p].index : -1,
               b);
    std::fprintf(out, " %d (%d->%d)  --- %d (%d->%d), %d \n", a[0], a[1], a[2], b[0], b[1], b[2],
                 edgesA[p].positive ? 1 : 0);
  }
  std::fflush(out);
}

// Hook for a derived boundary that has to gather its nodes before the exchange; the plain boundary
// has nothing to add to the interface mesh made in Setup.
void VX_InterMeshBoundary::CollectNodes() {}

// The order is fixed: edges are looked for among the paired nodes and facets among the paired
// edges. The steps are virtual, so a derived boundary keeps this sequence with its own exchanges.
// Ranks without a domain leave after the exchanges, which they must still attend.
void VX_InterMeshBoundary::MakePairs(const VX_GeometrySettings& geometry) {
  CollectNodes();
  ExchangeNodes(geometry);
  mpi_barrier();
  ExchangeEdges();
  ExchangeFacets();
  if (process_rank >= numDomains) return;
  shrink_pairs(OwnExtrusion());
}

void VX_InterMeshBoundary::CreateInterfaceMeshes(const VX_GeometrySettings& geometry) {
  VX_CHECK(meshSet != nullptr);
  const int count = meshSet->DomainCount();
  // Replacing the array discards the former extrusions with all their pairs. Just the nodes are
  // paired here; UpdatePairs later adds the edges and facets, so that the two calls together do
  // the work of MakePairs on fresh interface meshes.
  extrusions =
      std::make_unique<std::unique_ptr<VX_InterfaceExtruction>[]>(static_cast<size_t>(count));
  if (process_rank < count) {
    if (VX_Mesh* own = meshSet->Mesh(process_rank)) {
      extrusions[static_cast<size_t>(process_rank)] = std::make_unique<VX_InterfaceMesh>(own, count);
    }
  }
  ExchangeNodes(geometry);
  mpi_barrier();
}

// Second half of the pairing after CreateInterfaceMeshes; without the node pairs made there, no
// edge or facet could be matched.
void VX_InterMeshBoundary::UpdatePairs() {
  ExchangeEdges();
  ExchangeFacets();
  if (process_rank >= numDomains) return;
  shrink_pairs(OwnExtrusion());
}

int VX_InterMeshBoundary::MatchMeshes(VX_Mesh* meshA, VX_Mesh* meshB) {
  return MatchMeshesImpl(meshA, meshB);
}

void VX_InterMeshBoundary::ExchangeMarksOverRing(Side send, Side receive) {
  using MarkList = VX_SimpleArray<uint32_t>;
  VX_InterfaceExtruction* own = OwnExtrusion();
  for (int stage = 1; stage <= StageCount(); ++stage) {
    const VX_StagePartners partners = Partners(stage);
    VX_NeighborMesh* toDestination = SideNeighbour(own, send, partners.destination);
    std::unique_ptr<MarkList> nodeMarks, edgeMarks;
    if (toDestination) {
      nodeMarks = toDestination->NodeMarks(*own->mesh);
      edgeMarks = toDestination->EdgeMarks(*own->mesh);
    }
    MarkList nodes, edges;
    exchangeArray<uint32_t>(nodeMarks.get(), partners.destination, &nodes, partners.source);
    mpi_barrier();
    nodeMarks.reset();
    exchangeArray<uint32_t>(edgeMarks.get(), partners.destination, &edges, partners.source);
    mpi_barrier();
    edgeMarks.reset();

    VX_NeighborMesh* fromSource = SideNeighbour(own, receive, partners.source);
    // The node count decides for the edge marks as well. After the apply calls the same two arrays
    // go back to the sender, which applies them to its side of the pairs.
    if (fromSource && nodes.Count() > 0) {
      fromSource->ApplyNodeMarks(*own->mesh, nodes);
      fromSource->ApplyEdgeMarks(*own->mesh, edges);
    } else {
      // Emptied so that a sender without a counterpart here does not get its own marks back as if
      // they were a reply; its count test then leaves its items alone.
      nodes.SetCapacity(0);
      edges.SetCapacity(0);
    }
    MarkList nodesBack, edgesBack;
    exchangeArray<uint32_t>(&nodes, partners.source, &nodesBack, partners.destination);
    mpi_barrier();
    exchangeArray<uint32_t>(&edges, partners.source, &edgesBack, partners.destination);
    mpi_barrier();
    if (toDestination && nodesBack.Count() > 0) {
      toDestination->ApplyNodeMarks(*own->mesh, nodesBack);
      toDestination->ApplyEdgeMarks(*own->mesh, edgesBack);
    }
  }
}

void VX_InterMeshBoundary::ExchangeInterfaceMarks() {
  ExchangeMarksOverRing(Side::Sources, Side::Sources);
}

void VX_InterMeshBoundary::SumSharedNodeValues(double* values, int width, int nodes) const {
  VX_CHECK(width > 0 && nodes >= 0);
  VX_InterfaceExtruction* own = OwnExtrusion();
  // The values must cover the whole own mesh, width numbers per node, since the pair lists index
  // them by mesh node. A process without an extrusion takes part with no rows.
  VX_CHECK(!own || own->mesh->nodes->Count() == nodes);
  // What the partners receive are the own rows as they were before any partner's
  // rows came in.
  const std::vector<double> local(values, values + static_cast<size_t>(nodes) * width);
  const auto neighbour = [this, own](int domain) -> const VX_NeighborMesh* {
    // Stator and rotor domains are distinct bodies, so their values are not summed even where they
    // have pairs.
    if (!own || domain == -1 || !SameBody(domain, process_rank)) return nullptr;
    return own->Neighbour(domain);
  };
  for (int stage = 1; stage <= StageCount(); ++stage) {
    const VX_StagePartners partners = Partners(stage);
    // Each pair of the stage swaps its rows: first towards the destination, then back.
    const int routes[2][2] = {{partners.destination, partners.source},
                              {partners.source, partners.destination}};
    for (const auto& route : routes) {
      // Sending from the copy keeps contributions from being counted twice. If three domains pair
      // the same node with 1, 2 and 4, each should reach 7; were the running sums sent, a domain
      // that had already added 1 to its 2 would pass on 3 and the 1 would arrive again.
      const VX_SimpleArray<double> sent = paired_rows(neighbour(route[0]), local.data(), width);
      VX_SimpleArray<double> received;
      exchangeArray<double>(&sent, route[0], &received, route[1]);
      mpi_barrier();
      add_paired_rows(neighbour(route[1]), received, values, width);
    }
  }
}

void VX_InterMeshBoundary::ListSharedUnknowns(VX_MeshSetPotentials& potentials, bool edges,
                                              bool periodic, Side send, Side receive) {
  // Edge entries carry a sign because the two domains may run the same edge in opposite
  // directions. The true argument lets an edge receiver without own entries stay silent, whereas
  // nodes merge even then.
  if (edges) {
    exchange_unknown_lists<SIGNED_INDEX>(
        *this, potentials,
        [this, periodic](const VX_Mesh& mesh, const VX_NeighborMesh& n, VX_MeshPotentials& p) {
          VX_InfiniteElementBase* infinite = potentials_infinite_boundary(farBoundaries, p);
          return periodic ? n.PeriodicEdgeVariables(mesh, p, infinite)
                          : n.EdgeVariables(p, infinite);
        },
        true, send, receive);
  } else if (periodic) {
    // A periodic pair ties the image's unknown to its source's; the image's coefficient
    // carries the sign afterwards.
    exchange_unknown_lists<int32_t>(
        *this, potentials,
        [](const VX_Mesh& mesh, const VX_NeighborMesh& n, VX_MeshPotentials& p) {
          return n.PeriodicNodeVariables(mesh, p);
        },
        false, send, receive);
  } else {
    exchange_unknown_lists<SIGNED_INDEX>(
        *this, potentials,
        [](const VX_Mesh&, const VX_NeighborMesh& n, VX_MeshPotentials& p) {
          return n.SignedNodeVariables(p);
        },
        false, send, receive);
  }
}

// Covers the source neighbours alone. Node positions are unsigned here, so they enter the profile
// as positive, unlike the signed ones ListSharedUnknowns lists for a plain boundary.
void VX_InterMeshBoundary::ListSharedValues(VX_MeshSetPotentials& potentials, bool edges) {
  if (edges) {
    exchange_unknown_lists<SIGNED_INDEX>(
        *this, potentials,
        [](const VX_Mesh&, const VX_NeighborMesh& n, VX_MeshPotentials& p) {
          return n.EdgeUnknowns(p);
        },
        true, Side::Sources, Side::Sources);
  } else {
    exchange_unknown_lists<int32_t>(
        *this, potentials,
        [](const VX_Mesh&, const VX_NeighborMesh& n, VX_MeshPotentials& p) {
          return n.NodeVariables(p);
        },
        false, Side::Sources, Side::Sources);
  }
}

void VX_InterMeshBoundary::MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) {
  VX_CHECK(potentials != nullptr);
  ListSharedUnknowns(*potentials, false, false, Side::Sources, Side::Sources);
}

void VX_InterMeshBoundary::MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int, int) {
  VX_CHECK(potentials != nullptr);
  ListSharedUnknowns(*potentials, true, false, Side::Sources, Side::Sources);
  // The node unknowns of the infinite elements hang on edges, which need not be the same
  // in every domain holding the node: they are shared node by node.
  if (infinite_node_unknowns(farBoundaries)) {
    // These entries join the list that the edge pass made for the same partner, through the search
    // in make_index_list.
    exchange_unknown_lists<int32_t>(
        *this, *potentials,
        [this](const VX_Mesh&, const VX_NeighborMesh& n, VX_MeshPotentials& p) {
          return n.InfiniteNodeVariables(p, potentials_infinite_boundary(farBoundaries, p));
        },
        false, Side::Sources, Side::Sources);
  }
}

void MakeNodeIndexList(VX_BlockPutGetProfile& profile, int partner, int own,
                       const VX_SimpleArray<int32_t>& positions) {
  make_index_list(profile, partner, own, positions);
}

void MakeEdgeIndexList(VX_BlockPutGetProfile& profile, int partner, int own,
                       const VX_SimpleArray<SIGNED_INDEX>& positions) {
  make_index_list(profile, partner, own, positions);
}

void MakePutGetProfiles(VX_InterMeshBoundary* boundary, VX_MeshSetPotentials* potentials) {
  VX_CHECK(boundary != nullptr && potentials != nullptr);
  potentials->CreateBlockVectorPutGetProfile();
  potentials->MakeMatrixPutGetProfiles(boundary, 0, 0);
}

void VX_InterMeshBoundary::Write(VX_BinaryFile& file) {
  VX_CHECK(meshSet != nullptr);
  if (process_rank >= meshSet->DomainCount()) return;
  if (const VX_InterfaceExtruction* own = OwnExtrusion()) {
    own->WriteNeighbours(file);
  } else {
    // A domain without an extrusion writes a single 0 in place of its neighbour meshes.
    file.WriteInt(0);
  }
}

void VX_InterMeshBoundary::Read(VX_BinaryFile& file) {
  VX_CHECK(meshSet != nullptr);
  if (process_rank >= meshSet->DomainCount()) return;
  VX_InterfaceExtruction* own = OwnExtrusion();
  VX_CHECK(own != nullptr);
  // After a pairing the file must be the one this division wrote: the same partners,
  // one neighbour mesh each.
  const int paired = own->neighbours.Count();
  own->ReadNeighbours(file);
  // The comparison covers the number of neighbour meshes, not their contents. It is skipped when
  // pairsFromFile is set, because then no pairing preceded the read and there is no count to
  // compare with.
  if (!pairsFromFile && own->neighbours.Count() != paired) {
    stop_runf(1, StopLog::errors_and_check,
              "**** File %s holds %d neighbour meshes of domain %d, but this run paired the "
              "domain with %d. Job stops. ****\n",
              file.Name().c_str(), own->neighbours.Count(), process_rank, paired);
  }
}

void VX_InterMeshBoundary::Print(VX_TextFile* file) {
  VX_CHECK(file != nullptr && file->Stream() != nullptr);
  std::fprintf(file->Stream(), "----------- IntermeshBoundary -----------------------\n");
  if (!extrusions) return;
  for (int i = 0; i < numDomains; ++i) {
    const VX_InterfaceExtruction* extrusion = extrusions[static_cast<size_t>(i)].get();
    if (!extrusion) continue;
    for (int k = 0; k < extrusion->neighbours.Count(); ++k) {
      VX_NeighborMesh* entry = extrusion->neighbours[k];
      const int d = entry->domain;
      if (d < i) return;
      // The partner's side can be printed just when its extrusion is in this process; otherwise
      // both partner pointers stay null and PrintPairs writes -1 for it.
      const bool held = d >= 0 && d < numDomains && extrusions[static_cast<size_t>(d)];
      VX_Mesh* partnerMesh = held ? extrusions[static_cast<size_t>(d)]->mesh : nullptr;
      VX_NeighborMesh* partnerEntry =
          held ? extrusions[static_cast<size_t>(d)]->Neighbour(i) : nullptr;
      PrintPairs(file, extrusion->mesh, partnerMesh, entry, partnerEntry);
    }
  }
}

// The identity: items shared by neighbouring domains lie at the same place, so a point is its own
// image. Periodic boundaries override this with their motion.
void VX_InterMeshBoundary::TransformPoint(const double point[3], double result[3]) const {
  result[0] = point[0];
  result[1] = point[1];
  result[2] = point[2];
}

void set_up_inter_mesh_boundary(VX_MeshSet* set, const VX_FarBoundaries* farBoundaries,
                                const VX_GeometrySettings& geometry) {
  set->interMeshBoundary =
      VX_InterMeshBoundaryOwner(new VX_InterMeshBoundary, &delete_inter_mesh_boundary);
  // The far boundaries and Setup must precede MakePairs: the pairing works on the extrusion that
  // Setup makes, and the unknown lists made later look up the infinite elements through
  // farBoundaries.
  set->interMeshBoundary->farBoundaries = farBoundaries;
  set->interMeshBoundary->Setup(set);
  set->interMeshBoundary->MakePairs(geometry);
}

void create_inter_mesh_boundary_for_reading(VX_MeshSet* set,
                                            const VX_FarBoundaries* farBoundaries) {
  set->interMeshBoundary =
      VX_InterMeshBoundaryOwner(new VX_InterMeshBoundary, &delete_inter_mesh_boundary);
  set->interMeshBoundary->farBoundaries = farBoundaries;
  set->interMeshBoundary->Setup(set);
  // Setup leaves an own extrusion without neighbours, and the flag tells Read to accept however
  // many the file holds.
  set->interMeshBoundary->pairsFromFile = true;
}

void exchange_interface_marks(VX_MeshSet* set) {
  VX_CHECK(set->interMeshBoundary);
  set->interMeshBoundary->ExchangeInterfaceMarks();
}

// Gives a node the Conductor or Dielectric mark in every domain of the same body that shares it,
// once one of them has it. The logical or is done as a sum: a holder adds 1.0, so a result above
// zero means that at least one domain marks the node. Marks are added, not removed.
void share_conductor_node_marks(VX_MeshSet* set) {
  VX_CHECK(set != nullptr && set->interMeshBoundary);
  const VX_InterMeshBoundary& boundary = *set->interMeshBoundary;
  const VX_InterfaceExtruction* own = boundary.OwnExtrusion();
  VX_NodeArray* nodes = own ? own->mesh->nodes.get() : nullptr;
  const int count = nodes ? nodes->Count() : 0;
  // Per node the number of domains that mark it, one column per mark.
  const uint16_t marks[2] = {VX_Node::Conductor, VX_Node::Dielectric};
  // Two columns per node: for node 5 the conductor count is holders[10] and the dielectric count
  // holders[11].
  std::vector<double> holders(2 * static_cast<size_t>(count), 0.0);
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 2; ++k) {
      if ((*nodes)[i].state & marks[k]) holders[2 * static_cast<size_t>(i) + k] = 1.0;
    }
  }
  // Collective, so it is called with a count of 0 by a process that has no mesh too; leaving early
  // would stall the partners' exchanges.
  boundary.SumSharedNodeValues(holders.data(), 2, count);
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 2; ++k) {
      if (holders[2 * static_cast<size_t>(i) + k] > 0.0) (*nodes)[i].state |= marks[k];
    }
  }
}

void write_inter_mesh_boundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) {
  VX_CHECK(boundary != nullptr && file != nullptr);
  boundary->Write(*file);
}

void read_inter_mesh_boundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) {
  VX_CHECK(boundary != nullptr && file != nullptr);
  boundary->Read(*file);
}

// A mesh set of one domain has no inter-mesh boundary and shares no unknown.
void connect_mesh_set_domains(VX_MeshSet* set, VX_MeshSetPotentials* potentials) {
  if (set && set->interMeshBoundary) MakePutGetProfiles(set->interMeshBoundary.get(), potentials);
}
