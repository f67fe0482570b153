/*
 * Checks the Gauss rules built for line, quadrilateral, triangle, hexahedron, prism, tetrahedron
 * and pyramid reference shapes. Expected values are closed-form: point counts, shape measures and
 * monomial integrals, the latter compared with a weighted sum over a rule's points. Most tests
 * build a private set of rules from four integers or call a single-rule factory directly. The last
 * test instead works on the process-wide rule table, so it has a fixture that releases that table
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "support/JobStop.h"
#include "element/VX_IntegrationRules.h"

namespace {

// Returns double so the quotients below need no casts; the largest argument used here is 12, and
// 12! = 479001600 is held exactly.
double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// Sum of w * prod_d coordinate_d^powers[d] over the rule.
double integrate_monomial(const GaussRule& rule, const int* powers) {
  double sum = 0.0;
  for (int i = 0; i < rule.count; ++i) {
    double value = rule.weights[i];
    // A zero power contributes a factor of 1, even at coordinate 0, so unused directions drop out.
    // The powers array needs at least rule.dimension entries.
    for (int d = 0; d < rule.dimension; ++d) value *= std::pow(rule.coordinates[d][i], powers[d]);
    sum += value;
  }
  return sum;
}

// Owns one complete set of rules, indexed by shape. The arguments are the points per direction,
// the triangle rule, the tetrahedron rule and the planar switch (1 in the planar test, otherwise
// 0).
struct RuleSet {
  RuleSet(int n, int a, int b, int kind) { make_integration_rules(&rules, n, a, b, kind); }
  const GaussRule& operator[](int shape) const { return *rules.Rule(shape); }
  IntegrationRules rules;
};

// Every card value of the points per direction and of the triangle rule.
class RuleCounts : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RuleCounts, PointCountsAndWeightSumsMatchTheReferenceShapes) {
  const int n = std::get<0>(GetParam());
  const int a = std::get<1>(GetParam());
  // The sign only selects between two three-point triangle rules, so -3 still means 3 points: with
  // n = 2 the prism has 2 * 3 = 6.
  const int m = std::abs(a);
  const RuleSet set(n, a, 5, 0);
  // The weights must add up to the length, area or volume of the reference shape, e.g. the prism's
  // 0.5 * 2 = 1. The tetrahedron count stays 5 because the set is built with that fixed argument.
  const struct {
    int shape, dimension, count;
    double measure;
  } expected[] = {{kLineShape, 1, n, 2.0},           {kQuadrilateralShape, 2, n * n, 4.0},
                  {kTriangleShape, 2, m, 0.5},       {kHexahedronShape, 3, n * n * n, 8.0},
                  {kPrismShape, 3, n * m, 1.0},      {kTetrahedronShape, 3, 5, 1.0 / 6.0},
                  {kPyramidShape, 3, n * n * n, 4.0 / 3.0}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.shape);
    EXPECT_EQ(set[e.shape].dimension, e.dimension);
    EXPECT_EQ(set[e.shape].count, e.count);
    EXPECT_NEAR(set[e.shape].WeightSum(), e.measure, 1e-14 * e.measure);
  }
  // No pyramid point reaches the apex.
  for (int i = 0; i < set[kPyramidShape].count; ++i) EXPECT_LT(set[kPyramidShape].coordinates[2][i], 1.0);
}

// Eleven direction counts times seven triangle rules give 77 instances.
INSTANTIATE_TEST_SUITE_P(CardValues, RuleCounts,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12),
                                            ::testing::Values(-3, 1, 3, 4, 6, 7, 12)));

TEST(IntegrationRules, TwoPointsTriangleThreeTetrahedronFive) {
  const RuleSet set(2, 3, 5, 0);
  // Both arrays are indexed by the shape constant itself, so their entries must follow the numeric
  // order of those constants.
  const int counts[kShapeCount] = {2, 4, 3, 8, 6, 5, 8};
  const double sums[kShapeCount] = {2.0, 4.0, 0.5, 8.0, 1.0, 1.0 / 6.0, 4.0 / 3.0};
  for (int s = 0; s < kShapeCount; ++s) {
    EXPECT_EQ(set[s].count, counts[s]);
    EXPECT_NEAR(set[s].WeightSum(), sums[s], 1e-15);
  }
  // First coordinate fastest in the product rules.
  const GaussRule& hexa = set[kHexahedronShape];
  // The two-point rule has its points at -g and +g. Point index i0 + 2 * i1 + 4 * i2 means that 1,
  // 2 and 4 each move a single coordinate to +g.
  const double g = 1.0 / std::sqrt(3.0);
  EXPECT_NEAR(hexa.coordinates[0][1], g, 1e-15);
  EXPECT_NEAR(hexa.coordinates[1][1], -g, 1e-15);
  EXPECT_NEAR(hexa.coordinates[1][2], g, 1e-15);
  EXPECT_NEAR(hexa.coordinates[2][4], g, 1e-15);
}

TEST(IntegrationRules, NegativeWeightsSitAtTheCentroids) {
  const RuleSet set(2, 4, 5, 0);
  // Point 0 is the centroid. Its weight includes the shape's measure: -4/5 * 1/6 = -2/15 here, and
  // -9/16 * 1/2 = -0.28125 for the triangle.
  EXPECT_DOUBLE_EQ(set[kTetrahedronShape].weights[0], -2.0 / 15.0);
  EXPECT_DOUBLE_EQ(set[kTriangleShape].weights[0], -0.28125);
  EXPECT_DOUBLE_EQ(set[kTriangleShape].coordinates[0][0], 1.0 / 3.0);
}

TEST(IntegrationRules, PlanarGeometryIntegratesThroughTheThicknessAtOnePoint) {
  for (int n : {1, 2, 3, 12}) {
    const RuleSet planar(n, 3, 5, 1);
    const RuleSet solid(n, 3, 5, 0);
    const GaussRule& hexa = planar[kHexahedronShape];
    const GaussRule& quad = planar[kQuadrilateralShape];
    // Fatal on mismatch, because the loop below uses one index for both rules.
    ASSERT_EQ(hexa.count, n * n);
    ASSERT_EQ(quad.count, solid[kQuadrilateralShape].count);
    for (int i = 0; i < hexa.count; ++i) {
      EXPECT_EQ(hexa.coordinates[2][i], 0.0);
      EXPECT_EQ(hexa.coordinates[0][i], quad.coordinates[0][i]);
      EXPECT_EQ(hexa.coordinates[1][i], quad.coordinates[1][i]);
      // The single thickness point at 0 carries the full length 2 of [-1, 1], hence the doubled
      // quadrilateral weight.
      EXPECT_DOUBLE_EQ(hexa.weights[i], 2.0 * quad.weights[i]);
      EXPECT_EQ(quad.weights[i], solid[kQuadrilateralShape].weights[i]);
    }
  }
}

TEST(IntegrationRules, EdgeMidpointRuleLiesOnTheEdgesAndItsPrismOnTheSideFaces) {
  const RuleSet set(3, -3, 5, 0);
  const GaussRule& prism = set[kPrismShape];
  ASSERT_EQ(prism.count, 9);
  for (int i = 0; i < prism.count; ++i) {
    const double s = prism.coordinates[0][i], t = prism.coordinates[1][i];
    // Exact comparison works since 0 and 0.5 are representable and 0.5 + 0.5 is exactly 1. The
    // three conditions are the three side faces.
    EXPECT_TRUE(s == 0.0 || t == 0.0 || s + t == 1.0) << i;
  }
}

// Gauss-Legendre with n points integrates x^k exactly up to k = 2n - 1.
TEST(IntegrationRules, GaussLegendreRulesAreExactToDegreeTwoNMinusOne) {
  for (int n = 1; n <= 12; ++n) {
    const std::unique_ptr<GaussRule> rule = gauss_legendre_rule(n);
    for (int k = 0; k <= 2 * n - 1; ++k) {
      // Odd powers cancel over [-1, 1]; for k = 2 the integral is 2/3.
      const double exact = k % 2 ? 0.0 : 2.0 / (k + 1);
      // The rule is one-dimensional, so the address of k serves as a one-entry powers array.
      EXPECT_NEAR(integrate_monomial(*rule, &k), exact, 2e-15) << n << " points, x^" << k;
    }
    // Points must be strictly ascending; with n = 1 there is no pair to compare.
    for (int i = 1; i < n; ++i) EXPECT_LT(rule->coordinates[0][i - 1], rule->coordinates[0][i]);
  }
}

// The published triangle and tetrahedron rules integrate every monomial of their degree:
// over the triangle s^p t^q gives p! q! / (p + q + 2)!, over the tetrahedron x^p y^q z^r
// gives p! q! r! / (p + q + r + 3)!.
TEST(IntegrationRules, SimplexRulesAreExactToTheirDegree) {
  const struct {
    int points, degree;
  } triangles[] = {{1, 1}, {3, 2}, {-3, 2}, {4, 3}, {6, 4}, {7, 5}, {12, 6}};
  for (const auto& c : triangles) {
    const std::unique_ptr<GaussRule> rule = triangle_rule(c.points);
    for (int p = 0; p <= c.degree; ++p) {
      for (int q = 0; p + q <= c.degree; ++q) {
        const int powers[2] = {p, q};
        // For p = q = 1 this is 1 * 1 / 4! = 1/24.
        const double exact = factorial(p) * factorial(q) / factorial(p + q + 2);
        EXPECT_NEAR(integrate_monomial(*rule, powers), exact, 1e-14)
            << c.points << " points, s^" << p << " t^" << q;
      }
    }
  }
  const struct {
    int points, degree;
  } tetrahedra[] = {{1, 1}, {4, 2}, {5, 3}};
  for (const auto& c : tetrahedra) {
    const std::unique_ptr<GaussRule> rule = tetrahedron_rule(c.points);
    for (int p = 0; p <= c.degree; ++p) {
      for (int q = 0; p + q <= c.degree; ++q) {
        for (int r = 0; p + q + r <= c.degree; ++r) {
          const int powers[3] = {p, q, r};
          const double exact = factorial(p) * factorial(q) * factorial(r) / factorial(p + q + r + 3);
          EXPECT_NEAR(integrate_monomial(*rule, powers), exact, 1e-15) << c.points << " points";
        }
      }
    }
  }
}

// The pyramid of base [-1, 1]^2 and apex (0, 0, 1): integral of zeta^k is
// 4 * k! 2! / (k + 3)!; the collapsed product is exact for k <= 2n - 3.
TEST(IntegrationRules, PyramidRuleIntegratesHeightPowers) {
  for (int n = 1; n <= 6; ++n) {
    const RuleSet set(n, 1, 1, 0);
    // For n = 1 the bound 2n - 3 would be -1; the maximum keeps k = 0 and 1. The integral of zeta
    // is 4 * 2 / 24 = 1/3, which a single point of weight 4/3 meets only at height 1/4.
    for (int k = 0; k <= std::max(1, 2 * n - 3); ++k) {
      const int powers[3] = {0, 0, k};
      const double exact = 4.0 * factorial(k) * 2.0 / factorial(k + 3);
      EXPECT_NEAR(integrate_monomial(set[kPyramidShape], powers), exact, 1e-14)
          << n << " points, zeta^" << k;
    }
  }
}

TEST(IntegrationRules, UnsupportedPointCountsFailTheirCheck) {
  // The counts 5 and 2 fall between sizes accepted above, and 13 is one past the largest
  // Gauss-Legendre rule exercised.
  EXPECT_CHECK_FAILS(triangle_rule(5), "a == 1");
  EXPECT_CHECK_FAILS(tetrahedron_rule(2), "b == 1");
  EXPECT_CHECK_FAILS(gauss_legendre_rule(13), "n >= 1");
}

class CurrentRules : public ::testing::Test {
 protected:
  // Also runs when a fatal assertion ends the test early, so the shared table does not leak into
  // later tests. After a full pass it is the second release in a row.
  void TearDown() override { release_integration_rules(); }
};

TEST_F(CurrentRules, OnePointRulesCanBeSwappedInAndTheDefaultRestored) {
  set_integration_rules(2, 3, 5, 0);
  const IntegrationRules* defaults = default_integration_rules();
  ASSERT_NE(defaults, nullptr);
  // Compares addresses: the table points at the rules inside the set rather than holding copies.
  for (int s = 0; s < kShapeCount; ++s) EXPECT_EQ(integration_rule_table[s], defaults->Rule(s));

  auto onePoint = std::make_unique<IntegrationRules>();
  make_integration_rules(onePoint.get(), 1, 1, 1, 0);
  use_integration_rules(onePoint.get());
  for (int s = 0; s < kShapeCount; ++s) {
    EXPECT_EQ(integration_rule_table[s], onePoint->Rule(s));
    EXPECT_EQ(integration_rule_table[s]->count, 1) << s;
  }
  // Must come before the reset, since the table still points into onePoint and would otherwise be
  // left dangling.
  restore_integration_rules();
  onePoint.reset();
  for (int s = 0; s < kShapeCount; ++s) EXPECT_EQ(integration_rule_table[s], defaults->Rule(s));

  // From here on the defaults pointer must not be dereferenced; only the getter and the table are
  // checked, and both have to be null.
  release_integration_rules();
  EXPECT_EQ(default_integration_rules(), nullptr);
  for (int s = 0; s < kShapeCount; ++s) EXPECT_EQ(integration_rule_table[s], nullptr);
}

}  // namespace
