#include <gtest/gtest.h>

#include <memory>

#include "basic/VX_Process.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSetAccessors.h"
#include "support/BoxMesh.h"

namespace {

// Two meshes of 3 and 5 hexahedra in a row (16 and 24 nodes), with 2 and 1 facets.
class MeshSetAccessorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    for (int k = 0; k < 2; ++k) {
      meshes[k] = std::make_unique<VX_Mesh>(k);
      vxtest::BoxMesh box;
      box.nx = k == 0 ? 3 : 5;
      box.Fill(meshes[k].get());
      for (int f = 0; f < 2 - k; ++f) {
        int* list = meshes[k]->facets->Append(f + 1, vxtest::types::triangle, 1, 3);
        list[0] = 0;
        list[1] = 1;
        list[2] = 2;
      }
      slots[k] = meshes[k].get();
    }
  }
  void TearDown() override { process_rank = 0; }

  std::unique_ptr<VX_Mesh> meshes[2];
  VX_Mesh* slots[2] = {};
};

TEST_F(MeshSetAccessorsTest, GlobalNumbersWalkTheMeshesInSlotOrder) {
  const VX_MeshSetAccessors set(slots, 2);
  ASSERT_EQ(meshes[0]->solids->Count(), 3);
  ASSERT_EQ(meshes[1]->solids->Count(), 5);
  struct Case {
    int global;
    int index;
    int mesh;  // -1: past the end
  };
  const Case solids[] = {{0, 0, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1}, {7, 4, 1}, {8, -1, -1},
                         {-1, -1, -1}};
  for (const Case& c : solids) {
    const VX_SolidLocation at = set.SolidAt(c.global);
    EXPECT_EQ(at.index, c.index) << c.global;
    // Past the end the location still names the first mesh.
    VX_Mesh* mesh = c.mesh < 0 ? slots[0] : slots[c.mesh];
    EXPECT_EQ(at.mesh, mesh) << c.global;
    EXPECT_EQ(at.solids, mesh->solids.get()) << c.global;
  }
  EXPECT_EQ(set.FacetCount(), 3);
  const Case facets[] = {{1, 1, 0}, {2, 0, 1}, {3, -1, -1}};
  for (const Case& c : facets) {
    const VX_FacetLocation at = set.FacetAt(c.global);
    EXPECT_EQ(at.index, c.index) << c.global;
    EXPECT_EQ(at.mesh, c.mesh < 0 ? nullptr : slots[c.mesh]) << c.global;
  }
  const Case nodes[] = {{15, 15, 0}, {16, 0, 1}, {39, 23, 1}, {40, -1, -1}};
  for (const Case& c : nodes) {
    const VX_NodeRef at = set.NodeAt(c.global);
    EXPECT_EQ(at.index, c.index) << c.global;
    EXPECT_EQ(at.mesh, c.mesh < 0 ? nullptr : slots[c.mesh]) << c.global;
  }
}

// NodeIndex and NodeAt are inverse over every node of the set; an address that no mesh
// holds (another array, one past the end) gives -1.
TEST_F(MeshSetAccessorsTest, NodeIndexInvertsNodeAt) {
  const VX_MeshSetAccessors set(slots, 2);
  EXPECT_EQ(set.NodeIndex(&(*meshes[1]->nodes)[0]), meshes[0]->nodes->Count());
  for (int g = 0; g < 40; ++g) {
    const VX_NodeRef ref = set.NodeAt(g);
    EXPECT_EQ(set.NodeIndex(&(*ref.mesh->nodes)[ref.index]), g);
  }
  VX_Node elsewhere;
  EXPECT_EQ(set.NodeIndex(&elsewhere), -1);
  EXPECT_EQ(set.NodeIndex(meshes[1]->nodes->Array() + meshes[1]->nodes->Count()), -1);
  EXPECT_EQ(set.NodeIndex(nullptr), -1);
  // An empty node array matches nothing, even an address that would lie in its storage.
  meshes[0]->nodes->SetCount(0);
  EXPECT_EQ(set.NodeIndex(meshes[0]->nodes->Array()), -1);
  EXPECT_EQ(set.NodeIndex(&(*meshes[1]->nodes)[2]), 2);
}

// A parallel run fills only its own slot: the own counts are those of the own mesh and
// the walking accessors count only it.
TEST_F(MeshSetAccessorsTest, OnlyTheOwnSlotHoldsAMeshInAParallelRun) {
  VX_Mesh* parallel[3] = {nullptr, slots[1], nullptr};
  const VX_MeshSetAccessors set(parallel, 3);
  process_rank = 1;
  EXPECT_EQ(set.OwnSolidCount(), 5);
  EXPECT_EQ(set.OwnNodeCount(), 24);
  EXPECT_EQ(set.FacetCount(), 1);
  EXPECT_EQ(set.SolidAt(0).mesh, slots[1]);
  EXPECT_EQ(set.SolidAt(4).index, 4);
  const VX_SolidLocation past = set.SolidAt(5);
  EXPECT_EQ(past.index, -1);
  EXPECT_EQ(past.mesh, nullptr);
  EXPECT_EQ(past.solids, nullptr);
  EXPECT_EQ(set.NodeIndex(&(*meshes[1]->nodes)[3]), 3);
  process_rank = 0;
  EXPECT_EQ(set.OwnSolidCount(), 0);
  process_rank = 3;
  EXPECT_EQ(set.OwnNodeCount(), 0);
}

}  // namespace
