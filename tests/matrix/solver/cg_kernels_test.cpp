#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

#include "matrix/solver/VX_CG_Kernels.h"

namespace {

using Complex = std::complex<double>;
using Head = unsigned long long;
using vx_kernel::multiply;

// A random lower-triangle pattern, each row ending with its diagonal. The rows below
// the diagonal hold lengths that meet the edges of vector and cache-line widths (0, 1,
// 7, 8, 9, 17), long rows (30) and random ones, their columns drawn without
// repeats from the `reach` columns before the row; about half of the rows end in the
// previous column. The last rows take the listed lengths in turn as well.
struct Pattern {
  int n = 0;
  int bandwidth = 0;
  std::vector<Head> heads{0};
  std::vector<unsigned int> cols;
};

struct Shape {
  int n;
  int reach;
};
// Short and long patterns, of narrow and wide reach.
const Shape shapes[] = {{40, 12}, {3000, 60}, {3000, 2500}};

Pattern random_pattern(const Shape& shape, std::mt19937& random) {
  const int n = shape.n;
  const int reach = shape.reach;
  static const int lengths[] = {0, 1, 7, 8, 9, 17, 30};
  Pattern p;
  p.n = n;
  std::vector<unsigned int> row;
  for (int i = 0; i < n; ++i) {
    const int pick = i >= n - 7 ? n - 1 - i : static_cast<int>(random() % 9);
    int length = pick < 7 ? lengths[pick] : static_cast<int>(random() % 20);
    const int low = std::max(0, i - reach);
    length = std::min(length, i - low);
    row.clear();
    if (length > 0 && random() % 2 == 0) row.push_back(static_cast<unsigned int>(i - 1));
    while (static_cast<int>(row.size()) < length) {
      const auto c = static_cast<unsigned int>(low + static_cast<int>(random() % (i - low)));
      if (std::find(row.begin(), row.end(), c) == row.end()) row.push_back(c);
    }
    std::sort(row.begin(), row.end());
    p.cols.insert(p.cols.end(), row.begin(), row.end());
    p.cols.push_back(static_cast<unsigned int>(i));
    p.heads.push_back(p.cols.size());
  }
  p.bandwidth = vx_cg_kernel::lower_bandwidth(n, p.heads.data(), p.cols.data());
  return p;
}

template <class T>
T random_value(std::mt19937& random, double low, double high);
template <>
double random_value<double>(std::mt19937& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}
template <>
Complex random_value<Complex>(std::mt19937& random, double low, double high) {
  const double re = random_value<double>(random, low, high);
  return Complex(re, random_value<double>(random, low, high));
}

template <class T>
std::vector<T> random_values(size_t count, std::mt19937& random, double low, double high) {
  std::vector<T> v(count);
  for (T& x : v) x = random_value<T>(random, low, high);
  return v;
}

// The product the fused pass forms, in two plain passes: q_i = 0 + (a_ii p_i + the
// row's sum in column order) first, then every row's scatters added in row order.
template <class T>
std::vector<T> plain_product(const Pattern& m, const std::vector<T>& a, const std::vector<T>& p) {
  std::vector<T> q(static_cast<size_t>(m.n));
  for (int i = 0; i < m.n; ++i) {
    const Head d = m.heads[i + 1] - 1;
    T s = T(0.0);
    for (Head k = m.heads[i]; k < d; ++k) s += multiply(p[m.cols[k]], a[k]);
    q[i] = T(0.0) + (multiply(a[d], p[i]) + s);
  }
  for (int i = 0; i < m.n; ++i) {
    for (Head k = m.heads[i]; k + 1 < m.heads[i + 1]; ++k) q[m.cols[k]] += multiply(a[k], p[i]);
  }
  return q;
}

// Forward substitution, diagonal and backward substitution one after the other.
template <class T>
std::vector<T> plain_sweeps(const Pattern& m, const std::vector<T>& L, const std::vector<T>& D,
                            const std::vector<T>& r) {
  std::vector<T> z(static_cast<size_t>(m.n));
  for (int i = 0; i < m.n; ++i) {
    T s = r[i];
    for (Head k = m.heads[i]; k + 1 < m.heads[i + 1]; ++k) s -= multiply(L[k], z[m.cols[k]]);
    z[i] = s;
  }
  for (int i = 0; i < m.n; ++i) z[i] = multiply(z[i], D[i]);
  for (int i = m.n - 1; i >= 0; --i) {
    for (Head k = m.heads[i]; k + 1 < m.heads[i + 1]; ++k) z[m.cols[k]] -= multiply(L[k], z[i]);
  }
  return z;
}

// Runs body(pattern, random) on a random pattern of each shape.
template <class Body>
void on_each_shape(unsigned int seed, Body body) {
  std::mt19937 random(seed);
  for (const Shape shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.n << " rows, reach " << shape.reach);
    body(random_pattern(shape, random), random);
  }
}

template <class T>
class CgKernelsTest : public ::testing::Test {};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(CgKernelsTest, Scalars);

TYPED_TEST(CgKernelsTest, TheFusedProductPassGivesThePlainValuesBitForBit) {
  using T = TypeParam;
  on_each_shape(11, [](const Pattern& m, std::mt19937& random) {
    const std::vector<T> a = random_values<T>(m.cols.size(), random, -1.0, 1.0);
    const std::vector<T> z = random_values<T>(static_cast<size_t>(m.n), random, -1.0, 1.0);
    const std::vector<T> old = random_values<T>(static_cast<size_t>(m.n), random, -1.0, 1.0);
    const T beta = random_value<T>(random, 0.1, 0.9);
    std::vector<unsigned char> flags(static_cast<size_t>(m.n));
    for (unsigned char& f : flags) f = static_cast<unsigned char>(random() % 2);

    for (const bool update : {false, true}) {
      std::vector<T> p = old;
      if (update) {
        for (int i = 0; i < m.n; ++i) p[i] = multiply(beta, p[i]) + z[i];
      }
      const std::vector<T> want = plain_product(m, a, p);
      const unsigned char* flagged = flags.data();
      for (const unsigned char* f : {static_cast<const unsigned char*>(nullptr), flagged}) {
        T dot = T(0.0);
        for (int i = 0; i < m.n; ++i)
          if (!f || f[i]) dot += multiply(p[i], want[i]);
        std::vector<T> dir = old;
        std::vector<T> q(static_cast<size_t>(m.n), T(7.0));
        const T got = vx_cg_kernel::direction_product(m.n, m.bandwidth, m.heads.data(),
                                                      m.cols.data(), a.data(), z.data(), dir.data(),
                                                      q.data(), update, beta, f);
        EXPECT_EQ(got, dot) << "update " << update << " flags " << (f != nullptr);
        EXPECT_EQ(dir, p);
        EXPECT_EQ(q, want);
      }
      std::vector<T> dir = old;
      std::vector<T> q(static_cast<size_t>(m.n), T(7.0));
      vx_cg_kernel::direction_and_product(m.n, m.heads.data(), m.cols.data(), a.data(), z.data(),
                                          dir.data(), q.data(), update, beta);
      EXPECT_EQ(dir, p);
      EXPECT_EQ(q, want);
    }
  });
}

TYPED_TEST(CgKernelsTest, TheIncompleteCholeskySweepsGiveThePlainValuesBitForBit) {
  using T = TypeParam;
  on_each_shape(23, [](const Pattern& m, std::mt19937& random) {
    // Small factor entries keep the long sweeps finite.
    const std::vector<T> L = random_values<T>(m.cols.size(), random, -0.1, 0.1);
    const std::vector<T> D = random_values<T>(static_cast<size_t>(m.n), random, 0.5, 1.5);
    const std::vector<T> r = random_values<T>(static_cast<size_t>(m.n), random, -1.0, 1.0);
    std::vector<T> z(static_cast<size_t>(m.n), T(7.0));
    vx_cg_kernel::incomplete_cholesky_apply(m.n, m.bandwidth, m.heads.data(), m.cols.data(),
                                            L.data(), D.data(), r.data(), z.data());
    EXPECT_EQ(z, plain_sweeps(m, L, D, r));
  });
}

}  // namespace
