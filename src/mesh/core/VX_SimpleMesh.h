#pragma once

#include <cstdint>
#include <memory>

#include "basic/VX_Array.h"
#include "mesh/data/VX_NodeArray.h"

class NodeSearchTree;

// The light copies of mesh parts that the interfaces between meshes and domains build
// and exchange between processes as raw records: their byte images are the messages,
// so every field has a fixed width and padding is explicit and zeroed.
namespace SimpleMesh {

// A point with the index of the mesh node it was taken from (-1: no mesh node; the
// state of a new or reserved slot).
struct Node {
  double x = 0.0;  // metres
  double y = 0.0;
  double z = 0.0;
  int32_t index = -1;
  uint8_t padding[4] = {};

  Node() = default;
  Node(double x_, double y_, double z_, int32_t index_) : x(x_), y(y_), z(z_), index(index_) {}
  // The coordinates of that mesh node, with its index.
  explicit Node(const VX_NodeRef& node);
};

// A boundary edge: the mesh edge number and the positions of its two end nodes in the
// node order of one neighbour mesh, start < end.
struct Edge {
  int32_t edge = 0;
  int32_t start = 0;
  int32_t end = 0;
  uint8_t reversed = 0;  // 1 when the mesh edge runs from the node at end to the one at start
  uint8_t padding[3] = {};
};

// A boundary facet: its corner positions in canonical order, the index of the facet in
// the mesh's surface facets and the potential-region number of the solid behind it.
struct Facet {
  int32_t count = 0;  // corners, 3 or 4
  int32_t positions[4] = {};
  int32_t facet = 0;
  int32_t region = 0;
};

static_assert(sizeof(Node) == 32 && offsetof(Node, index) == 24, "simple node record");
static_assert(sizeof(Edge) == 16 && offsetof(Edge, reversed) == 12, "simple edge record");
static_assert(sizeof(Facet) == 28 && offsetof(Facet, facet) == 20 && offsetof(Facet, region) == 24,
              "simple facet record");

}  // namespace SimpleMesh

// For every node i: "i:%d " then "  (%d)  %15.5e  %15.5e  %15.5e\n" with its index and
// x, y, z.
template <>
void VX_SimpleArray<SimpleMesh::Node>::Print(VX_TextFile* file) const;
// "VX_SimpleArray<SimpleMesh::Facet>, Count=%d\n", then for every facet i: "i:%d ",
// "index: %d potential_region_no:%d  Vertecies: ", "%d " for each of its corners and a
// newline.
template <>
void VX_SimpleArray<SimpleMesh::Facet>::Print(VX_TextFile* file) const;

namespace SimpleMesh {

// Points with a search tree for finding the stored point that coincides with a new one
// (every coordinate within DISTANCE_JUDGE). The tree is built on demand and owned.
class NodeArray : public VX_SimpleArray<Node> {
 public:
  NodeArray();
  NodeArray(const NodeArray&) = delete;
  NodeArray& operator=(const NodeArray&) = delete;
  ~NodeArray() override;

  // Builds the tree over every point now in the array (an empty tree for an empty
  // array), replacing any tree there was.
  void BuildSearchTree();
  // Deletes the tree; nothing happens without one.
  void DeleteSearchTree();
  // Index of the stored point that coincides with the point, or -1; the nearest when
  // several do. Requires a tree (it may be empty). The array does not change.
  int FindCoincidentNode(const Node& point, const VX_GeometrySettings& geometry) const;
  // The index of the coincident point if there is one; otherwise the index the point
  // will take (the current count), which enters the tree. The caller then appends the
  // point at that index: remember the count, call this, and append when the result
  // equals the remembered count. The count itself does not change here.
  int AddUniqueNode(const Node& point, const VX_GeometrySettings& geometry);

  std::unique_ptr<NodeSearchTree> searchTree;
};

}  // namespace SimpleMesh

