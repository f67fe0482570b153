/*
 * Checks numerical quadrature in three layers: fixed Gauss rules on [-1, 1], their tensor products
 * over boxes, and nested Patterson rules that refine until a tolerance is met. Exactness is
 * measured with Legendre polynomials, whose integrals over [-1, 1] vanish except for degree 0, so
 * a wrong abscissa or weight shows up at a definite degree. The integrator classes get their
 * integrands through a wrapper that counts evaluations, which lets the adaptive tests check the
 * cost as well as the value. The stand-alone Patterson routine takes a plain callback and is
 * checked by its returned level and its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "source/coil/VX_Integrator.h"

namespace {

// Uses the three-term recurrence, with p0 and p1 holding the last two degrees. For n = 1 the loop
// does not run and x itself is returned.
double legendre(int n, double x) {
  double p0 = 1.0, p1 = x;
  if (n == 0) return p0;
  for (int k = 2; k <= n; ++k) {
    const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
    p0 = p1;
    p1 = p2;
  }
  return p1;
}

// An integrand of the tests: values from a function of the point, evaluations counted.
class FunctionIntegrand : public VX_Integrand {
 public:
  FunctionIntegrand(int n, std::function<void(const double*, double*)> f)
      : VX_Integrand(n), f(std::move(f)) {}
  // The returned pointer refers to the one values buffer, so the next call overwrites the previous
  // result.
  const double* Value(const double* point) override {
    ++evaluations;
    f(point, values.data());
    return values.data();
  }
  std::function<void(const double*, double*)> f;
  int evaluations = 0;
};

TEST(GaussRules, TheNPointRuleIsExactToDegreeTwoNMinusOne) {
  for (int n = 1; n <= gauss_max_points; ++n) {
    const double *x, *w;
    ASSERT_TRUE(gauss_rule(n, &x, &w));
    // With n = 3 this covers degrees 0 to 5. Only degree 0 has a non-zero integral, 2, the length
    // of the interval.
    for (int k = 0; k <= 2 * n - 1; ++k) {
      double sum = 0.0;
      for (int i = 0; i < n; ++i) sum += w[i] * legendre(k, x[i]);
      EXPECT_NEAR(sum, k == 0 ? 2.0 : 0.0, 1e-14) << n << " " << k;
    }
    for (int i = 1; i < n; ++i) EXPECT_LT(x[i - 1], x[i]);
  }
  const double *x, *w;
  EXPECT_FALSE(gauss_rule(0, &x, &w));
  EXPECT_FALSE(gauss_rule(gauss_max_points + 1, &x, &w));
}

TEST(GaussRules, TensorRulesOverBoxes) {
  FunctionIntegrand f(2, [](const double* p, double* v) {
    v[0] = 1.0 + p[0] * p[1] + p[2] * p[2];
    v[1] = p[0] * p[0] * p[0] * p[1] * p[1];
  });
  // Limits come in low, high pairs per axis, so the midpoint is (1.5, 1, 1) and the volume 4. One
  // point per axis therefore gives 4 * (1 + 1.5 + 1) = 14 for the first value.
  const double box[6] = {1.0, 2.0, -1.0, 3.0, 0.5, 1.5};
  VX_Gauss3dIntegrator one(&f, 1, 1, 1);
  const double* r = one.Integrate(box);
  const double volume = 1.0 * 4.0 * 1.0;
  EXPECT_NEAR(r[0], volume * (1.0 + 1.5 * 1.0 + 1.0), 1e-13);
  EXPECT_NEAR(r[1], volume * (1.5 * 1.5 * 1.5 * 1.0), 1e-13);
  // Two points per axis are exact to degree 3 in each variable, just enough for x^3 y^2.
  VX_Gauss3dIntegrator exact(&f, 2, 2, 2);
  r = exact.Integrate(box);
  // x^3 y^2 over the box: (2^4 - 1)/4 * (27 + 1)/3 * 1.
  EXPECT_NEAR(r[1], 15.0 / 4.0 * 28.0 / 3.0, 1e-12);
  // 1 + xy + z^2: 4 + 1.5 * 4 ... each term separately.
  EXPECT_NEAR(r[0], 4.0 + (1.5 * 1.0) * 4.0 + 4.0 * (1.5 * 1.5 * 1.5 - 0.125) / 3.0, 1e-12);
  // The composite rule takes z over [0, 1] only, whatever the x and y limits.
  FunctionIntegrand zonly(1, [](const double* p, double* v) { v[0] = std::exp(p[2]); });
  VX_Gauss2dAdaptive1dIntegrator composite(
      &zonly, 3, 3, patterson_max_level,
      std::make_unique<VX_AdaptiveIntegrator::EachCriterion>(1, 1e-12));
  const double unit[6] = {-1.0, 1.0, -1.0, 1.0, 0.0, 1.0};
  EXPECT_NEAR(composite.Integrate(unit)[0], 4.0 * (std::exp(1.0) - 1.0), 1e-13);
}

TEST(PattersonTable, EachLevelIsExactToItsDegreeAndStartsAndEndsAsPublished) {
  const double* t = patterson_table();
  EXPECT_NEAR(t[0], std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(t[1], 5.0 / 9.0, 1e-15);
  EXPECT_NEAR(t[2], 8.0 / 9.0, 1e-15);
  EXPECT_NEAR(t[3], 0.2684881, 1e-7);
  EXPECT_NEAR(t[4], 0.9604913, 1e-7);
  EXPECT_NEAR(t[5], 0.1046562, 1e-7);
  EXPECT_EQ(patterson_max_level, 7);
  EXPECT_NEAR(t[patterson_table_size - 1], 0.0140944, 1e-7);
  std::vector<double> abscissae;  // of the stored pairs, in order
  int p = 0;
  for (int level = 1; level <= patterson_max_level; ++level) {
    std::vector<double> weights;
    // Each level's block starts with new weights for the abscissae already known, then has pairs
    // of new abscissa and weight, then the centre weight. Level 1 fills t[0] to t[2] and level 2
    // fills t[3] to t[8], so p must advance in exactly this order.
    for (size_t s = 0; s < abscissae.size(); ++s) weights.push_back(t[p++]);
    for (int s = 0; s < (1 << (level - 1)); ++s) {
      abscissae.push_back(t[p++]);
      weights.push_back(t[p++]);
    }
    const double centre = t[p++];
    // Abscissae are stored once for both signs, and the centre adds one point: 1, 3, 7 pairs give
    // 3, 7, 15 points.
    const int n = 2 * static_cast<int>(abscissae.size()) + 1;
    // The degree bound is 5 for 3 points and 11 for 7.
    for (int k = 0; k <= (3 * n + 1) / 2; ++k) {
      double sum = centre * legendre(k, 0.0);
      for (size_t s = 0; s < abscissae.size(); ++s) {
        sum += weights[s] * (legendre(k, abscissae[s]) + legendre(k, -abscissae[s]));
      }
      EXPECT_NEAR(sum, k == 0 ? 2.0 : 0.0, 1e-13) << n << " points, P_" << k;
    }
  }
  // A level takes 3 * 2^(level - 1) entries, so seven levels add up to 3 * 127 = 381.
  EXPECT_EQ(p, patterson_table_size);
}

struct Exponential {
  static void Value(double x, double* out, void*) { out[0] = std::exp(x); }
};

TEST(PattersonTable, The255PointRuleIntegratesTheExponential) {
  std::vector<double> work(131);
  double result = 0.0;
  nested_patterson_quadrature(1, &Exponential::Value, 0.0, 1.0, 0.0, &result, work.data(), nullptr);
  EXPECT_NEAR(result, std::exp(1.0) - 1.0, 1e-14);
}

TEST(AdaptiveRules, LevelsAndEvaluationCounts) {
  struct Case {
    const char* name;
    std::function<void(const double*, double*)> f;
    int values;
    int maxLevel;
    double tolerance;
    double a, b;
    int level;
    // The rules are nested, so the count is the size of the last rule, 2^(level + 1) - 1, and not
    // a sum over levels: level 2 costs 7 evaluations, not 3 + 7. The quintic is already exact at
    // level 1 but is accepted only at level 2.
    int evaluations;
    double expected;  // first value, NaN when not compared
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"constant", [](const double*, double* v) { v[0] = 1.0; }, 1, patterson_max_level, 1e-10, 0.5,
       2.0, 1, 3, 1.5},
      {"quintic", [](const double* p, double* v) { v[0] = std::pow(p[0], 5) - 2 * p[0] * p[0]; }, 1,
       patterson_max_level, 1e-10, 0.0, 2.0, 2, 7, 64.0 / 6.0 - 16.0 / 3.0},
      {"never converges",
       [](const double* p, double* v) { v[0] = std::sqrt(std::fabs(p[0] - 0.3)); }, 1, 6, 0.0, 0.0,
       1.0, 6, 127, none},
      {"never converges, 7 levels",
       [](const double* p, double* v) { v[0] = std::sqrt(std::fabs(p[0] - 0.3)); }, 1, 7, 0.0, 0.0,
       1.0, 7, 255, none},
      {"zero component",
       [](const double*, double* v) {
         // A component that is identically zero must not hold up convergence, so this case stops
         // as early as the constant does.
         v[0] = 0.0;
         v[1] = 3.0;
       },
       2, patterson_max_level, 1e-10, 0.0, 1.0, 1, 3, 0.0},
  };
  for (const Case& c : cases) {
    // A fresh integrand per case starts the evaluation count at zero.
    FunctionIntegrand f(c.values, c.f);
    VX_AdaptiveIntegrator rule(
        &f, c.maxLevel,
        std::make_unique<VX_AdaptiveIntegrator::EachCriterion>(c.values, c.tolerance));
    const double limits[2] = {c.a, c.b};
    const double* r = rule.Integrate(limits);
    EXPECT_EQ(rule.Level(), c.level) << c.name;
    EXPECT_EQ(f.evaluations, c.evaluations) << c.name;
    // NaN compares unequal even to itself, hence the test with isnan.
    if (!std::isnan(c.expected)) {
      EXPECT_NEAR(r[0], c.expected, 1e-12) << c.name;
    }
  }
  // The stand-alone routine on a constant stops at level 1 with b - a.
  std::vector<double> work(131);
  double result = 0.0;
  const auto one = [](double, double* out, void*) { out[0] = 1.0; };
  EXPECT_EQ(nested_patterson_quadrature(1, one, -1.0, 2.5, 1e-12, &result, work.data(), nullptr),
            1);
  EXPECT_NEAR(result, 3.5, 1e-14);
  // The last level is returned whether or not it met the tolerance.
  const auto kink = [](double x, double* out, void*) { out[0] = std::fabs(x - 0.3); };
  EXPECT_EQ(nested_patterson_quadrature(1, kink, 0.0, 1.0, 0.0, &result, work.data(), nullptr), 7);
  // The exact value is 0.045 + 0.245 = 0.29. The tolerance is loose because the kink at 0.3 spoils
  // the fast convergence seen with smooth integrands.
  EXPECT_NEAR(result, 0.5 * 0.09 + 0.5 * 0.49, 1e-4);
  // A peak of width 0.1: the 127-point estimate still moves by more than 1e-12, the
  // 255-point one is exact to rounding.
  const auto peak = [](double x, double* out, void*) { out[0] = 1.0 / (1.0 + 100.0 * x * x); };
  EXPECT_EQ(nested_patterson_quadrature(1, peak, -1.0, 1.0, 1e-12, &result, work.data(), nullptr),
            7);
  EXPECT_NEAR(result, 2.0 * std::atan(10.0) / 10.0, 1e-14);
}

}  // namespace
