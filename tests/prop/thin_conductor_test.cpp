#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "basic/VX_Process.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_ThinConductor.h"
#include "support/BoxMesh.h"

namespace {

using vxtest::BoxMesh;

// A face material that is a thin conductor, and one that is not.
class Sheet : public VX_FaceProperty {
 public:
  bool IsThinConductor() const override { return true; }
};

class ThinConductorListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    process_rank = 0;
    auto sheet = std::make_unique<Sheet>();
    sheet->id = 3;
    faces.Append(sheet.release());
    auto other = std::make_unique<VX_FaceProperty>();
    other->id = 4;
    faces.Append(other.release());
  }
  // The corner node indices of facet f of the mesh.
  static std::vector<int> FacetCorners(const VX_Mesh& mesh, int f) {
    const VX_FacetElement& facet = (*mesh.facets)[f];
    const int sides = element_type_table.Facet(facet.typeIndex).sides;
    const int* nodes = mesh.facets->nodeList.Array() + facet.nodeStart;
    return std::vector<int>(nodes, nodes + sides);
  }
  // The corner node indices of face `face` of solid e, in outward order.
  static std::vector<int> FaceCorners(const VX_Mesh& mesh, int e, int face) {
    const VX_SolidElement& solid = (*mesh.solids)[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    std::vector<int> corners;
    for (int k = 0; k < type.faceCorners[face]; ++k) {
      corners.push_back(mesh.solids->nodeList[solid.nodeStart + type.faceNodeTable[face][k] - 1]);
    }
    return corners;
  }
  // Whether b is a rotation of a (the same turn).
  static bool SameTurn(const std::vector<int>& a, std::vector<int> b) {
    for (size_t k = 0; k < b.size(); ++k) {
      if (a == b) return true;
      std::rotate(b.begin(), b.begin() + 1, b.end());
    }
    return false;
  }

  VX_FaceProperties faces;
  VX_SimpleArray<VX_ThinConductorElement> list;
};

// A sheet of thin-conductor facets inside a 2 x 2 x 1 box of hexahedra, beside outer
// facets of another material: each sheet facet has a solid on both sides, and each
// side's face code names the solid face whose outward corners are the facet's, turning
// with the facet's corners on side 0 and against them on side 1.
TEST_F(ThinConductorListTest, EachSideNamesTheSolidFaceWithTheFacetsNodes) {
  VX_MeshSet meshSet(1);
  VX_Mesh& mesh = *meshSet.OwnMesh();
  BoxMesh box;
  box.nx = 2;
  box.ny = 2;
  box.Fill(&mesh);
  box.AddFacetsAtX(&mesh, 0, 4, 100);
  box.AddFacetsAtX(&mesh, 1, 3, 200);
  set_thin_conductor_elements(list, meshSet, faces);
  ASSERT_EQ(list.Count(), 2);
  for (int r = 0; r < list.Count(); ++r) {
    const VX_ThinConductorElement& record = list[r];
    EXPECT_EQ(record.facet, 2 + r) << "after the two outer facets";
    const std::vector<int> facet = FacetCorners(mesh, record.facet);
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(side);
      ASSERT_GE(record.solid[side], 0);
      std::vector<int> face = FaceCorners(mesh, record.solid[side], record.face[side]);
      if (side == 1) std::reverse(face.begin(), face.end());
      EXPECT_TRUE(SameTurn(facet, face));
    }
    EXPECT_NE(record.solid[0], record.solid[1]);
  }
}

// Two meshes with a thin-conductor facet in the second: its record counts the facets of
// the first before its own index; an outer facet has a solid on one side only.
TEST_F(ThinConductorListTest, TheIndexCountsTheFacetsOfTheMeshesBefore) {
  VX_MeshSet meshSet(2);
  BoxMesh box;
  box.Fill(meshSet.OwnMesh());
  box.AddFacetsAtX(meshSet.OwnMesh(), 0, 4, 100);
  box.AddFacetsAtX(meshSet.OwnMesh(), 1, 4, 110);
  auto second = std::make_unique<VX_Mesh>(1);
  box.Fill(second.get());
  box.AddFacetsAtX(second.get(), 0, 4, 300);
  box.AddFacetsAtX(second.get(), 1, 3, 310);
  meshSet.PutMesh(1, std::move(second));
  set_thin_conductor_elements(list, meshSet, faces);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].facet, 2 + 1);
  EXPECT_EQ((list[0].solid[0] == -1) + (list[0].solid[1] == -1), 1);
}

TEST_F(ThinConductorListTest, WithoutThinConductorFacetsTheListIsEmpty) {
  VX_MeshSet meshSet(1);
  BoxMesh box;
  box.Fill(meshSet.OwnMesh());
  box.AddFacetsAtX(meshSet.OwnMesh(), 0, 4, 100);
  set_thin_conductor_elements(list, meshSet, faces);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
