#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "basic/VX_Coordinate.h"
#include "element/VX_CurrentoElementMatrix.h"
#include "element/VX_IntegrationRules.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"

using vxtest::ElementMesh;

namespace {

using AMatrix = VX_A_CurrentoElementMatrix<VX_MetricSolidRef>;
using APhiMatrix = VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>;

constexpr int kMaxNodes = 20;
constexpr int kMaxEdges = 24;

// One conductivity for every element (property 0).
struct OneMaterial {
  explicit OneMaterial(const VX_3dTensor<double>& tensor, const VX_Coordinate* system = nullptr,
                       int cylindrical = 0) {
    sigma.tensor = &tensor;
    sigma.coordinate = system;
    sigma.cylindrical = cylindrical;
  }
  VX_ConductivityTable Table() const { return {entries, 1}; }
  VX_Conductivity sigma;
  const VX_Conductivity* entries[1] = {&sigma};
};

class CurrentoTest : public ::testing::Test {
 protected:
  void SetUp() override { set_integration_rules(3, 3, 5, 0); }
  void TearDown() override { release_integration_rules(); }

  VX_MetricSolidRef Bind(const ElementMesh& m, int solid) {
    VX_MetricSolidRef ref(solid, &m.mesh, &metric);
    ref.BindMetric();
    return ref;
  }

  VX_SolidMetric<VX_MetricSolidRef> metric{kMaxNodes, kMaxEdges};
};

int unit_tetrahedron(ElementMesh& m) {
  return m.AddMappedSolid(TETRA_N4E6::Instance(), [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = c[k];
  });
}

// The reference element moved by a fixed non-degenerate map that is affine plus a
// small quadratic bend (so that hexahedra and prisms get non-constant Jacobians).
template <class Type>
int bent_element(ElementMesh& m, const Type* type, double bend) {
  return m.AddMappedSolid(type, [bend](const double* c, double* x) {
    x[0] = 1.0 + 0.9 * c[0] + 0.2 * c[1] - 0.1 * c[2] + bend * c[1] * c[2];
    x[1] = 2.0 + 0.1 * c[0] + 1.1 * c[1] + 0.3 * c[2] - bend * c[0] * c[2];
    x[2] = -0.5 - 0.2 * c[0] + 0.1 * c[1] + 0.8 * c[2] + bend * c[0] * c[1];
  });
}

TEST_F(CurrentoTest, UnitTetrahedronGivesTheEdgeMassMatrixAndTheLaplacian) {
  ElementMesh m;
  const int tetra = unit_tetrahedron(m);
  const VX_3dScalarTensor<double> one(1.0);
  const OneMaterial material(one);
  // Integral of W_i . W_j for the Whitney functions of the edges (1,2), (1,3), (1,4),
  // (2,3), (3,4), (4,2), times 120, from integral L_a L_b = (1 + delta_ab) / 120 and
  // the gradients (-1,-1,-1), e1, e2, e3 of L_1 .. L_4.
  const double mass[6][6] = {{10, 5, 5, 0, 0, 0},  {5, 10, 5, 0, 0, 0},   {5, 5, 10, 0, 0, 0},
                             {0, 0, 0, 4, -1, -1}, {0, 0, 0, -1, 4, -1}, {0, 0, 0, -1, -1, 4}};
  // Integral of grad L_k . grad L_l times 6.
  const double laplacian[4][4] = {{3, -1, -1, -1}, {-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}};

  VX_MetricSolidRef ref = Bind(m, tetra);
  AMatrix a(6, material.Table());
  a.Integrate(ref);
  APhiMatrix aphi(6, 4, material.Table());
  aphi.Integrate(ref);
  ASSERT_EQ(a.GetNumRows(), 6);
  ASSERT_EQ(aphi.GetNumRows(), 10);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(a.Value(i, j), mass[i][j] / 120.0, 1e-15) << i << "," << j;
      EXPECT_NEAR(aphi.Value(i, j), mass[i][j] / 120.0, 1e-15) << i << "," << j;
    }
  }
  for (int k = 0; k < 4; ++k) {
    for (int l = 0; l < 4; ++l)
      EXPECT_NEAR(aphi.Value(6 + k, 6 + l), laplacian[k][l] / 6.0, 1e-15) << k << "," << l;
  }
  // Coupling: integral of W_(a,b) . grad L_k = (grad L_b - grad L_a) . grad L_k / 24.
  const double g[4][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int e = 0; e < 6; ++e) {
    const int p = TETRA_N4E6::Instance()->edge_table[e][0] - 1;
    const int q = TETRA_N4E6::Instance()->edge_table[e][1] - 1;
    for (int k = 0; k < 4; ++k) {
      double expected = 0.0;
      for (int c = 0; c < 3; ++c) expected += (g[q][c] - g[p][c]) * g[k][c] / 24.0;
      EXPECT_NEAR(aphi.Value(6 + k, e), expected, 1e-15);
      EXPECT_EQ(aphi.Value(e, 6 + k), aphi.Value(6 + k, e));
    }
  }
}

// A field grad phi of nodal values phi is the edge field with edge values phi_b - phi_a
// (edge from local node a to b) for first-order elements. With the node unknowns -phi
// the current vanishes pointwise, so (G phi, -phi) is in the null space of the A-Phi
// matrix for any conductivity.
TEST_F(CurrentoTest, GradientFieldsAreInTheNullSpaceOfTheAPhiMatrix) {
  const VX_3dDiagonalTensor<double> anisotropic(2.0, 0.5, 3.0);
  VX_CartecianCoordinate turned(5);
  turned.ex = {0.6, 0.8, 0.0};
  turned.ey = {-0.8, 0.6, 0.0};
  turned.ez = {0.0, 0.0, 1.0};
  const OneMaterial material(anisotropic, &turned);
  ElementMesh m;
  APhiMatrix aphi(kMaxEdges, kMaxNodes, material.Table());
  for (const char* name : {"TETRA_N4E6", "HEXA_N8E12", "PRISM_N6E9", "PYRAMID_N5E8"}) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    const bool affine = type->ShapeCode() == kTetrahedronShape;
    const int solid = bent_element(m, type, affine ? 0.0 : 0.15);
    VX_MetricSolidRef ref = Bind(m, solid);
    aphi.Integrate(ref);
    const int edges = type->num_edges, nodes = type->num_nodes, n = edges + nodes;
    ASSERT_EQ(aphi.GetNumRows(), n);
    std::vector<double> x(n);
    for (int k = 0; k < nodes; ++k) x[edges + k] = -std::sin(1.0 + 2.3 * k);
    for (int e = 0; e < edges; ++e)
      x[e] = x[edges + type->edge_table[e][0] - 1] - x[edges + type->edge_table[e][1] - 1];
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
      double row = 0.0;
      for (int j = 0; j < n; ++j) {
        row += aphi.Value(i, j) * x[j];
        largest = std::max(largest, std::fabs(aphi.Value(i, j)));
      }
      EXPECT_NEAR(row, 0.0, 1e-13 * largest) << "row " << i;
    }
    // The node gradients sum to zero: so do the node-edge entries of every edge.
    for (int l = 0; l < edges; ++l) {
      double sum = 0.0;
      for (int k = 0; k < nodes; ++k) sum += aphi.Value(edges + k, l);
      EXPECT_NEAR(sum, 0.0, 1e-14 * largest);
    }
  }
}

TEST_F(CurrentoTest, EqualCylindricalComponentsGiveTheScalarMatrix) {
  const VX_3dScalarTensor<double> scalar(4.0e7);
  const VX_3dDiagonalTensor<double> diagonal(4.0e7, 4.0e7, 4.0e7);
  VX_CylindricalCoordinate axis(3, {0.2, -0.1, 0.0});
  const OneMaterial plain(scalar);
  const OneMaterial cylindrical(diagonal, &axis, 1);
  ElementMesh m;
  for (const char* name : {"TETRA_N4E6", "HEXA_N8E12"}) {
    SCOPED_TRACE(name);
    const int solid = bent_element(m, vxtest::solid_type(name), 0.1);
    VX_MetricSolidRef ref = Bind(m, solid);
    AMatrix a1(kMaxEdges, plain.Table()), a2(kMaxEdges, cylindrical.Table());
    APhiMatrix p1(kMaxEdges, kMaxNodes, plain.Table()), p2(kMaxEdges, kMaxNodes, cylindrical.Table());
    a1.Integrate(ref);
    a2.Integrate(ref);
    p1.Integrate(ref);
    p2.Integrate(ref);
    for (uint64_t i = 0; i < a1.GetSize(); ++i)
      EXPECT_NEAR(a2.GetData()[i], a1.GetData()[i], 1e-9 * std::fabs(a1.GetData()[0]));
    for (uint64_t i = 0; i < p1.GetSize(); ++i)
      EXPECT_NEAR(p2.GetData()[i], p1.GetData()[i], 1e-9 * std::fabs(p1.GetData()[0]));
    // The A matrix is the edge block of the A-Phi matrix, with a positive diagonal.
    const int edges = a1.GetNumRows();
    for (int i = 0; i < edges; ++i) {
      for (int j = 0; j <= i; ++j) EXPECT_DOUBLE_EQ(a1.Value(i, j), p1.Value(i, j));
      EXPECT_GT(a1.Value(i, i), 0.0);
    }
  }
}

TEST_F(CurrentoTest, MaterialsComeFromThePropertyIndexAndMustConduct) {
  const VX_3dScalarTensor<double> sigma(2.0);
  VX_Conductivity conducting;
  conducting.tensor = &sigma;
  const VX_Conductivity* entries[2] = {nullptr, &conducting};
  ElementMesh m;
  const int tetra = unit_tetrahedron(m);
  VX_MetricSolidRef ref = Bind(m, tetra);
  AMatrix a(6, {entries, 2});
  (*m.mesh.solids)[tetra].property = 1;
  a.Integrate(ref);
  EXPECT_NEAR(a.Value(0, 0), 2.0 / 12.0, 1e-15);
  (*m.mesh.solids)[tetra].property = 0;
  EXPECT_CHECK_FAILS(a.Integrate(ref), "conductivity != nullptr");
  (*m.mesh.solids)[tetra].property = 2;
  EXPECT_CHECK_FAILS(a.Integrate(ref), "element.property < table.count");
}

TEST_F(CurrentoTest, IntegrationAllocatesNothing) {
  const VX_3dDiagonalTensor<double> diagonal(1.0, 2.0, 3.0);
  VX_CylindricalCoordinate axis(3);
  const OneMaterial material(diagonal, &axis, 1);
  ElementMesh m;
  const int hexa = bent_element(m, HEXA_N8E12::Instance(), 0.1);
  const int tetra = bent_element(m, TETRA_N4E6::Instance(), 0.0);
  APhiMatrix aphi(kMaxEdges, kMaxNodes, material.Table());
  VX_MetricSolidRef ref(hexa, &m.mesh, &metric);
  vxtest::AllocationCount count;
  for (int solid : {hexa, tetra, hexa}) {
    ref.index = solid;
    ref.BindMetric();
    aphi.Integrate(ref);
  }
  EXPECT_EQ(count.Count(), 0);
}

}  // namespace
