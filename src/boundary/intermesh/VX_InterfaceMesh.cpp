/*
 * Turns the surface nodes of one domain into pair lists that a partner domain can follow without
 * knowing this mesh's numbers. Node matching by coordinates comes first and fills a neighbour
 * mesh's node pairs; a node's position in that list then serves as the key both sides share. Edge
 * lists are keyed by the positions of their end nodes and fill the edge pairs, which facet lists
 * need in turn, so the order is nodes, edges, facets. The node arrays serve only the matching and
 * can be released afterwards, because the pairs hold mesh numbers and not array positions.
 */
#include "boundary/intermesh/VX_InterfaceMesh.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace {

// Position of every mesh node in the node pair order of a neighbour mesh, -1 for the
// unpaired ones.
std::vector<int> pair_positions(const VX_Mesh& mesh, const VX_NeighborMesh& neighbour) {
  std::vector<int> position(static_cast<size_t>(mesh.nodes->Count()), -1);
  const VX_PutGetIndices<int>& pairs = *neighbour.nodePairs;
  // Inverts the pair list: pairs {7, 3} give position[7] = 0 and position[3] = 1. A node listed
  // twice keeps its last position.
  for (int p = 0; p < pairs.Count(); ++p) position[static_cast<size_t>(pairs[p])] = p;
  return position;
}

// Whether every edge of the face of a surface facet is flagged.
bool face_edges_flagged(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet,
                        const std::vector<uint8_t>& flagged, int& solid) {
  int face;
  // The solid is handed out to the caller, which reads the potential region from it once the facet
  // is accepted.
  facet_face(facet, solid, face);
  int edges[VX_SolidTypeSizes::maxFaceEdges];
  const int n = facet_face_edges(mesh, facet, edges);
  for (int i = 0; i < n; ++i) {
    if (!flagged[static_cast<size_t>(edges[i])]) return false;
  }
  return true;
}

// A new neighbour mesh for partner s and its reply list, as the node matchings start
// them.
struct NewMatch {
  std::unique_ptr<VX_NeighborMesh> neighbour;
  std::unique_ptr<VX_PutGetIndices<int>> reply;

  // The reply runs the opposite way to the neighbour mesh, from s to the own domain, because it
  // lists the partner's nodes. Whatever the matching does not release or return is freed with this
  // object.
  NewMatch(int own, int s)
      : neighbour(std::make_unique<VX_NeighborMesh>(own, s)),
        reply(std::make_unique<VX_PutGetIndices<int>>()) {
    reply->fromDomain = s;
    reply->toDomain = own;
  }
};

// Several own nodes lie within the tolerance of one node of domain `domain`, which
// would pair an arbitrary one of them: the DISTANCE_JUDGE card is too large for the mesh.
[[noreturn]] void several_coincident_nodes(const SimpleMesh::Node& node, size_t found, int domain,
                                           const VX_GeometrySettings& geometry) {
  char reason[400];
  std::snprintf(reason, sizeof reason,
                "%zu nodes of this domain lie within DISTANCE_JUDGE %.5e m of the node at "
                "(%.5e, %.5e, %.5e) on the cut with domain %d, which must match one node.\n Give "
                "DISTANCE_JUDGE a value below half the smallest distance between nodes.",
                found, geometry.distanceJudge, node.x, node.y, node.z, domain);
  // With a card number known, the message is tied to the place of the card in the input; otherwise
  // the bare reason is printed.
  if (geometry.distanceJudgeCard > 0) {
    stop_run(1, StopLog::errors_and_check,
             card_error_text(geometry.distanceJudgeCard, geometry.distanceJudgeFile, reason,
                             geometry.distanceJudgePlace));
  }
  stop_runf(1, StopLog::errors_and_check, " %s\n Job stops.\n", reason);
}

}  // namespace

int compare_simple_facets(const SimpleMesh::Facet& a, const SimpleMesh::Facet& b) {
  return compare_corner_keys(a.count, a.positions, b.count, b.positions);
}

VX_InterfaceExtruction::VX_InterfaceExtruction(VX_Mesh* mesh_, int numDomains_)
    : numDomains(numDomains_), mesh(mesh_), nodes(std::make_unique<SimpleMesh::NodeArray>()) {
  VX_CHECK(mesh != nullptr);
}

VX_InterfaceExtruction::~VX_InterfaceExtruction() = default;

void VX_InterfaceExtruction::ShrinkNodes() {
  // The array is null after ReleaseNodes.
  if (nodes) nodes->SetCapacity(nodes->Count());
}

void VX_InterfaceExtruction::PairEdges(VX_InterfaceExtruction&) { VX_UNSUPPORTED(); }

std::unique_ptr<VX_PutGetIndices<int>> VX_InterfaceExtruction::MatchNodes(
    int, const VX_SimpleArray<SimpleMesh::Node>&, const VX_GeometrySettings&) {
  VX_UNSUPPORTED();
}

std::unique_ptr<VX_PutGetIndices<int>> VX_InterfaceExtruction::MatchPeriodicNodes(
    int, const VX_SimpleArray<SimpleMesh::Node>&, int, bool, const VX_GeometrySettings&) {
  VX_UNSUPPORTED();
}

std::unique_ptr<VX_SimpleArray<SimpleMesh::Edge>> VX_InterfaceExtruction::MakeEdgeList(
    const VX_NeighborMesh* neighbour) const {
  // Null means that there is no neighbour mesh, while a neighbour mesh without node pairs gives an
  // empty list; PairEdges gives up only on null.
  if (!neighbour) return nullptr;
  auto list = std::make_unique<VX_SimpleArray<SimpleMesh::Edge>>();
  if (neighbour->nodePairs->Count() == 0) return list;
  const std::vector<int> position = pair_positions(*mesh, *neighbour);
  std::vector<int32_t> edges;
  if (candidateEdgesSet) {
    edges = candidateEdges;
  } else {
    VX_SimpleArray<SimpleMesh::Edge> surfaceEdges;
    mesh->CollectSurfaceEdges(surfaceEdges);
    edges.reserve(static_cast<size_t>(surfaceEdges.Count()));
    for (int i = 0; i < surfaceEdges.Count(); ++i) edges.push_back(surfaceEdges[i].edge);
  }
  for (const int32_t e : edges) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const int start = position[static_cast<size_t>(edge.startNode)];
    const int end = position[static_cast<size_t>(edge.endNode)];
    if (start < 0 || end < 0) continue;
    // Distinct nodes have distinct positions, so equal ones would mean an edge with the same node
    // at both ends.
    VX_CHECK(start != end);
    SimpleMesh::Edge& record = list->AppendNew();
    record.edge = e;
    // The key must not depend on the direction in which a mesh stores its edge. Ends at positions
    // 9 and 4 give start 4, end 9, reversed 1; a partner storing the same edge from 4 to 9 gets
    // the same key with reversed 0.
    record.start = std::min(start, end);
    record.end = std::max(start, end);
    record.reversed = start > end ? 1 : 0;
  }
  SimpleMesh::Edge* records = list->Array();
  // Sorting by key brings the lists of both sides into the same order, whatever their edge
  // numbers. The order of equal keys is not defined, so the alignment relies on one edge per pair
  // of nodes.
  std::sort(records, records + list->Count(),
            [](const SimpleMesh::Edge& a, const SimpleMesh::Edge& b) {
              return a.start != b.start ? a.start < b.start : a.end < b.end;
            });
  return list;
}

std::unique_ptr<VX_SimpleArray<SimpleMesh::Facet>> VX_InterfaceExtruction::MakeFacetList(
    const VX_NeighborMesh* neighbour) const {
  if (!neighbour) return nullptr;
  auto list = std::make_unique<VX_SimpleArray<SimpleMesh::Facet>>();
  const VX_PutGetIndices<SIGNED_INDEX>& edgePairs = *neighbour->edgePairs;
  if (edgePairs.Count() == 0) return list;
  const std::vector<int> position = pair_positions(*mesh, *neighbour);
  std::vector<uint8_t> flagged(static_cast<size_t>(mesh->edges->Count()), 0);
  // Only the edge index counts here, not its sign. The edge pairs must therefore be complete
  // before facets are listed.
  for (int p = 0; p < edgePairs.Count(); ++p) flagged[static_cast<size_t>(edgePairs[p].index)] = 1;
  const VX_FacetElementArray& surface = *mesh->surfaceFacets;
  for (int f = 0; f < surface.Count(); ++f) {
    const VX_IncidentFacetElement& facet = surface[f];
    int solid = -1;
    if (!face_edges_flagged(*mesh, facet, flagged, solid)) continue;
    int corners[4];
    bool paired = true;
    for (int m = 0; m < facet.cornerCount; ++m) {
      corners[m] = position[static_cast<size_t>(facet.corners[m])];
      paired = paired && corners[m] >= 0;
    }
    // Flagged edges alone are not enough: every corner needs a pair position, since the key is
    // made of them.
    if (!paired) continue;
    SimpleMesh::Facet& record = list->AppendNew();
    record.count = facet.cornerCount;
    // The corners are brought into canonical order so that both sides reach the same key although
    // their facets may list the corners differently.
    canonical_facet_corners(corners, facet.cornerCount, record.positions);
    record.facet = f;
    // The masked bits move down by one place, so a masked value of 6 is stored as region 3.
    record.region = ((*mesh->solids)[solid].flags & VX_SolidElement::PotentialRegionMask) >> 1;
  }
  SimpleMesh::Facet* records = list->Array();
  // Facets with equal keys keep their order in the surface facets, so the result is the same on
  // each run.
  std::stable_sort(records, records + list->Count(),
                   [](const SimpleMesh::Facet& a, const SimpleMesh::Facet& b) {
                     return compare_simple_facets(a, b) < 0;
                   });
  return list;
}

void VX_InterfaceExtruction::ReleaseNodes() {
  nodes.reset();
  imageNodes.reset();
  // The sides are indexed by position in the node arrays, so they lose their meaning together with
  // them. The neighbour meshes stay usable.
  mutualSides = {};
}

void VX_InterfaceExtruction::CollectNodes() {
  // Allows a new collection after ReleaseNodes, which MatchNodes needs because it does not build
  // the array or the tree itself.
  if (!nodes) nodes = std::make_unique<SimpleMesh::NodeArray>();
  mesh->CollectSurfaceNodes(*nodes);
  ShrinkNodes();
  nodes->BuildSearchTree();
}

VX_NeighborMesh* VX_InterfaceExtruction::Neighbour(int domain) const {
  for (int i = 0; i < neighbours.Count(); ++i) {
    if (neighbours[i] && neighbours[i]->domain == domain) return neighbours[i];
  }
  return nullptr;
}

void VX_InterfaceExtruction::WriteNeighbours(VX_BinaryFile& file) const {
  file.WriteInt(neighbours.Count());
  // Unlike in Neighbour, each entry must be non-null here. The image neighbours are not written.
  for (int i = 0; i < neighbours.Count(); ++i) neighbours[i]->Write(file);
}

void VX_InterfaceExtruction::ReadNeighbours(VX_BinaryFile& file) {
  const int n = file.ReadInt();
  // Each neighbour mesh takes at least its domain and two list headers.
  const int64_t left = file.BytesLeft();
  // Seven integers of 4 bytes are the least per neighbour mesh: its domain and three for each list
  // header. A count of 10 thus needs 280 bytes. A negative number of bytes left skips this size
  // test, and the 64-bit product keeps a huge count from overflowing.
  if (n < 0 || (left >= 0 && static_cast<int64_t>(n) * 7 * 4 > left)) {
    stop_runf(1, StopLog::errors_and_check,
              "**** File %s claims %d neighbour meshes, which it cannot hold. Job stops. ****\n",
              file.Name().c_str(), n);
  }
  // With 5 held and 3 read, entries 4 and 3 are deleted. The pointers are cleared before the array
  // is shortened, so no slot still refers to a deleted object.
  for (int i = neighbours.Count() - 1; i >= n; --i) {
    delete neighbours[i];
    neighbours[i] = nullptr;
  }
  const int before = neighbours.Count();
  neighbours.SetCount(n);
  // The partner -1 is a placeholder that Read replaces; the own domain comes from the mesh, as
  // Read does not set it.
  for (int i = before; i < n; ++i) neighbours[i] = new VX_NeighborMesh(mesh->meshNumber, -1);
  for (int i = 0; i < n; ++i) neighbours[i]->Read(file);
}

VX_InterfaceMesh::VX_InterfaceMesh(VX_Mesh* mesh_, int numDomains_)
    : VX_InterfaceExtruction(mesh_, numDomains_) {
  VX_InterfaceExtruction::CollectNodes();
}

void VX_InterfaceMesh::PairEdges(VX_InterfaceExtruction& other) {
  // Both neighbour meshes must already hold their node pairs in the same order, because the edge
  // keys are positions in it.
  VX_NeighborMesh* mine = Neighbour(other.mesh->meshNumber);
  VX_NeighborMesh* theirs = other.Neighbour(mesh->meshNumber);
  const std::unique_ptr<VX_SimpleArray<SimpleMesh::Edge>> list1 = MakeEdgeList(mine);
  const std::unique_ptr<VX_SimpleArray<SimpleMesh::Edge>> list2 = other.MakeEdgeList(theirs);
  if (!list1 || !list2) return;
  VX_CHECK(list1->Count() == list2->Count());
  for (int i = 0; i < list1->Count(); ++i) {
    const SimpleMesh::Edge& edge1 = (*list1)[i];
    const SimpleMesh::Edge& edge2 = (*list2)[i];
    VX_CHECK(edge1.start == edge2.start && edge1.end == edge2.end);
    // Both signs refer to the direction from the lower to the higher pair position, so edges
    // stored in opposite directions get opposite signs. The pairs are appended, so a second call
    // would list them again.
    mine->edgePairs->Append(signed_index(edge1.edge, edge1.reversed == 0));
    theirs->edgePairs->Append(signed_index(edge2.edge, edge2.reversed == 0));
  }
}

std::unique_ptr<VX_PutGetIndices<int>> VX_InterfaceMesh::MatchNodes(
    int s, const VX_SimpleArray<SimpleMesh::Node>& received, const VX_GeometrySettings& geometry) {
  VX_CHECK(nodes != nullptr && nodes->searchTree != nullptr);
  NewMatch match(mesh->meshNumber, s);
  VX_PutGetIndices<int>& pairs = *match.neighbour->nodePairs;
  std::vector<int> coincide;
  const double tol = geometry.distanceJudge;
  for (int i = 0; i < received.Count(); ++i) {
    const SimpleMesh::Node& node = received[i];
    // The search box is a cube: a node off by 0.9 tol along all three axes still matches, although
    // its distance is about 1.56 tol.
    const double low[3] = {node.x - tol, node.y - tol, node.z - tol};
    const double high[3] = {node.x + tol, node.y + tol, node.z + tol};
    coincide.clear();
    nodes->searchTree->FindInBox(low, high, coincide);
    if (coincide.empty()) continue;
    if (coincide.size() > 1) several_coincident_nodes(node, coincide.size(), s, geometry);
    // Both lists grow in the same step, so entry p of the reply and entry p of the new pairs name
    // the same point in the two meshes.
    match.reply->Append(node.index);
    pairs.Append((*nodes)[coincide[0]].index);
  }
  if (match.reply->Count() == 0) return nullptr;
  if (VX_NeighborMesh* existing = Neighbour(s)) {
    // New pairs go behind the old ones, while the reply holds only the new ones: with 5 pairs
    // present and 3 hits, the hits take positions 5 to 7 and the reply has 3 entries.
    for (int p = 0; p < pairs.Count(); ++p) existing->nodePairs->Append(pairs[p]);
  } else {
    neighbours.Append(match.neighbour.release());
  }
  return std::move(match.reply);
}

std::unique_ptr<VX_PutGetIndices<int>> VX_InterfaceMesh::MatchPeriodicNodes(
    int s, const VX_SimpleArray<SimpleMesh::Node>& received, int kind, bool side,
    const VX_GeometrySettings& geometry) {
  // With side set the own nodes act as images, with side clear the image-side array supplies the
  // sources.
  SimpleMesh::NodeArray* own = side ? nodes.get() : imageNodes.get();
  VX_CHECK(own != nullptr);
  if (!own->searchTree) own->BuildSearchTree();
  NewMatch match(mesh->meshNumber, s);
  VX_PutGetIndices<int>& pairs = *match.neighbour->nodePairs;
  for (int i = 0; i < received.Count(); ++i) {
    const double p[3] = {received[i].x, received[i].y, received[i].z};
    const int j = own->searchTree->FindCoincident(p, geometry.distanceJudge);
    if (j < 0) continue;
    // A node with role 0 may not become an image, and one with role 1 may not become a source;
    // role -1 passes either way.
    if (!mutualSides.empty() && mutualSides[static_cast<size_t>(j)] == (side ? 0 : 1)) continue;
    match.reply->Append(received[i].index);
    pairs.Append((*own)[j].index);
  }
  if (match.reply->Count() == 0) return nullptr;
  for (int p = 0; p < pairs.Count(); ++p) {
    VX_Node& node = (*mesh->nodes)[pairs[p]];
    // A node already on the mesh's own periodic map keeps its link data, but stays in the pair
    // list.
    if (node.linkFlags & VX_Node::OnPeriodic) continue;
    node.linkFlags |= VX_Node::OnInterMeshPeriodic;
    const uint16_t relationKind = side ? static_cast<uint16_t>(kind & 3) : 0;
    // The old relation bits are cleared before the new ones are set. A kind of 5 is stored as 1.
    node.state = static_cast<uint16_t>((node.state & ~VX_Node::PeriodicSignMask) | relationKind);
    node.relationSign = side ? 0 : 1;
  }
  // Neighbour searches only the plain neighbours, so the partner is looked up here in the list
  // that belongs to the side.
  VX_PointerArray<VX_NeighborMesh>& list = side ? imageNeighbours : neighbours;
  for (int k = 0; k < list.Count(); ++k) {
    if (!list[k] || list[k]->domain != s) continue;
    for (int p = 0; p < pairs.Count(); ++p) list[k]->nodePairs->Append(pairs[p]);
    return std::move(match.reply);
  }
  list.Append(match.neighbour.release());
  return std::move(match.reply);
}
