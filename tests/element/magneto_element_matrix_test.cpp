#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "basic/VX_Coordinate.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"

using vxtest::ElementMesh;

namespace {

using LinearMatrix = VX_A_MagnetoElementMatrix<VX_MetricSolidRef>;
using NewtonMatrix = VX_NonlinearMagnetoElementMatrix<VX_MetricSolidRef>;
using OnePointMatrix = VX_NonlinearMagnetoElementMatrix_OnePointEval<VX_MetricSolidRef>;

constexpr int kMaxNodes = 20;
constexpr int kMaxEdges = 24;

// H = h0 + N B with a constant symmetric N (m/H): an affine model, for which the
// per-point and the one-point evaluations agree.
class AffineModel : public VX_ElementMagneticModel {
 public:
  void GetH(const double* B, const VX_SolidRef&, double, double, double, double* H,
            double* dHdB) const override {
    for (int m = 0; m < 3; ++m) {
      H[m] = h0[m];
      for (int k = 0; k < 3; ++k) {
        H[m] += N[m][k] * B[k];
        dHdB[3 * m + k] = N[m][k];
      }
    }
    ++calls;
  }
  double N[3][3] = {};
  double h0[3] = {};
  mutable int calls = 0;
};

// A curve-like isotropic model, H = (nu0 + nu1 |B|^2) B.
class SaturatingModel : public VX_ElementMagneticModel {
 public:
  void GetH(const double* B, const VX_SolidRef&, double, double, double, double* H,
            double* dHdB) const override {
    const double b2 = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
    const double nu = 1000.0 + 4000.0 * b2;
    for (int m = 0; m < 3; ++m) {
      H[m] = nu * B[m];
      for (int k = 0; k < 3; ++k) dHdB[3 * m + k] = (m == k ? nu : 0.0) + 8000.0 * B[m] * B[k];
    }
  }
};

// Edge values kept per mesh edge.
class ArrayEdgeValues : public VX_ItemValues {
 public:
  double EdgeValue(int edge) override { return values.at(static_cast<size_t>(edge)); }
  double NodeValue(int) override { return 0.0; }
  std::vector<double> values;
};

// One magnetic material for every element (property 0).
struct OneMaterial {
  OneMaterial(const VX_3dTensor<double>* mu, const VX_ElementMagneticModel& model,
              const VX_Coordinate* system = nullptr, int cylindrical = 0) {
    permeability.tensor = mu;
    permeability.coordinate = system;
    permeability.cylindrical = cylindrical;
    material.permeability = mu ? &permeability : nullptr;
    material.model = &model;
  }
  VX_MagneticMaterialTable Table() const { return {entries, 1}; }
  VX_MaterialTensor permeability;
  VX_MagneticMaterial material;
  const VX_MagneticMaterial* entries[1] = {&material};
};

class MagnetoTest : public ::testing::Test {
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

// Gives the solid its own run of mesh edges 0 .. E-1 (in local order) and sets every
// direction bit, so that local and mesh edge values agree in sign.
void own_edges(ElementMesh& m, int solid) {
  VX_SolidElement& e = (*m.mesh.solids)[solid];
  const int edges = VX_SolidElementType::Registry(e.typeIndex)->num_edges;
  e.edgeStart = m.mesh.solids->secondList.Count();
  for (int i = 0; i < edges; ++i) m.mesh.solids->secondList.Append(i);
  e.edgeDirections[0] = e.edgeDirections[1] = 0xffffffffu;
}

int unit_tetrahedron(ElementMesh& m) {
  return m.AddMappedSolid(TETRA_N4E6::Instance(), [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = c[k];
  });
}

// The reference element under a fixed affine map plus a bend (non-constant Jacobians
// for hexahedra, prisms and pyramids).
int bent_element(ElementMesh& m, const VX_SolidElementType* type, double bend) {
  return m.AddMappedSolid(type, [bend](const double* c, double* x) {
    x[0] = 1.0 + 0.9 * c[0] + 0.2 * c[1] - 0.1 * c[2] + bend * c[1] * c[2];
    x[1] = 2.0 + 0.1 * c[0] + 1.1 * c[1] + 0.3 * c[2] - bend * c[0] * c[2];
    x[2] = -0.5 - 0.2 * c[0] + 0.1 * c[1] + 0.8 * c[2] + bend * c[0] * c[1];
  });
}

// Line integrals of A = B x r / 2 along the local edges (local direction), the edge
// values of the uniform field B.
std::vector<double> uniform_field_values(const VX_SolidRef& ref, const double* B) {
  const VX_SolidElementType* type = ref.Type();
  std::vector<double> values(static_cast<size_t>(type->num_edges));
  for (int e = 0; e < type->num_edges; ++e) {
    const VX_Node* a = ref.Node(type->edge_table[e][0] - 1);
    const VX_Node* b = ref.Node(type->edge_table[e][1] - 1);
    const double mid[3] = {(a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2};
    const double t[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
    const double A[3] = {(B[1] * mid[2] - B[2] * mid[1]) / 2, (B[2] * mid[0] - B[0] * mid[2]) / 2,
                         (B[0] * mid[1] - B[1] * mid[0]) / 2};
    values[static_cast<size_t>(e)] = A[0] * t[0] + A[1] * t[1] + A[2] * t[2];
  }
  return values;
}

TEST_F(MagnetoTest, UnitTetrahedronGivesTheCurlCurlMatrixOverMu) {
  // 6 K for mu = 1: curl W_ab = 2 grad L_a x grad L_b over the edges (1,2), (1,3),
  // (1,4), (2,3), (3,4), (4,2), with grad L = (-1,-1,-1), e1, e2, e3 and volume 1/6.
  const double curlCurl[6][6] = {{8, -4, -4, 4, 0, -4}, {-4, 8, -4, -4, 4, 0},
                                 {-4, -4, 8, 0, -4, 4}, {4, -4, 0, 4, 0, 0},
                                 {0, 4, -4, 0, 4, 0},   {-4, 0, 4, 0, 0, 4}};
  ElementMesh m;
  const int tetra = unit_tetrahedron(m);
  VX_MetricSolidRef ref = Bind(m, tetra);
  const AffineModel unused;
  VX_CartecianCoordinate turned(2);
  turned.ex = {0.0, 1.0, 0.0};
  turned.ey = {0.0, 0.0, 1.0};
  turned.ez = {1.0, 0.0, 0.0};
  const VX_3dScalarTensor<double> one(1.0), two(2.0);
  struct Case {
    const VX_3dTensor<double>* mu;
    const VX_Coordinate* system;
    double factor;
  } cases[] = {{&one, nullptr, 1.0},
               {&two, nullptr, 0.5},
               {&two, &turned, 0.5},
               {&two, global_coordinate, 0.5}};
  for (const Case& c : cases) {
    const OneMaterial material(c.mu, unused, c.system);
    LinearMatrix K(6, material.Table());
    K.Integrate(ref);
    ASSERT_EQ(K.GetNumRows(), 6);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(K.Value(i, j), c.factor * curlCurl[i][j] / 6.0, 1e-14) << i << "," << j;
    }
  }
}

// A material in the global system gives to the bit the matrix of one without a
// system, and a turned system turns a diagonal tensor.
TEST_F(MagnetoTest, GlobalAxesEqualNoSystemAndTurnedAxesTurnTheTensor) {
  ElementMesh m;
  const int hexa = bent_element(m, HEXA_N8E12::Instance(), 0.1);
  VX_MetricSolidRef ref = Bind(m, hexa);
  const AffineModel unused;
  const VX_3dDiagonalTensor<double> mu(2.0, 3.0, 5.0);
  const VX_3dDiagonalTensor<double> swapped(3.0, 5.0, 2.0);
  VX_CartecianCoordinate turned(2);
  turned.ex = {0.0, 1.0, 0.0};
  turned.ey = {0.0, 0.0, 1.0};
  turned.ez = {1.0, 0.0, 0.0};
  auto values = [&](const VX_3dTensor<double>* tensor, const VX_Coordinate* system) {
    const OneMaterial material(tensor, unused, system);
    LinearMatrix K(12, material.Table());
    K.Integrate(ref);
    std::vector<double> v;
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j <= i; ++j) v.push_back(K.Value(i, j));
    return v;
  };
  const std::vector<double> plain = values(&mu, nullptr);
  EXPECT_EQ(values(&mu, global_coordinate), plain);
  // Local axes (y, z, x): the local values (3, 5, 2) are (2, 3, 5) in global axes.
  const std::vector<double> rotated = values(&swapped, &turned);
  ASSERT_EQ(rotated.size(), plain.size());
  for (size_t k = 0; k < plain.size(); ++k) EXPECT_NEAR(rotated[k], plain[k], 1e-12) << k;
  EXPECT_NE(values(&swapped, nullptr), plain);
}

// Gradients have no curl: the edge values phi_b - phi_a of nodal values phi are in the
// null space of every element's matrix, for every element type.
TEST_F(MagnetoTest, GradientFieldsAreInTheNullSpace) {
  const VX_3dDiagonalTensor<double> mu(2.0e-3, 5.0e-4, 1.0e-3);
  VX_CylindricalCoordinate axis(3, {0.2, -0.1, 0.0});
  const AffineModel unused;
  const OneMaterial material(&mu, unused, &axis, 1);
  ElementMesh m;
  LinearMatrix K(kMaxEdges, material.Table());
  for (const char* name :
       {"TETRA_N4E6", "HEXA_N8E12", "PRISM_N6E9", "PYRAMID_N5E8", "TETRA_N10E6", "HEXA_N20E12"}) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    const int solid = bent_element(m, type, type->ShapeCode() == kTetrahedronShape ? 0.0 : 0.15);
    VX_MetricSolidRef ref = Bind(m, solid);
    K.Integrate(ref);
    const int n = type->num_edges;
    ASSERT_EQ(K.GetNumRows(), n);
    std::vector<double> phi(static_cast<size_t>(type->num_nodes)), a(static_cast<size_t>(n));
    for (int k = 0; k < type->num_nodes; ++k) phi[static_cast<size_t>(k)] = std::sin(1.0 + 2.3 * k);
    for (int e = 0; e < n; ++e)
      a[static_cast<size_t>(e)] = phi[type->edge_table[e][1] - 1] - phi[type->edge_table[e][0] - 1];
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, K.Value(i, i));
    for (int i = 0; i < n; ++i) {
      double row = 0.0;
      for (int j = 0; j < n; ++j) row += K.Value(i, j) * a[static_cast<size_t>(j)];
      EXPECT_NEAR(row, 0.0, 1e-12 * largest) << "row " << i;
      EXPECT_GT(K.Value(i, i), 0.0);
    }
  }
}

// The permeability turns with the point in a cylindrical system: an element and the
// same element turned 90 degrees about the system axis have the same matrix.
TEST_F(MagnetoTest, CylindricalTensorTurnsWithTheElement) {
  const VX_3dDiagonalTensor<double> mu(1.0e-3, 4.0e-3, 2.0e-3);
  VX_CylindricalCoordinate axis(3);
  const AffineModel unused;
  const OneMaterial material(&mu, unused, &axis, 1);
  ElementMesh m;
  const auto place = [](const double* c, double* x) {
    x[0] = 2.0 + 0.5 * c[0] + 0.1 * c[2];
    x[1] = -0.2 + 0.4 * c[1];
    x[2] = 0.3 * c[2] + 0.05 * c[0] * c[1];
  };
  const int onAxis = m.AddMappedSolid(HEXA_N8E12::Instance(), place);
  const int turned = m.AddMappedSolid(HEXA_N8E12::Instance(), [&](const double* c, double* x) {
    double p[3];
    place(c, p);
    x[0] = -p[1];
    x[1] = p[0];
    x[2] = p[2];
  });
  LinearMatrix K1(kMaxEdges, material.Table()), K2(kMaxEdges, material.Table());
  VX_MetricSolidRef ref1 = Bind(m, onAxis);
  K1.Integrate(ref1);
  VX_MetricSolidRef ref2 = Bind(m, turned);
  K2.Integrate(ref2);
  for (uint64_t i = 0; i < K1.GetSize(); ++i)
    EXPECT_NEAR(K2.GetData()[i], K1.GetData()[i], 1e-10 * K1.GetData()[0]) << i;
  // A tensor that does not turn (Cartesian axes) gives different matrices.
  const VX_CartecianCoordinate fixed(2);
  const OneMaterial cartesian(&mu, unused, &fixed, 0);
  LinearMatrix C1(kMaxEdges, cartesian.Table()), C2(kMaxEdges, cartesian.Table());
  ref1.BindMetric();
  C1.Integrate(ref1);
  ref2.BindMetric();
  C2.Integrate(ref2);
  double difference = 0.0;
  for (uint64_t i = 0; i < C1.GetSize(); ++i)
    difference = std::max(difference, std::fabs(C1.GetData()[i] - C2.GetData()[i]));
  EXPECT_GT(difference, 1e-3 * C1.GetData()[0]);
}

// The centre flux density of the edge values of a uniform field is that field.
TEST_F(MagnetoTest, CentreFluxDensityOfAUniformField) {
  const double B[3] = {0.3, -1.2, 0.7};
  ElementMesh m;
  for (const char* name : {"TETRA_N4E6", "HEXA_N8E12", "PRISM_N6E9"}) {
    SCOPED_TRACE(name);
    const int solid = bent_element(m, vxtest::solid_type(name), 0.0);
    VX_MetricSolidRef ref = Bind(m, solid);
    const std::vector<double> a = uniform_field_values(ref, B);
    double centre[3];
    B_at_element_center(ref, a.data(), centre);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], B[k], 1e-13);
  }
}

// With H = nu B the Newton matrix is the linear matrix of mu = 1/nu, the per-point and
// the one-point classes agree, and the residual is K a. The edge values come from the
// mesh edges with the element's direction signs.
TEST_F(MagnetoTest, LinearModelNewtonMatrixAndResidual) {
  ElementMesh m;
  const int hexa = bent_element(m, HEXA_N8E12::Instance(), 0.2);
  own_edges(m, hexa);
  VX_SolidElement& element = (*m.mesh.solids)[hexa];
  element.edgeDirections[0] = 0xa5f00000u;  // mixed edge directions
  VX_MetricSolidRef ref = Bind(m, hexa);
  ArrayEdgeValues solution;
  for (int e = 0; e < 12; ++e) solution.values.push_back(std::cos(0.7 * e) - 0.2);

  AffineModel nu;
  for (int k = 0; k < 3; ++k) nu.N[k][k] = 800.0;
  const VX_3dScalarTensor<double> mu(1.0 / 800.0);
  const OneMaterial material(&mu, nu);
  LinearMatrix linear(kMaxEdges, material.Table());
  NewtonMatrix perPoint(kMaxEdges, material.Table(), &solution);
  OnePointMatrix onePoint(kMaxEdges, material.Table(), &solution);
  linear.Integrate(ref);
  perPoint.Integrate(ref);
  nu.calls = 0;
  onePoint.Integrate(ref);
  EXPECT_EQ(nu.calls, 1);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(perPoint.edgeValues[i], ref.EdgeSign(i) * solution.values[static_cast<size_t>(i)]);
  EXPECT_NE(ref.EdgeSign(0), ref.EdgeSign(1));

  const double scale = linear.Value(0, 0);
  for (int i = 0; i < 12; ++i) {
    double Ka = 0.0;
    for (int j = 0; j < 12; ++j) {
      EXPECT_NEAR(perPoint.Value(i, j), linear.Value(i, j), 1e-12 * scale);
      EXPECT_NEAR(onePoint.Value(i, j), linear.Value(i, j), 1e-12 * scale);
      Ka += linear.Value(i, j) * perPoint.edgeValues[j];
    }
    EXPECT_NEAR(perPoint.ResidualVector()->Get(i), Ka, 1e-12 * scale);
    EXPECT_NEAR(onePoint.ResidualVector()->Get(i), Ka, 1e-12 * scale);
  }
}

// An affine anisotropic model: both classes still agree, also with H(0) != 0; with all
// edge values zero the residual is the integral of H(0) . curl N_i alone, and a second
// element starts from a cleared residual. Scale scales matrix and residual.
TEST_F(MagnetoTest, AffineModelOnePointAgreesAndScaleCoversTheResidual) {
  ElementMesh m;
  const int prism = bent_element(m, PRISM_N6E9::Instance(), 0.1);
  own_edges(m, prism);
  VX_MetricSolidRef ref = Bind(m, prism);
  AffineModel model;
  const double N[3][3] = {{900, 50, -20}, {50, 400, 10}, {-20, 10, 700}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) model.N[r][c] = N[r][c];
  model.h0[0] = 30.0;
  model.h0[2] = -12.0;
  const OneMaterial material(nullptr, model);
  ArrayEdgeValues solution;
  solution.values.assign(9, 0.0);
  NewtonMatrix perPoint(kMaxEdges, material.Table(), &solution);
  OnePointMatrix onePoint(kMaxEdges, material.Table(), &solution);

  perPoint.Integrate(ref);
  std::vector<double> zeroField(9);
  for (int i = 0; i < 9; ++i) zeroField[static_cast<size_t>(i)] = perPoint.residual.Get(i);
  // The integral of curl N_i over the element, point by point with the same rule.
  const GaussRule& rule = *perPoint.rule;
  std::vector<double> expected(9, 0.0);
  for (int p = 0; p < rule.count; ++p) {
    metric.Evaluate(rule.coordinates[0][p], rule.coordinates[1][p], rule.coordinates[2][p]);
    metric.ComputeEdgeCurls();
    for (int i = 0; i < 9; ++i) {
      const double* c = metric.edge_curls.get() + 3 * i;
      expected[static_cast<size_t>(i)] +=
          rule.weights[p] * metric.Determinant() * (30.0 * c[0] - 12.0 * c[2]);
    }
  }
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(zeroField[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-12);

  for (int e = 0; e < 9; ++e)
    solution.values[static_cast<size_t>(e)] = 0.01 * (e + 1) * (e % 2 ? 1 : -1);
  perPoint.Integrate(ref);
  perPoint.Integrate(ref);  // integrating again gives the same, not twice the residual
  onePoint.Integrate(ref);
  const double scale = perPoint.Value(0, 0);
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(onePoint.Value(i, j), perPoint.Value(i, j), 1e-12 * scale);
    EXPECT_NEAR(onePoint.residual.Get(i), perPoint.residual.Get(i), 1e-12 * scale);
    double Ka = zeroField[static_cast<size_t>(i)];
    for (int j = 0; j < 9; ++j) Ka += perPoint.Value(i, j) * perPoint.edgeValues[j];
    EXPECT_NEAR(perPoint.residual.Get(i), Ka, 1e-12 * scale);
  }

  const double before00 = perPoint.Value(0, 0), before5 = perPoint.residual.Get(5);
  perPoint.Scale(-2.5);
  EXPECT_DOUBLE_EQ(perPoint.Value(0, 0), -2.5 * before00);
  EXPECT_DOUBLE_EQ(perPoint.residual.Get(5), -2.5 * before5);
}

// A nonlinear model: the Newton matrix is the derivative of the residual with respect
// to the edge values (checked by central differences).
TEST_F(MagnetoTest, NewtonMatrixIsTheResidualDerivative) {
  ElementMesh m;
  const int tetra = bent_element(m, TETRA_N10E6::Instance(), 0.0);
  own_edges(m, tetra);
  VX_MetricSolidRef ref = Bind(m, tetra);
  const SaturatingModel model;
  const OneMaterial material(nullptr, model);
  ArrayEdgeValues solution;
  for (int e = 0; e < 6; ++e) solution.values.push_back(0.4 * std::sin(1.0 + e));
  NewtonMatrix K(kMaxEdges, material.Table(), &solution);
  K.Integrate(ref);
  std::vector<double> Kj(36);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) Kj[static_cast<size_t>(6 * i + j)] = K.Value(i, j);
  const double h = 1e-6;
  for (int j = 0; j < 6; ++j) {
    std::vector<double> plus(6), minus(6);
    solution.values[static_cast<size_t>(j)] += h;
    K.Integrate(ref);
    for (int i = 0; i < 6; ++i) plus[static_cast<size_t>(i)] = K.residual.Get(i);
    solution.values[static_cast<size_t>(j)] -= 2 * h;
    K.Integrate(ref);
    for (int i = 0; i < 6; ++i) minus[static_cast<size_t>(i)] = K.residual.Get(i);
    solution.values[static_cast<size_t>(j)] += h;
    for (int i = 0; i < 6; ++i) {
      const double derivative =
          (plus[static_cast<size_t>(i)] - minus[static_cast<size_t>(i)]) / (2 * h);
      EXPECT_NEAR(derivative, Kj[static_cast<size_t>(6 * i + j)], 1e-6 * std::fabs(Kj[0]))
          << i << "," << j;
    }
  }
}

TEST_F(MagnetoTest, MaterialsComeFromThePropertyIndex) {
  ElementMesh m;
  const int tetra = unit_tetrahedron(m);
  own_edges(m, tetra);
  VX_MetricSolidRef ref = Bind(m, tetra);
  const AffineModel nonlinear;
  const VX_3dScalarTensor<double> mu(0.5);
  const OneMaterial linearMaterial(&mu, nonlinear), nonlinearMaterial(nullptr, nonlinear);
  const VX_MagneticMaterial* entries[3] = {nullptr, &linearMaterial.material,
                                           &nonlinearMaterial.material};
  ArrayEdgeValues solution;
  solution.values.assign(6, 1.0);
  LinearMatrix K(6, {entries, 3});
  NewtonMatrix newton(6, {entries, 3}, &solution);
  VX_SolidElement& element = (*m.mesh.solids)[tetra];
  element.property = 1;
  K.Integrate(ref);
  EXPECT_NEAR(K.Value(0, 0), 2.0 * 8.0 / 6.0, 1e-14);
  element.property = 2;
  EXPECT_CHECK_FAILS(K.Integrate(ref), "IsLinear");
  newton.Integrate(ref);
  element.property = 0;
  EXPECT_CHECK_FAILS(K.Integrate(ref), "material != nullptr");
  EXPECT_CHECK_FAILS(newton.Integrate(ref), "material != nullptr");
  element.property = 3;
  EXPECT_CHECK_FAILS(K.Integrate(ref), "element.property < table.count");
}

TEST_F(MagnetoTest, NewtonIntegrationAllocatesNothing) {
  ElementMesh m;
  const int hexa = bent_element(m, HEXA_N8E12::Instance(), 0.1);
  own_edges(m, hexa);
  const int tetra = bent_element(m, TETRA_N4E6::Instance(), 0.0);
  own_edges(m, tetra);
  const SaturatingModel model;
  const OneMaterial material(nullptr, model);
  ArrayEdgeValues solution;
  solution.values.assign(12, 0.1);
  NewtonMatrix perPoint(kMaxEdges, material.Table(), &solution);
  OnePointMatrix onePoint(kMaxEdges, material.Table(), &solution);
  VX_MetricSolidRef ref(hexa, &m.mesh, &metric);
  vxtest::AllocationCount count;
  for (int solid : {hexa, tetra, hexa}) {
    ref.index = solid;
    ref.BindMetric();
    perPoint.Integrate(ref);
    onePoint.Integrate(ref);
  }
  EXPECT_EQ(count.Count(), 0);
}

}  // namespace

// The linear matrix as a plain sum over the bound element's rule: each point evaluated
// afresh, its curls formed by the element type and divided by the tensor edge by edge.
std::vector<double> point_by_point_matrix(VX_SolidMetric<VX_MetricSolidRef>& metric,
                                          const VX_MaterialTensor& permeability,
                                          const GaussRule& rule) {
  const int edges = metric.type->num_edges;
  std::vector<double> K(static_cast<size_t>(edges * (edges + 1) / 2), 0.0);
  for (int p = 0; p < rule.count; ++p) {
    metric.Evaluate(rule.coordinates[0][p], rule.coordinates[1][p], rule.coordinates[2][p]);
    const double s = rule.weights[p] * metric.Determinant();
    metric.ComputeEdgeCurls();
    const VX_GlobalTensor mu(permeability, metric);
    const double* curls = metric.edge_curls.get();
    for (int i = 0; i < edges; ++i) {
      double g[3];
      mu.Divide(curls + 3 * i, g);
      for (int j = 0; j <= i; ++j) {
        const double* c = curls + 3 * j;
        K[static_cast<size_t>(i * (i + 1) / 2 + j)] +=
            s * (g[0] * c[0] + g[1] * c[1] + g[2] * c[2]);
      }
    }
  }
  return K;
}

// The tables of reference points behind the linear matrix change no bit: every element
// type, isotropic, diagonal, turned and point-dependent tensors, two rule sets (the
// second made at run time), one matrix object across all of them, and a point off the
// rule. Once each type and rule has been met, integrating allocates nothing.
TEST_F(MagnetoTest, LinearMatrixEqualsThePlainPointSumToTheBit) {
  ElementMesh m;
  std::vector<int> solids;
  for (const char* name : {"HEXA_N8E12", "TETRA_N4E6", "PRISM_N6E9", "PYRAMID_N5E8", "HEXA_N20E12",
                           "TETRA_N10E6", "HEXA_N20E24"}) {
    const VX_SolidElementType* type = vxtest::solid_type(name);
    solids.push_back(bent_element(m, type, type->ShapeCode() == kTetrahedronShape ? 0.0 : 0.15));
  }
  const VX_3dScalarTensor<double> scalar(4.0e-3);
  const VX_3dDiagonalTensor<double> diagonal(2.0e-3, 5.0e-4, 1.0e-3);
  VX_CartecianCoordinate turned(2);
  turned.ex = {0.0, 0.6, 0.8};
  turned.ey = {0.0, 0.8, -0.6};
  turned.ez = {1.0, 0.0, 0.0};
  VX_CylindricalCoordinate axis(3, {0.2, -0.1, 0.0});
  const AffineModel unused;
  const OneMaterial materials[] = {{&scalar, unused},
                                   {&diagonal, unused},
                                   {&diagonal, unused, &turned},
                                   {&diagonal, unused, &axis, 1},
                                   {&scalar, unused, global_coordinate}};
  VX_MetricSolidRef ref(0, &m.mesh, &metric);
  IntegrationRules coarse;
  make_integration_rules(&coarse, 2, 3, 4, 0);
  for (const OneMaterial& material : materials) {
    LinearMatrix K(kMaxEdges, material.Table());
    // Integrates every solid under each rule set, then calls check.
    const auto integrate_all = [&](const auto& check) {
      for (const IntegrationRules* rules :
           {default_integration_rules(), static_cast<const IntegrationRules*>(&coarse)}) {
        use_integration_rules(rules);
        for (int solid : solids) {
          ref.index = solid;
          ref.BindMetric();
          K.Integrate(ref);
          check();
        }
      }
      restore_integration_rules();
    };
    integrate_all([&] {
      SCOPED_TRACE(ref.Type()->num_edges);
      const std::vector<double> expected =
          point_by_point_matrix(metric, material.permeability, *K.rule);
      ASSERT_EQ(K.GetSize(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(std::memcmp(&K.GetData()[k], &expected[k], sizeof(double)), 0) << k;
    });
    vxtest::AllocationCount count;
    integrate_all([] {});
    EXPECT_EQ(count.Count(), 0);
    // A point that is not the next one of the rule is evaluated afresh.
    ref.index = solids[0];
    ref.BindMetric();
    K.SetElement(ref);
    K.Clear();
    K.AddPoint(0.3, -0.7, 0.1, 0.5);
    GaussRule one(3, 1);
    one.SetPoint(0, 0.5, 0.3, -0.7, 0.1);
    const std::vector<double> expected = point_by_point_matrix(metric, material.permeability, one);
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_EQ(std::memcmp(&K.GetData()[k], &expected[k], sizeof(double)), 0) << k;
  }
}
