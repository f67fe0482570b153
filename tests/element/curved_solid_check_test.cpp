#include <gtest/gtest.h>

#include <string>

#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "element/VX_CurvedSolidCheck.h"
#include "element/VX_IntegrationRules.h"
#include "support/JobStop.h"

using vxtest::ElementMesh;

namespace {

class CurvedSolidCheck : public ::testing::Test {
 protected:
  void SetUp() override { set_integration_rules(2, 3, 5, 0); }
  void TearDown() override { release_integration_rules(); }
};

// One element of the type, 10 mm across, whose first mid-side node is moved the given
// fraction of the way to the mirror of its place through the corners' centre (1 puts it
// at the mirror point, beyond 1 it is pulled further across the element).
void one_element(ElementMesh& m, const VX_SolidElementType* type, int corners, double pull) {
  m.AddMappedSolid(type, [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = 0.2 + 0.005 * c[k];
  });
  VX_NodeArray& nodes = *m.mesh.nodes;
  double centre[3] = {};
  for (int n = 0; n < corners; ++n) {
    centre[0] += nodes[n].x / corners;
    centre[1] += nodes[n].y / corners;
    centre[2] += nodes[n].z / corners;
  }
  VX_Node& mid = nodes[corners];
  mid.x += pull * 2.0 * (centre[0] - mid.x);
  mid.y += pull * 2.0 * (centre[1] - mid.y);
  mid.z += pull * 2.0 * (centre[2] - mid.z);
}

void check_one(const VX_SolidElementType* type, int corners, double pull) {
  ElementMesh m;
  one_element(m, type, corners, pull);
  check_curved_solid_jacobians(m.mesh);
}

// Of every second-order shape: the element with straight edges and one with a mid-side
// node moved a little inward (a curved element) pass; the mid-side node pulled across
// the element folds the map inside and stops with MESH-5 naming the element and the
// integration point, although every corner is where it was.
TEST_F(CurvedSolidCheck, AMidSideNodePulledAcrossTheElementStops) {
  const struct {
    const char* type;
    int corners;
  } shapes[] = {{"HEXA_N20E12", 8}, {"PRISM_N15E9", 6}, {"TETRA_N10E6", 4}, {"PYRAMID_N13E8", 5}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.type);
    const VX_SolidElementType* type = vxtest::solid_type(shape.type);
    for (double pull : {0.0, 0.1}) check_one(type, shape.corners, pull);
    EXPECT_STOP(check_one(type, shape.corners, 1.5), 5,
                "^\\*\\* Error:MESH-5 \\*\\* Jacobian of Solid element:1 \\(Mesh 0\\) at its "
                "integration point [0-9]+ \\(.*\\) is negative: the element is tangled\\.");
  }
}

}  // namespace
