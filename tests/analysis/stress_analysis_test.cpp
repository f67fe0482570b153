#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/stress/VX_StressAnalysis.h"
#include "basic/VX_Process.h"
#include "mesh/core/VX_MeshSet.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

class StressAnalysisTest : public vxtest::CardFileTest {
 protected:
  // Two hexahedra along x sharing four nodes, with the property indices given.
  void MakeMesh(int first, int second) {
    process_rank = 0;
    vxtest::record_element_types();
    vxtest::BoxMesh box;
    box.nx = 2;
    box.Fill(set.OwnMesh());
    (*set.OwnMesh()->solids)[0].property = first;
    (*set.OwnMesh()->solids)[1].property = second;
    stress.meshSet = &set;
  }
  VX_MeshSet set{1};
  VX_StressAnalysis stress;
};

TEST_F(StressAnalysisTest, MaterialCards) {
  stress.ReadMaterials(Open("0\n"));
  EXPECT_EQ(stress.materials.Count(), 0);
  EXPECT_EQ(input->cardCount, 1) << "no MAT_ID card is read";
  stress.ReadMaterials(Open("2\n3 2.1e11 0.29\n4 7e10 0.33\n"));
  ASSERT_EQ(stress.materials.Count(), 2);
  EXPECT_DOUBLE_EQ(stress.materials[1]->youngModulus, 7e10);
  for (const char* bad : {"-1\n", "1\n3 2.1e11 0.0\n", "1\n0 2.1e11 0.3\n", "1\n3 0 0.3\n"}) {
    EXPECT_STOP(stress.ReadMaterials(Open(bad)), 1, "Error in card No\\.[0-9]+ in file input");
  }
}

// A node shared by two stressed elements gets its three unknowns once, x, y and z
// consecutive; elements of property index 1 (no Young's modulus) or beyond the built-in
// list get none; the unknowns are made once.
TEST_F(StressAnalysisTest, UnknownsOfTheStressedNodes) {
  Open("");
  MakeMesh(0, 0);
  stress.CreatePotentials();
  VX_StressPotentials& p = *stress.potentials;
  EXPECT_EQ(p.numVariables, 12 * 3);
  for (int node = 0; node < 12; ++node) {
    const int first = p.NodePotentialIndex(node);
    ASSERT_GE(first, 0) << node;
    for (int k = 0; k < 3; ++k) {
      const POTENTIAL& potential = (*p.potentials)[first + k];
      EXPECT_EQ(potential.count, 1);
      EXPECT_EQ((*p.variables)[potential.first].position, 3 * (first / 3) + k);
    }
  }
  EXPECT_NE(Check().find("no elastic solution is computed"), std::string::npos);
  const VX_StressPotentials* made = stress.potentials.get();
  stress.CreatePotentials();
  EXPECT_EQ(stress.potentials.get(), made);
}

TEST_F(StressAnalysisTest, ElementsWithoutAStressMaterialGetNoUnknowns) {
  MakeMesh(1, 5);
  stress.CreatePotentials();
  EXPECT_EQ(stress.potentials->numVariables, 0);
  EXPECT_EQ(stress.materials.Count(), 2);
}

}  // namespace
