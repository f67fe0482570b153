#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Cp932.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_OutOfMemory.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "mesh/topo/VX_PeriodicMaps.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace {

// Calls visit(mesh edge index) for every edge of the face of a surface facet.
template <class Visit>
void for_face_edges(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet, Visit visit) {
  int edges[VX_SolidTypeSizes::maxFaceEdges];
  const int n = facet_face_edges(mesh, facet, edges);
  for (int i = 0; i < n; ++i) visit(edges[i]);
}

VX_UntrackedInts new_map(int count) {
  const size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * sizeof(int);
  VX_UntrackedInts map(static_cast<int*>(untracked_malloc(bytes)));
  if (map == nullptr) stop_out_of_memory("a node map of the surface reduction", bytes);
  for (int i = 0; i < count; ++i) map[i] = -1;
  return map;
}

}  // namespace

// The solid through which a surface facet is read and its face number there: the
// lower side, or the upper side when there is no lower one.
void facet_face(const VX_IncidentFacetElement& facet, int& solid, int& face) {
  if (facet.lowerSolid != -1) {
    solid = facet.lowerSolid;
    face = facet.lowerFace;
  } else {
    solid = facet.upperSolid;
    face = facet.upperFace;
  }
  VX_CHECK(solid >= 0);
}

int facet_face_edges(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet, int* edges) {
  int solid, face;
  facet_face(facet, solid, face);
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidElement& element = solids[solid];
  const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
  VX_CHECK(face < type.faces);
  for (int i = 0; i < type.faceEdgeCount[face]; ++i) {
    const int signedEdge = type.faceEdgeTable[face][i];
    const int local = (signedEdge < 0 ? -signedEdge : signedEdge) - 1;
    edges[i] = solids.secondList[element.edgeStart + local];
  }
  return type.faceEdgeCount[face];
}

void VX_Mesh::CollectSurfaceNodes(VX_SimpleArray<SimpleMesh::Node>& list) const {
  list.SetCount(0);
  std::vector<uint8_t> met(static_cast<size_t>(nodes->Count()), 0);
  const VX_SolidElementArray& solidArray = *solids;
  for (int f = 0; f < surfaceFacets->Count(); ++f) {
    int solid, face;
    facet_face((*surfaceFacets)[f], solid, face);
    const VX_SolidElement& element = solidArray[solid];
    const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
    for (int m = 0; m < type.faceNodeCount[face]; ++m) {
      const int node = solidArray.nodeList[element.nodeStart + type.faceNodeTable[face][m] - 1];
      if (met[static_cast<size_t>(node)]) continue;
      met[static_cast<size_t>(node)] = 1;
      const VX_Node& n = (*nodes)[node];
      list.Append(SimpleMesh::Node(n.x, n.y, n.z, node));
    }
  }
  list.SetCapacity(list.Count());
}

void VX_Mesh::CollectSurfaceEdges(VX_SimpleArray<SimpleMesh::Edge>& list) const {
  list.SetCount(0);
  std::vector<uint8_t> met(static_cast<size_t>(edges->Count()), 0);
  for (int f = 0; f < surfaceFacets->Count(); ++f) {
    for_face_edges(*this, (*surfaceFacets)[f], [&](int edge) {
      if (met[static_cast<size_t>(edge)]) return;
      met[static_cast<size_t>(edge)] = 1;
      const VX_EdgeElement& e = (*edges)[edge];
      if (e.startNode < 0 || e.endNode < 0) return;
      SimpleMesh::Edge record;
      record.edge = edge;
      record.start = e.startNode < e.endNode ? e.startNode : e.endNode;
      record.end = e.startNode < e.endNode ? e.endNode : e.startNode;
      record.reversed = e.startNode > e.endNode ? 1 : 0;
      list.Append(record);
    });
  }
  list.SetCapacity(list.Count());
}

std::vector<VX_3dPoint> VX_Mesh::NodeInsidePoints() const {
  const VX_NodeArray& nodeArray = *nodes;
  std::vector<VX_3dPoint> inside(static_cast<size_t>(nodeArray.Count()));
  std::vector<uint8_t> met(static_cast<size_t>(nodeArray.Count()), 0);
  const VX_SolidElementArray& solidArray = *solids;
  for (int e = 0; e < solidArray.Count(); ++e) {
    const VX_SolidElement& solid = solidArray[e];
    if (solid.id == -1) continue;
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    VX_3dPoint centre = {0.0, 0.0, 0.0};
    for (int j = 0; j < type.nodes; ++j) {
      const VX_Node& n = nodeArray[solidArray.nodeList[solid.nodeStart + j]];
      const double w = type.centreWeights[j];
      centre.x += w * n.x;
      centre.y += w * n.y;
      centre.z += w * n.z;
    }
    for (int j = 0; j < type.nodes; ++j) {
      const int k = solidArray.nodeList[solid.nodeStart + j];
      if (met[static_cast<size_t>(k)]) continue;
      met[static_cast<size_t>(k)] = 1;
      inside[static_cast<size_t>(k)] = centre;
    }
  }
  for (int k = 0; k < nodeArray.Count(); ++k) {
    if (met[static_cast<size_t>(k)]) continue;
    const VX_Node& n = nodeArray[k];
    inside[static_cast<size_t>(k)] = {n.x, n.y, n.z};
  }
  return inside;
}

int VX_Mesh::MatchPeriodicNodes(const VX_PeriodicMap& boundary,
                                const VX_SimpleArray<SimpleMesh::Node>& surfaceNodes,
                                VX_SimpleArray<SimpleMesh::Node>& images,
                                const VX_GeometrySettings& geometry) {
  VX_NodeArray& nodeArray = *nodes;
  periodicNodeMap = new_map(nodeArray.Count());
  int* map = periodicNodeMap.get();
  const int count = surfaceNodes.Count();
  images.SetCount(0);
  images.Reserve(count);
  for (int i = 0; i < count; ++i) {
    const SimpleMesh::Node& s = surfaceNodes[i];
    const VX_3dPoint image = boundary.Image(VX_3dPoint{s.x, s.y, s.z});
    images.Append(SimpleMesh::Node(image.x, image.y, image.z, s.index));
  }
  // A node that an earlier condition made an image keeps that link: where the faces of
  // two conditions meet, its partner here is linked to the same independent node through
  // the other condition, and the ties follow the links to it.
  const auto is_image = [](const VX_Node& n) {
    return (n.linkFlags & VX_Node::OnPeriodic) && n.relationSign == 0 && n.relatedNode &&
           n.relatedNode != &n;
  };
  // The first image in list order that coincides with the node, as a scan of the list
  // would find it: the smallest index among the images in the tolerance box.
  const std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(images);
  std::vector<int> found;
  std::vector<VX_3dPoint> inside;  // made when a mutual pair is met
  int matched = 0;
  for (int i = 0; i < count; ++i) {
    const SimpleMesh::Node& s = surfaceNodes[i];
    const double tol = geometry.distanceJudge;
    const double low[3] = {s.x - tol, s.y - tol, s.z - tol};
    const double high[3] = {s.x + tol, s.y + tol, s.z + tol};
    found.clear();
    tree->FindInBox(low, high, found);
    if (found.empty()) continue;
    int b = found[0];
    for (int hit : found) b = hit < b ? hit : b;
    ++matched;
    // A pair that the map links both ways is met from both of its nodes; it is made
    // when the node met is the pair's image (by the face it lies on).
    const VX_3dPoint point = {s.x, s.y, s.z};
    if (b != i && boundary.OnMutualPair(point, tol)) {
      if (inside.empty()) inside = NodeInsidePoints();
      if (boundary.MutualPairSide(point, inside[static_cast<size_t>(s.index)], tol) == 0) continue;
    }
    const int v = s.index;
    VX_Node& vn = nodeArray[v];
    periodicNodePairs.push_back({images[b].index, v, boundary.Antiperiodic() ? 1 : 0});
    if (b == i) {
      map[v] = v;
      if (is_image(vn)) continue;
      vn.linkFlags |= VX_Node::OnPeriodic;
      vn.state &= static_cast<uint16_t>(~VX_Node::PeriodicSignMask);
      vn.relationSign = 0;
      vn.relatedNode = &vn;
      continue;
    }
    const int j = images[b].index;
    VX_Node& jn = nodeArray[j];
    if (!is_image(vn)) {
      vn.linkFlags |= VX_Node::OnPeriodic;
      vn.state &= static_cast<uint16_t>(~VX_Node::PeriodicSignMask);
      vn.relationSign = 0;
      vn.relatedNode = &jn;
    }
    jn.linkFlags |= VX_Node::OnPeriodic;
    if (!is_image(jn)) {
      jn.state = static_cast<uint16_t>((jn.state & ~VX_Node::PeriodicSignMask) |
                                       (boundary.Antiperiodic() ? 1 : 0));
      jn.relationSign = 1;
      jn.relatedNode = &vn;
    }
    // The image's entry names its partner; the partner's entry names the image as
    // -2 - index, so that the edges of this condition know which side a node is on.
    map[v] = j;
    map[j] = -2 - v;
  }
  return matched;
}

int VX_Mesh::MatchPeriodicEdges(const VX_PeriodicMap& boundary,
                                const VX_SimpleArray<SimpleMesh::Edge>& surfaceEdges) {
  VX_EdgeElementArray& edgeArray = *edges;
  periodicEdgeMap = new_map(edgeArray.Count());
  int* map = periodicEdgeMap.get();
  const int* nodeMap = periodicNodeMap.get();
  VX_CHECK(nodeMap != nullptr);
  // The partner of a node in this condition, -1 for none, and whether the node is the
  // independent side of its pair.
  const auto partner_of = [nodeMap](int node) {
    const int m = nodeMap[node];
    return m >= 0 ? m : m <= -2 ? -2 - m : -1;
  };
  const auto independent_node = [nodeMap](int node) { return nodeMap[node] <= -2; };
  const auto is_image = [](const VX_EdgeElement& e) {
    return (e.flags & VX_EdgeElement::OnPeriodic) && e.relationSign == 0 && e.relatedEdge &&
           e.relatedEdge != &e;
  };
  // The first surface edge on each pair of end nodes, in either order (node ids are
  // unique within a mesh, so the pair of partner nodes names the edge).
  auto pairKey = [](int a, int b) {
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    return (low << 32) | high;
  };
  std::unordered_map<int64_t, int> firstEdge;
  firstEdge.reserve(static_cast<size_t>(surfaceEdges.Count()));
  for (int k = 0; k < surfaceEdges.Count(); ++k) {
    firstEdge.emplace(pairKey(surfaceEdges[k].start, surfaceEdges[k].end), k);
  }
  int independent = 0;
  for (int k = 0; k < surfaceEdges.Count(); ++k) {
    const int a = surfaceEdges[k].edge;
    VX_EdgeElement& edge = edgeArray[a];
    const int s = edge.startNode, t = edge.endNode;
    const int ps = partner_of(s), pt = partner_of(t);
    if (ps < 0 || pt < 0) continue;
    // An edge from a node to its own image crosses the period (a mesh one cell across
    // it, such as a section one layer thick): it lies on neither periodic face.
    if (ps == t && pt == s) continue;
    const auto partner = firstEdge.find(pairKey(ps, pt));
    if (partner == firstEdge.end()) continue;
    const int c = surfaceEdges[partner->second].edge;
    edge.flags |= VX_EdgeElement::OnPeriodic;
    const bool against = c != a && ps != edgeArray[c].startNode;
    periodicEdgePairs.push_back({a, c, (boundary.Antiperiodic() ? 1 : 0) ^ (against ? 1 : 0)});
    if (c == a) {
      map[a] = a;
      if (is_image(edge)) continue;
      edge.state &= static_cast<uint16_t>(~(VX_EdgeElement::PeriodicSignMask |
                                            VX_EdgeElement::PeriodicReversed));
      edge.relatedEdge = &edge;
      edge.relationSign = 1;
      continue;
    }
    map[a] = c;
    if (independent_node(s) || independent_node(t)) {
      ++independent;
      if (is_image(edge)) continue;
      edge.state &= static_cast<uint16_t>(~(VX_EdgeElement::PeriodicSignMask |
                                            VX_EdgeElement::PeriodicReversed));
      edge.relatedEdge = &edgeArray[c];
      edge.relationSign = 1;
    } else if (!is_image(edge)) {
      // The image runs against its partner when its start node is not tied to the
      // partner's start node; kept with the link, since a later condition may tie the
      // start node elsewhere.
      const bool reversed = against;
      edge.state = static_cast<uint16_t>(
          (edge.state & ~(VX_EdgeElement::PeriodicSignMask | VX_EdgeElement::PeriodicReversed)) |
          (boundary.Antiperiodic() ? 1 : 0) | (reversed ? VX_EdgeElement::PeriodicReversed : 0));
      edge.relatedEdge = &edgeArray[c];
      edge.relationSign = 0;
    }
  }
  return independent;
}

int VX_Mesh::TakePeriodicFacets() {
  const int* nodeMap = periodicNodeMap.get();
  VX_CHECK(nodeMap != nullptr);
  // The ascending corners of a facet (a triangle's three after a -1), or with partners
  // those of its corners' partners under this condition: the same key for a face
  // whichever solid reads it. False when a corner has no partner.
  using CornerKey = std::array<int32_t, 4>;
  const auto corner_key = [nodeMap](const VX_IncidentFacetElement& facet, bool partners,
                                    CornerKey& key) {
    key = {-1, -1, -1, -1};
    for (int m = 0; m < facet.cornerCount; ++m) {
      int corner = facet.corners[m];
      if (partners) {
        const int link = nodeMap[corner];
        if (link == -1) return false;
        corner = link >= 0 ? link : -2 - link;
      }
      key[static_cast<size_t>(m)] = corner;
    }
    for (size_t i = 1; i < key.size(); ++i) {
      for (size_t j = i; j > 0 && key[j - 1] > key[j]; --j) std::swap(key[j - 1], key[j]);
    }
    return true;
  };
  // The keys of the surface facets with their indices, sorted by key.
  std::vector<std::pair<CornerKey, int>> present(static_cast<size_t>(surfaceFacets->Count()));
  for (int f = 0; f < surfaceFacets->Count(); ++f) {
    std::pair<CornerKey, int>& entry = present[static_cast<size_t>(f)];
    corner_key((*surfaceFacets)[f], false, entry.first);
    entry.second = f;
  }
  std::sort(present.begin(), present.end());
  // The facet whose corners are the partners of this facet's corners must be a surface
  // facet of this mesh too. Where a domain cut runs along a periodic face, the domain
  // may hold every edge of a face triangle of another domain (through elements that
  // touch the face along edges only) together with that triangle's image: the image
  // then has all its edges linked, yet its partner facet is the other domain's, and it
  // stays for the pairing between the domains. partner_of gives the index of the
  // partner facet, or -1.
  const auto partner_of = [&](const VX_IncidentFacetElement& facet) {
    CornerKey key;
    if (!corner_key(facet, true, key)) return -1;
    const auto found = std::lower_bound(
        present.begin(), present.end(), key,
        [](const std::pair<CornerKey, int>& entry, const CornerKey& k) { return entry.first < k; });
    return found != present.end() && found->first == key ? found->second : -1;
  };
  // A face of a reduced-potential region whose partner lies in a total-potential region
  // is a face of the region's interface, across which the potential jumps by the
  // source potential, as when the partner lies in another domain. Both facets of a pair
  // are registered before either is taken (taking clears its solids).
  const bool interfaces = potentialInterfaces && potentialInterfaces->Count() > 0;
  std::vector<int> paired;
  for (int f = 0; f < surfaceFacets->Count(); ++f) {
    bool periodic = true;
    for_face_edges(*this, (*surfaceFacets)[f], [&](int edge) {
      periodic = periodic && ((*edges)[edge].flags & VX_EdgeElement::OnPeriodic) != 0;
    });
    if (!periodic) continue;
    const int partner = partner_of((*surfaceFacets)[f]);
    if (partner == -1) continue;
    if (interfaces) {
      potentialInterfaces->AddPeriodicFacet((*surfaceFacets)[f], (*surfaceFacets)[partner]);
    }
    paired.push_back(f);
  }
  for (int f : paired) AddPeriodicFacet(f);
  const int taken = static_cast<int>(paired.size());
  DropTakenSurfaceFacets();
  return taken;
}

void VX_Mesh::ReduceSurfaceFacets(VX_BoundaryFacetTakers& takers,
                                  const VX_GeometrySettings& geometry) {
  takers.TakeBn0Facets(*this);
  const int bn0 = DropTakenSurfaceFacets();
  takers.TakeHt0Facets(*this);
  const int ht0 = DropTakenSurfaceFacets();
  int periodic = ht0;
  if (periodicList && periodicList->Count() > 0) {
    VX_SimpleArray<SimpleMesh::Node> surfaceNodes;
    VX_SimpleArray<SimpleMesh::Edge> surfaceEdges;
    CollectSurfaceNodes(surfaceNodes);
    CollectSurfaceEdges(surfaceEdges);
    periodicSurfaceNodes.resize(static_cast<size_t>(surfaceNodes.Count()));
    for (int i = 0; i < surfaceNodes.Count(); ++i) {
      periodicSurfaceNodes[static_cast<size_t>(i)] = surfaceNodes[i].index;
    }
    periodicSurfaceEdges.resize(static_cast<size_t>(surfaceEdges.Count()));
    for (int i = 0; i < surfaceEdges.Count(); ++i) {
      periodicSurfaceEdges[static_cast<size_t>(i)] = surfaceEdges[i].edge;
    }
    periodicSurfaceKept = true;
    periodicNodePairs.clear();
    periodicEdgePairs.clear();
    for (int k = 0; k < periodicList->Count(); ++k) {
      VX_PeriodicMap& condition = (*periodicList)[k];
      VX_SimpleArray<SimpleMesh::Node> images;
      const int d = MatchPeriodicNodes(condition, surfaceNodes, images, geometry);
      const int e = MatchPeriodicEdges(condition, surfaceEdges);
      // A node that is its own image maps to itself and ties nothing.
      const int* nodeMap = periodicNodeMap.get();
      condition.tiedNodes = 0;
      for (int v = 0; v < nodes->Count(); ++v) {
        if (nodeMap[v] != -1 && nodeMap[v] != v) ++condition.tiedNodes;
      }
      condition.pairedFacets = TakePeriodicFacets();
      if (check_stream) {
        std::fprintf(check_stream, cp932::periodic_independent_nodes, d);
        std::fprintf(check_stream, cp932::periodic_independent_edges, e);
      }
    }
    periodic = surfaceFacets->Count();
  }
  if (check_stream) {
    std::fprintf(check_stream, cp932::faces_without_bn0, meshNumber, bn0);
    std::fprintf(check_stream, cp932::faces_without_ht0, meshNumber, ht0);
    std::fprintf(check_stream, cp932::faces_without_periodic, meshNumber, periodic);
  }
}

void VX_Mesh::TreatRotationAxis() {
  if (!periodicList) return;
  VX_NodeArray& nodeArray = *nodes;
  VX_EdgeElementArray& edgeArray = *edges;
  for (int k = 0; k < periodicList->Count(); ++k) {
    const VX_PeriodicMap& boundary = (*periodicList)[k];
    if (boundary.Kind() != 2) continue;
    const bool fix = boundary.Antiperiodic();
    for (int i = 0; i < nodeArray.Count(); ++i) {
      VX_Node& node = nodeArray[i];
      if (!(node.linkFlags & VX_Node::OnPeriodic) || !node.relatedNode) continue;
      if (node.relatedNode->id != node.id) continue;
      node.linkFlags &= static_cast<uint8_t>(~VX_Node::OnPeriodic);
      if (fix) {
        node.boundaryFlags |= VX_Node::OnBn0Plane;
        node.boundaryFlags &= static_cast<uint8_t>(~VX_Node::OnFarBoundary);
      }
    }
    for (int i = 0; i < edgeArray.Count(); ++i) {
      VX_EdgeElement& edge = edgeArray[i];
      if (!(edge.flags & VX_EdgeElement::OnPeriodic) || !edge.relatedEdge) continue;
      if (edge.relatedEdge->number != edge.number) continue;
      edge.flags &= static_cast<uint8_t>(~VX_EdgeElement::OnPeriodic);
      if (fix) {
        edge.flags &= static_cast<uint8_t>(~VX_EdgeElement::OnFarBoundary);
        edge.flags |= VX_EdgeElement::OnBn0Plane;
      }
    }
  }
}

void VX_Mesh::MarkNoSourceEdges() {
  VX_EdgeElementArray& edgeArray = *edges;
  for (int i = 0; i < edgeArray.Count(); ++i) {
    edgeArray[i].flags &= static_cast<uint8_t>(~VX_EdgeElement::TotalPotential);
  }
  const VX_SolidElementArray& solidArray = *solids;
  for (int e = 0; e < solidArray.Count(); ++e) {
    const VX_SolidElement& solid = solidArray[e];
    if (solid.flags & VX_SolidElement::PotentialRegionMask) continue;
    const int count = element_type_table.Solid(solid.typeIndex).edges;
    for (int k = 0; k < count; ++k) {
      edgeArray[solidArray.secondList[solid.edgeStart + k]].flags |= VX_EdgeElement::TotalPotential;
    }
  }
  const VX_FaceElementArray& facetArray = *facets;
  if (facetArray.Count() == 0) return;
  VX_CHECK(facetArray.propertyIds == 0);
  VX_MeshRunServices& run = Run();
  for (int e = 0; e < facetArray.Count(); ++e) {
    const VX_FacetElement& facet = facetArray[e];
    if (!run.FaceIsConductor(facet.property)) continue;
    const int count = element_type_table.Facet(facet.typeIndex).edges;
    for (int k = 0; k < count; ++k) {
      edgeArray[facetArray.secondList[facet.edgeStart + k]].flags |= VX_EdgeElement::TotalPotential;
    }
  }
}
