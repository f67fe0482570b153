#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "basic/VX_Array.h"
#include "boundary/intermesh/VX_NeighborMesh.h"
#include "matrix/block/VX_PutGetIndices.h"
#include "mesh/core/VX_SimpleMesh.h"

class VX_BinaryFile;
class VX_Mesh;
struct VX_GeometrySettings;

// The interface of one domain towards the other domains of an inter-mesh or periodic
// boundary: the domain's surface nodes with their search tree, one neighbour mesh per
// partner, and the keys by which two processes recognise the same node (coordinates),
// edge or facet (positions in a neighbour mesh's node pair order) without sharing
// numbers. The periodic boundaries also fill the image-side node array and neighbours.
// The mesh is borrowed; the node arrays and neighbour meshes are owned.
class VX_InterfaceExtruction {
 public:
  // An empty node array; the collection is left to the kind (VX_InterfaceMesh).
  VX_InterfaceExtruction(VX_Mesh* mesh, int numDomains);
  VX_InterfaceExtruction(const VX_InterfaceExtruction&) = delete;
  VX_InterfaceExtruction& operator=(const VX_InterfaceExtruction&) = delete;
  virtual ~VX_InterfaceExtruction();

  // Cuts the capacity of the surface-node array to its count.
  virtual void ShrinkNodes();
  // Pairs the edges of this extrusion and another one held by the same process; the
  // base has no pairing (a consistency failure).
  virtual void PairEdges(VX_InterfaceExtruction& other);
  // Matches the surface nodes received from partner domain s against the own ones
  // within the tolerance of geometry; the base has no matching (a consistency failure).
  virtual std::unique_ptr<VX_PutGetIndices<int>> MatchNodes(
      int s, const VX_SimpleArray<SimpleMesh::Node>& received, const VX_GeometrySettings& geometry);
  virtual std::unique_ptr<VX_PutGetIndices<int>> MatchPeriodicNodes(
      int s, const VX_SimpleArray<SimpleMesh::Node>& received, int kind, bool side,
      const VX_GeometrySettings& geometry);
  // The surface edges of the mesh whose two end nodes are both paired in the neighbour
  // mesh, as {edge, start, end, reversed} with start < end the pair positions of the
  // end nodes, sorted by (start, end). Null for a null neighbour mesh.
  virtual std::unique_ptr<VX_SimpleArray<SimpleMesh::Edge>> MakeEdgeList(
      const VX_NeighborMesh* neighbour) const;
  // The surface facets whose edges are all paired in the neighbour mesh, keyed by the
  // pair positions of their corners in canonical order (compare_facet_keys), with the
  // facet's index in the surface facets and the potential region of its solid, sorted
  // by key. Null for a null neighbour mesh.
  virtual std::unique_ptr<VX_SimpleArray<SimpleMesh::Facet>> MakeFacetList(
      const VX_NeighborMesh* neighbour) const;
  // Deletes both node arrays and their mutual pair sides.
  virtual void ReleaseNodes();
  // Replaces the surface-node array by the distinct nodes of the faces of the mesh's
  // surface facets (mid-side nodes included), in the order the facets first reach
  // them, and builds its search tree.
  virtual void CollectNodes();

  // The first neighbour mesh whose partner is domain; null when there is none.
  VX_NeighborMesh* Neighbour(int domain) const;
  // An int32 count, then each neighbour mesh's Write.
  void WriteNeighbours(VX_BinaryFile& file) const;
  // Reads what WriteNeighbours wrote: the neighbour array takes the count read (a
  // count the file cannot hold stops the job), surplus neighbour meshes are deleted
  // and missing ones made, and each reads its part.
  void ReadNeighbours(VX_BinaryFile& file);

  int32_t numDomains;
  VX_Mesh* mesh;  // not owned
  std::unique_ptr<SimpleMesh::NodeArray> nodes;
  VX_PointerArray<VX_NeighborMesh> neighbours;
  std::unique_ptr<SimpleMesh::NodeArray> imageNodes;
  VX_PointerArray<VX_NeighborMesh> imageNeighbours;
  // Per node of `nodes` (and of `imageNodes`), its role in a pair that the periodic map
  // links both ways (VX_PeriodicMap::MutualPairSide: 1 image, 0 source, -1 none); empty
  // when no node is on such a pair.
  std::vector<int8_t> mutualSides;
  // The mesh edges that MakeEdgeList looks at when candidateEdgesSet: those of the
  // surface the periodic pairing within the mesh looked at (VX_Mesh::
  // periodicSurfaceEdges); otherwise the edges of the mesh's surface facets as they are
  // at the call.
  std::vector<int32_t> candidateEdges;
  bool candidateEdgesSet = false;
};

// The interface kind that the inter-mesh and periodic boundaries create: collects the
// surface nodes at construction and matches nodes and edges.
class VX_InterfaceMesh : public VX_InterfaceExtruction {
 public:
  VX_InterfaceMesh(VX_Mesh* mesh, int numDomains);

  // Takes the neighbour mesh of each side for the other (by mesh number), makes both
  // edge lists and appends {edge, positive = not reversed} of position i of each list
  // to its side's edge pairs. The two lists must hold the same keys.
  void PairEdges(VX_InterfaceExtruction& other) override;
  // Looks every received node up among the own surface nodes (within DISTANCE_JUDGE in
  // every coordinate; a node matching several own nodes ends the process). For every
  // hit the own node goes to the node pairs of the neighbour mesh for s (appended to an
  // existing one, else to a new neighbour mesh) and the received node's number to the
  // reply, both in received order. Returns the reply (from s to the own mesh number),
  // null when nothing matched.
  std::unique_ptr<VX_PutGetIndices<int>> MatchNodes(
      int s, const VX_SimpleArray<SimpleMesh::Node>& received,
      const VX_GeometrySettings& geometry) override;
  // Matches the received nodes against the own nodes (side set) or the image nodes
  // (side clear) through their search tree (built here when missing), within
  // DISTANCE_JUDGE in every coordinate. The own nodes matched go, in received order, to
  // the neighbour mesh for s of the image neighbours (side set) or the neighbours
  // (appended to an existing one, else to a new one). Marks the matched own nodes as
  // periodic images with relation kind kind & 3 (side set) or as sources with 0 (side
  // clear), except the nodes of the mesh's own periodic map. An own node whose mutual
  // side is the other one (the source, side set; the image, side clear) is not matched:
  // the pair is made the other way round, so that it has one image. Returns the reply,
  // null when nothing matched.
  std::unique_ptr<VX_PutGetIndices<int>> MatchPeriodicNodes(
      int s, const VX_SimpleArray<SimpleMesh::Node>& received, int kind, bool side,
      const VX_GeometrySettings& geometry) override;
};

// The facet-key order of two exchanged facet records (compare_facet_keys).
int compare_simple_facets(const SimpleMesh::Facet& a, const SimpleMesh::Facet& b);
