/*
 * Copies mesh nodes into self-contained points, looks up stored points that coincide with a new
 * one, and prints point and facet arrays. Lookups go through searchTree, which knows the points
 * present at BuildSearchTree plus those entered by AddUniqueNode, so the tree must be built before
 * searching and rebuilt after points are appended any other way.
 */
#include "mesh/core/VX_SimpleMesh.h"

#include <algorithm>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_NodeSearchTree.h"

namespace SimpleMesh {

Node::Node(const VX_NodeRef& node) : index(node.index) {
  // The null test has to stand first, as the bound on the index is read through the mesh.
  VX_CHECK(node.mesh != nullptr && node.index >= 0 && node.index < node.mesh->nodes->Count());
  const VX_Node& n = (*node.mesh->nodes)[node.index];
  x = n.x;
  y = n.y;
  z = n.z;
}

NodeArray::NodeArray() = default;
NodeArray::~NodeArray() = default;

void NodeArray::BuildSearchTree() { searchTree = NodeSearchTree::Build(*this); }

void NodeArray::DeleteSearchTree() { searchTree.reset(); }

int NodeArray::FindCoincidentNode(const Node& point, const VX_GeometrySettings& geometry) const {
  VX_CHECK(searchTree != nullptr);
  const double p[3] = {point.x, point.y, point.z};
  return searchTree->FindCoincident(p, geometry.distanceJudge);
}

int NodeArray::AddUniqueNode(const Node& point, const VX_GeometrySettings& geometry) {
  const int found = FindCoincidentNode(point, geometry);
  if (found >= 0) return found;
  const double p[3] = {point.x, point.y, point.z};
  // The tree learns the point under index count before the array holds it. With 5 points stored a
  // new one is entered as 5; a second call before the caller appends could enter another point as
  // 5 too.
  searchTree->Insert(count, p);
  return count;
}

}  // namespace SimpleMesh

template <>
void VX_SimpleArray<SimpleMesh::Node>::Print(VX_TextFile* file) const {
  VX_CHECK(file != nullptr && file->Stream() != nullptr);
  FILE* stream = file->Stream();
  for (int i = 0; i < count; ++i) {
    const SimpleMesh::Node& n = elements[i];
    std::fprintf(stream, "i:%d ", i);
    std::fprintf(stream, "  (%d)  %15.5e  %15.5e  %15.5e\n", n.index, n.x, n.y, n.z);
  }
}

template <>
void VX_SimpleArray<SimpleMesh::Facet>::Print(VX_TextFile* file) const {
  VX_CHECK(file != nullptr && file->Stream() != nullptr);
  FILE* stream = file->Stream();
  std::fprintf(stream, "VX_SimpleArray<SimpleMesh::Facet>, Count=%d\n", count);
  for (int i = 0; i < count; ++i) {
    const SimpleMesh::Facet& f = elements[i];
    std::fprintf(stream, "i:%d ", i);
    std::fprintf(stream, "index: %d potential_region_no:%d  Vertecies: ", f.facet, f.region);
    // A corner count outside 0..4 (a corrupt record) prints at most the four stored.
    const int corners = std::min(std::max(f.count, 0), 4);
    for (int k = 0; k < corners; ++k) std::fprintf(stream, "%d ", f.positions[k]);
    std::fprintf(stream, "\n");
  }
}
