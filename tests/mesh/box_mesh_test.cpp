/*
 * Builds small box meshes with the BoxMesh helper and compares them with values that can be worked
 * out by hand. One test fixes the exact numbering and connectivity of two hexahedra. The other
 * runs through the cell kinds and measures each element from its own node list, so a wrong node
 * order shows up as a wrong or negative volume.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mesh/core/VX_Mesh.h"
#include "support/BoxMesh.h"

namespace {

std::vector<int> node_list(const VX_SolidElementArray& solids, int element, int count) {
  const int start = solids[element].nodeStart;
  return std::vector<int>(solids.nodeList.Array() + start, solids.nodeList.Array() + start + count);
}

// Ids run fastest along x, then y, then z: here id = 1 + i + 3j + 6k, so the far corner (2, 1, 1)
// is 1 + 2 + 3 + 6 = 12.
TEST(BoxMesh, TwoHexahedraAreNumberedLikeTheBoxDivision) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 2;
  // The lists then hold node ids counted from 1, as expected below; the volume test leaves this
  // setting alone and uses the entries as indices into the node array.
  box.resolved = false;
  box.typeIndex = 4;
  box.property = 9;
  box.Fill(&mesh);

  ASSERT_EQ(mesh.nodes->Count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ((*mesh.nodes)[i].id, i + 1);
  const VX_Node& last = (*mesh.nodes)[11];
  EXPECT_EQ(last.x, 2.0);
  EXPECT_EQ(last.y, 1.0);
  EXPECT_EQ(last.z, 1.0);
  EXPECT_EQ(last.state, 3);

  ASSERT_EQ(mesh.solids->Count(), 2);
  EXPECT_EQ(node_list(*mesh.solids, 0, 8), (std::vector<int>{1, 2, 5, 4, 7, 8, 11, 10}));
  EXPECT_EQ(node_list(*mesh.solids, 1, 8), (std::vector<int>{2, 3, 6, 5, 8, 9, 12, 11}));
  EXPECT_EQ(mesh.solids->nodeList.Count(), 16);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ((*mesh.solids)[e].id, e + 1);
    EXPECT_EQ((*mesh.solids)[e].typeIndex, 4);
    EXPECT_EQ((*mesh.solids)[e].property, 9);
  }
  EXPECT_EQ(mesh.nodes->min, 1);
  EXPECT_EQ(mesh.nodes->max, 12);
  EXPECT_EQ(mesh.solids->min, 1);
  EXPECT_EQ(mesh.solids->max, 2);
  EXPECT_EQ(mesh.elementIdRange.max, 2);
  EXPECT_TRUE(mesh.CheckElementIdRanges());
}

// Signed volume, a sixth of the triple product of the edges from a: positive when a, b, c run
// counter-clockwise seen from d, negative when two nodes are swapped.
double tetra_volume(const VX_Node& a, const VX_Node& b, const VX_Node& c, const VX_Node& d) {
  const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
  const double w[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
  return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
          u[2] * (v[0] * w[1] - v[1] * w[0])) /
         6.0;
}

// Volume of a vertical extrusion: the signed area of its lower polygon (the first n
// nodes) times the height of the node above its first node.
double extrusion_volume(const VX_NodeArray& nodes, const int* list, int n) {
  double area = 0.0;
  for (int m = 0; m < n; ++m) {
    const VX_Node& p = nodes[list[m]];
    const VX_Node& q = nodes[list[(m + 1) % n]];
    // The height is taken at one node only, so the lower polygon must be level.
    EXPECT_EQ(p.z, nodes[list[0]].z);
    area += p.x * q.y - q.x * p.y;
  }
  // list[n] lies above list[0] because the upper polygon follows the lower one in the same order.
  return 0.5 * area * (nodes[list[n]].z - nodes[list[0]].z);
}

TEST(BoxMesh, EveryCellKindFillsTheBoxWithPositiveElements) {
  const vxtest::BoxCells kinds[] = {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Prisms,
                                    vxtest::BoxCells::Tetrahedra};
  const int perCell[] = {1, 2, 6};
  const int nodesPerSolid[] = {8, 6, 4};
  const int typeIndices[] = {vxtest::types::hexahedron, vxtest::types::prism,
                             vxtest::types::tetrahedron};
  for (int kind = 0; kind < 3; ++kind) {
    VX_Mesh mesh(0);
    vxtest::BoxMesh box;
    box.nx = 2;
    box.ny = 3;
    box.nz = 2;
    // Steps and origin are exact in binary, so the corner coordinates can be compared with
    // EXPECT_EQ: x = 1 + 2 * 0.5 = 2.
    box.dx = 0.5;
    box.dy = 0.25;
    box.dz = 2.0;
    box.origin = {1.0, -1.0, 3.0};
    box.cells = kinds[kind];
    box.Fill(&mesh);

    const VX_NodeArray& nodes = *mesh.nodes;
    const VX_SolidElementArray& solids = *mesh.solids;
    ASSERT_EQ(nodes.Count(), 3 * 4 * 3);
    ASSERT_EQ(solids.Count(), 12 * perCell[kind]);
    ASSERT_EQ(solids.nodeList.Count(), solids.Count() * nodesPerSolid[kind]);
    EXPECT_EQ(nodes[box.NodeId(2, 3, 2) - 1].x, 2.0);
    EXPECT_EQ(nodes[box.NodeId(2, 3, 2) - 1].y, -0.25);
    EXPECT_EQ(nodes[box.NodeId(2, 3, 2) - 1].z, 7.0);

    double total = 0.0;
    for (int e = 0; e < solids.Count(); ++e) {
      EXPECT_EQ(solids[e].id, e + 1);
      EXPECT_EQ(solids[e].nodeStart, e * nodesPerSolid[kind]);
      EXPECT_EQ(solids[e].typeIndex, typeIndices[kind]);
      const int* list = solids.nodeList.Array() + solids[e].nodeStart;
      double volume;
      if (kinds[kind] == vxtest::BoxCells::Tetrahedra) {
        volume = tetra_volume(nodes[list[0]], nodes[list[1]], nodes[list[2]], nodes[list[3]]);
      } else {
        volume = extrusion_volume(nodes, list, nodesPerSolid[kind] / 2);
      }
      // Checked per element, since an inverted one could cancel against an overlap in the total.
      EXPECT_GT(volume, 0.0) << "kind " << kind << " element " << e;
      total += volume;
    }
    EXPECT_NEAR(total, 1.0 * 0.75 * 4.0, 1e-12) << "kind " << kind;
    EXPECT_EQ(mesh.elementIdRange.min, 1);
    EXPECT_EQ(mesh.elementIdRange.max, solids.Count());
  }
}

}  // namespace
