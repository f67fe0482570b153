// Generates the table of Patterson's nested quadrature rules held in
// src/source/coil/VX_PattersonTable.cpp: the abscissae and weights of the optimal
// extensions of the 3-point Gauss-Legendre rule to 7, 15, 31, 63, 127 and 255 points
// (T. N. L. Patterson, "The optimum addition of points to quadrature formulae", Math.
// Comp. 22 (1968) 847-856), in the order the nested rules consume them.
//
// The rule of 2n + 1 points keeps the n points of the rule before it and adds the n + 1
// zeros of the polynomial G of degree n + 1 that is orthogonal, under the weight pi_n
// (the node polynomial of the old points), to every polynomial of degree n. The
// conditions on G are badly conditioned in any polynomial basis, and the loss grows
// from level to level: quadruple precision is exhausted by the 255-point rule. This
// program therefore works in GMP floating point of 1024 bits (about 300 digits): G in
// Legendre form from the orthogonality conditions (Gauss-Legendre sums, exact for the
// degrees involved), its zeros bisected between the old points (they interlace) to the
// full working precision, and the weights of each rule from its exactness for P_0,
// P_2, ... in Legendre form. The printed values are rounded to double.
//
// Not part of the build. Build and run:
//   g++ -O2 -o patterson_table tools/patterson_table.cpp -lgmpxx -lgmp
//   ./patterson_table > table.txt
// and paste the printed initialiser into src/source/coil/VX_PattersonTable.cpp.

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Real = mpf_class;
constexpr int precision_bits = 1024;
constexpr int levels = 7;

Real absolute(const Real& x) { return x < 0 ? Real(-x) : x; }

// x rounded to the nearest double (mpf's own conversion truncates): through 40 decimal
// digits, which strtod rounds correctly.
double nearest_double(const Real& x) {
  char text[96];
  gmp_snprintf(text, sizeof text, "%.40Fe", x.get_mpf_t());
  return std::strtod(text, nullptr);
}

// P_0 .. P_n at x.
void legendre_values(int n, const Real& x, std::vector<Real>& p) {
  p.resize(static_cast<size_t>(n) + 1);
  p[0] = 1;
  if (n > 0) p[1] = x;
  for (int k = 2; k <= n; ++k) {
    p[static_cast<size_t>(k)] = ((2 * k - 1) * x * p[static_cast<size_t>(k) - 1] -
                                 (k - 1) * p[static_cast<size_t>(k) - 2]) /
                                k;
  }
}

// The positive abscissae and weights of the n-point Gauss-Legendre rule (n even), by
// Newton's method on P_n from double-precision guesses.
void gauss_legendre(int n, std::vector<Real>& x, std::vector<Real>& w) {
  std::vector<Real> p;
  x.clear();
  w.clear();
  for (int i = 0; i < n / 2; ++i) {
    Real t = std::cos(3.14159265358979323846 * (i + 0.75) / (n + 0.5));
    Real derivative;
    for (int iteration = 0; iteration < 14; ++iteration) {
      legendre_values(n, t, p);
      derivative =
          n * (t * p[static_cast<size_t>(n)] - p[static_cast<size_t>(n) - 1]) / (t * t - 1);
      t -= p[static_cast<size_t>(n)] / derivative;
    }
    legendre_values(n, t, p);
    derivative = n * (t * p[static_cast<size_t>(n)] - p[static_cast<size_t>(n) - 1]) / (t * t - 1);
    x.push_back(t);
    w.push_back(2 / ((1 - t * t) * derivative * derivative));
  }
}

// Solves a x = b (n x n, row-major) by elimination with partial pivoting; b receives x.
void solve_dense(int n, std::vector<Real>& a, std::vector<Real>& b) {
  const auto at = [&](int r, int c) -> Real& { return a[static_cast<size_t>(r * n + c)]; };
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r) {
      if (absolute(at(r, c)) > absolute(at(pivot, c))) pivot = r;
    }
    if (pivot != c) {
      for (int k = 0; k < n; ++k) std::swap(at(c, k), at(pivot, k));
      std::swap(b[static_cast<size_t>(c)], b[static_cast<size_t>(pivot)]);
    }
    for (int r = c + 1; r < n; ++r) {
      const Real f = at(r, c) / at(c, c);
      for (int k = c; k < n; ++k) at(r, k) -= f * at(c, k);
      b[static_cast<size_t>(r)] -= f * b[static_cast<size_t>(c)];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    Real s = b[static_cast<size_t>(r)];
    for (int k = r + 1; k < n; ++k) s -= at(r, k) * b[static_cast<size_t>(k)];
    b[static_cast<size_t>(r)] = s / at(r, r);
  }
}

// The positive new abscissae of the rule after the n-point rule whose positive
// abscissae are `nodes` (n odd: the centre is one of its points). G is even, of degree
// n + 1: G = P_{n+1} + sum c_i P_{2i}, i < (n + 1) / 2, with the integrals of
// pi_n G P_k zero for odd k <= n (the even ones vanish by symmetry).
std::vector<Real> new_abscissae(const std::vector<Real>& nodes, int n) {
  const int unknowns = (n + 1) / 2;
  std::vector<Real> qx, qw;
  gauss_legendre(2 * ((3 * n + 5) / 4 + 1), qx, qw);
  std::vector<Real> a(static_cast<size_t>(unknowns * unknowns), Real(0));
  std::vector<Real> c(static_cast<size_t>(unknowns), Real(0));
  std::vector<Real> P;
  for (size_t j = 0; j < qx.size(); ++j) {
    // pi_n G P_k is even, so the positive half of the rule gives half the integral.
    const Real& x = qx[j];
    Real node = x;
    for (const Real& y : nodes) node *= (x * x - y * y) * 4;
    legendre_values(n + 1, x, P);
    const Real weight = qw[j] * node;
    for (int r = 0; r < unknowns; ++r) {
      const Real test = weight * P[static_cast<size_t>(2 * r + 1)];
      for (int k = 0; k < unknowns; ++k) {
        a[static_cast<size_t>(r * unknowns + k)] += test * P[static_cast<size_t>(2 * k)];
      }
      c[static_cast<size_t>(r)] -= test * P[static_cast<size_t>(n + 1)];
    }
  }
  solve_dense(unknowns, a, c);
  const auto G = [&](const Real& x) {
    legendre_values(n + 1, x, P);
    Real s = P[static_cast<size_t>(n + 1)];
    for (int k = 0; k < unknowns; ++k)
      s += c[static_cast<size_t>(k)] * P[static_cast<size_t>(2 * k)];
    return s;
  };
  std::vector<Real> brackets = {Real(0)};
  brackets.insert(brackets.end(), nodes.begin(), nodes.end());
  brackets.push_back(Real(1));
  std::vector<Real> zeros;
  for (size_t i = 0; i + 1 < brackets.size(); ++i) {
    Real lo = brackets[i];
    Real hi = brackets[i + 1];
    const bool positiveLow = G(lo) > 0;
    for (int iteration = 0; iteration < precision_bits + 8; ++iteration) {
      const Real mid = (lo + hi) / 2;
      if ((G(mid) > 0) == positiveLow) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    zeros.push_back((lo + hi) / 2);
  }
  return zeros;
}

// The weights of the symmetric rule with positive abscissae x (ascending) and the
// centre, exact for P_0, P_2, ..., P_{2m}: the pair weights, then the centre's.
std::vector<Real> rule_weights(const std::vector<Real>& x) {
  const int m = static_cast<int>(x.size());
  const int size = m + 1;
  std::vector<Real> a(static_cast<size_t>(size * size), Real(0));
  std::vector<Real> b(static_cast<size_t>(size), Real(0));
  b[0] = 2;
  std::vector<Real> P;
  legendre_values(2 * m, Real(0), P);
  for (int r = 0; r < size; ++r)
    a[static_cast<size_t>(r * size + m)] = P[static_cast<size_t>(2 * r)];
  for (int k = 0; k < m; ++k) {
    legendre_values(2 * m, x[static_cast<size_t>(k)], P);
    for (int r = 0; r < size; ++r) {
      a[static_cast<size_t>(r * size + k)] = 2 * P[static_cast<size_t>(2 * r)];
    }
  }
  solve_dense(size, a, b);
  return b;
}

}  // namespace

int main() {
  mpf_set_default_prec(precision_bits);
  std::vector<double> table;
  const Real root = sqrt(Real(3) / 5);
  std::vector<Real> nodes = {root};  // positive abscissae, ascending
  std::vector<Real> order = {root};  // positive abscissae in evaluation order
  table.push_back(nearest_double(root));
  table.push_back(nearest_double(Real(5) / 9));
  table.push_back(nearest_double(Real(8) / 9));
  for (int level = 2; level <= levels; ++level) {
    const int n = 2 * static_cast<int>(nodes.size()) + 1;
    std::vector<Real> added = new_abscissae(nodes, n);
    std::sort(added.begin(), added.end(), std::greater<Real>());
    std::vector<Real> all = nodes;
    all.insert(all.end(), added.begin(), added.end());
    std::sort(all.begin(), all.end());
    const std::vector<Real> weights = rule_weights(all);
    const auto weight_of = [&](const Real& x) {
      const size_t i =
          static_cast<size_t>(std::lower_bound(all.begin(), all.end(), x) - all.begin());
      return nearest_double(weights[i]);
    };
    for (const Real& x : order) table.push_back(weight_of(x));
    for (const Real& x : added) {
      table.push_back(nearest_double(x));
      table.push_back(weight_of(x));
      order.push_back(x);
    }
    table.push_back(nearest_double(weights.back()));
    nodes = all;
  }
  std::printf("// %zu entries\n", table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    std::printf("%.17g,%s", table[i], i % 3 == 2 ? "\n" : " ");
  }
  std::printf("\n");
  return 0;
}
