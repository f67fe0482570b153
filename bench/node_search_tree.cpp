// Figures of the node search tree: the balanced build over the 10^6 nodes of a
// structured grid (100^3, every coordinate shared by 10^4 nodes), then a coincidence
// query for every node, then the same after the nodes were shuffled. Last, the
// interfaces' pattern: AddUniqueNode from an empty tree over the points of a surface
// grid in grid order, a leaf at a time without rebalancing.
#include <algorithm>
#include <cstdio>
#include <random>

#include "BenchTiming.h"
#include "basic/VX_Geometry.h"
#include "mesh/core/VX_SimpleMesh.h"
#include "mesh/data/VX_NodeArray.h"
#include "mesh/data/VX_NodeSearchTree.h"

namespace {

constexpr int kEdge = 100;
constexpr double kSpacing = 0.01;  // metres
constexpr double kTolerance = 1e-4;

void run(const char* name, const VX_NodeArray& nodes) {
  std::unique_ptr<NodeSearchTree> tree;
  const double build = vxbench::seconds([&] { tree = NodeSearchTree::Build(nodes); });
  int found = 0;
  const double query = vxbench::seconds([&] {
    for (int i = 0; i < nodes.Count(); ++i) {
      const double p[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
      if (tree->FindCoincident(p, kTolerance) == i) ++found;
    }
  });
  std::printf("%-10s nodes %d  height %d  build %.3f s  query all %.3f s (%.0f ns a query)  "
              "found %d\n",
              name, nodes.Count(), tree->Height(), build, query, 1e9 * query / nodes.Count(),
              found);
}

}  // namespace

int main() {
  VX_NodeArray nodes;
  nodes.Reserve(kEdge * kEdge * kEdge);
  for (int k = 0; k < kEdge; ++k)
    for (int j = 0; j < kEdge; ++j)
      for (int i = 0; i < kEdge; ++i) {
        VX_Node& n = nodes.AppendNew();
        n.x = i * kSpacing;
        n.y = j * kSpacing;
        n.z = k * kSpacing;
      }
  run("grid", nodes);

  std::mt19937 random(1);
  std::shuffle(nodes.Array(), nodes.Array() + nodes.Count(), random);
  run("shuffled", nodes);

  constexpr int kSurface = 300;
  const VX_GeometrySettings geometry;
  SimpleMesh::NodeArray surface;
  surface.BuildSearchTree();
  const double add = vxbench::seconds([&] {
    for (int j = 0; j < kSurface; ++j)
      for (int i = 0; i < kSurface; ++i) {
        const SimpleMesh::Node p(i * kSpacing, j * kSpacing, 0.0, -1);
        const int count = surface.Count();
        if (surface.AddUniqueNode(p, geometry) == count) surface.Append(p);
      }
  });
  std::printf("%-10s nodes %d  height %d  AddUniqueNode all %.3f s (%.0f ns a node)\n", "surface",
              surface.Count(), surface.searchTree->Height(), add, 1e9 * add / surface.Count());
  return 0;
}
