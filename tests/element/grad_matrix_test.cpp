/*
 * Checks the element matrix of grad N_k . grad N_l against exact results, first on the unit
 * tetrahedron and then on affinely mapped solids of four shapes. Each test adds a solid to a fresh
 * mesh, binds the fixture's metric to it through a ref, and integrates into a matrix whose entries
 * are compared. The fixture sets the integration rules before each test body and releases them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "element/VX_GradMatrix.h"
#include "element/VX_IntegrationRules.h"

using vxtest::ElementMesh;

namespace {

constexpr int kMaxNodes = 20;
constexpr int kMaxEdges = 24;

class GradMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override { set_integration_rules(3, 3, 5, 0); }
  void TearDown() override { release_integration_rules(); }

  VX_SolidMetric<VX_MetricSolidRef> metric{kMaxNodes, kMaxEdges};
};

TEST_F(GradMatrixTest, UnitTetrahedronGivesTheLaplacian) {
  ElementMesh m;
  const int tetra = m.AddMappedSolid(TETRA_N4E6::Instance(), [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = c[k];
  });
  // Integral of grad L_k . grad L_l over the unit tetrahedron, times 6.
  const double laplacian[4][4] = {{3, -1, -1, -1}, {-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}};
  VX_MetricSolidRef ref(tetra, &m.mesh, &metric);
  ref.BindMetric();
  VX_GradMatrix<VX_MetricSolidRef> G(kMaxNodes);
  G.Integrate(ref);
  ASSERT_EQ(G.GetNumRows(), 4);
  for (int k = 0; k < 4; ++k) {
    for (int l = 0; l < 4; ++l) EXPECT_NEAR(G.Value(k, l), laplacian[k][l] / 6.0, 1e-15);
  }
}

// Rows sum to zero (constants are in the null space), and for a linear field u = a . x,
// which every first-order element represents exactly on an affine map, u^T G u is
// |a|^2 times the element's volume.
TEST_F(GradMatrixTest, ConstantsAreInTheNullSpaceAndLinearFieldsGiveTheirEnergy) {
  const double a[3] = {0.7, -1.3, 2.1};
  ElementMesh m;
  // One matrix serves all four shapes, so Integrate must replace the size and values left by the
  // previous element.
  VX_GradMatrix<VX_MetricSolidRef> G(kMaxNodes);
  for (const char* name : {"TETRA_N4E6", "HEXA_N8E12", "PRISM_N6E9", "PYRAMID_N5E8"}) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    const int solid = m.AddMappedSolid(type, [](const double* c, double* x) {
      // The linear part has determinant 0.714, so orientation is kept; the offsets drop out of
      // every gradient.
      x[0] = 1.0 + 0.9 * c[0] + 0.2 * c[1] - 0.1 * c[2];
      x[1] = 2.0 + 0.1 * c[0] + 1.1 * c[1] + 0.3 * c[2];
      x[2] = -0.5 - 0.2 * c[0] + 0.1 * c[1] + 0.8 * c[2];
    });
    VX_MetricSolidRef ref(solid, &m.mesh, &metric);
    ref.BindMetric();
    G.Integrate(ref);
    const int n = type->num_nodes;
    ASSERT_EQ(G.GetNumRows(), n);
    std::vector<double> u(n);
    for (int k = 0; k < n; ++k) {
      // Local node k is looked up in the shared node list, starting at this solid's nodeStart.
      const VX_Node& node =
          (*m.mesh.nodes)[m.mesh.solids->nodeList[(*m.mesh.solids)[solid].nodeStart + k]];
      u[k] = a[0] * node.x + a[1] * node.y + a[2] * node.z;
    }
    double energy = 0.0;
    for (int j = 0; j < n; ++j) {
      double rowSum = 0.0;
      for (int k = 0; k < n; ++k) {
        rowSum += G.Value(j, k);
        energy += u[j] * G.Value(j, k) * u[k];
      }
      EXPECT_NEAR(rowSum, 0.0, 1e-14);
    }
    double volume = 0.0;
    // The volume uses the matrix's own rule and the metric still bound to this solid.
    const GaussRule& rule = *G.rule;
    for (int i = 0; i < rule.count; ++i) {
      // Evaluate must come first: Determinant takes no point and reports the one last evaluated.
      metric.Evaluate(rule.coordinates[0][i], rule.coordinates[1][i], rule.coordinates[2][i]);
      volume += rule.weights[i] * metric.Determinant();
    }
    // Here |a|^2 = 0.49 + 1.69 + 4.41 = 6.59.
    EXPECT_NEAR(energy, (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * volume, 1e-12);
  }
}

}  // namespace
