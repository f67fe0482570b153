#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AffineElement.h"
#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "basic/VX_Geometry.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_ElementSettings.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"

using vxtest::AffineMap;
using vxtest::ElementMesh;

namespace {

const double kPi = 3.14159265358979323846;
constexpr int kNodes = 20;
constexpr int kEdges = 24;

// Rules made for each test (n points per direction, the triangle rule a), and the
// element and geometry settings the test's metrics read.
class MetricTest : public ::testing::Test {
 protected:
  void SetUp() override { set_integration_rules(2, 3, 5, 0); }
  void TearDown() override { release_integration_rules(); }

  double volume_of(const ElementMesh& m, int solid) const {
    const VX_SolidRef ref(solid, &m.mesh);
    VX_SolidMetric<VX_SolidRef> metric(kNodes, kEdges, element, geometry);
    VX_SolidMetric<VX_SolidRef>::VolumeIntegrator integrator(&metric);
    integrator.Integrate(ref);
    return integrator.volume;
  }

  VX_ElementSettings element;
  VX_GeometrySettings geometry;
};

double reference_measure(const VX_SolidElementType* type) {
  switch (type->ShapeCode()) {
    case kHexahedronShape: return 8.0;
    case kPrismShape: return 1.0;
    case kTetrahedronShape: return 1.0 / 6.0;
    default: return 4.0 / 3.0;
  }
}

const char* const solid_names[] = {"HEXA_N8E12",  "HEXA_N20E12",  "HEXA_N20E24",
                                   "PRISM_N6E9",  "PRISM_N15E9",  "TETRA_N4E6",
                                   "TETRA_N10E6", "PYRAMID_N5E8", "PYRAMID_N13E8"};

TEST_F(MetricTest, UnitCubeHasAConstantJacobianAndVolumeOneForEveryRule) {
  ElementMesh m;
  const int cube = m.AddMappedSolid(HEXA_N8E12::Instance(), [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = (c[k] + 1.0) / 2.0;
  });
  VX_MetricSolidRef ref;
  VX_SolidMetric<VX_MetricSolidRef> metric(8, 12);
  ref = VX_MetricSolidRef(cube, &m.mesh, &metric);
  ref.BindMetric();
  for (const double* p : {HEXA_N8E12::Instance()->centre, HEXA_N8E12::Instance()->NodeCoordinates(6)}) {
    metric.Evaluate(p[0] * 0.7, p[1] * 0.3, p[2] * -0.5);
    EXPECT_DOUBLE_EQ(metric.Determinant(), 0.125);
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(metric.Gradients()[k][c], k == c ? 2.0 : 0.0, 1e-15);
    }
  }
  for (int n = 1; n <= 12; ++n) {
    set_integration_rules(n, 1, 5, 0);
    EXPECT_NEAR(volume_of(m, cube), 1.0, 1e-14) << n << " points";
  }
}

// Every type mapped affinely: volume det(A) times the reference measure, whatever the
// rule, and the opposite sign when the map is mirrored.
TEST_F(MetricTest, AffineElementsOfEveryTypeHaveTheirSignedVolume) {
  const AffineMap map;
  const double det = 1.0 / (map.G[0][0] * (map.G[1][1] * map.G[2][2] - map.G[1][2] * map.G[2][1]) -
                            map.G[0][1] * (map.G[1][0] * map.G[2][2] - map.G[1][2] * map.G[2][0]) +
                            map.G[0][2] * (map.G[1][0] * map.G[2][1] - map.G[1][1] * map.G[2][0]));
  for (const char* name : solid_names) {
    const VX_SolidElementType* type = vxtest::solid_type(name);
    for (int mirror : {1, -1}) {
      ElementMesh m;
      const int solid = m.AddMappedSolid(type, [&](const double* c, double* x) {
        for (int j = 0; j < 3; ++j)
          x[j] = 0.5 + c[0] * map.J[0][j] + c[1] * map.J[1][j] + c[2] * map.J[2][j];
        x[0] *= mirror;
      });
      for (int n : {1, 2, 4}) {
        for (int a : {1, 3, 7}) {
          set_integration_rules(n, a, n == 1 ? 1 : 5, 0);
          EXPECT_NEAR(volume_of(m, solid), mirror * det * reference_measure(type), 1e-13)
              << name << ", " << n << " points, triangle " << a << ", mirror " << mirror;
        }
      }
    }
  }
}

// On an affine element the metric reproduces the map's G, the node gradients are
// complete for linear fields (sum grad N_i = 0, sum x_i (x) grad N_i = I), and the
// edge functions and curls are the type's under that G.
TEST_F(MetricTest, EvaluationGivesTheGradientsOfTheMap) {
  const AffineMap map;
  for (const char* name : solid_names) {
    const VX_SolidElementType* type = vxtest::solid_type(name);
    ElementMesh m;
    const int solid = m.AddMappedSolid(type, [&](const double* c, double* x) {
      for (int j = 0; j < 3; ++j)
        x[j] = 1.0 + c[0] * map.J[0][j] + c[1] * map.J[1][j] + c[2] * map.J[2][j];
    });
    VX_SolidMetric<VX_MetricSolidRef> metric(kNodes, kEdges);
    VX_MetricSolidRef ref(solid, &m.mesh, &metric);
    ref.BindMetric();
    const GaussRule& rule = *integration_rule_table[type->ShapeCode()];
    for (int q = 0; q < rule.count; ++q) {
      const double xi = rule.coordinates[0][q], eta = rule.coordinates[1][q],
                   zeta = rule.coordinates[2][q];
      metric.Evaluate(xi, eta, zeta);
      metric.ComputeGlobalGradients();
      metric.ComputeEdgeFunctions();
      metric.ComputeEdgeCurls();
      for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(metric.Gradients()[k][c], map.G[k][c], 1e-12);
      }
      for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        double identity[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < type->num_nodes; ++i) {
          const VX_Node* node = ref.Node(i);
          const double position[3] = {node->x, node->y, node->z};
          sum += metric.global_gradients[3 * i + c];
          for (int r = 0; r < 3; ++r) identity[r] += position[r] * metric.global_gradients[3 * i + c];
        }
        EXPECT_NEAR(sum, 0.0, 1e-12) << name;
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(identity[r], r == c ? 1.0 : 0.0, 1e-12) << name;
      }
      double W[3 * kEdges], C[3 * kEdges];
      type->EdgeFunctions(xi, eta, zeta, map.G, W);
      type->EdgeCurls(xi, eta, zeta, map.G, C);
      for (int e = 0; e < 3 * type->num_edges; ++e) {
        EXPECT_NEAR(metric.edge_functions[e], W[e], 1e-12) << name;
        EXPECT_NEAR(metric.edge_curls[e], C[e], 1e-12) << name;
      }
    }
  }
}

// An 8-node hexahedron bounded by the cylinders r1, r2, the half-planes theta1, theta2
// and the planes z1, z2.
int cylindrical_hexahedron(ElementMesh& m, double r1, double r2, double theta1, double theta2,
                           double z1, double z2) {
  return m.AddMappedSolid(HEXA_N8E12::Instance(), [&](const double* c, double* x) {
    const double r = r1 + (c[0] + 1.0) / 2.0 * (r2 - r1);
    const double theta = theta1 + (c[1] + 1.0) / 2.0 * (theta2 - theta1);
    x[0] = r * std::cos(theta);
    x[1] = r * std::sin(theta);
    x[2] = z1 + (c[2] + 1.0) / 2.0 * (z2 - z1);
  });
}

TEST_F(MetricTest, ModifiedCylindricalMetricGivesTheExactVolumeOfACylindricalBlock) {
  const struct {
    double r1, r2, theta1, theta2;
  } cases[] = {
      {1.0, 2.0, 0.1, 0.6},                                    // first quadrant
      {0.3, 1.0, -0.4, 0.4},                                   // across the positive x axis
      {0.5, 0.7, 170.0 * kPi / 180.0, 190.0 * kPi / 180.0},    // across the negative x axis
      {0.5, 0.7, -200.0 * kPi / 180.0, -170.0 * kPi / 180.0},  // first node above the axis
  };
  for (const auto& c : cases) {
    ElementMesh m;
    const int solid = cylindrical_hexahedron(m, c.r1, c.r2, c.theta1, c.theta2, -0.5, 0.25);
    const double exact = (c.r2 * c.r2 - c.r1 * c.r1) / 2.0 * (c.theta2 - c.theta1) * 0.75;
    element.modified_metric = 0;
    const double straight = volume_of(m, solid);
    element.modified_metric = 1;
    for (int n : {1, 2, 5}) {
      set_integration_rules(n, 3, 5, 0);
      EXPECT_NEAR(volume_of(m, solid), exact, 1e-14) << c.theta1 << " " << n;
    }
    // The straight-sided element is visibly smaller, so the cases tell the metrics apart.
    EXPECT_LT(straight, exact * (1.0 - 1e-4));
    // The metrics of the element loops follow the run's settings once they are set.
    VX_SolidMetric<VX_MetricSolidRef> before(8, 12);
    use_metric_settings(element, geometry);
    VX_SolidMetric<VX_MetricSolidRef> metric(8, 12);
    release_metric_settings(element);
    for (VX_SolidMetric<VX_MetricSolidRef>* loop : {&before, &metric}) {
      VX_MetricSolidRef ref(solid, &m.mesh, loop);
      ref.BindMetric();
      EXPECT_EQ(loop->jacobian, loop == &metric ? &loop->cylindrical : &loop->cartesian);
    }
  }
}

// Under the run's modified metric the faces of a cylindrical block lie on the curved
// cell: the faces r = r1, r = r2 and z = const have their true areas to the last bits
// (the straight-sided faces r = r1 and r = r2 are chords), the plane faces theta = const
// to the rule's accuracy (their tangent along r is 1/r, not a polynomial, in the
// (r^2 / 2, theta, z) map). The element's points lie in the curved cell too: its centre
// at the radius sqrt((r1^2 + r2^2) / 2) of that map and the middle angle, from the solid
// reference as from an evaluated metric. Blocks across the positive and the negative x
// axis.
TEST_F(MetricTest, TheRunsModifiedMetricGivesFacesTheirAreaAndPointsTheCurvedCell) {
  const double r1 = 0.5, r2 = 0.9, z1 = -0.5, z2 = 0.25;
  for (const double theta1 : {-0.3, 170.0 * kPi / 180.0}) {
    const double theta2 = theta1 + 0.6;
    ElementMesh m;
    const int solid = cylindrical_hexahedron(m, r1, r2, theta1, theta2, z1, z2);
    // Sorted: z faces, r = r1, the two plane faces, r = r2.
    const double z = (r2 * r2 - r1 * r1) / 2 * 0.6;
    const double exact[6] = {
        z, z, r1 * 0.6 * 0.75, (r2 - r1) * 0.75, (r2 - r1) * 0.75, r2 * 0.6 * 0.75};
    const double tolerance[6] = {1e-14, 1e-14, 1e-14, 5e-3, 5e-3, 1e-14};
    const auto areas = [&] {
      std::vector<double> a;
      for (int f = 0; f < 6; ++f)
        a.push_back(VX_SolidFacetRef(solid, static_cast<uint8_t>(f), &m.mesh).Area());
      std::sort(a.begin(), a.end());
      return a;
    };
    const VX_SolidRef ref(solid, &m.mesh);
    VX_3dPoint centre;
    element.modified_metric = 1;
    const std::vector<double> straight = areas();
    EXPECT_LT(straight[2], exact[2] * (1.0 - 1e-3));  // the chord face r = r1
    ref.LocalToGlobal(0.0, 0.0, 0.0, &centre);
    EXPECT_NEAR(std::hypot(centre.x, centre.y), (r1 + r2) / 2 * std::cos(0.3), 1e-14);

    use_metric_settings(element, geometry);
    const std::vector<double> curved = areas();
    for (int f = 0; f < 6; ++f) EXPECT_NEAR(curved[f], exact[f], tolerance[f] * exact[f]) << f;
    ref.LocalToGlobal(0.0, 0.0, 0.0, &centre);
    VX_SolidMetric<VX_MetricSolidRef> metric(8, 12);
    VX_MetricSolidRef bound(solid, &m.mesh, &metric);
    bound.BindMetric();
    metric.Evaluate(0.0, 0.0, 0.0);
    metric.ComputeShapeFunctions();
    const VX_3dPoint point = metric.PhysicalPoint();
    release_metric_settings(element);
    const double r = std::sqrt((r1 * r1 + r2 * r2) / 2), theta = theta1 + 0.3;
    for (const VX_3dPoint& p : {centre, point}) {
      EXPECT_NEAR(p.x, r * std::cos(theta), 1e-14);
      EXPECT_NEAR(p.y, r * std::sin(theta), 1e-14);
      EXPECT_NEAR(p.z, (z1 + z2) / 2, 1e-14);
    }
  }
}

// Which metric a cell binds with METRIC_MOD 1: the cylindrical one unless a node lies
// within the tolerance (0.0001) of the z axis, a node lies nearer the axis than a
// quarter of the cell's width across it, or the nodes' angles about the axis spread
// over 120 degrees or more. Prisms are wedges whose first edge (nodes 1 and 4) lies at
// radius `apex` and angle 0, their other nodes at radius 1e-3 and the two angles given;
// hexahedra are ring cells from r1 to r2 over the two angles.
TEST_F(MetricTest, ACellAtOrNearTheAxisRelativeToItsSizeKeepsTheCartesianMetric) {
  element.modified_metric = 1;
  const struct {
    const char* what;
    bool wedge;
    double apex_or_r1, r2, theta1, theta2;  // metres and degrees
    bool cylindrical;
  } cases[] = {
      {"ring cell with a node 0.00009 from the axis", false, 0.00009, 0.0003, 0, 30, false},
      {"ring cell with a node 0.00011 from the axis", false, 0.00011, 0.0003, 0, 30, true},
      {"wedge whose apex lies 2e-5 from the axis", true, 2e-5, 0, 0, 30, false},
      {"wedge whose apex lies 1.5e-4 from the axis", true, 1.5e-4, 0, 0, 30, false},
      {"well-shaped wedge whose apex lies 5e-4 from the axis", true, 5e-4, 0, 10, 40, true},
      {"wedge whose angles spread over 150 degrees", true, 5e-4, 0, 130, 150, false},
      {"ring cell over 100 degrees", false, 1.0, 2.0, -10, 90, true},
      {"ring cell over 130 degrees", false, 1.0, 2.0, -10, 120, false},
      {"ring cell from r = 0.3 to 1.0", false, 0.3, 1.0, 0, 40, true},
  };
  for (const auto& c : cases) {
    ElementMesh m;
    const double t1 = c.theta1 * kPi / 180.0, t2 = c.theta2 * kPi / 180.0;
    int solid = 0;
    if (c.wedge) {
      const double r = 1e-3;
      int nodes[6];
      for (int k = 0; k < 2; ++k) {
        nodes[3 * k] = m.AddNode(c.apex_or_r1, 0.0, 1e-3 * k);
        nodes[3 * k + 1] = m.AddNode(r * std::cos(t1), r * std::sin(t1), 1e-3 * k);
        nodes[3 * k + 2] = m.AddNode(r * std::cos(t2), r * std::sin(t2), 1e-3 * k);
      }
      solid = m.AddSolid(vxtest::solid_type("PRISM_N6E9"), nodes);
    } else {
      solid = cylindrical_hexahedron(m, c.apex_or_r1, c.r2, t1, t2, 0.0, 1e-3);
    }
    VX_SolidMetric<VX_SolidRef> metric(8, 12, element, geometry);
    const VX_SolidRef ref(solid, &m.mesh);
    metric.Bind(&ref);
    EXPECT_EQ(metric.jacobian, c.cylindrical ? &metric.cylindrical : &metric.cartesian) << c.what;
  }
}

// A twenty-node hexahedron off the axis whose corners lie about 1.3 from it and whose
// mid-side nodes lie 1.0 from it: the map suits its nodes, but at its centre the
// interpolated u = r^2 / 2 is negative (the corners weigh -1/4 there). The metric falls
// back to the Cartesian map at that point.
TEST_F(MetricTest, ANonPositiveInterpolatedRadiusFallsBackToTheCartesianMap) {
  const VX_SolidElementType* type = HEXA_N20E12::Instance();
  ElementMesh m;
  int nodes[20];
  for (int i = 0; i < 8; ++i) {
    const double* c = type->NodeCoordinates(i);
    nodes[i] = m.AddNode(1.3 + 0.1 * c[0], 0.1 * c[1], 0.1 * c[2]);
  }
  for (int i = 8; i < 20; ++i) nodes[i] = m.AddNode(1.0, 0.0, 0.01 * i);
  const int solid = m.AddSolid(type, nodes);
  const double xi = 0.0, eta = 0.0, zeta = 0.0;
  double N[20];
  type->ShapeFunctions(xi, eta, zeta, N);
  double u = 0.0;
  for (int i = 0; i < 20; ++i) {
    const VX_Node& node = (*m.mesh.nodes)[nodes[i]];
    u += N[i] * (node.x * node.x + node.y * node.y) / 2.0;
  }
  ASSERT_LT(u, 0.0);

  const VX_SolidRef ref(solid, &m.mesh);
  element.modified_metric = 0;
  VX_SolidMetric<VX_SolidRef> cartesian(20, 12, element, geometry);
  cartesian.Bind(&ref);
  cartesian.Evaluate(xi, eta, zeta);
  element.modified_metric = 1;
  VX_SolidMetric<VX_SolidRef> metric(20, 12, element, geometry);
  metric.Bind(&ref);
  ASSERT_EQ(metric.jacobian, &metric.cylindrical);
  metric.Evaluate(xi, eta, zeta);
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_TRUE(std::isfinite(metric.Gradients()[k][c]));
      EXPECT_EQ(metric.jacobian->jacobian_matrix[k][c], cartesian.jacobian->jacobian_matrix[k][c]);
    }
  }
}

// Evaluating at a reference point of the type (its centre or a node) gives the same bits
// as evaluating at its coordinates: J, det J, G and the edge curls, zeros with their
// signs. The elements are curved, so J differs from node to node, and the cylindrical
// block takes the modified metric's full sum.
TEST_F(MetricTest, ReferencePointsGiveTheBitsOfTheDirectEvaluation) {
  const auto same_bits = [](const double* a, const double* b, int n) {
    return std::memcmp(a, b, sizeof(double) * static_cast<size_t>(n)) == 0;
  };
  const auto compare = [&](auto& metric, const VX_ReferencePoint& p, const std::string& what) {
    metric.Evaluate(p.xi, p.eta, p.zeta);
    metric.ComputeEdgeCurls();
    const int edges = 3 * metric.type->num_edges;
    double J[9], G[9], C[3 * kEdges];
    const double det = metric.Determinant();
    std::memcpy(J, metric.jacobian->jacobian_matrix, sizeof J);
    std::memcpy(G, metric.jacobian->gradient_matrix, sizeof G);
    std::memcpy(C, metric.edge_curls.get(), sizeof(double) * static_cast<size_t>(edges));
    metric.Evaluate(0.1, -0.2, 0.3);  // other values in every array
    metric.ComputeEdgeCurls();
    metric.EvaluateAt(p);
    metric.ComputeEdgeCurlsAt(p);
    const double detAt = metric.Determinant();
    EXPECT_TRUE(same_bits(&det, &detAt, 1)) << what;
    EXPECT_TRUE(same_bits(J, &metric.jacobian->jacobian_matrix[0][0], 9)) << what;
    EXPECT_TRUE(same_bits(G, &metric.jacobian->gradient_matrix[0][0], 9)) << what;
    EXPECT_TRUE(same_bits(C, metric.edge_curls.get(), edges)) << what;
  };
  const auto curved = [](const double* c, double* x) {
    x[0] = 2.0 + c[0] + 0.15 * c[1] * c[2] - 0.05 * c[0] * c[0];
    x[1] = -1.0 + 0.7 * c[1] + 0.1 * c[0] * c[2];
    x[2] = 0.4 * c[2] + 0.08 * c[0] * c[1] + 0.02 * c[1] * c[1];
  };
  for (const char* name : solid_names) {
    const VX_SolidElementType* type = vxtest::solid_type(name);
    ElementMesh m;
    const int solid = m.AddMappedSolid(type, curved);
    VX_SolidMetric<VX_MetricSolidRef> metric(kNodes, kEdges);
    VX_MetricSolidRef ref(solid, &m.mesh, &metric);
    ref.BindMetric();
    VX_TypePoints points;
    const VX_ReferencePoint* p = points.Of(type);
    EXPECT_EQ(p, points.Of(type));
    for (int k = 0; k <= type->num_nodes; ++k)
      compare(metric, p[k], std::string(name) + " point " + std::to_string(k));
  }
  // The corners of the linear hexahedron skip half the nodes.
  VX_TypePoints points;
  EXPECT_EQ(points.Of(HEXA_N8E12::Instance())[1].active_nodes.size(), 4u);

  element.modified_metric = 1;
  ElementMesh m;
  const int solid = cylindrical_hexahedron(m, 1.0, 2.0, 0.1, 0.6, -0.5, 0.25);
  VX_SolidMetric<VX_SolidRef> metric(kNodes, kEdges, element, geometry);
  const VX_SolidRef ref(solid, &m.mesh);
  metric.Bind(&ref);
  ASSERT_EQ(metric.jacobian, &metric.cylindrical);
  const VX_ReferencePoint* p = points.Of(HEXA_N8E12::Instance());
  for (int k = 0; k <= 8; ++k) compare(metric, p[k], "cylindrical point " + std::to_string(k));
}

TEST_F(MetricTest, RebindingAndEvaluatingAllocateNothing) {
  ElementMesh m;
  const int a = cylindrical_hexahedron(m, 1.0, 2.0, 0.0, 0.5, 0.0, 1.0);
  const int b = m.AddMappedSolid(TETRA_N10E6::Instance(), [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = 2.0 + c[k];
  });
  VX_SolidMetric<VX_SolidRef> metric(kNodes, kEdges, element, geometry);
  VX_SolidMetric<VX_SolidRef>::VolumeIntegrator integrator(&metric);
  element.modified_metric = 1;
  double sum = 0.0;
  {
    vxtest::AllocationCount count;
    for (int pass = 0; pass < 10; ++pass) {
      for (int solid : {a, b}) {
        const VX_SolidRef ref(solid, &m.mesh);
        integrator.Integrate(ref);
        metric.ComputeGlobalGradients();
        metric.ComputeEdgeCurls();
        sum += integrator.volume + metric.global_gradients[0] + metric.edge_curls[0];
      }
    }
    EXPECT_EQ(count.Count(), 0);
  }
  EXPECT_TRUE(std::isfinite(sum));
}

TEST_F(MetricTest, MisuseFailsItsChecks) {
  ElementMesh m;
  const int solid = m.AddMappedSolid(HEXA_N20E12::Instance(), [](const double* c, double* x) {
    for (int k = 0; k < 3; ++k) x[k] = c[k];
  });
  const VX_SolidRef ref(solid, &m.mesh);
  VX_SolidMetric<VX_SolidRef> small(8, 12);
  EXPECT_CHECK_FAILS(small.Bind(&ref), "count <= node_capacity");
  release_integration_rules();
  VX_SolidMetric<VX_SolidRef> metric(kNodes, kEdges);
  VX_SolidMetric<VX_SolidRef>::VolumeIntegrator integrator(&metric);
  EXPECT_CHECK_FAILS(integrator.Integrate(ref), "rule != nullptr");
}

}  // namespace
