/*
 * Checks incomplete Cholesky, symmetric Gauss-Seidel and void preconditioners on small symmetric
 * systems, mostly once with double and once with Complex. The usual path is to build a dense
 * matrix, wrap it in a SymmetricSystem, call SetUp and Factorize, then Apply to a right-hand side.
 * The expected result comes from independent arithmetic: a dense product M rebuilt from the
 * factors or the matrix, a plain triangular sweep, or a division worked out entry by entry. Exact
 * comparisons mark places where the order of floating-point operations is part of the expected
 * behaviour; the others allow rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "basic/VX_Check.h"
#include "matrix/SolverTestSupport.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/solver/VX_Preconditioner.h"

namespace {

using vxtest::Complex;
using vxtest::as_complex;
using vxtest::as_scalars;
using vxtest::DenseMatrix;
using vxtest::dense_vector;
using vxtest::scalar;
using vxtest::SymmetricSystem;

// A vector reached only entry by entry (Get and At), as block vectors are.
template <class T>
class EntryVector : public VX_Vector<T> {
 public:
  using Other = typename VX_Vector<T>::Other;
  // Copies v, so the caller's entries are untouched when Apply writes through At.
  explicit EntryVector(const std::vector<T>& v) : VX_Vector<T>(static_cast<int>(v.size())), values(v) {}

  T Get(int i) const override { return values[i]; }
  T& At(int i) override { return values[i]; }
  // The whole-vector operations all end in VX_UNSUPPORTED, so Apply can pass with this type only
  // if it keeps to Get and At.
  VX_Vector<T>& operator+=(const VX_Vector<T>&) override { VX_UNSUPPORTED(); }
  VX_Vector<T>& operator-=(const VX_Vector<T>&) override { VX_UNSUPPORTED(); }
  VX_Vector<T>& operator*=(const T&) override { VX_UNSUPPORTED(); }
  VX_Vector<T>& operator/=(const T&) override { VX_UNSUPPORTED(); }
  VX_Vector<T>& AddScaled(const VX_Vector<T>&, const T&) override { VX_UNSUPPORTED(); }
  VX_Vector<T>& AddScaled(const VX_Vector<Other>&, const Other&) override { VX_UNSUPPORTED(); }
  VX_Vector<Complex>& AddScaledTo(VX_Vector<Complex>&, const Complex&) const override { VX_UNSUPPORTED(); }
  VX_Vector<double>& AddScaledTo(VX_Vector<double>&, const double&) const override { VX_UNSUPPORTED(); }
  T Dot(const VX_Vector<T>&) const override { VX_UNSUPPORTED(); }
  double SquaredNorm() const override { VX_UNSUPPORTED(); }
  void Copy(const VX_Vector<T>&) override { VX_UNSUPPORTED(); }
  void Add(const VX_Vector<T>&) override { VX_UNSUPPORTED(); }
  void Subtract(const VX_Vector<T>&) override { VX_UNSUPPORTED(); }
  void Multiply(const T&) override { VX_UNSUPPORTED(); }
  void Divide(const T&) override { VX_UNSUPPORTED(); }

  std::vector<T> values;
};

void expect_near(const std::vector<Complex>& actual, const std::vector<Complex>& expected,
                 double tolerance) {
  // ASSERT_EQ leaves only this helper, not the calling test. It has to come before the loop, which
  // indexes both vectors by the size of actual.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    // The tolerance bounds the modulus of the difference, so real and imaginary errors count
    // together.
    EXPECT_NEAR(std::abs(actual[i] - expected[i]), 0.0, tolerance) << "entry " << i;
  }
}

// M = (I + L) diag(1/D) (I + L)^T from the preconditioner's factor arrays.
template <class T>
DenseMatrix incomplete_cholesky_product(VX_SymmetricIncompleteCholeskyPreconditioner<T>& pre) {
  const VX_MatrixProfile& profile = *pre.GetProfile();
  const int n = profile.GetDimension();
  DenseMatrix unit(n, std::vector<Complex>(n));
  DenseMatrix diagonal(n, std::vector<Complex>(n));
  for (int i = 0; i < n; ++i) {
    unit[i][i] = 1.0;
    // GetD holds reciprocals of the pivots, so it is inverted again here: a stored 0.25 gives the
    // pivot 4.
    diagonal[i][i] = 1.0 / Complex(pre.GetD()[i]);
    // Stops one short of the row's end, so the last stored entry of a row is never read as part of
    // L; the unit diagonal is set separately above. With row heads 3 and 6, k takes 3 and 4.
    for (auto k = profile.RowHeadData()[i]; k + 1 < profile.RowHeadData()[i + 1]; ++k) {
      unit[i][profile.ColumnData()[k]] = Complex(pre.GetL()[k]);
    }
  }
  return vxtest::dense_product(vxtest::dense_product(unit, diagonal), vxtest::dense_transpose(unit));
}

// A 2-D 5-point Laplace matrix on a 3 x 3 grid: its incomplete factor drops fill.
DenseMatrix laplace_2d_3x3() {
  DenseMatrix a(9, std::vector<Complex>(9));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Numbers the grid row by row: x = 1, y = 2 gives node 7, whose earlier neighbours are 6 and
      // 4.
      const int u = 3 * y + x;
      a[u][u] = Complex(4.0, 0.5);
      // Each coupling is written from its later node into both triangles with the same value, not
      // its conjugate, so the matrix is symmetric rather than Hermitian. The x > 0 test keeps node
      // 3 from coupling to node 2 at the end of the previous grid row.
      if (x > 0) a[u][u - 1] = a[u - 1][u] = Complex(-1.0, 0.25);
      if (y > 0) a[u][u - 3] = a[u - 3][u] = -1.0;
    }
  }
  return a;
}

const std::vector<Complex> rhs9 = {1.0, Complex(2.0, -1.0), -0.5, 3.0, Complex(0.0, 1.0), 0.25, -2.0, 1.5, 0.75};

// An incomplete-Cholesky preconditioner set up on the system of a and factorised with
// the given shift; `result` is what Factorize returned and `shift` the shift after it.
template <class T>
struct Factored {
  Factored(const DenseMatrix& a, double given, bool fixedShift = false)
      : system(a), pre(nullptr), shift(given) {
    // SetUp has to precede Factorize, because it gives the preconditioner the matrix's pattern.
    pre.SetUp(*system.matrix);
    result = pre.Factorize(*system.matrix, fixedShift, shift);
  }
  // Declared before pre, so it is built first and destroyed last, and the matrix outlives the
  // preconditioner set up on it.
  SymmetricSystem<T> system;
  VX_SymmetricIncompleteCholeskyPreconditioner<T> pre;
  // Passed to Factorize as an in-out argument: it goes in as the given shift and comes back as the
  // one used.
  double shift;
  int result = 0;
};

// Applies the preconditioner to rhs9, as a dense vector and as a vector reached entry
// by entry, and checks M z = r for the dense one and equal values for the other.
template <class T>
void expect_apply_inverts(VX_MatrixPreconditioner<T>& pre, const DenseMatrix& m) {
  auto rv = dense_vector<T>(rhs9);
  VX_DenseVector<T> z(9);
  pre.Apply(*rv, z);
  // Compares with the entries of rv rather than rhs9, so the right-hand side has gone through the
  // same conversion to T as the vector that was applied.
  expect_near(vxtest::dense_multiply(m, as_complex(z)), as_complex(*rv), 1e-13);

  std::vector<T> r_entries;
  for (const Complex& v : rhs9) r_entries.push_back(scalar<T>(v));
  EntryVector<T> r_entry(r_entries);
  EntryVector<T> z_entry(std::vector<T>(9));
  pre.Apply(r_entry, z_entry);
  // Exact equality: entry-wise access must lead to the same arithmetic in the same order as the
  // dense path.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(z_entry.values[i], z.Get(i));
}

template <class T>
class PreconditionerTest : public ::testing::Test {};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(PreconditionerTest, Scalars);

TYPED_TEST(PreconditionerTest, IncompleteCholeskyOfADiagonalMatrixHasReciprocalPivots) {
  using T = TypeParam;
  const std::vector<Complex> diagonal = {Complex(2.0, 1.0), Complex(4.0, -1.0), Complex(0.5, 0.5)};
  DenseMatrix a(3, std::vector<Complex>(3));
  for (int i = 0; i < 3; ++i) a[i][i] = diagonal[i];
  Factored<T> f(a, 1.0);
  ASSERT_EQ(f.result, 0);
  // The smallest real part, 0.5, is far above the 1e-6 pivot limit, so nothing raises the shift.
  EXPECT_EQ(f.shift, 1.0);

  const std::vector<Complex> r = {3.0, Complex(-1.0, 2.0), 0.5};
  auto rv = dense_vector<T>(r);
  VX_DenseVector<T> z(3);
  f.pre.Apply(*rv, z);
  for (int i = 0; i < 3; ++i) {
    const T d = scalar<T>(diagonal[i]);
    // With Complex the first diagonal 2 + i gives D = 0.4 - 0.2i, and the solution entry for r = 3
    // is 1.2 - 0.6i.
    EXPECT_NEAR(std::abs(f.pre.GetD()[i] - T(1.0) / d), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(z.Get(i) - scalar<T>(r[i]) / d), 0.0, 1e-14);
  }
}

TYPED_TEST(PreconditionerTest, IncompleteCholeskyOfATridiagonalMatrixIsExact) {
  using T = TypeParam;
  DenseMatrix a = vxtest::laplace_1d(6);
  // Gives each row a different imaginary part in the Complex case, so the pivots are not simply
  // real.
  for (int i = 0; i < 6; ++i) a[i][i] += Complex(0.0, 0.5 * i);
  Factored<T> f(a, 1.0);
  ASSERT_EQ(f.result, 0);

  const std::vector<Complex> r(rhs9.begin(), rhs9.begin() + 6);
  auto rv = dense_vector<T>(r);
  VX_DenseVector<T> z(6);
  f.pre.Apply(*rv, z);
  // Without fill the factor is the complete one: A z = r.
  expect_near(vxtest::dense_multiply(as_scalars<T>(a), as_complex(z)), as_complex(*rv), 1e-13);
}

TYPED_TEST(PreconditionerTest, IncompleteCholeskyApplyInvertsTheProductOfItsFactors) {
  using T = TypeParam;
  const DenseMatrix a = as_scalars<T>(laplace_2d_3x3());
  Factored<T> f(a, 0.0);
  ASSERT_EQ(f.result, 0);
  // A given shift of 0 is lifted to 1, which leaves the diagonal unscaled; only then can M match A
  // on the diagonal below.
  EXPECT_EQ(f.shift, 1.0);

  const DenseMatrix m = incomplete_cholesky_product(f.pre);
  // Without fill M agrees with A on A's pattern and differs from it elsewhere.
  bool differs = false;
  for (int i = 0; i < 9; ++i) {
    // M and A are both symmetric, so the lower triangle is enough.
    for (int j = 0; j <= i; ++j) {
      if (a[i][j] != Complex(0.0) || i == j) {
        EXPECT_NEAR(std::abs(m[i][j] - a[i][j]), 0.0, 1e-13) << i << "," << j;
      } else if (std::abs(m[i][j]) > 1e-3) {
        // Dropped fill shows up here. Taking real parts, node 0 couples to 1 and 3 with -1 over a
        // pivot of 4, so m[3][1] = (-0.25) * 4 * (-0.25) = 0.25 where A has zero.
        differs = true;
      }
    }
  }
  EXPECT_TRUE(differs);
  expect_apply_inverts(f.pre, m);
}

// The sweeps in their plain form, straight from the factor arrays: forward
// substitution, inverse pivots, backward substitution.
template <class T>
std::vector<T> plain_sweeps(VX_SymmetricIncompleteCholeskyPreconditioner<T>& pre, const std::vector<T>& r) {
  const VX_MatrixProfile& profile = *pre.GetProfile();
  const auto* head = profile.RowHeadData();
  const unsigned int* col = profile.ColumnData();
  const T* L = pre.GetL();
  const int n = profile.GetDimension();
  std::vector<T> z(r);
  for (int i = 0; i < n; ++i) {
    // Rows must go upwards: the columns read lie below i, so their z values are already final.
    for (auto k = head[i]; k + 1 < head[i + 1]; ++k) z[i] -= L[k] * z[col[k]];
  }
  // A multiplication, since D already stores the reciprocal pivots.
  for (int i = 0; i < n; ++i) z[i] *= pre.GetD()[i];
  // Rows must go downwards. Row i of L serves as column i of its transpose, so z[i] is final once
  // all later rows have subtracted their share, and is then spread to the earlier columns.
  for (int i = n - 1; i >= 0; --i) {
    for (auto k = head[i]; k + 1 < head[i + 1]; ++k) z[col[k]] -= L[k] * z[i];
  }
  return z;
}

TYPED_TEST(PreconditionerTest, ApplyGivesThePlainSweepsBitForBit) {
  using T = TypeParam;
  // Rows whose last entry is the previous column (their sweep results are carried to
  // the next row), rows without it, a row with no entry below the diagonal and
  // bandwidths of 1 and more.
  const int n = 9;
  // Columns below the diagonal for each row: rows 1, 2, 4, 5 and 8 contain the previous column,
  // rows 3 and 7 have entries but not that one, and rows 0 and 6 are empty.
  const std::vector<std::vector<int>> lower = {{}, {0}, {1}, {0}, {1, 3}, {2, 4}, {}, {3, 5}, {6, 7}};
  DenseMatrix a(n, std::vector<Complex>(n));
  for (int i = 0; i < n; ++i) {
    // Diagonals from 5 upwards outweigh the off-diagonal entries of every row, which keeps the
    // pivots well away from zero.
    a[i][i] = Complex(5.0 + 0.1 * i, 0.3);
    for (int j : lower[static_cast<size_t>(i)]) a[i][j] = a[j][i] = Complex(-0.7 - 0.05 * (i + j), 0.1 * j);
  }
  a = as_scalars<T>(a);
  for (const DenseMatrix& m : {a, as_scalars<T>(vxtest::laplace_1d(n))}) {
    Factored<T> f(m, 1.0);
    ASSERT_EQ(f.result, 0);
    std::vector<T> r;
    for (const Complex& v : rhs9) r.push_back(scalar<T>(v));
    auto rv = dense_vector<T>(rhs9);
    VX_DenseVector<T> z(n);
    f.pre.Apply(*rv, z);
    const std::vector<T> expected = plain_sweeps(f.pre, r);
    for (int i = 0; i < n; ++i) EXPECT_EQ(z.Get(i), expected[static_cast<size_t>(i)]) << "entry " << i;
  }
}

TYPED_TEST(PreconditionerTest, TheShiftStartsAtOneOrTheGivenValueWhenPivotsStayLarge) {
  using T = TypeParam;
  // Values below 1 are lifted to 1 and larger ones kept: 0.5 ends as 1.0, while 1.3 stays and
  // gives D[0] = 1 / 2.6.
  for (double given : {0.0, 0.5, 1.0, 1.3}) {
    Factored<T> f(vxtest::laplace_1d(5), given);
    ASSERT_EQ(f.result, 0);
    const double expected = std::max(1.0, given);
    EXPECT_EQ(f.shift, expected);
    // The first pivot is the shifted diagonal.
    EXPECT_NEAR(std::abs(f.pre.GetD()[0] - T(1.0 / (2.0 * expected))), 0.0, 1e-15);
  }
}

TYPED_TEST(PreconditionerTest, ASmallPositivePivotRaisesTheShiftInStepsOfOneHundredth) {
  using T = TypeParam;
  // 5e-7 reaches 1e-6 near a shift of 2, and 2e-7 only around the cap of 5. 1e-7 is still at about
  // 5e-7 when the cap ends the search, yet Factorize must return 0.
  for (double first : {5e-7, 2e-7, 1e-7}) {
    DenseMatrix a = vxtest::laplace_1d(4);
    a[0][0] = Complex(first, 0.25);
    // Decouples row 0, so the huge reciprocal of its pivot cannot reach row 1, whose pivot is then
    // just its own shifted diagonal.
    a[0][1] = a[1][0] = 0.0;
    Factored<T> f(a, 1.0);
    ASSERT_EQ(f.result, 0);

    // The same steps as the rule: from 1.0 by 0.01 while the pivot stays below 1e-6,
    // up to the first value not below 5.
    double expected = 1.0;
    while (first * expected < 1e-6 && expected < 5.0) expected += 0.01;
    // Exact only because the loop above repeats the additions; 1.0 + 0.01 * k could round
    // differently.
    EXPECT_EQ(f.shift, expected) << first;
    // The limit looks at the real part alone, so the imaginary 0.25 does not prevent the raise,
    // but the shift scales both parts.
    const T pivot = scalar<T>(Complex(first, 0.25)) * expected;
    // The tolerance is relative, because D[0] is around 1e6 for double but only of order 1 for
    // Complex.
    EXPECT_NEAR(std::abs(f.pre.GetD()[0] - T(1.0) / pivot), 0.0, 1e-9 * std::abs(T(1.0) / pivot));
    // The other rows use the same, raised shift.
    EXPECT_NEAR(std::abs(f.pre.GetD()[1] - T(1.0 / (2.0 * expected))), 0.0, 1e-15);
  }
}

TYPED_TEST(PreconditionerTest, AZeroPivotStopsAFixedShiftAndIsAcceptedOtherwise) {
  using T = TypeParam;
  DenseMatrix a(3, std::vector<Complex>(3));
  a[0][0] = 1.0;
  a[2][2] = 2.0;
  Factored<T> f(a, 1.0, true);
  // The zero pivot sits at index 1, the entry left unset above; a return of 0 would mean success.
  EXPECT_EQ(f.result, 2);

  // Factorize may change the shift it is given, so it is reset before the second run on the same
  // set-up.
  f.shift = 1.0;
  EXPECT_EQ(f.pre.Factorize(*f.system.matrix, false, f.shift), 0);
  EXPECT_EQ(f.shift, 1.0);
  // Covers both infinity and NaN, since a division by a zero pivot may give either.
  EXPECT_FALSE(std::isfinite(std::abs(f.pre.GetD()[1])));
}

TYPED_TEST(PreconditionerTest, NegativeDiagonalsAreNeverShifted) {
  using T = TypeParam;
  DenseMatrix a(3, std::vector<Complex>(3));
  a[0][0] = -2.0;
  a[1][1] = -1e-9;
  a[2][2] = 3.0;
  Factored<T> f(a, 1.5);
  // Neither the negative sign nor the tiny size of -1e-9 triggers a raise or a failure; only the
  // positive 3 is scaled, to 4.5.
  ASSERT_EQ(f.result, 0);
  EXPECT_EQ(f.shift, 1.5);
  EXPECT_EQ(f.pre.GetD()[0], T(-0.5));
  EXPECT_EQ(f.pre.GetD()[1], T(1.0) / T(-1e-9));
  EXPECT_EQ(f.pre.GetD()[2], T(1.0) / T(3.0 * 1.5));
}

TYPED_TEST(PreconditionerTest, GaussSeidelInvertsItsSymmetricSweepProduct) {
  using T = TypeParam;
  const DenseMatrix a = as_scalars<T>(laplace_2d_3x3());
  SymmetricSystem<T> system(a);
  VX_SymmetricGaussSeidelPreconditioner<T> pre(nullptr);
  pre.SetUp(*system.matrix);
  double shift = 1.0;
  EXPECT_EQ(pre.Factorize(*system.matrix, false, shift), 0);
  // The set-up gives the preconditioner the matrix's pattern.
  ASSERT_EQ(pre.GetProfile()->GetDimension(), 9);
  EXPECT_EQ(pre.GetProfile()->NumEntries(), system.profile->NumEntries());

  // M = (D + L) D^-1 (D + L)^T.
  DenseMatrix lower(9, std::vector<Complex>(9));
  DenseMatrix inverse(9, std::vector<Complex>(9));
  for (int i = 0; i < 9; ++i) {
    inverse[i][i] = 1.0 / a[i][i];
    // Includes the diagonal, so this is D + L and not a unit factor as in the Cholesky product. M
    // therefore differs from A even on the diagonal: with real parts only, m[1][1] is 4 + 1/4.
    for (int j = 0; j <= i; ++j) lower[i][j] = a[i][j];
  }
  const DenseMatrix m =
      vxtest::dense_product(vxtest::dense_product(lower, inverse), vxtest::dense_transpose(lower));
  expect_apply_inverts(pre, m);
}

TYPED_TEST(PreconditionerTest, GaussSeidelOfADiagonalMatrixDividesAndVoidCopies) {
  using T = TypeParam;
  DenseMatrix a(3, std::vector<Complex>(3));
  a[0][0] = 2.0;
  a[1][1] = Complex(4.0, 2.0);
  a[2][2] = -0.5;
  SymmetricSystem<T> system(a);
  const std::vector<Complex> r = {1.0, Complex(2.0, 1.0), 3.0};
  auto rv = dense_vector<T>(r);

  VX_SymmetricGaussSeidelPreconditioner<T> gauss_seidel(nullptr);
  gauss_seidel.SetUp(*system.matrix);
  VX_DenseVector<T> z(3);
  // Applied straight after SetUp, without Factorize. With no off-diagonal entries M reduces to D,
  // so the third entry is 3 / -0.5 = -6.
  gauss_seidel.Apply(*rv, z);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(std::abs(z.Get(i) - scalar<T>(r[i]) / scalar<T>(a[i][i])), 0.0, 1e-15);
  }

  VX_VoidPreconditioner<T> identity(nullptr);
  identity.SetUp(*system.matrix);
  double shift = 1.0;
  EXPECT_EQ(identity.Factorize(*system.matrix, true, shift), 0);
  VX_DenseVector<T> copy(3);
  identity.Apply(*rv, copy);
  // Exact, because a copy involves no rounding.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(copy.Get(i), rv->Get(i));
}

// Runs for Complex only, as it needs a pivot with a zero real part and a nonzero imaginary one.
// With the shift fixed at 2, the diagonal i keeps its reciprocal -i, while 1 becomes 2 and gives
// 0.5.
TEST(ComplexPreconditionerTest, AFixedShiftFailsOnlyWhenBothPartsOfThePivotAreZero) {
  DenseMatrix a(2, std::vector<Complex>(2));
  a[0][0] = Complex(0.0, 1.0);
  a[1][1] = Complex(1.0, 0.0);
  Factored<Complex> f(a, 2.0, true);
  EXPECT_EQ(f.result, 0);
  // A diagonal without positive real part is not shifted; the positive one is.
  EXPECT_EQ(f.pre.GetD()[0], Complex(1.0) / Complex(0.0, 1.0));
  EXPECT_EQ(f.pre.GetD()[1], Complex(0.5, 0.0));
}

}  // namespace
