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

// The second-order shapes and their corner counts.
const struct {
  const char* type;
  int corners;
} shapes[] = {{"HEXA_N20E12", 8}, {"PRISM_N15E9", 6}, {"TETRA_N10E6", 4}, {"PYRAMID_N13E8", 5}};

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
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.type);
    const VX_SolidElementType* type = vxtest::solid_type(shape.type);
    for (double pull : {0.0, 0.1}) check_one(type, shape.corners, pull);
    EXPECT_STOP(check_one(type, shape.corners, 1.5), 5,
                "^\\*\\* Error:MESH-5 \\*\\* Jacobian of Solid element:1 \\(Mesh 0\\) at its "
                "integration point [0-9]+ \\(.*\\) is negative: the element is tangled\\.");
  }
}

// One element of the type as in one_element, whose first mid-side node is moved along
// its edge to `fraction` of the edge from one of the edge's corners (the later one, never
// a pyramid's apex). Returns that corner (0-based).
int edge_element(ElementMesh& m, const VX_SolidElementType* type, int corners, double fraction) {
  m.AddMappedSolid(type, [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = 0.2 + 0.005 * c[k];
  });
  const double* mid = type->NodeCoordinates(corners);
  for (int a = corners - 1; a > 0; --a) {
    for (int b = 0; b < a; ++b) {
      const double* p = type->NodeCoordinates(a);
      const double* q = type->NodeCoordinates(b);
      bool middle = true;
      for (int k = 0; k < 3; ++k) middle = middle && p[k] + q[k] == 2.0 * mid[k];
      if (!middle) continue;
      VX_NodeArray& nodes = *m.mesh.nodes;
      VX_Node& node = nodes[corners];
      node.x = nodes[a].x + fraction * (nodes[b].x - nodes[a].x);
      node.y = nodes[a].y + fraction * (nodes[b].y - nodes[a].y);
      node.z = nodes[a].z + fraction * (nodes[b].z - nodes[a].z);
      return a;
    }
  }
  ADD_FAILURE() << "no edge holds the first mid-side node";
  return -1;
}

// Of every second-order shape: a mid-side node a little off the middle of its edge
// passes; one moved to a fifth of the edge from a corner (below a quarter, the map
// along the edge turns back at the corner) leaves every integration point positive but
// folds the element at that corner, and the check stops naming the element and the
// corner as a node of the element.
TEST_F(CurvedSolidCheck, AMidSideNodeNearACornerStopsAtThatNode) {
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.type);
    const VX_SolidElementType* type = vxtest::solid_type(shape.type);
    {
      ElementMesh m;
      edge_element(m, type, shape.corners, 0.4);
      check_curved_solid_jacobians(m.mesh);
    }
    ElementMesh m;
    const int corner = edge_element(m, type, shape.corners, 0.2);
    const std::string node = std::to_string(corner + 1);
    EXPECT_STOP(
        check_curved_solid_jacobians(m.mesh), 5,
        "^\\*\\* Error:MESH-5 \\*\\* Jacobian of Solid element:1 \\(Mesh 0\\) at its node " + node +
            " \\(node:" + node + "\\) is negative: the element is tangled\\.");
  }
}

}  // namespace
