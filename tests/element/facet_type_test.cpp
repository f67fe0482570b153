/*
 * Verifies the node and edge functions of the facet types numerically, mostly by properties that
 * tie one function to another instead of by stored results. Each parameterised test takes a case,
 * fetches its type by name and evaluates it at the centre and at points half-way to the nodes.
 * Derivatives and curls are compared with central differences, and edge functions with line
 * integrals and with the gradients of the linear type. Results are flat arrays grouped by node or
 * edge: two values for a vector, three for second derivatives. The closing tests pin literal
 * values, which fix signs and ordering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "support/AllocationCount.h"

namespace {

// One facet type: whether it has second derivatives, and the type whose corner node
// functions have the edge functions as their discrete gradients (null when the edges
// are not those of a linear type).
struct FacetTypeCase {
  const char* name;
  bool second_derivatives;
  const char* linear;
};

// The two types without a linear partner are those with six edges. The false flag of TRIANGLE_N7E6
// matters beyond skipping a comparison: its SecondDerivatives stops at a failed check, so the
// tests must not call it.
const FacetTypeCase facet_cases[] = {
    {"QUAD_N4E4", true, "QUAD_N4E4"},         {"QUAD_N8E4", true, "QUAD_N4E4"},
    {"QUAD_N8E6", true, nullptr},             {"TRIANGLE_N3E3", true, "TRIANGLE_N3E3"},
    {"TRIANGLE_N6E3", true, "TRIANGLE_N3E3"}, {"TRIANGLE_N7E6", false, nullptr},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique within a suite; the type names meet both rules.
std::string case_name(const ::testing::TestParamInfo<FacetTypeCase>& info) {
  return info.param.name;
}

// These limits size the stack buffers below, and the functions write through bare pointers. A type
// with more than 8 nodes or 6 edges needs larger limits first, or the buffers overflow.
constexpr int kMaxNodes = 8;
constexpr int kMaxEdges = 6;

// Points inside the facet: the centre and the points half-way from it to each node.
std::vector<std::vector<double>> inner_points(const VX_FacetElementType& type) {
  // Gives num_nodes + 1 points, five for QUAD_N4E4. Staying away from the boundary leaves room for
  // the small steps of the difference quotients.
  std::vector<std::vector<double>> points = {{type.centre[0], type.centre[1]}};
  for (int n = 0; n < type.num_nodes; ++n) {
    const double* node = type.NodeCoordinates(n);
    points.push_back({(type.centre[0] + node[0]) / 2, (type.centre[1] + node[1]) / 2});
  }
  return points;
}

class FacetType : public ::testing::TestWithParam<FacetTypeCase> {
 protected:
  // The cases carry names instead of type pointers, so no type is looked up before a test body
  // asks for it.
  const VX_FacetElementType& Type() const { return *vxtest::facet_type(GetParam().name); }
};

TEST_P(FacetType, NodeFunctionsAreKroneckerAndAPartitionOfUnity) {
  const VX_FacetElementType& type = Type();
  double N[kMaxNodes];
  for (int n = 0; n < type.num_nodes; ++n) {
    const double* node = type.NodeCoordinates(n);
    type.ShapeFunctions(node[0], node[1], N);
    for (int i = 0; i < type.num_nodes; ++i)
      EXPECT_NEAR(N[i], i == n ? 1.0 : 0.0, 1e-14) << "function " << i + 1 << " at node " << n + 1;
  }
  for (const std::vector<double>& x : inner_points(type)) {
    type.ShapeFunctions(x[0], x[1], N);
    double sum = 0.0;
    for (int i = 0; i < type.num_nodes; ++i) sum += N[i];
    EXPECT_NEAR(sum, 1.0, 1e-14);
  }
}

// First derivatives by central differences of the functions, second derivatives by
// central differences of the first.
TEST_P(FacetType, DerivativesAreThoseOfTheNodeFunctions) {
  const VX_FacetElementType& type = Type();
  // With this step a central difference has a truncation error of about h squared, 1e-12, and a
  // rounding error of about 1e-16 / 1e-6 = 1e-10. Both stay well below the tolerance of 1e-8; a
  // much smaller step would let rounding take over.
  const double h = 1e-6;
  double dN[2 * kMaxNodes], D[3 * kMaxNodes];
  double plus[2 * kMaxNodes], minus[2 * kMaxNodes];
  for (const std::vector<double>& x : inner_points(type)) {
    type.ShapeDerivatives(x[0], x[1], dN);
    if (GetParam().second_derivatives) type.SecondDerivatives(x[0], x[1], D);
    for (int k = 0; k < 2; ++k) {
      // (a, b) is the point moved forward and (c, d) the point moved back, along the first
      // coordinate for k = 0 and along the second for k = 1.
      const double a = x[0] + (k == 0 ? h : 0.0), b = x[1] + (k == 1 ? h : 0.0);
      const double c = x[0] - (k == 0 ? h : 0.0), d = x[1] - (k == 1 ? h : 0.0);
      type.ShapeFunctions(a, b, plus);
      type.ShapeFunctions(c, d, minus);
      for (int i = 0; i < type.num_nodes; ++i)
        EXPECT_NEAR(dN[2 * i + k], (plus[i] - minus[i]) / (2 * h), 1e-8) << "node " << i + 1;
      if (!GetParam().second_derivatives) continue;
      // The buffers are used again, now for first derivatives, which is why they hold two values
      // per node. The comparison with the node functions must be finished by this point.
      type.ShapeDerivatives(a, b, plus);
      type.ShapeDerivatives(c, d, minus);
      for (int i = 0; i < type.num_nodes; ++i) {
        // d/da gives (aa, ab), d/db gives (ab, bb).
        EXPECT_NEAR(D[3 * i + k], (plus[2 * i] - minus[2 * i]) / (2 * h), 1e-8) << i + 1;
        // The mixed entry D[3 * i + 1] is tested twice, here for k = 0 and by the line above for k
        // = 1, so both orders of differentiation have to agree with it.
        EXPECT_NEAR(D[3 * i + k + 1], (plus[2 * i + 1] - minus[2 * i + 1]) / (2 * h), 1e-8)
            << i + 1;
      }
    }
  }
}

TEST_P(FacetType, EdgeCurlsAreTheCurlsOfTheEdgeFunctions) {
  const VX_FacetElementType& type = Type();
  const double h = 1e-6;
  double C[kMaxEdges], Wa1[2 * kMaxEdges], Wa0[2 * kMaxEdges], Wb1[2 * kMaxEdges],
      Wb0[2 * kMaxEdges];
  for (const std::vector<double>& x : inner_points(type)) {
    type.EdgeCurls(x[0], x[1], C);
    type.EdgeFunctions(x[0] + h, x[1], Wa1);
    type.EdgeFunctions(x[0] - h, x[1], Wa0);
    type.EdgeFunctions(x[0], x[1] + h, Wb1);
    type.EdgeFunctions(x[0], x[1] - h, Wb0);
    for (int e = 0; e < type.num_edges; ++e) {
      // The curl of a plane field is the a-derivative of its second component minus the
      // b-derivative of its first; component m of edge e is stored at 2 * e + m.
      const double curl = (Wa1[2 * e + 1] - Wa0[2 * e + 1] - Wb1[2 * e] + Wb0[2 * e]) / (2 * h);
      EXPECT_NEAR(C[e], curl, 1e-8) << "edge " << e + 1;
    }
  }
}

// The integral of W_e . t along edge d, from its start to its end node (Gauss rule
// exact to degree 5), is 1 for e = d and 0 otherwise; for the seven-node triangle
// this holds on the inner edges too.
TEST_P(FacetType, EdgeFunctionsHaveUnitTangentialIntegralsAlongTheirEdges) {
  const VX_FacetElementType& type = Type();
  // Gauss points and weights for the interval from 0 to 1. The weights add up to 18 / 18 = 1, so
  // no further length factor is needed.
  const double s[3] = {0.5 - std::sqrt(0.15), 0.5, 0.5 + std::sqrt(0.15)};
  const double w[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  double W[2 * kMaxEdges];
  for (int d = 0; d < type.num_edges; ++d) {
    const double* a = type.NodeCoordinates(type.edge_table[d][0] - 1);
    const double* b = type.NodeCoordinates(type.edge_table[d][1] - 1);
    std::vector<double> integral(type.num_edges, 0.0);
    for (int q = 0; q < 3; ++q) {
      // The edge vector b - a is deliberately not normalised in the sum below: its length is the
      // factor that turns the integral over 0 to 1 into one along the edge.
      type.EdgeFunctions(a[0] + s[q] * (b[0] - a[0]), a[1] + s[q] * (b[1] - a[1]), W);
      for (int e = 0; e < type.num_edges; ++e)
        integral[e] += w[q] * (W[2 * e] * (b[0] - a[0]) + W[2 * e + 1] * (b[1] - a[1]));
    }
    for (int e = 0; e < type.num_edges; ++e)
      EXPECT_NEAR(integral[e], e == d ? 1.0 : 0.0, 1e-14) << "edge " << e + 1 << " along " << d + 1;
  }
}

// The gradient of each linear node function n is the sum of the edge functions ending
// at n minus those starting at n.
class FacetTypeWithLinearEdges : public FacetType {};

TEST_P(FacetTypeWithLinearEdges, EdgeFunctionsSpanTheLinearNodeGradients) {
  const VX_FacetElementType& type = Type();
  const VX_FacetElementType& linear = *vxtest::facet_type(GetParam().linear);
  // Stops the test if the counts differ, as the sums below are meaningful only when both types
  // share their edges and corner numbers.
  ASSERT_EQ(type.num_edges, linear.num_edges);
  double dN[2 * kMaxNodes], W[2 * kMaxEdges];
  for (const std::vector<double>& x : inner_points(type)) {
    linear.ShapeDerivatives(x[0], x[1], dN);
    type.EdgeFunctions(x[0], x[1], W);
    for (int n = 1; n <= linear.num_nodes; ++n) {
      for (int m = 0; m < 2; ++m) {
        double sum = 0.0;
        for (int e = 0; e < type.num_edges; ++e) {
          if (type.edge_table[e][1] == n) sum += W[2 * e + m];
          if (type.edge_table[e][0] == n) sum -= W[2 * e + m];
        }
        EXPECT_NEAR(sum, dN[2 * (n - 1) + m], 1e-14) << "node " << n << " component " << m;
      }
    }
  }
}

TEST_P(FacetType, EvaluationAllocatesNothing) {
  const VX_FacetElementType& type = Type();
  // One buffer serves all calls; its 24 entries are set by the largest result, three second
  // derivatives for each of 8 nodes.
  double values[3 * kMaxNodes];
  double sum = 0.0;
  // The counter is created after the type has been fetched, so allocations made by a first lookup
  // do not count against the evaluations.
  vxtest::AllocationCount count;
  for (int n = 0; n < 100; ++n) {
    const double t = 0.001 * n;
    type.ShapeFunctions(type.centre[0] + t, type.centre[1], values);
    // Feeding results into a sum that is tested at the end gives the evaluations a visible use.
    sum += values[0];
    type.ShapeDerivatives(type.centre[0], type.centre[1] + t, values);
    sum += values[1];
    if (GetParam().second_derivatives) type.SecondDerivatives(t, t, values);
    type.EdgeFunctions(type.centre[0] + t, type.centre[1] - t, values);
    sum += values[2];
    type.EdgeCurls(type.centre[0] - t, type.centre[1], values);
    sum += values[0] + type.IsInside(t, t);
  }
  EXPECT_EQ(count.Count(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

std::vector<FacetTypeCase> cases_with_linear_edges() {
  std::vector<FacetTypeCase> cases;
  for (const FacetTypeCase& c : facet_cases) {
    // A null partner would otherwise reach the lookup by name in the test above; four of the six
    // cases remain.
    if (c.linear) cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Facet, FacetType, ::testing::ValuesIn(facet_cases), case_name);
// The derived fixture is a suite of its own: it runs only the test declared for it, and does not
// repeat those of FacetType.
INSTANTIATE_TEST_SUITE_P(Facet, FacetTypeWithLinearEdges,
                         ::testing::ValuesIn(cases_with_linear_edges()), case_name);

// Compares as many entries as are expected, so the buffer may be longer than the result, as W is
// for types with fewer than six edges.
void expect_values(const double* actual, const std::vector<double>& expected,
                   const std::string& what) {
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-15) << what << " entry " << i;
}

TEST(FacetTypeValues, EdgeFunctionsAtNamedPoints) {
  double W[12], C[6];
  TRIANGLE_N3E3::Instance()->EdgeFunctions(0.0, 0.0, W);
  expect_values(W, {1, 0, 0, 0, 0, -1}, "TRIANGLE_N3E3 at (0, 0)");
  for (const char* name : {"QUAD_N4E4", "QUAD_N8E4"}) {
    vxtest::facet_type(name)->EdgeFunctions(0.0, 0.0, W);
    // A quadrilateral edge has length 2, so its function needs 0.5 along its own edge for a unit
    // integral and falls to 0 at the opposite one. Half-way, at the centre, that leaves 0.25.
    expect_values(W, {0.25, 0, 0.25, 0, 0, 0.25, 0, 0.25}, std::string(name) + " at (0, 0)");
    vxtest::facet_type(name)->EdgeCurls(0.0, 0.0, C);
    expect_values(C, {0.25, -0.25, -0.25, 0.25}, std::string(name) + " curls");
  }
  QUAD_N8E6::Instance()->EdgeFunctions(0.0, 0.0, W);
  expect_values(W, {0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0.5}, "QUAD_N8E6 at (0, 0)");
}

// At the centroid the centre node function is 1 and the curls are 2 on the side edges
// and 0 on the inner edges.
TEST(FacetTypeValues, SevenNodeTriangleAtItsCentroid) {
  double N[7], C[6];
  TRIANGLE_N7E6::Instance()->ShapeFunctions(1.0 / 3, 1.0 / 3, N);
  EXPECT_NEAR(N[6], 1.0, 1e-15);
  TRIANGLE_N7E6::Instance()->EdgeCurls(1.0 / 3, 1.0 / 3, C);
  for (int e = 0; e < 6; ++e) EXPECT_NEAR(C[e], e < 3 ? 2.0 : 0.0, 1e-14) << "edge " << e + 1;
}

// Second derivatives of the first- and second-order nodes (aa, ab, bb).
TEST(FacetTypeValues, SecondDerivativesOfTheNamedTypes) {
  double D[24];
  // The point is arbitrary: bilinear functions have constant mixed derivatives of plus or minus
  // 1/4 and no pure second derivatives.
  QUAD_N4E4::Instance()->SecondDerivatives(0.3, -0.7, D);
  expect_values(D, {0, 0.25, 0, 0, -0.25, 0, 0, 0.25, 0, 0, -0.25, 0}, "QUAD_N4E4");
  TRIANGLE_N6E3::Instance()->SecondDerivatives(0.2, 0.1, D);
  // Constant too, as the functions are quadratic. Since the functions add up to 1, each kind of
  // derivative must cancel over the nodes: for aa, 4 + 4 + 0 - 8 + 0 + 0 = 0.
  expect_values(D, {4, 4, 4, 4, 0, 0, 0, 0, 4, -8, -4, 0, 0, 4, 0, 0, -4, -8}, "TRIANGLE_N6E3");
  QUAD_N8E4::Instance()->SecondDerivatives(0.5, -0.25, D);
  // Only the mixed entries of the mid-side nodes are compared; node 5 has its entry at 3 * 4 + 1 =
  // 13, expected to equal a = 0.5.
  for (int i = 4; i < 8; ++i) {
    const double mixed[4] = {0.5, -0.5, -0.25, 0.25};  // a, -a, b, -b
    EXPECT_NEAR(D[3 * i + 1], mixed[i - 4], 1e-15) << "node " << i + 1;
  }
}

}  // namespace
