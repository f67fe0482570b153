#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "basic/VX_Geometry.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "mesh/gen/VX_SecondOrder.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"

namespace {

namespace types = vxtest::types;

// The edges of the ten-node tetrahedron in the order of its added nodes 5 to 10.
const int tetra_edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};

// Rules as the element types publish them: the four-node tetrahedron becomes the
// ten-node one with a node at every edge midpoint; the ten-node one is its own selected
// type. The other test types have no rule.
class SecondOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    VX_SecondOrderRule linear;
    linear.selectedType = types::tetrahedron10;
    linear.nodes = 4;
    linear.selectedNodes = 10;
    for (const auto& edge : tetra_edges) {
      for (int k = 0; k < 4; ++k) linear.weights.push_back(k == edge[0] || k == edge[1] ? 0.5 : 0.0);
    }
    second_order_rules.Set(types::tetrahedron, linear);
    VX_SecondOrderRule quadratic;
    quadratic.selectedType = types::tetrahedron10;
    quadratic.nodes = 10;
    quadratic.selectedNodes = 10;
    second_order_rules.Set(types::tetrahedron10, quadratic);
  }
  void TearDown() override { second_order_rules.Clear(); }

  static void add_node(VX_Mesh& mesh, int id, double x, double y, double z) {
    VX_Node n;
    n.x = x;
    n.y = y;
    n.z = z;
    n.id = id;
    mesh.nodes->Append(n);
    mesh.nodes->Widen(id);
  }
  static void add_solid(VX_Mesh& mesh, int id, int type, std::vector<int> nodes) {
    int* list = mesh.solids->Append(id, type, 1, static_cast<int>(nodes.size()));
    std::copy(nodes.begin(), nodes.end(), list);
  }
  static std::vector<int> segment(const VX_Mesh& mesh, int solid) {
    const VX_SolidElement& e = (*mesh.solids)[solid];
    const int n = element_type_table.Solid(e.typeIndex).nodes;
    const int* list = mesh.solids->nodeList.Array() + e.nodeStart;
    return std::vector<int>(list, list + n);
  }
  // Two tetrahedra sharing the face B, C, D.
  static void two_tetrahedra(VX_Mesh& mesh) {
    add_node(mesh, 1, 0, 0, 0);  // A
    add_node(mesh, 2, 1, 0, 0);  // B
    add_node(mesh, 3, 0, 1, 0);  // C
    add_node(mesh, 4, 0, 0, 1);  // D
    add_node(mesh, 5, 1, 1, 1);  // E
    add_solid(mesh, 1, types::tetrahedron, {0, 1, 2, 3});
    add_solid(mesh, 2, types::tetrahedron, {1, 2, 3, 4});
    mesh.UpdateIdRanges();
  }

  VX_GeometrySettings geometry;
};

// The first element creates its six mid-side nodes, the second creates three and reuses
// the three on the shared face: 5 + 9 nodes, one per vertex and distinct edge.
TEST_F(SecondOrderTest, TwoTetrahedraSharingAFaceGiveFourteenNodes) {
  VX_Mesh mesh(0);
  two_tetrahedra(mesh);
  EXPECT_EQ(convert_to_second_order(&mesh, geometry), 1);

  EXPECT_EQ(mesh.nodes->Count(), 14);
  EXPECT_EQ(mesh.nodes->searchTree, nullptr);
  const VX_SolidElementArray& solids = *mesh.solids;
  EXPECT_EQ(solids.nodeList.Count(), 20);
  EXPECT_EQ(solids.nodeList.Capacity(), 20);
  EXPECT_EQ(solids.maxNodes, 10);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(solids[s].typeIndex, types::tetrahedron10);
    EXPECT_EQ(solids[s].nodeStart, 10 * s);
    const std::vector<int> nodes = segment(mesh, s);
    // Every added node lies at the midpoint of its edge.
    for (int e = 0; e < 6; ++e) {
      const VX_Node& a = (*mesh.nodes)[nodes[tetra_edges[e][0]]];
      const VX_Node& b = (*mesh.nodes)[nodes[tetra_edges[e][1]]];
      const VX_Node& m = (*mesh.nodes)[nodes[4 + e]];
      EXPECT_EQ(m.x, 0.5 * (a.x + b.x));
      EXPECT_EQ(m.y, 0.5 * (a.y + b.y));
      EXPECT_EQ(m.z, 0.5 * (a.z + b.z));
    }
  }
  EXPECT_EQ(segment(mesh, 0), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10}));
  // Edges B-C, C-D and B-D are shared; B-E, C-E and D-E are new.
  EXPECT_EQ(segment(mesh, 1), (std::vector<int>{1, 2, 3, 4, 6, 10, 9, 11, 12, 13}));
  // Created nodes take the ids above the highest; merged candidates use theirs up.
  std::vector<int> ids;
  for (int i = 5; i < 14; ++i) ids.push_back((*mesh.nodes)[i].id);
  EXPECT_EQ(ids, (std::vector<int>{6, 7, 8, 9, 10, 11, 15, 16, 17}));
  EXPECT_EQ(mesh.nodes->max, 17);
  EXPECT_EQ(mesh.nodes->min, 1);
  for (int i = 5; i < 14; ++i) {
    EXPECT_EQ((*mesh.nodes)[i].state, VX_Node().state);
    EXPECT_EQ((*mesh.nodes)[i].relatedNode, nullptr);
  }
}

// Highest id 100: the first candidate is new (101), the second coincides with an
// existing node (102 is used up), the third is new (103).
TEST_F(SecondOrderTest, MergedCandidatesUseUpTheirIds) {
  VX_Mesh mesh(0);
  add_node(mesh, 97, 0, 0, 0);
  add_node(mesh, 98, 2, 0, 0);
  add_node(mesh, 99, 0, 2, 0);
  add_node(mesh, 100, 0, 0, 2);
  add_node(mesh, 50, 1, 1, 0);  // the midpoint of the second edge
  add_solid(mesh, 1, types::tetrahedron, {0, 1, 2, 3});
  convert_to_second_order(&mesh, geometry);
  const std::vector<int> nodes = segment(mesh, 0);
  EXPECT_EQ(nodes[5], 4);
  EXPECT_EQ((*mesh.nodes)[nodes[4]].id, 101);
  EXPECT_EQ((*mesh.nodes)[nodes[6]].id, 103);
  EXPECT_EQ(mesh.nodes->Count(), 10);
  EXPECT_EQ(mesh.nodes->max, 106);
}

// A node within the tolerance on every axis, not on the midpoint, is merged; one twice
// the tolerance away on one axis is not.
TEST_F(SecondOrderTest, CandidatesWithinTheToleranceAreMerged) {
  for (const double offset : {0.9e-4, 2e-4}) {
    VX_Mesh mesh(0);
    add_node(mesh, 1, 0, 0, 0);
    add_node(mesh, 2, 2, 0, 0);
    add_node(mesh, 3, 0, 2, 0);
    add_node(mesh, 4, 0, 0, 2);
    add_node(mesh, 5, 1 + 0.9e-4, -0.9e-4, offset);  // near the midpoint of edge 1
    add_solid(mesh, 1, types::tetrahedron, {0, 1, 2, 3});
    convert_to_second_order(&mesh, geometry);
    const bool merged = offset < 1e-4;
    EXPECT_EQ(segment(mesh, 0)[4] == 4, merged) << offset;
    EXPECT_EQ(mesh.nodes->Count(), merged ? 10 : 11) << offset;
  }
}

// A mesh of a structured box of tetrahedra ends with one node per vertex and per
// distinct edge, and every element's added nodes are its own edge midpoints.
TEST_F(SecondOrderTest, BoxOfTetrahedraGetsOneNodePerEdge) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 3;
  box.ny = 2;
  box.nz = 2;
  box.dx = 0.1;
  box.cells = vxtest::BoxCells::Tetrahedra;
  box.Fill(&mesh);
  std::set<std::pair<int, int>> edges;
  for (int s = 0; s < mesh.solids->Count(); ++s) {
    const std::vector<int> nodes = segment(mesh, s);
    for (const auto& e : tetra_edges) {
      edges.insert(std::minmax(nodes[e[0]], nodes[e[1]]));
    }
  }
  const int vertices = mesh.nodes->Count();
  convert_to_second_order(&mesh, geometry);
  EXPECT_EQ(mesh.nodes->Count(), vertices + static_cast<int>(edges.size()));
  std::set<std::pair<int, int>> seen;
  for (int s = 0; s < mesh.solids->Count(); ++s) {
    const std::vector<int> nodes = segment(mesh, s);
    ASSERT_EQ(nodes.size(), 10u);
    EXPECT_EQ((*mesh.solids)[s].nodeStart, 10 * s);
    for (int e = 0; e < 6; ++e) {
      const VX_Node& m = (*mesh.nodes)[nodes[4 + e]];
      const VX_Node& a = (*mesh.nodes)[nodes[tetra_edges[e][0]]];
      const VX_Node& b = (*mesh.nodes)[nodes[tetra_edges[e][1]]];
      EXPECT_NEAR(m.x, 0.5 * (a.x + b.x), 1e-15);
      EXPECT_NEAR(m.y, 0.5 * (a.y + b.y), 1e-15);
      EXPECT_NEAR(m.z, 0.5 * (a.z + b.z), 1e-15);
    }
  }
}

// Elements already of their selected type keep their nodes; with a mixed mesh the node
// list stays in element order (the layout the element arrays keep).
TEST_F(SecondOrderTest, ConvertedElementsKeepElementOrderInTheNodeList) {
  VX_Mesh quadratic(0);
  for (int i = 0; i < 10; ++i) add_node(quadratic, i + 1, i, i % 2, i % 3);
  add_solid(quadratic, 1, types::tetrahedron10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  convert_to_second_order(&quadratic, geometry);
  EXPECT_EQ(quadratic.nodes->Count(), 10);
  EXPECT_EQ(segment(quadratic, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  VX_Mesh mixed(0);
  for (int i = 0; i < 10; ++i) add_node(mixed, i + 1, i, i % 2, i % 3);
  add_solid(mixed, 1, types::tetrahedron, {0, 1, 2, 3});
  add_solid(mixed, 2, types::tetrahedron10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  convert_to_second_order(&mixed, geometry);
  EXPECT_EQ((*mixed.solids)[0].nodeStart, 0);
  EXPECT_EQ((*mixed.solids)[1].nodeStart, 10);
  EXPECT_EQ(segment(mixed, 0)[3], 3);
  EXPECT_EQ(segment(mixed, 1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(mixed.solids->nodeList.Count(), 20);
  mixed.solids->CompactNodeList();  // the layout check of the element arrays holds
  EXPECT_EQ(mixed.solids->nodeList.Count(), 20);
  EXPECT_EQ(segment(mixed, 1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(SecondOrderTest, ATypeWithoutASelectedTypeFailsTheCheck) {
  VX_Mesh mesh(0);
  for (int i = 0; i < 8; ++i) add_node(mesh, i + 1, i & 1, (i >> 1) & 1, i >> 2);
  add_solid(mesh, 1, types::hexahedron, {0, 1, 3, 2, 4, 5, 7, 6});
  EXPECT_CHECK_FAILS(convert_to_second_order(&mesh, geometry), "Assertion failed: type2");
}

}  // namespace
