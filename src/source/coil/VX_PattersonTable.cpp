// Patterson's nested extensions of the 3-point Gauss rule, recomputed from their
// definition (T. N. L. Patterson, "The optimum addition of points to quadrature
// formulae", Math. Comp. 22 (1968) 847-856; the rules of his Algorithm 468, QUAD): the
// 2n + 1 point rule keeps the n points of the rule before it and adds the n + 1 zeros
// of the polynomial G of degree n + 1 that is orthogonal to every polynomial of degree
// n under the weight pi_n, the node polynomial of the old points.
//
// The conditions on G are badly conditioned in any polynomial basis (digits are lost
// fast from level to level), so the table is computed once in quadruple precision
// (GCC's __float128, plain arithmetic only) and rounded to double: G in Legendre form
// from the orthogonality conditions (exact Gauss-Legendre sums), its zeros bisected
// between the old points (they interlace), the weights of each rule from its exactness
// for P_0, P_2, ... in Legendre form. Quadruple precision carries this through the
// 127-point rule (level 6); the 255-point rule of level 7 needs more digits than it
// has, so the table holds levels 1 to 6 (189 entries) and the nested rules stop there.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "basic/VX_Check.h"
#include "source/coil/VX_Integrator.h"

namespace {

using Real = __float128;

Real absolute(Real x) { return x < 0 ? -x : x; }

Real square_root(Real v) {
  Real r = std::sqrt(static_cast<double>(v));
  for (int i = 0; i < 4; ++i) r = 0.5 * (r + v / r);
  return r;
}

// P_0 .. P_n at x; p holds n + 1 values.
void legendre_values(int n, Real x, Real* p) {
  p[0] = 1;
  if (n > 0) p[1] = x;
  for (int k = 2; k <= n; ++k) p[k] = ((2 * k - 1) * x * p[k - 1] - (k - 1) * p[k - 2]) / k;
}

// The positive abscissae and their weights of the n-point Gauss-Legendre rule (n even
// here), by Newton's method on P_n from the double-precision guesses.
void gauss_legendre(int n, std::vector<Real>& x, std::vector<Real>& w) {
  std::vector<Real> p(static_cast<size_t>(n) + 1);
  x.clear();
  w.clear();
  for (int i = 0; i < n / 2; ++i) {
    Real t = std::cos(3.14159265358979323846 * (i + 0.75) / (n + 0.5));
    Real derivative = 0;
    for (int iteration = 0; iteration < 8; ++iteration) {
      legendre_values(n, t, p.data());
      derivative =
          n * (t * p[static_cast<size_t>(n)] - p[static_cast<size_t>(n) - 1]) / (t * t - 1);
      t -= p[static_cast<size_t>(n)] / derivative;
    }
    legendre_values(n, t, p.data());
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
  std::vector<Real> a(static_cast<size_t>(unknowns * unknowns), 0);
  std::vector<Real> c(static_cast<size_t>(unknowns), 0);
  std::vector<Real> P(static_cast<size_t>(n) + 2);
  for (size_t j = 0; j < qx.size(); ++j) {
    // pi_n G P_k is even, so the positive half of the rule gives half the integral.
    const Real x = qx[j];
    Real node = x;
    for (Real y : nodes) node *= (x * x - y * y) * 4;
    legendre_values(n + 1, x, P.data());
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
  const auto G = [&](Real x) {
    legendre_values(n + 1, x, P.data());
    Real s = P[static_cast<size_t>(n + 1)];
    for (int k = 0; k < unknowns; ++k)
      s += c[static_cast<size_t>(k)] * P[static_cast<size_t>(2 * k)];
    return s;
  };
  std::vector<Real> brackets = {0};
  brackets.insert(brackets.end(), nodes.begin(), nodes.end());
  brackets.push_back(1);
  std::vector<Real> zeros;
  for (size_t i = 0; i + 1 < brackets.size(); ++i) {
    Real lo = brackets[i];
    Real hi = brackets[i + 1];
    const bool positiveLow = G(lo) > 0;
    for (int iteration = 0; iteration < 120; ++iteration) {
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
  std::vector<Real> a(static_cast<size_t>(size * size));
  std::vector<Real> b(static_cast<size_t>(size), 0);
  b[0] = 2;
  std::vector<Real> P(static_cast<size_t>(2 * m) + 1);
  legendre_values(2 * m, 0, P.data());
  for (int r = 0; r < size; ++r)
    a[static_cast<size_t>(r * size + m)] = P[static_cast<size_t>(2 * r)];
  for (int k = 0; k < m; ++k) {
    legendre_values(2 * m, x[static_cast<size_t>(k)], P.data());
    for (int r = 0; r < size; ++r)
      a[static_cast<size_t>(r * size + k)] = 2 * P[static_cast<size_t>(2 * r)];
  }
  solve_dense(size, a, b);
  return b;
}

struct Patterson {
  double table[patterson_table_size];

  Patterson() {
    int p = 0;
    const Real root = square_root(Real(3) / 5);
    std::vector<Real> nodes = {root};  // positive abscissae, ascending
    std::vector<Real> order = {root};  // positive abscissae in evaluation order
    table[p++] = static_cast<double>(root);
    table[p++] = static_cast<double>(Real(5) / 9);
    table[p++] = static_cast<double>(Real(8) / 9);
    for (int level = 2; level <= patterson_max_level; ++level) {
      const int n = 2 * static_cast<int>(nodes.size()) + 1;
      std::vector<Real> added = new_abscissae(nodes, n);
      std::sort(added.begin(), added.end(), std::greater<Real>());
      std::vector<Real> all = nodes;
      all.insert(all.end(), added.begin(), added.end());
      std::sort(all.begin(), all.end());
      const std::vector<Real> weights = rule_weights(all);
      const auto weight_of = [&](Real x) {
        const size_t i =
            static_cast<size_t>(std::lower_bound(all.begin(), all.end(), x) - all.begin());
        return static_cast<double>(weights[i]);
      };
      for (Real x : order) table[p++] = weight_of(x);
      for (Real x : added) {
        table[p++] = static_cast<double>(x);
        table[p++] = weight_of(x);
        order.push_back(x);
      }
      table[p++] = static_cast<double>(weights.back());
      nodes = all;
    }
    VX_CHECK(p == patterson_table_size);
  }
};

}  // namespace

const double* patterson_table() {
  static const Patterson patterson;
  return patterson.table;
}
