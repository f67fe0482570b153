/*
 * Tests the light references through which code reads solids, facets and solid faces of a mesh:
 * matching a facet to a solid's face, mapping local points, distances, areas, centres, tangents,
 * and the plane and gap tests. Most tests build a small mesh with ElementMesh, wrap element
 * indices in references, and compare with values worked out by hand or from the map that placed
 * the nodes. The fixture sets the global integration rules for each of its tests; the plane and
 * gap tests run without it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "element/VX_ElementRef.h"
#include "element/VX_IntegrationRules.h"
#include "mesh/core/VX_GapElementSet.h"
#include "support/MeshRunFakes.h"

using vxtest::ElementMesh;

namespace {

// Every test starts with newly made rules and gives them back, so none depends on what another
// left in the global table.
class ElementRefTest : public ::testing::Test {
 protected:
  void SetUp() override { set_integration_rules(3, 3, 5, 0); }
  void TearDown() override { release_integration_rules(); }
};

// Takes the reference cube from -1 to 1 onto the unit cube, so lengths and areas of the result are
// 1.
void cube_map(const double* c, double* x) {
  for (int k = 0; k < 3; ++k) x[k] = (c[k] + 1.0) / 2.0;
}

// Stretches, shears and shifts, so that swapped axes or a lost offset show up: (1, 1, 1) goes to
// (3.3, 0.8, 0.9). The determinant is 2.34, and being positive it keeps the orientation of faces.
void affine_map(const double* c, double* x) {
  x[0] = 1.0 + 2.0 * c[0] + 0.3 * c[1];
  x[1] = -0.5 + 0.2 * c[0] + 1.5 * c[1] - 0.4 * c[2];
  x[2] = 0.1 * c[0] + 0.8 * c[2];
}

// The facet whose corners are the solid's face corners in the given order, read from
// position `start`, backwards when `reverse`.
int facet_on_face(ElementMesh& m, const VX_SolidRef& solid, int face, int start, bool reverse,
                  bool outward = true) {
  const VX_SolidElementType* type = solid.Type();
  const VX_FacetElementType* facetType = type->face_types[face];
  // Only corners are collected, one per side, so this suits solids whose faces have no mid-side
  // nodes.
  const int c = facetType->num_sides;
  std::vector<int> nodes;
  for (int i = 0; i < c; ++i) {
    // The second % brings negative positions back into range, as % keeps the sign in C++. With c =
    // 4 and start = 1, the reversed order is 1, 0, 3, 2.
    const int j = ((reverse ? start - i : start + i) % c + c) % c;
    // The face tables number a solid's nodes from 1 while NodeIndex counts from 0, hence the - 1
    // below.
    const int local = outward ? type->FaceNodeOutward(face, j) : type->FaceNodeInward(face, j);
    nodes.push_back(solid.NodeIndex(local - 1));
  }
  if (c == 3) return m.AddFacet(facetType, {nodes[0], nodes[1], nodes[2]});
  return m.AddFacet(facetType, {nodes[0], nodes[1], nodes[2], nodes[3]});
}

TEST_F(ElementRefTest, FacetsMatchTheirSolidFaceFromAnyCornerButNotReversed) {
  for (const char* name : {"HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6", "PYRAMID_N5E8"}) {
    const VX_SolidElementType* type = vxtest::solid_type(name);
    ElementMesh m;
    const VX_SolidRef solid(m.AddMappedSolid(type, affine_map), &m.mesh);
    for (int face = 0; face < type->num_faces; ++face) {
      const int c = type->face_types[face]->num_sides;
      for (int start = 0; start < c; ++start) {
        const VX_FaceRef same(facet_on_face(m, solid, face, start, false), &m.mesh);
        const VX_FaceRef reversed(facet_on_face(m, solid, face, start, true), &m.mesh);
        // The last argument picks the sense of rotation: 1 asks for the corners in outward order,
        // 0 in inward order. A facet may start at any corner, but it fits exactly one of the two.
        EXPECT_EQ(same.MatchesSolidFace(solid, face, 1), 1) << name << " face " << face;
        EXPECT_EQ(reversed.MatchesSolidFace(solid, face, 1), 0) << name << " face " << face;
        EXPECT_EQ(reversed.MatchesSolidFace(solid, face, 0), 1) << name << " face " << face;
        EXPECT_EQ(same.MatchesSolidFace(solid, face, 0), 0) << name << " face " << face;
        // Another face of the same facet type does not match.
        const int other = (face + 1) % type->num_faces;
        // Compared only when both faces have the same facet type, so that the refusal comes from
        // the nodes and not from the type. For the last face, other wraps to face 0.
        if (type->face_types[other] == type->face_types[face]) {
          EXPECT_EQ(same.MatchesSolidFace(solid, other, 1), 0) << name << " face " << face;
        }
      }
    }
  }
}

TEST_F(ElementRefTest, AFacetOfAnotherTypeNeverMatches) {
  ElementMesh m;
  const VX_SolidRef solid(m.AddMappedSolid(HEXA_N8E12::Instance(), cube_map), &m.mesh);
  const VX_SolidElementType* type = solid.Type();
  // The triangle takes three corners of face 0 in outward order, so every node it has lies on the
  // face; the type alone must rule it out.
  const VX_FaceRef triangle(m.AddFacet(TRIANGLE_N3E3::Instance(),
                                       {solid.NodeIndex(type->FaceNodeOutward(0, 0) - 1),
                                        solid.NodeIndex(type->FaceNodeOutward(0, 1) - 1),
                                        solid.NodeIndex(type->FaceNodeOutward(0, 2) - 1)}),
                            &m.mesh);
  EXPECT_EQ(triangle.MatchesSolidFace(solid, 0, 1), 0);
}

TEST_F(ElementRefTest, LocalToGlobalMapsNodesAndCentres) {
  for (const char* name : {"HEXA_N8E12", "HEXA_N20E12", "PRISM_N15E9", "TETRA_N10E6", "PYRAMID_N13E8"}) {
    const VX_SolidElementType* type = vxtest::solid_type(name);
    ElementMesh m;
    const VX_SolidRef solid(m.AddMappedSolid(type, affine_map), &m.mesh);
    for (int i = 0; i < type->num_nodes; ++i) {
      // At the place of node i its own shape function is 1 and the others are 0, so the mapped
      // point must be the node itself, for mid-side nodes too.
      const double* c = type->NodeCoordinates(i);
      VX_3dPoint p;
      solid.LocalToGlobal(c[0], c[1], c[2], &p);
      const VX_Node* node = solid.Node(i);
      EXPECT_NEAR(p.x, node->x, 1e-14) << name << " node " << i;
      EXPECT_NEAR(p.y, node->y, 1e-14) << name << " node " << i;
      EXPECT_NEAR(p.z, node->z, 1e-14) << name << " node " << i;
    }
    VX_3dPoint centre;
    // The centre is generally no node, so here all shape functions contribute. They reproduce an
    // affine map exactly, which lets affine_map give the expected point.
    solid.LocalToGlobal(type->centre[0], type->centre[1], type->centre[2], &centre);
    double expected[3];
    affine_map(type->centre, expected);
    EXPECT_NEAR(centre.x, expected[0], 1e-14) << name;
    EXPECT_NEAR(centre.y, expected[1], 1e-14) << name;
    EXPECT_NEAR(centre.z, expected[2], 1e-14) << name;
  }
}

TEST_F(ElementRefTest, MinimumNodeDistance) {
  ElementMesh m;
  const VX_SolidRef cube(m.AddMappedSolid(HEXA_N8E12::Instance(), cube_map), &m.mesh);
  EXPECT_DOUBLE_EQ(cube.MinimumNodeDistance(), 1.0);
  int nodes[4] = {m.AddNode(0, 0, 0), m.AddNode(1, 0, 0), m.AddNode(0, 1, 0), 0};
  // Same place as the second node, so two corners coincide and the distance must come out as
  // exactly 0 instead of the pair being passed over.
  nodes[3] = m.AddNode(1, 0, 0);
  const VX_SolidRef flat(m.AddSolid(TETRA_N4E6::Instance(), nodes), &m.mesh);
  EXPECT_EQ(flat.MinimumNodeDistance(), 0.0);
}

TEST_F(ElementRefTest, NodeIndicesThatNameNoNodeGiveNull) {
  ElementMesh m;
  // The mesh has only nodes 0 and 1 here: -1 lies below the range and 7 beyond its end. Node()
  // answers null for both, so a caller must test the result.
  int nodes[4] = {m.AddNode(0, 0, 0), m.AddNode(1, 0, 0), -1, 7};
  const VX_SolidRef solid(m.AddSolid(TETRA_N4E6::Instance(), nodes), &m.mesh);
  EXPECT_NE(solid.Node(1), nullptr);
  EXPECT_EQ(solid.Node(2), nullptr);
  EXPECT_EQ(solid.Node(3), nullptr);
}

// Faces of the unit cube have area 1; a facet's area and centre follow its corners.
TEST_F(ElementRefTest, AreasCentresAndTangents) {
  ElementMesh m;
  const int cube = m.AddMappedSolid(HEXA_N20E12::Instance(), cube_map);
  for (uint8_t face = 0; face < 6; ++face) {
    const VX_SolidFacetRef side(cube, face, &m.mesh);
    EXPECT_NEAR(side.Area(), 1.0, 1e-14) << int(face);
  }
  const int a = m.AddNode(0, 0, 1), b = m.AddNode(2, 0, 1), c = m.AddNode(0, 3, 1);
  const int c2 = m.AddNode(0, 3, 2), d = m.AddNode(2, 3, 2);
  const VX_FaceRef triangle(m.AddFacet(TRIANGLE_N3E3::Instance(), {a, b, c}), &m.mesh);
  // Half of |(2, 0, 0) x (0, 3, 0)| = 6. The centre is the mean of the corners, with x = (0 + 2 +
  // 0) / 3.
  EXPECT_NEAR(triangle.Area(), 3.0, 1e-14);
  VX_3dPoint centre;
  triangle.Center(&centre);
  EXPECT_NEAR(centre.x, 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(centre.y, 1.0, 1e-15);
  EXPECT_NEAR(centre.z, 1.0, 1e-15);
  // A parallelogram: area |(b - a) x (c2 - a)| = |(2, 0, 0) x (0, 3, 1)| = 2 sqrt(10).
  const VX_FaceRef quad(m.AddFacet(QUAD_N4E4::Instance(), {a, b, d, c2}), &m.mesh);
  EXPECT_NEAR(quad.Area(), 2.0 * std::sqrt(10.0), 1e-14);
  quad.Center(&centre);
  EXPECT_NEAR(centre.x, 1.0, 1e-15);
  EXPECT_NEAR(centre.y, 1.5, 1e-15);
  EXPECT_NEAR(centre.z, 1.5, 1e-15);

  // Tangents of a cube face: two orthogonal vectors of length 1/2 (half the side per
  // unit of the reference square), from explicit pairs and from the shared buffer.
  const VX_SolidFacetRef side(cube, 2, &m.mesh);
  const VX_FacetElementType* faceType = side.Type();
  double pairs[2 * kMaxFacetNodes];
  faceType->ShapeDerivatives(0.3, -0.2, pairs);
  // The call without explicit derivatives reads this global buffer, so it must be filled for the
  // same facet type and point beforehand; another evaluation in between would change the tangents.
  faceType->ShapeDerivatives(0.3, -0.2, facet_shape_derivatives);
  VX_3dVector t1, t2, u1, u2, normal;
  side.TangentVectors(&t1, &t2, pairs);
  side.TangentVectors(&u1, &u2);
  EXPECT_NEAR(vector_length(&t1), 0.5, 1e-15);
  EXPECT_NEAR(vector_length(&t2), 0.5, 1e-15);
  EXPECT_NEAR(vector_dot(&t1, &t2), 0.0, 1e-15);
  vector_cross(&t1, &t2, &normal);
  // The length of the normal is the area scale: 0.25 times the reference square's area of 4 gives
  // the face area 1.
  EXPECT_NEAR(vector_length(&normal), 0.25, 1e-15);
  EXPECT_EQ(t1.x, u1.x);
  EXPECT_EQ(t1.y, u1.y);
  EXPECT_EQ(t2.z, u2.z);
}

// A facet lies on a plane when its first four nodes are strictly closer than the
// tolerance; mid-side nodes beyond the fourth are not tested.
TEST(FaceRefIsOnPlane, TestsTheFirstFourNodesStrictlyWithinTheTolerance) {
  const VX_GeometrySettings geometry;
  VX_PlaneSurface plane;
  const VX_3dPoint origin = {0, 0, 0};
  const VX_3dVector normal = {0, 0, 1};
  ASSERT_TRUE(plane.SetFrame(&origin, &normal));
  struct Case {
    double z;  // of the third corner
    bool on;
  };
  // The plane is z = 0, so the distance of the moved corner is |z|. Exactly 1e-4 is already off,
  // and the negative case fails if the sign of the distance is not dropped.
  for (const Case c :
       {Case{0.0, true}, Case{0.99e-4, true}, Case{1e-4, false}, Case{-1e-4, false}}) {
    vxtest::ElementMesh m;
    const int a = m.AddNode(0, 0, 0), b = m.AddNode(1, 0, 0), d = m.AddNode(1, 1, c.z),
              e = m.AddNode(0, 1, 0);
    const VX_FaceRef quad(m.AddFacet(QUAD_N4E4::Instance(), {a, b, d, e}), &m.mesh);
    EXPECT_EQ(quad.IsOnPlane(plane, geometry), c.on) << c.z;
  }
  // A second-order quadrilateral: a mid-side node off the plane is not looked at.
  vxtest::ElementMesh m;
  int n[8];
  const double xy[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
  // Node 6 is a mid-side node, lifted by 1.0, far more than the tolerance; the four corners come
  // first and stay on the plane.
  for (int k = 0; k < 8; ++k) n[k] = m.AddNode(xy[k][0], xy[k][1], k == 6 ? 1.0 : 0.0);
  const VX_FaceRef quad8(
      m.AddFacet(QUAD_N8E4::Instance(), {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]}), &m.mesh);
  EXPECT_TRUE(quad8.IsOnPlane(plane, geometry));
}

// Face material index 3 is a gap.
class GapRun : public vxtest::FakeMeshRun {
 public:
  bool FaceIsGap(int property) override { return property == 3; }
};

// A face is a gap facet only in a mesh with gap elements and with a facet element of a
// gap material on it.
TEST(SolidFacetRefIsGapFacet, NeedsGapDataAndAGapFacet) {
  // Declared before the mesh, which is given its address, so that it is destroyed after it.
  GapRun run;
  VX_Mesh mesh(0, &run);
  VX_FacetElement facet;
  facet.property = 3;
  mesh.facets->Append(facet);
  facet.property = 1;
  mesh.facets->Append(facet);
  mesh.facets->propertyIds = 0;
  EXPECT_FALSE(VX_SolidFacetRef(0, 0, 0, &mesh).IsGapFacet());  // no gap data yet
  // The conditions are met one at a time with the same reference, so each EXPECT_FALSE fails for a
  // single reason: first no gap data, then data without elements. Only the appended element turns
  // the answer to true.
  mesh.gapData = std::make_unique<VX_GapElementSet>(&mesh);
  EXPECT_FALSE(VX_SolidFacetRef(0, 0, 0, &mesh).IsGapFacet());  // no gap element yet
  mesh.gapData->gapElements.Append(VX_GapElement());
  EXPECT_TRUE(VX_SolidFacetRef(0, 0, 0, &mesh).IsGapFacet());
  EXPECT_FALSE(VX_SolidFacetRef(0, 1, 0, &mesh).IsGapFacet());   // not a gap material
  EXPECT_FALSE(VX_SolidFacetRef(0, -1, 0, &mesh).IsGapFacet());  // no facet element
  vxtest::ElementMesh primitive;                                 // not a VX_Mesh
  EXPECT_FALSE(VX_SolidFacetRef(0, 0, 0, &primitive.mesh).IsGapFacet());
}

}  // namespace
