#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "matrix/dense/VX_DenseSolvers.h"

namespace {

// Column-major product of two n x n matrices.
std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b, int n) {
  std::vector<double> c(static_cast<size_t>(n * n), 0.0);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < n; ++i) c[j * n + i] += a[k * n + i] * b[j * n + k];
    }
  }
  return c;
}

struct InversionCase {
  const char* name;
  int n;
  std::vector<double> a;         // column-major
  std::vector<double> inverse;   // column-major, empty: checked through A A^-1 = I
  double det;
};

TEST(InvertFullPivot, InvertsInPlaceAndGivesTheDeterminant) {
  const InversionCase cases[] = {
      {"1 x 1", 1, {4.0}, {0.25}, 4.0},
      // The first pivot is A(2, 1): A(1, 2) only ties with it. The row interchange
      // negates, so the pivots are 1 and -1.
      {"swap", 2, {0, 1, 1, 0}, {0, 1, 1, 0}, -1.0},
      // Cyclic permutation: needs a row interchange, then a column interchange.
      {"cycle", 3, {0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, 1.0},
      // Rows (1, 3, 0), (2, 4, 1), (0, 5, 6): pivots off the diagonal, determinant -17.
      {"general", 3, {1, 2, 0, 3, 4, 5, 0, 1, 6}, {}, -17.0},
      {"diagonal", 2, {-2, 0, 0, 8}, {-0.5, 0, 0, 0.125}, -16.0},
  };
  for (const InversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a = c.a;
    std::vector<int> l(static_cast<size_t>(c.n)), m(static_cast<size_t>(c.n));
    double det = 0.0;
    invert_full_pivot(a.data(), c.n, det, l.data(), m.data());
    EXPECT_NEAR(det, c.det, 1e-12 * std::fabs(c.det));
    if (!c.inverse.empty()) {
      for (size_t k = 0; k < a.size(); ++k) EXPECT_DOUBLE_EQ(a[k], c.inverse[k]) << k;
    } else {
      const std::vector<double> identity = product(c.a, a, c.n);
      for (int j = 0; j < c.n; ++j) {
        for (int i = 0; i < c.n; ++i) {
          EXPECT_NEAR(identity[j * c.n + i], i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        }
      }
    }
  }
}

TEST(InvertFullPivot, TieKeepsTheElementFoundFirstColumnByColumn) {
  std::vector<double> a = {0, 1, 1, 0};
  int l[2], m[2];
  double det = 0.0;
  invert_full_pivot(a.data(), 2, det, l, m);
  // A(2, 1) (0-based row 1, column 0) wins over the equal A(1, 2).
  EXPECT_EQ(l[0], 1);
  EXPECT_EQ(m[0], 0);
}

TEST(InvertFullPivot, ZeroPivotGivesDeterminantZeroAndEmptyOrderGivesOne) {
  std::vector<double> zeroColumn = {1, 2, 0, 0};
  int l[2], m[2];
  double det = 7.0;
  invert_full_pivot(zeroColumn.data(), 2, det, l, m);
  EXPECT_EQ(det, 0.0);

  std::vector<double> singular = {1, 2, 2, 4};
  invert_full_pivot(singular.data(), 2, det, l, m);
  EXPECT_EQ(det, 0.0);

  det = 7.0;
  invert_full_pivot(nullptr, 0, det, nullptr, nullptr);
  EXPECT_EQ(det, 1.0);
}

// Packs the upper triangle of the row-major n x n matrix by rows with leading
// dimension n1; unused slots hold the sentinel.
std::vector<double> pack(const std::vector<double>& full, int n, int n1, double sentinel) {
  std::vector<double> packed;
  for (int k = 0; k < n1; ++k) {
    for (int c = k; c < n1; ++c) packed.push_back(k < n && c < n ? full[k * n + c] : sentinel);
  }
  return packed;
}

TEST(SLU1, FactorsAndSolvesThe2x2Example) {
  std::vector<double> a = {4, 2, 3};
  double w[2];
  double eps = 1e-10;
  int ier = -5;
  SLU1(a.data(), 2, 2, eps, w, ier);
  EXPECT_EQ(ier, 0);
  // Row 0 keeps its values; the second pivot is 3 - 2 * 2 / 4.
  EXPECT_EQ(a, (std::vector<double>{4, 2, 2}));
  double b[2] = {2, 1};
  slu1_solve(a.data(), 2, 2, b);
  EXPECT_DOUBLE_EQ(b[0], 0.5);
  EXPECT_DOUBLE_EQ(b[1], 0.0);
}

TEST(SLU1, LeadingDimensionLargerThanOrderLeavesTheSpareSlotsAlone) {
  // Symmetric, not definite (the elimination takes no interchanges, so any matrix
  // with non-zero leading minors works).
  const int n = 4;
  const std::vector<double> full = {4, 1, 2, 0,  //
                                    1, -3, 0, 1,  //
                                    2, 0, 5, 2,   //
                                    0, 1, 2, 6};
  const std::vector<double> x = {1, -2, 0.5, 3};
  for (int n1 : {4, 6}) {
    SCOPED_TRACE(n1);
    const double sentinel = 12345.0;
    std::vector<double> a = pack(full, n, n1, sentinel);
    std::vector<double> w(static_cast<size_t>(n));
    double eps = 1e-10;
    int ier = -5;
    SLU1(a.data(), n, n1, eps, w.data(), ier);
    ASSERT_EQ(ier, 0);
    std::vector<double> b(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) b[i] += full[i * n + j] * x[j];
    }
    slu1_solve(a.data(), n, n1, b.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-13) << i;
    const std::vector<double> untouched = pack(full, n, n1, sentinel);
    for (size_t k = 0, row = 0; row < static_cast<size_t>(n1); ++row) {
      for (size_t c = row; c < static_cast<size_t>(n1); ++c, ++k) {
        if (c >= static_cast<size_t>(n)) {
          EXPECT_EQ(a[k], sentinel) << row << "," << c;
        }
      }
    }
  }
}

TEST(SLU1, ReportsSmallPivotsAndInvalidArguments) {
  struct Case {
    const char* name;
    int n, n1;
    std::vector<double> a;
    int ier;
    std::string printed;
  };
  const Case cases[] = {
      {"singular second pivot", 2, 2, {1, 1, 1}, 2, ""},
      {"zero first pivot", 2, 2, {0, 1, 1}, 1, ""},
      {"pivot at the tolerance", 1, 1, {1e-10}, 1, ""},
      {"order 0", 0, 0, {0}, -1, "  (SUBR. SLU1)  INVALID ARGUMENT.  N1, N = 0 0\n"},
      {"leading dimension below order", 2, 1, {1, 0, 1}, -1,
       "  (SUBR. SLU1)  INVALID ARGUMENT.  N1, N = 1 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a = c.a;
    std::vector<double> w(3);
    double eps = 1e-10;
    int ier = 99;
    ::testing::internal::CaptureStdout();
    SLU1(a.data(), c.n, c.n1, eps, w.data(), ier);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(ier, c.ier);
  }
}

TEST(SLU1, NegativeToleranceIsReplacedAndWrittenBack) {
  std::vector<double> a = {1e-15, 0, 1};
  double w[2];
  double eps = -1.0;
  int ier = 99;
  SLU1(a.data(), 2, 2, eps, w, ier);
  EXPECT_EQ(eps, 3.52e-15);
  EXPECT_EQ(ier, 1);  // 1e-15 is below the replaced tolerance
}

}  // namespace
