/*
 * Checks the small node, facet and edge arrays of SimpleMesh: default values, coincidence search
 * and printed text. A NodeArray is searched through its searchTree, so the search tests call
 * BuildSearchTree first and then ask FindCoincidentNode or AddUniqueNode, which compare within the
 * tolerance held in the fixture's geometry. Neither search changes the count; the caller appends a
 * node when the returned index equals the count. The print tests go through a real file in a
 * temporary run directory and compare the whole text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_SimpleMesh.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using SimpleMesh::Node;
using SimpleMesh::NodeArray;

// The tolerance the searches of a test compare with.
class SimpleMeshTest : public ::testing::Test {
 protected:
  VX_GeometrySettings geometry;
};

// Writes what print writes into a run file and returns the text.
template <class Array>
std::string printed(const Array& array) {
  // The shared run_directory points at the temporary directory before the file object is made and
  // is put back afterwards, so later tests see the old value. The file is closed before it is
  // read, so that buffered text has reached it.
  vxtest::RunDirectory dir;
  const std::string saved = run_directory;
  run_directory = dir.Dir() + "/";
  VX_TextFile file("print");
  file.Open("w");
  array.Print(&file);
  file.Close();
  run_directory = saved;
  return dir.Read("print");
}

TEST_F(SimpleMeshTest, NewAndReservedNodeSlotsHaveNoMeshNode) {
  EXPECT_EQ(Node().index, -1);
  NodeArray nodes;
  nodes.SetCapacity(5);
  // Reads slots beyond the count, which is still 0: reserving alone must already give them index
  // -1, not leave them unset.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nodes.Array()[i].index, -1);
  EXPECT_EQ(nodes.AppendNew().index, -1);
}

TEST_F(SimpleMeshTest, NodeFromAMeshNodeTakesItsCoordinatesAndIndex) {
  VX_Mesh mesh(0);
  VX_Node n;
  n.x = 1.5;
  n.y = -2.0;
  n.z = 3.25;
  // A default node goes first so that the node under test sits at index 1, which neither a zero
  // nor the -1 default could imitate.
  mesh.nodes->Append(VX_Node());
  mesh.nodes->Append(n);
  const Node node(VX_NodeRef{1, &mesh});
  EXPECT_EQ(node.x, 1.5);
  EXPECT_EQ(node.y, -2.0);
  EXPECT_EQ(node.z, 3.25);
  EXPECT_EQ(node.index, 1);
  // The mesh holds two nodes, so 2 is the first index out of range.
  EXPECT_CHECK_FAILS(Node(VX_NodeRef{2, &mesh}), "node.index < node.mesh->nodes->Count");
}

TEST_F(SimpleMeshTest, EmptyArrayFindsNothingAndOffersIndexZero) {
  NodeArray nodes;
  nodes.BuildSearchTree();
  ASSERT_NE(nodes.searchTree, nullptr);
  EXPECT_TRUE(nodes.searchTree->Empty());
  EXPECT_EQ(nodes.FindCoincidentNode(Node(1, 2, 3, 7), geometry), -1);
  // With no match the result is the current count, here 0, the place where the caller would
  // append.
  EXPECT_EQ(nodes.AddUniqueNode(Node(1, 2, 3, 7), geometry), 0);
  EXPECT_EQ(nodes.Count(), 0);
}

TEST_F(SimpleMeshTest, SearchesRequireATree) {
  NodeArray nodes;
  EXPECT_CHECK_FAILS(nodes.FindCoincidentNode(Node(), geometry), "searchTree != nullptr");
  nodes.DeleteSearchTree();  // nothing to delete
  nodes.BuildSearchTree();
  nodes.DeleteSearchTree();
  EXPECT_EQ(nodes.searchTree, nullptr);
}

// The calling pattern of the interfaces: remember the count, add, append when new.
TEST_F(SimpleMeshTest, AddUniqueNodeMergesCoincidentPointsAndLeavesTheCountToTheCaller) {
  NodeArray nodes;
  nodes.BuildSearchTree();
  // With the default tolerance the third point merges with the first (z differs by 0.00005) and
  // the fourth with the second (y differs by 1e-4). The last is 2.1e-4 from the second in z, so it
  // is new and gets index 3.
  const Node points[] = {{0, 0, 0, 10}, {1, 0, 0, 11}, {0, 0, 0.00005, 12}, {1, 1e-4, 0, 13},
                         {2, 0, 0, 14}, {1, 0, 2.1e-4, 15}};
  const int expected[] = {0, 1, 0, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const int before = nodes.Count();
    const int index = nodes.AddUniqueNode(points[i], geometry);
    EXPECT_EQ(nodes.Count(), before) << i;
    EXPECT_EQ(index, expected[i]) << i;
    // The tree was built while the array was empty and is not rebuilt, so the later matches at 0
    // and 1 show that added nodes become searchable.
    if (index == before) nodes.Append(points[i]);
  }
  EXPECT_EQ(nodes.Count(), 4);
  EXPECT_EQ(nodes.AddUniqueNode(points[4], geometry), 2);
  // Finding never changes the count, also when the array is full.
  nodes.SetCapacity(nodes.Count());
  EXPECT_EQ(nodes.FindCoincidentNode(Node(2, 0, 1e-4, -1), geometry), 2);
  EXPECT_EQ(nodes.FindCoincidentNode(Node(5, 5, 5, -1), geometry), -1);
  EXPECT_EQ(nodes.Count(), 4);
  EXPECT_EQ(nodes.Capacity(), 4);
}

// Exactly the tolerance away on every axis coincides; more on one axis does not,
// however close the other axes are. The tolerance is read at each call.
TEST_F(SimpleMeshTest, CoincidenceIsABoxWithItsBoundsIncluded) {
  // A power of two, about 1.22e-4, keeps 0.5 + t and 0.5 - t exact in a double, so the comparison
  // at the bound is not blurred by rounding.
  const double t = std::ldexp(1.0, -13);
  set_distance_judge(geometry, t);
  NodeArray nodes;
  nodes.Append(Node(0.5, 0.5, 0.5, 0));
  nodes.BuildSearchTree();
  EXPECT_EQ(nodes.FindCoincidentNode(Node(0.5 + t, 0.5 - t, 0.5 + t, -1), geometry), 0);
  EXPECT_EQ(nodes.FindCoincidentNode(Node(0.5 + 2 * t, 0.5, 0.5, -1), geometry), -1);
  // Only 2^-40 beyond the bound on z, with x and y equal, is already too far.
  EXPECT_EQ(nodes.FindCoincidentNode(Node(0.5, 0.5, 0.5 - t - std::ldexp(1.0, -40), -1), geometry),
            -1);
  // The point 2t away missed before; with the tolerance at 4t it is found in the same tree,
  // without a rebuild.
  set_distance_judge(geometry, 4 * t);
  EXPECT_EQ(nodes.FindCoincidentNode(Node(0.5 + 2 * t, 0.5, 0.5, -1), geometry), 0);
}

// Many nodes share their x coordinate: every node is still found by its own box.
TEST_F(SimpleMeshTest, BuildOverManyEqualCoordinatesFindsEveryNode) {
  NodeArray nodes;
  // A 20 by 20 grid in the plane x = 1, for example i = 43 at y = 0.03, z = 0.02. The spacing of
  // 0.01 is far above the tolerance, so each node can match only itself.
  for (int i = 0; i < 400; ++i) nodes.Append(Node(1.0, (i % 20) * 0.01, (i / 20) * 0.01, i));
  nodes.BuildSearchTree();
  for (int i = 0; i < nodes.Count(); ++i)
    EXPECT_EQ(nodes.FindCoincidentNode(nodes[i], geometry), i);
}

TEST_F(SimpleMeshTest, NodeArraysPrintIndexAndCoordinates) {
  NodeArray nodes;
  nodes.Append(Node(1.0, -2.5, 0.0, 7));
  nodes.Append(Node(0.125, 3e-5, 1e6, -1));
  const std::string expected =
      "i:0   (7)      1.00000e+00     -2.50000e+00      0.00000e+00\n"
      "i:1   (-1)      1.25000e-01      3.00000e-05      1.00000e+06\n";
  EXPECT_EQ(printed(nodes), expected);
  // The plain array of nodes must print the same text as NodeArray, without the header line that
  // facet arrays have.
  VX_SimpleArray<Node> plain;
  plain.Append(nodes[0]);
  plain.Append(nodes[1]);
  EXPECT_EQ(printed(plain), expected);
}

TEST_F(SimpleMeshTest, FacetArrayPrintsItsCornersByCount) {
  VX_SimpleArray<SimpleMesh::Facet> facets;
  EXPECT_EQ(printed(facets), "VX_SimpleArray<SimpleMesh::Facet>, Count=0\n");
  SimpleMesh::Facet triangle;
  triangle.count = 3;
  triangle.positions[0] = 4;
  triangle.positions[1] = 9;
  triangle.positions[2] = 2;
  triangle.positions[3] = 77;  // not a corner of a triangle
  triangle.facet = 12;
  triangle.region = 1;
  SimpleMesh::Facet quadrilateral;
  quadrilateral.count = 4;
  // Positions 10 to 13 are all printed because count is 4, while the triangle's fourth position,
  // 77, must not appear.
  for (int k = 0; k < 4; ++k) quadrilateral.positions[k] = 10 + k;
  quadrilateral.facet = 3;
  quadrilateral.region = 2;
  facets.Append(triangle);
  facets.Append(quadrilateral);
  EXPECT_EQ(printed(facets),
            "VX_SimpleArray<SimpleMesh::Facet>, Count=2\n"
            "i:0 index: 12 potential_region_no:1  Vertecies: 4 9 2 \n"
            "i:1 index: 3 potential_region_no:2  Vertecies: 10 11 12 13 \n");
}

TEST_F(SimpleMeshTest, EdgeArrayHasNoPrint) {
  VX_SimpleArray<SimpleMesh::Edge> edges;
  VX_TextFile file("edges");
  // The file is never opened; the call has to end in the failed check.
  EXPECT_CHECK_FAILS(edges.Print(&file), "Assertion failed: false");
}

}  // namespace
