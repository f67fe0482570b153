#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mesh/data/VX_NodeArray.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "support/JobStop.h"

namespace {

void add(VX_NodeArray& nodes, double x, double y, double z) {
  VX_Node n;
  n.x = x;
  n.y = y;
  n.z = z;
  nodes.Append(n);
}

std::vector<int> in_box(const NodeSearchTree& tree, const double low[3], const double high[3]) {
  std::vector<int> found;
  tree.FindInBox(low, high, found);
  return found;
}

std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The indices a scan over all nodes finds in the closed box.
std::vector<int> brute_force(const VX_NodeArray& nodes, const double low[3], const double high[3]) {
  std::vector<int> found;
  for (int i = 0; i < nodes.Count(); ++i) {
    const double c[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && low[a] <= c[a] && c[a] <= high[a];
    if (inside) found.push_back(i);
  }
  return found;
}

// A structured grid of n^3 nodes with spacing h: many equal coordinates on every axis.
void fill_grid(VX_NodeArray& nodes, int n, double h) {
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) add(nodes, i * h, j * h, k * h);
}

TEST(NodeSearchTree, EmptyArrayGivesAnEmptyTreeThatFindsNothing) {
  VX_NodeArray nodes;
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  EXPECT_TRUE(tree->Empty());
  const double low[3] = {-1, -1, -1}, high[3] = {1, 1, 1};
  EXPECT_TRUE(in_box(*tree, low, high).empty());
  const double p[3] = {0, 0, 0};
  EXPECT_EQ(tree->FindCoincident(p, 1.0), -1);
}

// The box is closed: points on its faces, edges and corners are reported, a point just
// outside one face is not.
TEST(NodeSearchTree, BoxQueriesIncludeTheBoundary) {
  VX_NodeArray nodes;
  add(nodes, 0.0, 0.0, 0.0);     // corner
  add(nodes, 1.0, 0.5, 0.5);     // on the high x face
  add(nodes, 0.5, 0.0, 1.0);     // on an edge
  add(nodes, 0.5, 0.5, 0.5);     // inside
  add(nodes, 1.0 + 1e-12, 0.5, 0.5);  // just outside
  add(nodes, 0.5, -1e-12, 0.5);       // just outside
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  const double low[3] = {0, 0, 0}, high[3] = {1, 1, 1};
  EXPECT_EQ(sorted(in_box(*tree, low, high)), (std::vector<int>{0, 1, 2, 3}));
  // A degenerate box that is a single point finds that point.
  const double at[3] = {1.0, 0.5, 0.5};
  EXPECT_EQ(in_box(*tree, at, at), (std::vector<int>{1}));
}

// A point whose coordinate on the entry's axis equals the entry's goes to the right
// subtree, which the pre-order of the results shows: entry, left subtree, right subtree.
TEST(NodeSearchTree, EqualCoordinatesGoRight) {
  VX_NodeArray nodes;
  add(nodes, 1.0, 0.0, 0.0);  // root
  add(nodes, 1.0, 0.0, 0.0);  // equal x: right
  add(nodes, 0.5, 0.0, 0.0);  // smaller x: left
  NodeSearchTree tree(nodes);
  for (int i = 0; i < 3; ++i) tree.Insert(i);
  const double low[3] = {0, 0, 0}, high[3] = {2, 2, 2};
  EXPECT_EQ(in_box(tree, low, high), (std::vector<int>{0, 2, 1}));
  // A box whose low x is the root's x must still see the equal point on the right.
  const double onRoot[3] = {1.0, 0.0, 0.0};
  EXPECT_EQ(in_box(tree, onRoot, onRoot), (std::vector<int>{0, 1}));
}

// Balanced and incrementally built trees report exactly what a scan reports, on a grid
// where every axis has many equal coordinates and on boxes whose faces lie on them.
TEST(NodeSearchTree, QueriesAgreeWithAScanOnAStructuredGrid) {
  VX_NodeArray nodes;
  const int n = 9;
  fill_grid(nodes, n, 0.25);
  std::unique_ptr<NodeSearchTree> balanced = NodeSearchTree::Build(nodes);
  NodeSearchTree incremental(nodes);
  for (int i = 0; i < nodes.Count(); ++i) incremental.Insert(i);
  EXPECT_EQ(balanced->Count(), nodes.Count());
  EXPECT_EQ(incremental.Count(), nodes.Count());

  std::mt19937 random(7);
  std::uniform_int_distribution<int> grid(-1, n);
  for (int trial = 0; trial < 300; ++trial) {
    double low[3], high[3];
    for (int a = 0; a < 3; ++a) {
      int u = grid(random), v = grid(random);
      if (u > v) std::swap(u, v);
      low[a] = u * 0.25;
      high[a] = v * 0.25;
    }
    const std::vector<int> expected = brute_force(nodes, low, high);
    EXPECT_EQ(sorted(in_box(*balanced, low, high)), expected);
    EXPECT_EQ(sorted(in_box(incremental, low, high)), expected);
  }
}

// The balanced build splits at medians, so its height grows like log n even where the
// nodes come in grid order (which makes a leaf-by-leaf build of a line a chain).
TEST(NodeSearchTree, BuildIsBalancedOnStructuredNodes) {
  VX_NodeArray grid;
  fill_grid(grid, 16, 1.0);  // 4096 nodes
  EXPECT_LE(NodeSearchTree::Build(grid)->Height(), 2 * 13);

  VX_NodeArray line;
  for (int i = 0; i < 4096; ++i) add(line, i, 0.0, 0.0);
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(line);
  EXPECT_LE(tree->Height(), 3 * 13);
  const double p[3] = {1234.0, 0.0, 0.0};
  EXPECT_EQ(tree->FindCoincident(p, 0.25), 1234);

  VX_NodeArray same;
  for (int i = 0; i < 1000; ++i) add(same, 1.0, 2.0, 3.0);  // no axis separates them
  EXPECT_EQ(NodeSearchTree::Build(same)->Count(), 1000);
}

// Coincidence is a box test with the bounds included: exactly the tolerance away on
// every axis coincides, a little more on one axis does not. The values are binary
// fractions, so the box bounds are exact.
TEST(NodeSearchTree, CoincidenceReachesExactlyTheTolerance) {
  const double t = std::ldexp(1.0, -13);
  VX_NodeArray nodes;
  add(nodes, 0.5, 0.25, 0.75);
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  const double atTolerance[3] = {0.5 + t, 0.25 - t, 0.75 + t};
  EXPECT_EQ(tree->FindCoincident(atTolerance, t), 0);
  const double beyond[3] = {0.5, 0.25, 0.75 + t + std::ldexp(1.0, -30)};
  EXPECT_EQ(tree->FindCoincident(beyond, t), -1);
  const double twice[3] = {0.5 + 2 * t, 0.25, 0.75};
  EXPECT_EQ(tree->FindCoincident(twice, t), -1);
}

// Two stored nodes within twice the tolerance can share the box of one point: the
// nearer one is the coincident node, the lower index between equally near ones.
TEST(NodeSearchTree, SeveralNodesInTheBoxGiveTheNearest) {
  VX_NodeArray nodes;
  add(nodes, 0.0, 0.0, 0.0);
  add(nodes, 1.5e-4, 0.0, 0.0);
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  const double nearSecond[3] = {1.0e-4, 0.0, 0.0};
  EXPECT_EQ(tree->FindCoincident(nearSecond, 1e-4), 1);
  const double nearFirst[3] = {0.5e-4, 0.0, 0.0};
  EXPECT_EQ(tree->FindCoincident(nearFirst, 1e-4), 0);
  const double between[3] = {0.75e-4, 0.0, 0.0};
  EXPECT_EQ(tree->FindCoincident(between, 1e-4), 0);
}

// The tree reads coordinates through the array, so nodes appended and inserted while
// the array reallocates its storage are found.
TEST(NodeSearchTree, FollowsTheArrayWhenItGrows) {
  VX_NodeArray nodes;
  add(nodes, 0.0, 0.0, 0.0);
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  for (int i = 1; i < 1000; ++i) {
    add(nodes, i * 0.5, (i % 7) * 0.5, (i % 3) * 0.5);
    tree->Insert(i);
  }
  for (int i = 0; i < 1000; i += 37) {
    const double p[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
    EXPECT_EQ(tree->FindCoincident(p, 1e-4), i);
  }
}

// A NaN coordinate is never in a box, and it does not hide the other nodes.
TEST(NodeSearchTree, NaNCoordinatesDoNotHideOtherNodes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  VX_NodeArray nodes;
  for (int i = 0; i < 50; ++i) add(nodes, i % 2 ? nan : i, i, i % 5 ? i : nan);
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  NodeSearchTree incremental(nodes);
  for (int i = 0; i < nodes.Count(); ++i) incremental.Insert(i);
  const double low[3] = {-1, -1, -1}, high[3] = {100, 100, 100};
  const std::vector<int> expected = brute_force(nodes, low, high);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(sorted(in_box(*tree, low, high)), expected);
  EXPECT_EQ(sorted(in_box(incremental, low, high)), expected);
}

// An index entered for a point that its caller then did not append is caught at the
// next search instead of reading past the array.
TEST(NodeSearchTree, SearchFailsWhileAnAnnouncedNodeIsMissing) {
  VX_NodeArray nodes;
  add(nodes, 0.0, 0.0, 0.0);
  std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  const double p[3] = {1.0, 0.0, 0.0};
  tree->Insert(1, p);
  EXPECT_CHECK_FAILS(tree->FindCoincident(p, 1e-4), "maxIndex < NodeCount");
  add(nodes, 1.0, 0.0, 0.0);
  EXPECT_EQ(tree->FindCoincident(p, 1e-4), 1);
  EXPECT_CHECK_FAILS(tree->Insert(5), "index < NodeCount");
}

TEST(NodeSearchTree, NodeArrayOwnsItsTree) {
  VX_NodeArray nodes;
  add(nodes, 0.0, 0.0, 0.0);
  nodes.searchTree = NodeSearchTree::Build(nodes);
  EXPECT_EQ(nodes.searchTree->Count(), 1);
  nodes.searchTree->Clear();
  EXPECT_TRUE(nodes.searchTree->Empty());
  nodes.searchTree->Insert(0);
  EXPECT_EQ(nodes.searchTree->Count(), 1);
  // The array releases the tree when it goes.
}

}  // namespace
