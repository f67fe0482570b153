#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "basic/VX_Geometry.h"
#include "mesh/DividerFixtures.h"
#include "mesh/part/VX_METIS_Mesh.h"
#include "mesh/part/VX_MeshDivider.h"
#include "support/JobStop.h"

namespace {

using vxtest::element_ids;
using vxtest::node_ids;

// Parts made by a block divider outside a distribution (as process 0 does), with the
// field sources of the distribution.
class TestBlockDivider : public VX_BlockMeshDivider {
 public:
  using VX_BlockMeshDivider::VX_BlockMeshDivider;
  VX_PartMeshes DivideWith(std::unique_ptr<VX_Mesh> mesh, const VX_SourceFaces* sources) {
    fieldSources = sources;
    return Divide(std::move(mesh));
  }
};

TEST(BlockDivider, NineSolidsInFourBlocksGiveThreeThreeThreeAndNone) {
  auto mesh = vxtest::box_with_centres(9, 1, 1);
  const int first = mesh->nodes->min;
  const int last = mesh->nodes->max;
  // A source face at the far end, a facet and a line on the cut between blocks 0 and
  // 1 (x = 3), a facet inside block 1.
  const int x3[4] = {3, 13, 33, 23};  // node indices at x = 3
  int* f = mesh->facets->Append(77, vxtest::types::quadrilateral, 1, 4);
  f[0] = 9, f[1] = 19, f[2] = 39, f[3] = 29;
  f = mesh->facets->Append(78, vxtest::types::quadrilateral, 1, 4);
  for (int k = 0; k < 4; ++k) f[k] = x3[k];
  f = mesh->facets->Append(79, vxtest::types::quadrilateral, 1, 4);
  for (int k = 0; k < 4; ++k) f[k] = x3[k] + 1;
  int* line = mesh->lines->Append(90, 102, 1, 2);
  line[0] = 3, line[1] = 13;
  mesh->motionIndex = 2;

  const VX_GeometrySettings geometry;

  TestBlockDivider divider(4, 4, 1, 1, geometry);
  divider.SetPartCount(4);
  const vxtest::SourceFacetIds sources({77});
  VX_PartMeshes parts = divider.DivideWith(std::move(mesh), &sources);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(element_ids(*parts[0]->solids), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(element_ids(*parts[1]->solids), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(element_ids(*parts[2]->solids), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(parts[3]->solids->Count(), 0);
  EXPECT_EQ(element_ids(*parts[0]->facets), (std::vector<int>{77, 78}));
  EXPECT_EQ(element_ids(*parts[1]->facets), (std::vector<int>{77, 79}));
  EXPECT_EQ(element_ids(*parts[2]->facets), (std::vector<int>{77}));
  EXPECT_EQ(element_ids(*parts[3]->facets), (std::vector<int>{77}));
  EXPECT_EQ(element_ids(*parts[0]->lines), (std::vector<int>{90}));
  EXPECT_EQ(parts[1]->lines->Count(), 0);
  // Nodes: those of the part's solids and source faces, ids and range from the source,
  // indices renumbered from 0 in source order.
  EXPECT_EQ(node_ids(*parts[1]),
            (std::vector<int>{4, 5, 6, 7, 10, 14, 15, 16, 17, 20, 24, 25, 26, 27, 30, 34, 35,
                              36, 37, 40}));
  EXPECT_EQ(node_ids(*parts[3]), (std::vector<int>{10, 20, 30, 40}));
  const VX_Mesh& p1 = *parts[1];
  EXPECT_EQ(p1.solids->nodeList[0], 0);  // node id 4 is the part's first node
  EXPECT_EQ(p1.facets->nodeList[0], 4);  // the source face's first node, id 10
  for (const auto& part : parts) {
    EXPECT_EQ(part->nodes->min, first);
    EXPECT_EQ(part->nodes->max, last);
    EXPECT_EQ(part->motionIndex, 2);
    EXPECT_EQ(part->meshNumber, -1);
  }
  ASSERT_TRUE(p1.solids->centres);
  EXPECT_EQ((*p1.solids->centres)[0].x, 3.5);
  EXPECT_EQ(p1.solids->min, 4);
  EXPECT_EQ(p1.solids->max, 6);
}

// Block (i, j, k) of a 2 x 2 x 2 cut is part i + 2 j + 4 k; on the unit-cell box it is
// the cell with that number.
TEST(BlockDivider, BlocksAreNumberedXFastest) {
  const VX_GeometrySettings geometry;
  TestBlockDivider divider(8, 2, 2, 2, geometry);
  divider.SetPartCount(8);
  VX_PartMeshes parts = divider.DivideWith(vxtest::box_with_centres(2, 2, 2), nullptr);
  ASSERT_EQ(parts.size(), 8u);
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(element_ids(*parts[static_cast<size_t>(p)]->solids), std::vector<int>{p + 1});
    EXPECT_EQ(parts[static_cast<size_t>(p)]->nodes->Count(), 8);
  }
}

TEST(BlockDivider, OneBlockPassesTheMeshOnUnchanged) {
  auto mesh = vxtest::box_with_centres(2, 1, 1);
  mesh->solids->centres.reset();  // no level cuts, so no centres are needed
  mesh->points->Append(5, 101, 1, 1)[0] = 0;
  VX_Mesh* original = mesh.get();
  const VX_GeometrySettings geometry;
  TestBlockDivider divider(1, 1, 1, 1, geometry);
  divider.SetPartCount(1);
  VX_PartMeshes parts = divider.DivideWith(std::move(mesh), nullptr);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].get(), original);
  EXPECT_EQ(parts[0]->points->Count(), 1);
}

TEST(BlockDivider, CutsNeedCentres) {
  auto mesh = vxtest::box_with_centres(2, 1, 1);
  mesh->solids->centres.reset();
  const VX_GeometrySettings geometry;
  TestBlockDivider divider(2, 2, 1, 1, geometry);
  divider.SetPartCount(2);
  EXPECT_CHECK_FAILS(divider.DivideWith(std::move(mesh), nullptr), "Assertion failed: centers,");
}

TEST(BlockDivider, BlockCountsMustMatchThePartCount) {
  const VX_GeometrySettings geometry;
  VX_BlockMeshDivider divider(4, 2, 1, 1, geometry);
  EXPECT_STOP(divider.SetPartCount(4), 1, "NX\\*NY\\*NZ = 2\\*1\\*1 = 2 differs from the number of domains 4");
  EXPECT_TRUE(divider.SetPartCount(2));
}

TEST(MakeMeshDivider, DivisionMethodChoosesTheDivider) {
  const VX_GeometrySettings geometry;
  const int blocks[3] = {2, 3, 1};
  EXPECT_NE(dynamic_cast<VX_METIS_Mesh*>(make_mesh_divider(4, 1, blocks, geometry).get()), nullptr);
  auto byBlocks = make_mesh_divider(6, 2, blocks, geometry);
  auto* block = dynamic_cast<VX_BlockMeshDivider*>(byBlocks.get());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->BlockCount(1), 3);
  EXPECT_EQ(block->PartCount(), 0);
  EXPECT_EQ(block->DomainCount(), 6);
  EXPECT_EQ(make_mesh_divider(4, 0, blocks, geometry), nullptr);
  EXPECT_EQ(make_mesh_divider(4, 3, blocks, geometry), nullptr);
}

TEST(RemoveUnusedNodes, KeepsUsedNodesInOrderAndRenumbersTheLists) {
  auto mesh = vxtest::box_with_centres(2, 1, 1);
  std::vector<int> map(12);
  EXPECT_EQ(mesh->RemoveUnusedNodes(map.data()), 0);  // every node used
  EXPECT_EQ(map[11], 11);
  VX_Mesh part(-1);
  part.AppendSolidCopy(*mesh, 1);
  part.nodes->SetCount(12);
  for (int i = 0; i < 12; ++i) (*part.nodes)[i] = (*mesh->nodes)[i];
  EXPECT_EQ(part.RemoveUnusedNodes(map.data()), 4);
  EXPECT_EQ(node_ids(part), (std::vector<int>{2, 3, 5, 6, 8, 9, 11, 12}));
  EXPECT_EQ(map[0], -1);
  EXPECT_EQ(map[1], 0);
  EXPECT_EQ(part.nodes->Capacity(), 8);
  VX_Mesh empty(-1);
  empty.nodes->SetCount(3);
  EXPECT_EQ(empty.RemoveUnusedNodes(map.data()), 3);
  EXPECT_EQ(empty.nodes->Count(), 0);
}

}  // namespace
