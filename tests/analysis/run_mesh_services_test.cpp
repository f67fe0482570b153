/*
 * Checks that one services object, built while no property set is current, follows the global
 * current_properties pointer: null lists while it is null, then ids and material answers once a
 * set is installed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "analysis/VX_Settings.h"
#include "analysis/wiring/VX_RunMeshServices.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_LinearProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// The run answers the meshes from its property set: no material lists before the
// materials are read, then the lists' ids and the material questions by resolved index.
TEST(RunMeshServices, AnswersFromTheMaterialsOfTheRun) {
  const VX_Settings settings{};
  VX_RunMeshServices run(settings);
  VX_PropertiesSet* const saved = current_properties;
  current_properties = nullptr;
  EXPECT_EQ(run.SolidMaterials(), nullptr);
  EXPECT_EQ(run.FaceMaterials(), nullptr);

  VX_PropertiesSet properties{MaterialAnalysis{}};
  auto air = std::make_unique<VX_MagneticSolidProperty>();
  air->id = 5;
  // The shift puts the potential above the low six bits: 2 << 6 is 128, which SolidPotential(0)
  // must turn back into 2.
  air->solidFlags = 2 << 6;  // POTENTIAL 2
  auto copper = std::make_unique<VX_MagneticSolidProperty>();
  copper->id = 3;
  copper->conductivity = std::make_unique<VX_LinearProperty<double>>(5.8e7);
  properties.solids->Add(std::move(air));
  properties.solids->Add(std::move(copper));
  properties.faces = std::make_unique<VX_FaceProperties>();
  auto plain = std::make_unique<VX_FaceProperty>();
  plain->id = 4;
  // release() ends the unique_ptr's ownership, so the test no longer deletes the property itself.
  properties.faces->Append(plain.release());
  auto gap = std::make_unique<VX_GapProperty>(1.0, 0.001);
  gap->id = 9;
  properties.faces->Append(gap.release());
  current_properties = &properties;

  VX_MeshMaterialList* solids = run.SolidMaterials();
  VX_MeshMaterialList* faces = run.FaceMaterials();
  ASSERT_NE(solids, nullptr);
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(solids->Count(), 2);
  // Indices follow the order of adding, not the ids: 5 then 3 were added, so index 1 is id 3.
  EXPECT_EQ(solids->Id(1), 3);
  EXPECT_EQ(faces->Id(1), 9);
  EXPECT_FALSE(run.SolidIsConductor(0));
  EXPECT_TRUE(run.SolidIsConductor(1));
  EXPECT_EQ(run.SolidPotential(0), 2);
  EXPECT_EQ(run.SolidPotential(1), 0);
  EXPECT_FALSE(run.FaceIsGap(0));
  EXPECT_TRUE(run.FaceIsGap(1));
  // The set is a local, so the global must stop pointing at it before it is destroyed.
  current_properties = saved;
}

}  // namespace
