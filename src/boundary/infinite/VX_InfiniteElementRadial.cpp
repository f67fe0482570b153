/*
 * Supplies the radial functions of the infinite elements, their derivatives and the closed forms
 * of their radial integrals. The functions sum powers of 1/t with coefficients from one table,
 * built on first use and shared afterwards, while the integrals need no table. Degrees are checked
 * against max_degree before use.
 */
#include "boundary/infinite/VX_InfiniteElementRadial.h"

#include <array>

#include "basic/VX_Check.h"

namespace infinite_radial {
namespace {

using Table = std::array<std::array<double, max_degree>, max_degree>;

// After step i the product is itself a binomial, so each division comes out whole: C(5, 2) runs 1,
// 4, 10.
double binomial(int n, int k) {
  double c = 1.0;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

const Table& table_a() {
  static const Table a = [] {
    Table t{};
    for (int d = 0; d < max_degree; ++d) {
      for (int j = 0; j <= d; ++j) {
        const double sign = (d - j) % 2 == 0 ? 1.0 : -1.0;
        // Degree 1 gives -3 and 4, so R_1 = 4 s - 3, whose integral with the weight s^2 is 1 - 1 =
        // 0.
        t[d][j] = sign * binomial(d, j) * binomial(d + j + 2, d);
      }
    }
    return t;
  }();
  return a;
}

void check_degree(int d) { VX_CHECK(d >= 0 && d < max_degree); }

}  // namespace

double coefficient_a(int d, int j) {
  check_degree(d);
  VX_CHECK(j >= 0 && j < max_degree);
  return table_a()[d][j];
}

double coefficient_b(int d, int j) { return -coefficient_a(d, j) / (j + 1); }

double radial_function(int d, double t) {
  check_degree(d);
  const double s = 1.0 / t;
  double sum = 0.0;
  double power = s;  // s^(j+1)
  // Entries beyond j = d are zero, so the sum stops at d.
  for (int j = 0; j <= d; ++j, power *= s) sum += table_a()[d][j] * power;
  return sum;
}

double radial_derivative(int d, double t) {
  check_degree(d);
  const double s = 1.0 / t;
  double sum = 0.0;
  double power = s * s;  // s^(j+2)
  for (int j = 0; j <= d; ++j, power *= s) sum -= (j + 1) * table_a()[d][j] * power;
  return sum;
}

double radial_derivative_b(int d, double t) {
  check_degree(d);
  const double s = 1.0 / t;
  double sum = 0.0;
  double power = s * s;
  for (int j = 0; j <= d; ++j, power *= s) sum -= (j + 1) * coefficient_b(d, j) * power;
  return sum;
}

double table_d(int l) {
  check_degree(l);
  return 1.0 / (2 * l + 3);
}

double table_r1(int a, int b) {
  check_degree(a);
  check_degree(b);
  if (b < a) return 1.0;
  if (b == a) return (a + 1.0) / (2 * a + 3);
  return 0.0;
}

double table_r2(int a, int b) {
  check_degree(a);
  check_degree(b);
  if (a != b) {
    // Only the lower degree counts: a = 1, b = 3 gives 2 * 3 - 1 = 5.
    const double k = a < b ? a : b;
    return (k + 1) * (k + 2) - 1;
  }
  const double k = a;
  return (2 * k * k * k + 8 * k * k + 8 * k + 1) / (2 * k + 3);
}

}  // namespace infinite_radial
