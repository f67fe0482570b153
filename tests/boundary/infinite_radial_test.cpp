#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "GaussOnUnit.h"
#include "boundary/infinite/VX_InfiniteElementRadial.h"

namespace {

using namespace infinite_radial;

// Gauss-Legendre rule of n points on [0, 1] (nodes by Newton's method on P_n). The
// quadrature runs in long double: the coefficients of degree 9 reach 10^8, and their
// cancellation would hide an error of the tables at 1e-12 in double.
using Real = long double;
double integrate(const std::function<Real(Real)>& f) {
  static const vxtest::GaussOnUnit<Real> rule(16);  // exact to degree 31
  Real sum = 0.0;
  for (size_t k = 0; k < rule.x.size(); ++k) sum += rule.w[k] * f(rule.x[k]);
  return static_cast<double>(sum);
}

// R_d(s) and g_d'(s) = d/ds (s R_d(s)) from the coefficient table.
Real r_poly(int d, Real s) {
  Real sum = 0.0, power = 1.0;
  for (int j = 0; j <= d; ++j, power *= s) sum += coefficient_a(d, j) * power;
  return sum;
}
Real g_prime(int d, Real s) {
  Real sum = 0.0, power = 1.0;
  for (int j = 0; j <= d; ++j, power *= s) sum += (j + 1) * coefficient_a(d, j) * power;
  return sum;
}

TEST(InfiniteRadial, CoefficientRows) {
  const double a3[] = {-10, 60, -105, 56};
  const double b3[] = {10, -30, 35, -14};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(coefficient_a(3, j), a3[j]);
    EXPECT_EQ(coefficient_b(3, j), b3[j]);
  }
  EXPECT_EQ(coefficient_a(3, 4), 0.0);
  EXPECT_EQ(coefficient_a(1, 0), -3.0);
  EXPECT_EQ(coefficient_a(1, 1), 4.0);
  EXPECT_EQ(coefficient_a(2, 0), 6.0);
  EXPECT_EQ(coefficient_a(2, 1), -20.0);
  EXPECT_EQ(coefficient_a(2, 2), 15.0);
}

// The R_d are orthogonal with weight s^2, D, R1 and R2 equal the integrals they stand
// for, for every degree of the tables.
TEST(InfiniteRadial, TablesAreTheIntegralsOfTheirDefinitions) {
  for (int a = 0; a < max_degree; ++a) {
    EXPECT_EQ(table_d(a), 1.0 / (2 * a + 3));
    for (int b = 0; b < max_degree; ++b) {
      SCOPED_TRACE(testing::Message() << a << " " << b);
      const double rr = integrate([&](Real s) { return r_poly(a, s) * r_poly(b, s) * s * s; });
      EXPECT_NEAR(rr, a == b ? table_d(a) : 0.0, 1e-12 * (1 + std::fabs(rr)));
      const double r1 = integrate([&](Real s) { return g_prime(a, s) * r_poly(b, s) * s * s; });
      EXPECT_NEAR(r1, table_r1(a, b), 1e-12 * (1 + std::fabs(r1)));
      const double r2 = integrate([&](Real s) { return g_prime(a, s) * g_prime(b, s) * s * s; });
      EXPECT_NEAR(r2, table_r2(a, b), 1e-12 * (1 + std::fabs(r2)));
    }
  }
  EXPECT_DOUBLE_EQ(table_r2(1, 1), 19.0 / 5);
  EXPECT_DOUBLE_EQ(table_r2(3, 2), 11.0);
}

// g_d(t) = s R_d(s) with s = 1/t; its t-derivative matches central differences, and the
// B form is the weighted function sum of A[d][j] / t^(j+2).
TEST(InfiniteRadial, FunctionsAndDerivatives) {
  for (int d = 0; d < max_degree; ++d) {
    for (double t : {1.0, 1.7, 4.0, 25.0}) {
      SCOPED_TRACE(testing::Message() << d << " " << t);
      const double s = 1.0 / t;
      const double scale = std::fabs(coefficient_a(d, d)) + std::fabs(coefficient_a(d, 0));
      EXPECT_NEAR(radial_function(d, t), static_cast<double>(s * r_poly(d, s)), 1e-12 * scale);
      const double h = 1e-5 * t;
      const double fd = (radial_function(d, t + h) - radial_function(d, t - h)) / (2 * h);
      EXPECT_NEAR(radial_derivative(d, t), fd, 1e-6 * scale);
      EXPECT_NEAR(radial_derivative_b(d, t), static_cast<double>(s * s * r_poly(d, s)),
                  1e-12 * scale);
    }
  }
}

}  // namespace
