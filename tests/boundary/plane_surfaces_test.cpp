#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BoundaryMesh.h"
#include "FixRecorder.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/cards/VX_PlaneSurfaces.h"
#include "element/type/VX_ElementSettings.h"
#include "mesh/core/VX_GapElementSet.h"
#include "prop/VX_PropertiesSet.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::CardFileTest;

// Nodes (or edges) of the mesh whose bits are all set, counted.
int nodes_with(const VX_Mesh& mesh, uint8_t bits) {
  int n = 0;
  for (int k = 0; k < mesh.nodes->Count(); ++k)
    n += ((*mesh.nodes)[k].boundaryFlags & bits) == bits;
  return n;
}
int edges_with(const VX_Mesh& mesh, uint8_t bits) {
  int n = 0;
  for (int e = 0; e < mesh.edges->Count(); ++e) n += ((*mesh.edges)[e].flags & bits) == bits;
  return n;
}
int taken(const VX_Mesh& mesh, FacetKind kind) { return (*mesh.perKindFacets)[kind]->Count(); }

class PlaneCardsTest : public CardFileTest {};

TEST_F(PlaneCardsTest, CountAndRowsWithTheTitleBeforeTheFirstRowOnly) {
  VX_Bn0Surfaces planes;
  planes.Read(Open("2\n0 0 2 1\n0 0 1 1\n"), "* NO_BN0_PLANES *\n");
  EXPECT_EQ(
      Check(),
      "* NO_BN0_PLANES *\n2\n"
      "*     CX        *       CY        *      CZ       *      C(m)   *\n0 0 2 1\n0 0 1 1\n");
  ASSERT_EQ(planes.Count(), 2);
  // A signed distance along the given normal: both rows are the plane z = 1.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(planes[i].origin.z, 1.0);
    EXPECT_EQ(planes[i].zAxis.z, 1.0);
  }
  EXPECT_EQ(planes[0].row[2], 2.0);

  VX_Ht0Surfaces none;
  none.Read(Open("0\n"), "* NO_HT0_PLANES *\n");
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(Check(), "* NO_HT0_PLANES *\n0\n");
}

TEST_F(PlaneCardsTest, BadCountsAndZeroNormalsAreCardErrors) {
  struct Case {
    const char* cards;
    const char* message;
  };
  const Case cases[] = {
      {"-1\n", "Error in card No.1 in file input"},
      // A plane without a normal would hold every point and take every facet.
      {"2\n1 0 0 0\n0 0 0 1\n", "Error in card No.3 in file input"},
      {"2\n1 0 0 0\n", "input is insufficient"},
  };
  for (const Case& c : cases) {
    VX_Bn0Surfaces planes;
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(planes.Read(Open(c.cards), "* NO_BN0_PLANES *\n"), 1, c.message);
  }
}

// A normal of any finite size has a unit vector: rows whose components are so small or
// so large that their squares underflow or overflow give the plane of the ordinary row
// (the same unit normal and origin), where they were card errors or frameless planes.
TEST_F(PlaneCardsTest, ANormalOfAnyFiniteSizeGivesTheSamePlane) {
  const double s = 1 / std::sqrt(2.0);
  for (const char* scale : {"1", "1e-154", "1e-161", "1e-170", "3e-310", "1e160", "1e300"}) {
    SCOPED_TRACE(scale);
    const std::string row = std::string(scale) + " 0 " + scale + " 0.16\n";
    VX_Bn0Surfaces planes;
    planes.Read(Open("1\n" + row), "* NO_BN0_PLANES *\n");
    ASSERT_EQ(planes.Count(), 1);
    EXPECT_NEAR(planes[0].zAxis.x, s, 1e-15);
    EXPECT_EQ(planes[0].zAxis.y, 0.0);
    EXPECT_NEAR(planes[0].zAxis.z, s, 1e-15);
    EXPECT_NEAR(planes[0].origin.x, 0.16 * s, 1e-15);
    EXPECT_NEAR(planes[0].origin.z, 0.16 * s, 1e-15);
  }
}

class CubeBoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = vxtest::cube_mesh(4);
    boundaries.condition = std::make_unique<Bn0Condition>();
    far = boundaries.condition->NewFarBoundary(mesh.get(), element, geometry);
  }
  // What the mesh does for its domain: the planes, then the far boundary.
  void Assign() {
    boundaries.TakePlaneFacets(mesh.get(), geometry);
    far->TakeBoundaryFacets();
  }
  VX_ElementSettings element;
  VX_GeometrySettings geometry;
  std::unique_ptr<VX_Mesh> mesh;
  VX_Boundaries boundaries;
  std::unique_ptr<VX_FarBoundary> far;
};

TEST_F(CubeBoundaryTest, ABn0PlaneTakesItsFacetsAndTheFarBoundaryTheRest) {
  ASSERT_EQ(mesh->surfaceFacets->Count(), 96);
  boundaries.bn0Planes->AddPlane(0, 0, 1, 0);
  Assign();
  EXPECT_EQ(taken(*mesh, FacetKind::Bn0), 16);
  EXPECT_EQ(taken(*mesh, FacetKind::Far), 80);
  EXPECT_EQ(mesh->surfaceFacets->Count(), 0);
  EXPECT_EQ(mesh->surfaceFacets->Capacity(), 0);
  EXPECT_EQ(far->facets.Count(), 80);
  for (int i = 0; i < 16; ++i) {
    const VX_IncidentFacetElement& f = (*(*mesh->perKindFacets)[FacetKind::Bn0])[i];
    for (int k = 0; k < 4; ++k) EXPECT_EQ((*mesh->nodes)[f.corners[k]].z, 0.0);
  }
  // The plane z = 0 holds 25 nodes and 40 edges.
  EXPECT_EQ(nodes_with(*mesh, VX_Node::OnBn0Plane), 25);
  EXPECT_EQ(edges_with(*mesh, VX_EdgeElement::OnBn0Plane), 40);
  EXPECT_EQ(nodes_with(*mesh, VX_Node::OnHt0Plane), 0);
  // The far boundary marks the other five sides: its rim nodes carry both marks.
  EXPECT_EQ(nodes_with(*mesh, VX_Node::OnFarBoundary), 98 - 9);
  EXPECT_EQ(nodes_with(*mesh, VX_Node::OnFarBoundary | VX_Node::OnBn0Plane), 16);

  vxtest::FixRecorder fixed;
  boundaries.bn0Planes->FixPlaneUnknowns(&fixed, mesh.get());
  EXPECT_EQ(fixed.nodes.size(), 25u);
  EXPECT_EQ(fixed.edges.size(), 40u);
  for (int node : fixed.nodes) EXPECT_EQ((*mesh->nodes)[node].z, 0.0);
}

TEST_F(CubeBoundaryTest, AFacetOnPlanesOfBothKindsIsABn0Facet) {
  boundaries.bn0Planes->AddPlane(0, 0, 1, 0);
  boundaries.ht0Planes->AddPlane(0, 0, -3, 0);  // z = 0 again
  boundaries.ht0Planes->AddPlane(1, 0, 0, 0);   // x = 0
  Assign();
  EXPECT_EQ(taken(*mesh, FacetKind::Bn0), 16);
  EXPECT_EQ(taken(*mesh, FacetKind::Ht0), 16);
  EXPECT_EQ(taken(*mesh, FacetKind::Far), 64);
  // An Ht = 0 plane marks its nodes only.
  EXPECT_EQ(nodes_with(*mesh, VX_Node::OnHt0Plane), 25);
  EXPECT_EQ(nodes_with(*mesh, VX_Node::OnHt0Plane | VX_Node::OnBn0Plane), 5);
  EXPECT_EQ(edges_with(*mesh, VX_EdgeElement::OnBn0Plane), 40);
}

TEST_F(CubeBoundaryTest, WithoutPlanesEveryFacetPassesToTheFarBoundary) {
  Assign();
  EXPECT_EQ(taken(*mesh, FacetKind::Bn0) + taken(*mesh, FacetKind::Ht0), 0);
  EXPECT_EQ(taken(*mesh, FacetKind::Far), 96);
}

TEST_F(CubeBoundaryTest, PlanesTestTheCornersWithinTheTolerance) {
  // A plane 1e-5 off z = 0 is within the tolerance of 1e-4, one 2e-4 off is not.
  boundaries.bn0Planes->AddPlane(0, 0, 1, 2e-4);
  boundaries.ht0Planes->AddPlane(0, 0, 1, 4 - 1e-5);
  Assign();
  EXPECT_EQ(taken(*mesh, FacetKind::Bn0), 0);
  EXPECT_EQ(taken(*mesh, FacetKind::Ht0), 16);
}

}  // namespace

namespace {

TEST(PlaneSurfaces, AGapFacetOnABn0PlaneMarksItsEdgesButNotItsNodes) {
  auto mesh = vxtest::cube_mesh(1);
  VX_PropertiesSet properties{MaterialAnalysis()};
  properties.faces->Append(new VX_GapProperty(1e-6, 1e-3));
  VX_PropertiesSet* saved = current_properties;
  current_properties = &properties;
  mesh->facets->AppendNew().property = 0;
  mesh->gapData = std::make_unique<VX_GapElementSet>(mesh.get());
  mesh->gapData->gapElements.AppendNew();
  VX_Bn0Surfaces planes;
  planes.AddPlane(0, 0, 1, 0);
  planes.AddPlane(1, 0, 0, 0);
  for (int i = 0; i < mesh->surfaceFacets->Count(); ++i) {
    VX_IncidentFacetElement& f = (*mesh->surfaceFacets)[i];
    bool bottom = true;
    for (int k = 0; k < 4; ++k) bottom = bottom && (*mesh->nodes)[f.corners[k]].z == 0;
    if (bottom) f.facet = 0;
  }
  planes.FlagPlaneFacets(mesh.get(), VX_GeometrySettings{});
  current_properties = saved;
  EXPECT_EQ(taken(*mesh, FacetKind::Bn0), 2);
  // Only the nodes of the plane x = 0 are marked; the edges of both planes are.
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    const VX_Node& n = (*mesh->nodes)[k];
    EXPECT_EQ((n.boundaryFlags & VX_Node::OnBn0Plane) != 0, n.x == 0) << k;
  }
  EXPECT_EQ(edges_with(*mesh, VX_EdgeElement::OnBn0Plane), 7);
}

}  // namespace
