#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "BoundaryMesh.h"
#include "FixRecorder.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "element/type/VX_ElementSettings.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// The settings the far boundaries of these tests read: the run's defaults.
const VX_ElementSettings default_element;
const VX_GeometrySettings default_geometry;

bool on_cube_surface(const VX_Node& n, double size) {
  return n.x == 0 || n.y == 0 || n.z == 0 || n.x == size || n.y == size || n.z == size;
}

TEST(FarBoundary, Bn0FixesEveryOuterNodeAndEdgeAndHt0FixesNoneButMarksThem) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind == 0 ? "Bn0" : "Ht0");
    auto mesh = vxtest::cube_mesh(4);
    std::unique_ptr<FarBoundaryCondition> condition;
    if (kind == 0) {
      condition = std::make_unique<Bn0Condition>();
    } else {
      condition = std::make_unique<Ht0Condition>();
    }
    auto far = condition->NewFarBoundary(mesh.get(), default_element, default_geometry);
    far->TakeBoundaryFacets();
    EXPECT_EQ(far->facets.Count(), 96);
    EXPECT_EQ(mesh->surfaceFacets->Count(), 0);

    vxtest::FixRecorder fixed;
    far->FixPotentials(&fixed);
    std::set<int> outerNodes, outerEdges;
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      const VX_Node& n = (*mesh->nodes)[k];
      EXPECT_EQ((n.boundaryFlags & VX_Node::OnFarBoundary) != 0, on_cube_surface(n, 4)) << k;
      if (on_cube_surface(n, 4)) outerNodes.insert(k);
    }
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      if ((*mesh->edges)[e].flags & VX_EdgeElement::OnFarBoundary) outerEdges.insert(e);
    }
    EXPECT_EQ(outerNodes.size(), 98u);
    EXPECT_EQ(outerEdges.size(), 192u);
    if (kind == 0) {
      EXPECT_EQ(fixed.nodes, outerNodes);
      EXPECT_EQ(fixed.edges, outerEdges);
    } else {
      EXPECT_TRUE(fixed.nodes.empty());
      EXPECT_TRUE(fixed.edges.empty());
    }
  }
}

TEST(FarBoundary, AGivenTangentialFieldTakesOnlyTheFacesOfPotentialRegionOne) {
  const int saved = potential_interface_count;
  potential_interface_count = 1;
  auto mesh = vxtest::cube_mesh(4);
  potential_interface_count = saved;
  ASSERT_TRUE(mesh->potentialInterfaces);
  // The bottom layer of cells lies in potential region 1.
  for (int s = 0; s < 16; ++s) (*mesh->solids)[s].flags |= 1u << 1;

  HtCondition condition;
  auto far = condition.NewFarBoundary(mesh.get(), default_element, default_geometry);
  far->TakeBoundaryFacets();
  // 16 bottom faces and 4 x 4 side faces of the bottom layer.
  EXPECT_EQ(mesh->potentialInterfaces->Interface(1).faces.Count(), 32);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Far]->Count(), 32);
  EXPECT_EQ(mesh->surfaceFacets->Count(), 64);
  EXPECT_EQ(far->facets.Count(), 0);
  // The faces left behind still carry the far-boundary marks.
  int marked = 0;
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    marked += ((*mesh->nodes)[k].boundaryFlags & VX_Node::OnFarBoundary) != 0;
  }
  EXPECT_EQ(marked, 98);

  vxtest::RunDirectory dir;
  run_directory = dir.Dir() + "/";
  VX_BinaryFile file("far");
  file.Open("w");
  far->Write(&file);
  file.Close();
  run_directory.clear();
  EXPECT_EQ(dir.Read("far"), std::string(4, '\0'));
}

class FarBoundaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }
  vxtest::RunDirectory dir;
};

TEST_F(FarBoundaryFileTest, WriteThenReadGivesTheSameBytes) {
  auto mesh = vxtest::cube_mesh(2);
  // Facets of the second side, and with a facet element, are kept as they are.
  VX_IncidentFacetElement& f = (*mesh->surfaceFacets)[3];
  std::swap(f.lowerSolid, f.upperSolid);
  std::swap(f.lowerFace, f.upperFace);
  f.facet = 7;
  VX_Bn0FarBoundary far(mesh.get(), default_element, default_geometry);
  far.TakeBoundaryFacets();
  ASSERT_EQ(far.facets.Count(), 24);
  EXPECT_EQ(far.facets[3].facet, 7);
  EXPECT_EQ(far.facets[3].solid, (*(*mesh->perKindFacets)[FacetKind::Far])[3].upperSolid);

  VX_BinaryFile file("far");
  file.Open("w");
  far.Write(&file);
  file.Close();
  const std::string written = dir.Read("far");
  ASSERT_EQ(written.size(), 4u + 24u * 12u);

  VX_Bn0FarBoundary back(nullptr, default_element, default_geometry);
  back.facets.AppendNew();
  file.Open("r");
  back.Read(&file);
  file.Close();
  ASSERT_EQ(back.facets.Count(), 24);
  file.Open("w");
  back.Write(&file);
  file.Close();
  EXPECT_EQ(dir.Read("far"), written);

  // A count of 0 leaves no facets; a count the file cannot hold stops the job.
  dir.Write("far", std::string(4, '\0'));
  file.Open("r");
  back.Read(&file);
  file.Close();
  EXPECT_EQ(back.facets.Count(), 0);
  std::string cut = written.substr(0, written.size() - 1);
  dir.Write("far", cut);
  file.Open("r");
  EXPECT_STOP(back.Read(&file), 1, "far-boundary record in file far");
  file.Close();

  // Read for its mesh, every facet must name a face of one of the mesh's solids.
  struct Case {
    int32_t solid, facet;
    uint8_t face;
    bool good;
  };
  const Case cases[] = {
      {0, -1, 0, true},  {99, -1, 0, false},  {-1, -1, 0, false},
      {0, -1, 9, false}, {0, 5000, 0, false},
  };
  VX_Bn0FarBoundary own(mesh.get(), default_element, default_geometry);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.solid << " " << c.facet << " " << int(c.face));
    VX_SolidFacet record;
    record.solid = c.solid;
    record.facet = c.facet;
    record.face = c.face;
    const int32_t one = 1;
    std::string bytes(reinterpret_cast<const char*>(&one), sizeof one);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    dir.Write("far", bytes);
    file.Open("r");
    if (c.good) {
      own.Read(&file);
      EXPECT_EQ(own.facets.Count(), 1);
    } else {
      EXPECT_STOP(own.Read(&file), 1, "file far: a facet names no face of the mesh");
    }
    file.Close();
  }
}

TEST(FarBoundary, TheBoundariesWriteAndFixThroughTheOwnDomain) {
  auto mesh = vxtest::cube_mesh(2);
  VX_MeshSet set(1);
  VX_Boundaries boundaries;
  boundaries.condition = std::make_unique<Bn0Condition>();
  boundaries.CreateFarBoundaries(&set, default_element, default_geometry);
  ASSERT_EQ(boundaries.farBoundaryCount, 1);
  EXPECT_EQ(boundaries.FarBoundary(0)->mesh, set.Mesh(0));
  EXPECT_EQ(boundaries.FarBoundary(1), nullptr);
  EXPECT_CHECK_FAILS(boundaries.TakeFarBoundaryFacets(mesh.get()), "far->mesh == mesh");
}

// A unit-cell hexahedron bent into a cylindrical shell sector: node (i, j, k) of the box
// at radius r0 + i, angle 30 j degrees, height k.
std::unique_ptr<VX_Mesh> shell_sector(double r0) {
  auto mesh = vxtest::cube_mesh(1);
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    VX_Node& n = (*mesh->nodes)[k];
    const double r = r0 + n.x;
    const double angle = n.y * M_PI / 6;
    n.x = r * std::cos(angle);
    n.y = r * std::sin(angle);
  }
  return mesh;
}

// The face of the only solid whose corners are four distinct points that all satisfy
// the test.
template <class Test>
VX_SolidFacetRef face_where(const VX_Mesh& mesh, Test test) {
  const VX_SolidElementType* type = VX_SolidElementType::Registry((*mesh.solids)[0].typeIndex);
  for (int f = 0; f < type->num_faces; ++f) {
    VX_SolidFacetRef face(0, static_cast<uint8_t>(f), &mesh);
    bool all = true;
    for (int k = 0; k < 4; ++k) {
      const VX_Node& a = *face.Node(k);
      all = all && test(a);
      for (int m = 0; m < k; ++m) {
        const VX_Node& b = *face.Node(m);
        all = all && (a.x != b.x || a.y != b.y || a.z != b.z);
      }
    }
    if (all) return face;
  }
  ADD_FAILURE() << "no such face";
  return VX_SolidFacetRef();
}

TEST(FarBoundary, TheCylindricalMetricFollowsTheArcAndFallsBackOnTheAxis) {
  VX_ElementSettings element;
  auto mesh = shell_sector(1.0);
  VX_Bn0FarBoundary far(mesh.get(), element, default_geometry);
  const VX_SolidFacetRef inner = face_where(
      *mesh, [](const VX_Node& n) { return std::fabs(std::hypot(n.x, n.y) - 1.0) < 1e-12; });
  VX_3dVector t1, t2;
  VX_3dPoint cartesian, cylindrical;
  far.FacetGeometry(inner, 0.0, 0.0, &t1, &t2, &cartesian);
  element.modified_metric = 1;
  far.FacetGeometry(inner, 0.0, 0.0, &t1, &t2, &cylindrical);
  element.modified_metric = 0;
  // The chord's midpoint lies inside the arc, the cylindrical point on it at 15 degrees.
  EXPECT_NEAR(std::hypot(cartesian.x, cartesian.y), std::cos(M_PI / 12), 1e-12);
  EXPECT_NEAR(std::hypot(cylindrical.x, cylindrical.y), 1.0, 1e-12);
  EXPECT_NEAR(std::atan2(cylindrical.y, cylindrical.x), M_PI / 12, 1e-12);
  EXPECT_NEAR(cylindrical.z, 0.5, 1e-12);
  // Both tangents are tangent to the cylinder there.
  const VX_3dVector radial = {std::cos(M_PI / 12), std::sin(M_PI / 12), 0};
  EXPECT_NEAR(vector_dot(&t1, &radial), 0.0, 1e-12);
  EXPECT_NEAR(vector_dot(&t2, &radial), 0.0, 1e-12);

  // A face with nodes on the z axis takes the Cartesian point and tangents.
  auto solid = shell_sector(0.0);
  VX_Ht0FarBoundary axisFar(solid.get(), element, default_geometry);
  const VX_SolidFacetRef side = face_where(*solid, [](const VX_Node& n) { return n.y == 0.0; });
  VX_3dVector c1, c2, m1, m2;
  VX_3dPoint cp, mp;
  axisFar.FacetGeometry(side, 0.3, -0.2, &c1, &c2, &cp);
  element.modified_metric = 1;
  axisFar.FacetGeometry(side, 0.3, -0.2, &m1, &m2, &mp);
  const double got[9] = {m1.x, m1.y, m1.z, m2.x, m2.y, m2.z, mp.x, mp.y, mp.z};
  const double want[9] = {c1.x, c1.y, c1.z, c2.x, c2.y, c2.z, cp.x, cp.y, cp.z};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(FarBoundary, KernelsOfTheFarFieldIntegral) {
  VX_Bn0FarBoundary bn0(nullptr, default_element, default_geometry);
  VX_Ht0FarBoundary ht0(nullptr, default_element, default_geometry);
  // (v x n) x d / |d|^3 with v = z, n = x, d = 2 z: (y x 2z) / 8.
  const VX_3dVector a = bn0.Kernel({0, 0, 1}, {1, 0, 0}, {0, 0, 2});
  EXPECT_DOUBLE_EQ(a.x, 0.25);
  EXPECT_EQ(a.y, 0.0);
  EXPECT_EQ(a.z, 0.0);
  // -(n . v) d / |d|^3 with n . v = 3, d = (0, 3, 4).
  const VX_3dVector b = ht0.Kernel({3, 0, 0}, {1, 0, 0}, {0, 3, 4});
  EXPECT_DOUBLE_EQ(b.y, -3.0 * 3 / 125);
  EXPECT_DOUBLE_EQ(b.z, -3.0 * 4 / 125);
  VX_HtFarBoundary base(nullptr, default_element, default_geometry);
  EXPECT_CHECK_FAILS(base.Kernel({0, 0, 1}, {1, 0, 0}, {0, 0, 2}), "false");
}

}  // namespace
