/*
 * Checks the symmetric sparse matrix, which stores only the lower triangle with its diagonal, and
 * the asymmetric one, which keeps a second array for the upper triangle over the same profile.
 * Products are compared with a dense reference that also models the first-row setting and the flag
 * mask. Scaling goes through a small scaler that only holds the factor array, which the matrix
 * fills in ScaleSymmetric and reads in Unscale, so scaling has to come first. Other cases cover
 * fixing rows, permuted copies, replaced arrays and files. The asymmetric cases repeat much of
 * this for both triangles and check which arrays the matrix releases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "io/VX_File.h"
#include "matrix/MatrixTestSupport.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_MatrixScaler.h"
#include "matrix/sparse/VX_SparseAsymmetricMatrix.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::Dense;
using vxtest::near_values;
using vxtest::Pairs;
using vxtest::scalar;
using vxtest::ScopedRunDirectory;

const std::string symmetric_source = "src/matrix/sparse/VX_SparseSymmetricMatrix.cpp";
const std::string asymmetric_source = "src/matrix/sparse/VX_SparseAsymmetricMatrix.cpp";

// A scaler that only holds the factor array the matrices fill and read.
template <class T>
class FactorScaler : public VX_MatrixScaler<T> {
 public:
  // The array gets its full length here, one factor per row, because the matrix writes through
  // GetD and has no way to enlarge it.
  explicit FactorScaler(int n) : D(static_cast<size_t>(n), 0.0) {}
  void SetUp(int) override {}
  void SetUp(VX_Matrix<T>*) override {}
  void ScaleArray(T*) override {}
  // The work is handed back to the matrix, which computes the factors, stores them through GetD
  // and scales itself with them.
  void ScaleMatrix(VX_Matrix<T>& A) override { A.ScaleSymmetric(*this); }
  double* GetD() override { return D.data(); }
  const double* GetD() const override { return D.data(); }
  // The 0 is the first row to unscale, so the whole matrix is restored.
  void UnscaleMatrix(VX_Matrix<T>& A) override { A.Unscale(*this, 0); }
  void UnscaleArray(T*) override {}
  double ScaledSquaredNorm(const T*) override { return 0.0; }

  std::vector<double> D;
};

// Returns the array GetValues points to, in stored order: row by row, with the diagonal last in
// its row. After SetProfileAndValues this is the replacement array, not the matrix's own.
template <class T>
std::vector<T> lower_of(const VX_Matrix<T>& m) {
  return std::vector<T>(m.GetValues(), m.GetValues() + m.GetSize());
}
// Meant for asymmetric matrices only: GetUpperValues fails a check on a symmetric one.
template <class T>
std::vector<T> upper_of(const VX_Matrix<T>& m) {
  return std::vector<T>(m.GetUpperValues(), m.GetUpperValues() + m.GetSize());
}
template <class T>
std::vector<T> data_of(const VX_DenseVector<T>& v) {
  return std::vector<T>(v.GetData(), v.GetData() + v.GetDimension());
}
// Copies without a length check, so the vector needs at least values.size() entries.
template <class T>
void fill(VX_DenseVector<T>& v, const std::vector<T>& values) {
  std::copy(values.begin(), values.end(), v.GetData());
}
// The values follow the stored order: for two coupled rows that is (0,0), (1,0), (1,1). The list
// must not be longer than the matrix's array.
template <class T>
void set_values(VX_Matrix<T>& m, const std::vector<T>& values) {
  std::copy(values.begin(), values.end(), m.GetValues());
}

// A random symmetric matrix of n rows, assembled through AddValue in either order of
// the indices, with its dense copy.
template <class T>
struct RandomSymmetric {
  int n;
  Pairs pairs;
  std::unique_ptr<VX_SymmetricMatrixProfile> profile;
  std::unique_ptr<VX_SparseSymmetricMatrix<T>> matrix;
  Dense<T> dense;
  RandomSymmetric(int rows, std::mt19937& rng) : n(rows), dense(rows, std::vector<T>(rows, T(0))) {
    pairs = vxtest::random_pairs(n, n, 0.3, rng, true);
    profile = vxtest::symmetric_profile(n, pairs);
    matrix = std::make_unique<VX_SparseSymmetricMatrix<T>>(profile.get());
    // The diagonal pairs are added only after the profile is built, since symmetric_profile
    // supplies the diagonal itself. From here on the list covers every stored entry, which the
    // reference product relies on.
    for (int i = 0; i < n; ++i) pairs.emplace_back(i, i);
    for (size_t k = 0; k < pairs.size(); ++k) {
      const int i = pairs[k].first;
      const int j = pairs[k].second;
      const T v = i == j ? T(4.0) + vxtest::random_value<T>(rng) : vxtest::random_value<T>(rng);
      dense[i][j] = dense[j][i] = v;
      // Alternates the index order, so that (i, j) and (j, i) are both shown to reach the one
      // stored entry.
      k % 2 ? matrix->AddValue(i, j, v) : matrix->AddValue(j, i, v);
    }
  }
};

// The symmetric product from row `first` on: rows below first are neither cleared nor
// summed, but take the mirror contributions of the rows from first on. keep(i, j)
// tells whether the off-diagonal coupling takes part, diagonal(i) the diagonal term.
template <class T, class Keep, class Diagonal>
std::vector<T> reference_product(const RandomSymmetric<T>& r, const std::vector<T>& x,
                                 std::vector<T> y, bool add, const T& factor, int first, Keep keep,
                                 Diagonal diagonal) {
  // Only rows from first on are cleared, and only when not adding. Earlier rows keep their old
  // value even with add false, and the mirror terms are added on top of it.
  for (int i = first; i < r.n && !add; ++i) y[i] = T(0);
  for (const auto& p : r.pairs) {
    const int i = p.first;
    const int j = p.second;
    // The stored row decides whether a pair takes part, not its column. With first = 1 the pair
    // (1, 0) still counts and adds to y[0] as well.
    if (i < first) continue;
    if (i == j) {
      if (diagonal(i)) y[i] += r.dense[i][i] * x[i] * factor;
    } else if (keep(i, j)) {
      y[i] += r.dense[i][j] * x[j] * factor;
      // The mirror term of the entry not stored above the diagonal; j may lie before first, where
      // y was not cleared.
      y[j] += r.dense[i][j] * x[i] * factor;
    }
  }
  return y;
}

template <class T>
class SymmetricMatrixTyped : public ::testing::Test {};
using ScalarTypes = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(SymmetricMatrixTyped, ScalarTypes);

TYPED_TEST(SymmetricMatrixTyped, ProductFromFirstRowAgreesWithTheFullSymmetricMatrix) {
  using T = TypeParam;
  std::mt19937 rng(11);
  RandomSymmetric<T> r(17, rng);
  const T factor = scalar<T>(Complex(-1.5, 0.25));
  const std::vector<T> x = vxtest::random_values<T>(17, rng);
  const std::vector<T> y0 = vxtest::random_values<T>(17, rng);
  auto all = [](int, int) { return true; };
  auto always = [](int) { return true; };
  // Covers the edges as well: 0 is the full product, 16 leaves just the last row, and 17 leaves no
  // row at all, so y must come back unchanged even with add false.
  for (int first : {0, 1, 8, 16, 17}) {
    for (bool add : {false, true}) {
      // The first row is a setting kept in the matrix, and it applies to the plain and the
      // transposed product alike.
      r.matrix->SetFirstRow(first);
      for (bool transposed : {false, true}) {
        VX_DenseVector<T> dx(17), dy(17);
        fill(dx, x);
        fill(dy, y0);
        transposed ? r.matrix->MultiplyTransposed(dx, dy, add, factor) : r.matrix->Multiply(dx, dy, add, factor);
        // The reference sums in a different order from the matrix, so the results agree only up to
        // rounding.
        EXPECT_TRUE(near_values(data_of(dy), reference_product(r, x, y0, add, factor, first, all, always)))
            << "first row " << first << " add " << add << " transposed " << transposed;
      }
    }
  }
}

TEST(SymmetricMatrix, TwoByTwoProductAndTheFirstRowRule) {
  auto profile = vxtest::symmetric_profile(2, {{1, 0}});
  VX_SparseSymmetricMatrix<double> m(profile.get());
  set_values<double>(m, {2, 3, 5});  // a11, a21, a22
  VX_DenseVector<double> x(2), y(2);
  fill<double>(x, {7, 11});
  m.Multiply(x, y, false, 1.0);
  // The stored 3 serves twice: 2 * 7 + 3 * 11 = 47 and 3 * 7 + 5 * 11 = 76. The transposed product
  // must give the same numbers, since the matrix is symmetric.
  EXPECT_EQ(data_of(y), (std::vector<double>{2 * 7 + 3 * 11, 3 * 7 + 5 * 11}));
  m.MultiplyTransposed(x, y, false, 1.0);
  EXPECT_EQ(data_of(y), (std::vector<double>{47, 76}));
  m.SetFirstRow(1);
  fill<double>(y, {100, 100});
  m.Multiply(x, y, false, 2.0);
  // Row 0 is before the first row: its 100 is not cleared, its diagonal is left out, and it gets
  // only the mirror term 3 * 11 * 2, giving 166. Row 1 is cleared and summed in full: (21 + 55) *
  // 2 = 152.
  EXPECT_EQ(data_of(y), (std::vector<double>{100 + 3 * 11 * 2, 3 * 7 * 2 + 5 * 11 * 2}));
}

TYPED_TEST(SymmetricMatrixTyped, MaskedProductLeavesOutCouplingsOfEqualFlags) {
  using T = TypeParam;
  std::mt19937 rng(5);
  RandomSymmetric<T> r(15, rng);
  const T factor = scalar<T>(Complex(0.5, 2));
  const std::vector<T> x = vxtest::random_values<T>(15, rng);
  const std::vector<T> y0 = vxtest::random_values<T>(15, rng);
  std::vector<unsigned char> mixed(15);
  // The flags repeat as 0, 2, 7, which brings together equal and unequal pairs, the value m = 2
  // and the zero that switches off a diagonal.
  for (int i = 0; i < 15; ++i) mixed[i] = static_cast<unsigned char>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 2 : 7));
  struct Case {
    const char* name;
    int m;
    std::vector<unsigned char> flags;
  };
  // With all flags 7 and m = 2 only the diagonal is left; with all flags 0 nothing is. In the last
  // case m is 0, so couplings between two rows of flag 0 stay while their diagonals still drop
  // out.
  const std::vector<Case> cases = {{"every flag equal to m", 2, std::vector<unsigned char>(15, 2)},
                                   {"every flag equal, not m", 2, std::vector<unsigned char>(15, 7)},
                                   {"every flag 0", 2, std::vector<unsigned char>(15, 0)},
                                   {"mixed flags", 2, mixed},
                                   {"mixed flags, m 0", 0, mixed}};
  for (const Case& c : cases) {
    const unsigned char* fl = c.flags.data();
    // A coupling drops out only if both flags are equal and differ from m. With m = 2 the pair 7-7
    // is dropped, while 2-2 and 0-7 are kept.
    auto keep = [&](int i, int j) { return fl[i] == c.m || fl[j] == c.m || fl[i] != fl[j]; };
    // The diagonal follows a rule of its own: it depends on the row's flag being non-zero and not
    // on m.
    auto diagonal = [&](int i) { return fl[i] != 0; };
    for (int first : {0, 6}) {
      r.matrix->SetFirstRow(first);
      VX_DenseVector<T> dx(15), dy(15);
      fill(dx, x);
      fill(dy, y0);
      r.matrix->MultiplyMasked(dx, dy, VX_ProductMask{c.m, fl}, false, factor);
      EXPECT_TRUE(near_values(data_of(dy), reference_product(r, x, y0, false, factor, first, keep, diagonal)))
          << c.name << ", first row " << first;
    }
  }
  // With every flag equal to m the masked product is the product itself.
  r.matrix->SetFirstRow(0);
  // Flag 3 equals m and is not zero, so neither couplings nor diagonals drop out. Equality is
  // exact here, so both products must sum in the same order.
  VX_DenseVector<T> dx(15), masked(15), plain(15);
  fill(dx, x);
  const std::vector<unsigned char> same(15, 3);
  r.matrix->MultiplyMasked(dx, masked, VX_ProductMask{3, same.data()}, false, factor);
  r.matrix->Multiply(dx, plain, false, factor);
  EXPECT_EQ(data_of(masked), data_of(plain));
}

TYPED_TEST(SymmetricMatrixTyped, ScalingGivesUnitDiagonalsAndUnscalingRestores) {
  using T = TypeParam;
  std::mt19937 rng(3);
  RandomSymmetric<T> r(12, rng);
  const std::vector<T> original = lower_of<T>(*r.matrix);
  FactorScaler<T> scaler(12);
  r.matrix->ScaleSymmetric(scaler);
  for (int i = 0; i < 12; ++i) {
    // The factor is the inverse root of the diagonal's modulus, so the scaled diagonal has modulus
    // 1 whatever its sign or phase.
    EXPECT_EQ(scaler.D[i], 1.0 / std::sqrt(std::abs(r.dense[i][i])));
    EXPECT_NEAR(std::abs(*r.matrix->ValueAddress(i, i)), 1.0, 1e-15);
  }
  for (const auto& p : r.pairs) {
    // The two factors are multiplied together first and then applied to the entry; this order is
    // needed for the exact comparison in the next line.
    const T expected = r.dense[p.first][p.second] * (scaler.D[p.first] * scaler.D[p.second]);
    EXPECT_EQ(*r.matrix->ValueAddress(p.first, p.second), expected);
  }
  // Rows before fromRow stay scaled; the others return to their values.
  const std::vector<T> scaled = lower_of<T>(*r.matrix);
  r.matrix->Unscale(scaler, 5);
  // The row heads give the position where each row starts, so this is the first stored value of
  // row 5. Everything before it belongs to rows 0 to 4.
  const unsigned long long split = r.profile->RowHeadData()[5];
  const std::vector<T> after = lower_of<T>(*r.matrix);
  EXPECT_EQ(std::vector<T>(after.begin(), after.begin() + split),
            std::vector<T>(scaled.begin(), scaled.begin() + split));
  EXPECT_TRUE(near_values(std::vector<T>(after.begin() + split, after.end()),
                          std::vector<T>(original.begin() + split, original.end()), 1e-14));
  // The array is set anew because rows 0 to 4 are still scaled; scaling on top of that would not
  // start from the original matrix.
  set_values(*r.matrix, original);
  r.matrix->ScaleSymmetric(scaler);
  r.matrix->Unscale(scaler, 0);
  EXPECT_TRUE(near_values(lower_of<T>(*r.matrix), original, 1e-14)) << "scale, then unscale from 0";
}

TYPED_TEST(SymmetricMatrixTyped, AZeroDiagonalTakesTheLargestScaledEntryOfItsRow) {
  using T = TypeParam;
  // Row 0: diagonal 4. Row 1: -3 at column 0, diagonal 0.
  auto profile = vxtest::symmetric_profile(2, {{1, 0}});
  VX_SparseSymmetricMatrix<T> m(profile.get());
  set_values<T>(m, {T(4), T(-3), T(0)});
  FactorScaler<T> scaler(2);
  m.ScaleSymmetric(scaler);
  // Row 0 has 1 / sqrt(4) = 0.5. Row 1 has no usable diagonal, so it takes its largest entry after
  // the column factor, 3 * 0.5 = 1.5, and inverts it. This works because the factor of row 0 is
  // already known by then.
  EXPECT_EQ(scaler.D, (std::vector<double>{0.5, 1.0 / 1.5}));
  EXPECT_EQ(lower_of<T>(m)[0], T(1));
  // -3 * 0.5 / 1.5 = -1: the entry that set the factor ends with modulus 1.
  EXPECT_EQ(lower_of<T>(m)[1], T(-1));
}

TYPED_TEST(SymmetricMatrixTyped, ARowWithoutNonZeroEntriesCannotBeScaled) {
  using T = TypeParam;
  // Row 2: a zero coupling and a zero diagonal, so no finite factor (it would turn the
  // row into NaN).
  auto profile = vxtest::symmetric_profile(3, {{1, 0}, {2, 1}});
  VX_SparseSymmetricMatrix<T> m(profile.get());
  // Row 1 still gets a factor from its -3, with 3 * 0.5 = 1.5. Row 2 has only zeros, so its
  // largest scaled entry is 0 and the job stops with the row number.
  set_values<T>(m, {T(4), T(-3), T(0), T(0), T(0)});
  FactorScaler<T> scaler(3);
  EXPECT_STOP(m.ScaleSymmetric(scaler), 1,
              "VX_SparseSymmetricMatrix::ScaleSymmetric: row 2 has a zero diagonal and no "
              "non-zero coupling");
}

TYPED_TEST(SymmetricMatrixTyped, FixRowsSetsUnitRowsAndLeavesMirrorEntries) {
  using T = TypeParam;
  // Row 0: {0}; row 1: {0, 1}; row 2: {0, 1, 2}; row 3: {2, 3}.
  auto profile = vxtest::symmetric_profile(4, {{1, 0}, {2, 0}, {2, 1}, {3, 2}});
  VX_SparseSymmetricMatrix<T> m(profile.get());
  const std::vector<T> values = {T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8)};
  set_values(m, values);
  // With no flag set the matrix must stay as it is.
  m.FixRows(std::vector<char>(4, 0).data());
  EXPECT_EQ(lower_of<T>(m), values);
  const char flags[4] = {1, 0, 1, 0};
  m.FixRows(flags);
  // Fixing row 2 turns its stored entries 4, 5, 6 into 0, 0, 1. The 2 at (1, 0) and the 7 at (3,
  // 2) lie in the columns of fixed rows but are stored in rows that are not fixed, so they stay.
  EXPECT_EQ(lower_of<T>(m), (std::vector<T>{T(1), T(2), T(3), T(0), T(0), T(1), T(7), T(8)}));
}

TYPED_TEST(SymmetricMatrixTyped, SetValueWritesTheStoredTriangleFromTheFirstRow) {
  using T = TypeParam;
  auto profile = vxtest::symmetric_profile(3, {{1, 0}, {2, 1}});  // {0}, {0, 1}, {1, 2}
  VX_SparseSymmetricMatrix<T> m(profile.get());
  // (1, 2) lies above the diagonal and is written to its mirror (2, 1), stored position 3.
  m.SetValue(1, 2, T(5));
  m.SetValue(0, 0, T(1));
  EXPECT_EQ(lower_of<T>(m), (std::vector<T>{T(1), T(0), T(0), T(5), T(0)}));
  m.SetFirstRow(2);
  m.SetValue(1, 0, T(9));  // both indices below the first row: ignored
  // The larger index decides: row 2 is reached, so the entry is written although its column lies
  // before the first row.
  m.SetValue(2, 1, T(7));
  m.SetValue(2, 2, T(6));
  EXPECT_EQ(lower_of<T>(m), (std::vector<T>{T(1), T(0), T(0), T(7), T(6)}));
  EXPECT_EQ(*m.ValueAddress(1, 2), T(7));
  m.AddValue(0, 1, T(3));  // assembly works on A whatever the first row
  // (0, 1) went to the stored (1, 0) although both indices are before the first row 2, which
  // SetValue would have ignored.
  EXPECT_EQ(m.Value(1, 0), T(3));
}

TYPED_TEST(SymmetricMatrixTyped, PermutedCopiesFollowADensePermutation) {
  using T = TypeParam;
  std::mt19937 rng(21);
  RandomSymmetric<T> natural(13, rng);
  std::vector<int> index(13);
  // The permutation is 1-based, so the list starts at 1 and the code below subtracts 1 from each
  // target.
  std::iota(index.begin(), index.end(), 1);
  std::shuffle(index.begin(), index.end(), rng);
  // Entry (i, j) of the natural order is entry (index[i]-1, index[j]-1) of the new one.
  Dense<T> permuted(13, std::vector<T>(13, T(0)));
  Pairs renumberedPairs;
  for (const auto& p : natural.pairs) {
    // If index[2] were 5, row 2 of the natural order would become row 4 of the new one, counted
    // from 0.
    const int a = index[p.first] - 1;
    const int b = index[p.second] - 1;
    permuted[a][b] = permuted[b][a] = natural.dense[p.first][p.second];
    // Renumbering can turn a pair round, so it is put back into the lower triangle. Diagonal pairs
    // are left out because the profile adds them itself.
    if (a != b) renumberedPairs.emplace_back(std::max(a, b), std::min(a, b));
  }
  auto renumberedProfile = vxtest::symmetric_profile(13, renumberedPairs);
  VX_SparseSymmetricMatrix<T> renumbered(renumberedProfile.get());
  natural.matrix->CopyPermutedTo(renumbered, index.data());
  for (int i = 0; i < 13; ++i) {
    const unsigned long long* heads = renumberedProfile->RowHeadData();
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      // Copying does no arithmetic, so the values must match exactly. The walk over the renumbered
      // profile covers its stored entries row by row.
      EXPECT_EQ(renumbered.GetValues()[k], permuted[i][renumberedProfile->ColumnData()[k]]);
    }
  }
  VX_SparseSymmetricMatrix<T> back(natural.profile.get());
  // The way back takes the same index, not its inverse, and must give the stored order of the
  // original matrix.
  back.CopyPermutedFrom(renumbered, index.data());
  EXPECT_EQ(lower_of<T>(back), lower_of<T>(*natural.matrix));

  // The identity written 1-based copies unchanged.
  std::iota(index.begin(), index.end(), 1);
  VX_SparseSymmetricMatrix<T> same(natural.profile.get());
  natural.matrix->CopyPermutedTo(same, index.data());
  EXPECT_EQ(lower_of<T>(same), lower_of<T>(*natural.matrix));
}

TEST(SymmetricMatrix, ValueCopiesAndReplacedArrays) {
  auto profile = vxtest::symmetric_profile(2, {{1, 0}});
  VX_SparseSymmetricMatrix<double> m(profile.get()), other(profile.get());
  set_values<double>(other, {1, 2, 3});
  m.CopyValues(other);
  EXPECT_EQ(lower_of<double>(m), (std::vector<double>{1, 2, 3}));
  m.Zero(0);
  // The count is in stored values: positions 0 and 1 are copied and position 2 keeps the 0 from
  // the line above.
  m.CopyValuesFrom(other, 2);
  EXPECT_EQ(lower_of<double>(m), (std::vector<double>{1, 2, 0}));
  m *= 2.0;
  // Halving undoes the doubling, so the array is {1, 2, 0} again before Zero(1) clears it from
  // position 1 on.
  m.MultiplyValues(0.5);
  m.Zero(1);
  EXPECT_EQ(lower_of<double>(m), (std::vector<double>{1, 0, 0}));

  // The products work on the re-pointed array; Value still reads A.
  std::vector<double> replacement = {2, 3, 5};
  m.SetProfileAndValues(profile.get(), replacement.data());
  EXPECT_EQ(m.GetValues(), replacement.data());
  // GetValues follows the replacement while GetData still gives the matrix's own array A. The
  // caller keeps the replacement and must let it live as long as the matrix uses it.
  EXPECT_NE(m.GetData(), replacement.data());
  VX_DenseVector<double> x(2), y(2);
  fill<double>(x, {7, 11});
  m.Multiply(x, y, false, 1.0);
  EXPECT_EQ(data_of(y), (std::vector<double>{47, 76}));
  // A still holds {1, 0, 0} from before the switch; the replacement has 2 in this place.
  EXPECT_EQ(m.Value(0, 0), 1.0);

  m.Free();
  EXPECT_EQ(m.GetValues(), nullptr);
  // Allocating again also ends the replacement: GetValues points back to the matrix's own array.
  m.Allocate(3);
  EXPECT_EQ(m.GetValues(), m.GetData());
  EXPECT_FALSE(m.IsAsymmetric());
  EXPECT_EQ(m.GetName(), std::string("VX_SparseSymmetricMatrix"));
}

TEST(SymmetricMatrix, UnsupportedAndInconsistentUsesFail) {
  auto general = vxtest::general_profile(2, {{1, 0}});
  // Both classes rely on a stored lower triangle with its diagonal, so a general profile is
  // refused on construction.
  EXPECT_CHECK_FAILS(VX_SparseSymmetricMatrix<double> m(general.get()),
                     check_failure("profile->IsSymmetric()", symmetric_source));
  EXPECT_CHECK_FAILS(VX_SparseAsymmetricMatrix<double> m(general.get()),
                     check_failure("profile->IsSymmetric()", asymmetric_source));
  auto profile = vxtest::symmetric_profile(2, {{1, 0}});
  VX_SparseSymmetricMatrix<double> m(profile.get());
  EXPECT_CHECK_FAILS(m.GetUpperValues(), check_failure("false", symmetric_source));
  // Four values are asked for, but the matrix holds three: two diagonals and one coupling.
  EXPECT_CHECK_FAILS(m.CopyValuesFrom(m, 4), "Assertion failed");
  // Column 5 is not in the profile, and a missing pair stops the job rather than failing a check.
  EXPECT_STOP(m.SetValue(0, 5, 1.0), 1, "");
  VX_DenseVector<double> x(2), shortY(1);
  EXPECT_CHECK_FAILS(m.Multiply(x, shortY, false, 1.0), "Assertion failed");
}

TYPED_TEST(SymmetricMatrixTyped, WriteStoresTheProductArrayAndSeekBackSkipsTwoRecords) {
  using T = TypeParam;
  ScopedRunDirectory run;
  auto profile = vxtest::symmetric_profile(2, {{1, 0}});
  VX_SparseSymmetricMatrix<T> m(profile.get());
  set_values<T>(m, {T(1), T(2), T(3)});
  VX_BinaryFile f("matrix");
  f.Open("w");
  m.Write(f);
  // One record is the bare value array, so 24 bytes for real values and 48 for complex ones.
  EXPECT_EQ(std::ftell(f.Stream()), static_cast<long>(3 * sizeof(T)));
  m.Write(f);
  // SeekBack goes back two records, so it takes two writes to have enough to go back over: 6
  // values written, 6 stepped back, position 0.
  m.SeekBack(f);
  EXPECT_EQ(std::ftell(f.Stream()), 0L);
  m.SeekBack(f);  // before the start: the position stays
  EXPECT_EQ(std::ftell(f.Stream()), 0L);
  f.Close();
  const std::string bytes = run.Read("matrix");
  ASSERT_EQ(bytes.size(), 6 * sizeof(T));
  std::vector<T> stored(3);
  std::memcpy(static_cast<void*>(stored.data()), bytes.data(), 3 * sizeof(T));
  EXPECT_EQ(stored, lower_of<T>(m));
}

TEST(SymmetricMatrix, PrintShowsTheStoredTriangle) {
  ScopedRunDirectory run;
  auto profile = vxtest::symmetric_profile(2, {{1, 0}});
  VX_SparseSymmetricMatrix<double> m(profile.get());
  set_values<double>(m, {2, -3, 5});
  VX_TextFile text("print");
  text.Open("w");
  m.Print(text);
  text.Close();
  EXPECT_EQ(run.Read("print"),
            "VX_SparseSymmetricMatrix  size=3\n"
            " ( 0  0 )       2.00000e+00 \n"
            " ( 1  0 )      -3.00000e+00 \n"
            " ( 1  1 )       5.00000e+00 \n");
}

// Asymmetric matrices over {0}, {0, 1}, {1, 2}: positions (0,0)=0, (1,0)=1, (1,1)=2,
// (2,1)=3, (2,2)=4.
template <class T>
struct Asymmetric {
  // The profile is declared first, since m is initialized from its pointer and must be destroyed
  // before it.
  std::unique_ptr<VX_SymmetricMatrixProfile> profile = vxtest::symmetric_profile(3, {{1, 0}, {2, 1}});
  VX_SparseAsymmetricMatrix<T> m{profile.get()};
};

TYPED_TEST(SymmetricMatrixTyped, AsymmetricAssemblyChoosesTheTriangle) {
  using T = TypeParam;
  // For the real type only the real part 2 remains, so v is 2 or 2 - i.
  const T v = scalar<T>(Complex(2, -1));
  const T z = T(0);
  struct Case {
    const char* name;
    char op;  // 'V' AddValue, 'A' Add, 'S' SetValue
    int first;
    int i;
    int j;
    std::vector<T> lower;
    std::vector<T> upper;
  };
  // Both triangles share the profile's positions: the upper entry (1, 2) has the place of (2, 1),
  // position 3. AddValue and SetValue choose the array by the index order, and a diagonal entry
  // goes to both. Unlike in the symmetric matrix, AddValue here also respects the first row.
  const std::vector<Case> cases = {
      {"AddValue below the diagonal", 'V', 0, 2, 1, {z, z, z, v, z}, {z, z, z, z, z}},
      {"AddValue above the diagonal", 'V', 0, 1, 2, {z, z, z, z, z}, {z, z, z, v, z}},
      {"AddValue on the diagonal", 'V', 0, 1, 1, {z, z, v, z, z}, {z, z, v, z, z}},
      {"Add goes to both triangles", 'A', 0, 1, 2, {z, z, z, v, z}, {z, z, z, v, z}},
      {"SetValue below", 'S', 0, 1, 0, {z, v, z, z, z}, {z, z, z, z, z}},
      {"SetValue above", 'S', 0, 0, 1, {z, z, z, z, z}, {z, v, z, z, z}},
      {"SetValue on the diagonal", 'S', 0, 2, 2, {z, z, z, z, v}, {z, z, z, z, v}},
      {"(0, 0) from the first row 0", 'V', 0, 0, 0, {v, z, z, z, z}, {v, z, z, z, z}},
      {"AddValue below the first row 2", 'V', 2, 1, 0, {z, z, z, z, z}, {z, z, z, z, z}},
      {"Add below the first row 2", 'A', 2, 1, 0, {z, z, z, z, z}, {z, z, z, z, z}},
      {"SetValue below the first row 2", 'S', 2, 0, 1, {z, z, z, z, z}, {z, z, z, z, z}},
      {"AddValue at the first row 2", 'V', 2, 2, 1, {z, z, z, v, z}, {z, z, z, z, z}},
      {"SetValue at the first row 2", 'S', 2, 1, 2, {z, z, z, z, z}, {z, z, z, v, z}},
  };
  for (const Case& c : cases) {
    // A fresh matrix per case, so the arrays start at zero and the first row of one case does not
    // affect the next.
    Asymmetric<T> a;
    a.m.SetFirstRow(c.first);
    if (c.op == 'V') a.m.AddValue(c.i, c.j, v);
    if (c.op == 'A') a.m.Add(c.i, c.j, v);
    if (c.op == 'S') a.m.SetValue(c.i, c.j, v);
    EXPECT_EQ(lower_of<T>(a.m), c.lower) << c.name;
    EXPECT_EQ(upper_of<T>(a.m), c.upper) << c.name;
  }
  Asymmetric<T> a;
  a.m.AddValue(1, 2, v);
  EXPECT_EQ(a.m.Value(1, 2), z);  // Value reads the lower triangle
  // ValueAddress honours the index order and finds the upper entry, whereas Value above reads the
  // lower array at the same position.
  EXPECT_EQ(*a.m.ValueAddress(1, 2), v);
  EXPECT_TRUE(a.m.IsAsymmetric());
}

TYPED_TEST(SymmetricMatrixTyped, AsymmetricRowOperationsTreatBothTriangles) {
  using T = TypeParam;
  Asymmetric<T> a;
  std::copy_n(std::vector<T>{T(1), T(2), T(3), T(4), T(5)}.begin(), 5, a.m.GetValues());
  std::copy_n(std::vector<T>{T(1), T(-6), T(3), T(-1), T(5)}.begin(), 5, a.m.GetUpperValues());
  const double D[3] = {0.5, 2, 4};
  EXPECT_EQ(a.m.RowMaxScaled(0, D, false), 0.0);  // only the diagonal
  // The diagonal is not counted. The lower entry gives 2 * 0.5 = 1 and the upper one 6 * 0.5 = 3,
  // so the upper triangle decides.
  EXPECT_EQ(a.m.RowMaxScaled(1, D, false), 3.0);  // |-6| 0.5 from the upper triangle
  EXPECT_EQ(a.m.RowMaxScaled(2, D, true), 8.0);   // |4| 2; the flag is ignored

  const char flags[3] = {0, 1, 0};
  a.m.FixRows(flags);
  // Positions 1 and 2 form stored row 1: the coupling becomes 0 and the diagonal 1 in both arrays.
  // Position 3 belongs to stored row 2 and keeps 4 and -1.
  EXPECT_EQ(lower_of<T>(a.m), (std::vector<T>{T(1), T(0), T(1), T(4), T(5)}));
  EXPECT_EQ(upper_of<T>(a.m), (std::vector<T>{T(1), T(0), T(1), T(-1), T(5)}));

  const std::vector<T> lower = lower_of<T>(a.m);
  const std::vector<T> upper = upper_of<T>(a.m);
  const T s = scalar<T>(Complex(2, 1));
  a.m.ScaleRow(2, s, D);
  // The column of position 3 is 1, so the factor is s * D[1] = s * 2. For real values the lower 4
  // becomes 2 * 2 * 4 = 16 and the upper -1 becomes -4.
  EXPECT_EQ(lower_of<T>(a.m)[3], (s * 2.0) * T(4));
  EXPECT_EQ(upper_of<T>(a.m)[3], (s * 2.0) * T(-1));
  a.m.UnscaleRow(2, s, D);
  EXPECT_TRUE(near_values(lower_of<T>(a.m), lower));
  EXPECT_TRUE(near_values(upper_of<T>(a.m), upper));

  FactorScaler<T> scaler(3);
  a.m.ScaleSymmetric(scaler);
  // The factors come from the diagonals 1, 1 and 5; FixRows has just set the middle one to 1.
  EXPECT_EQ(scaler.D, (std::vector<double>{1.0, 1.0, 1.0 / std::sqrt(5.0)}));
  a.m.Unscale(scaler, 0);
  EXPECT_TRUE(near_values(lower_of<T>(a.m), lower));
  EXPECT_TRUE(near_values(upper_of<T>(a.m), upper));

  // A zero diagonal takes the largest scaled entry of both triangles.
  Asymmetric<T> z;
  // Row 1 has a zero diagonal. With D[0] = 1 / sqrt(4) = 0.5 its lower entry gives 0.5 and its
  // upper one 3 * 0.5 = 1.5, so the factor is 1 / 1.5.
  std::copy_n(std::vector<T>{T(4), T(1), T(0), T(0), T(9)}.begin(), 5, z.m.GetValues());
  std::copy_n(std::vector<T>{T(4), T(-3), T(0), T(0), T(9)}.begin(), 5, z.m.GetUpperValues());
  z.m.ScaleSymmetric(scaler);
  EXPECT_EQ(scaler.D[1], 1.0 / 1.5);
}

TYPED_TEST(SymmetricMatrixTyped, AsymmetricValueOperations) {
  using T = TypeParam;
  Asymmetric<T> a, b;
  std::copy_n(std::vector<T>{T(1), T(2), T(3), T(4), T(5)}.begin(), 5, b.m.GetValues());
  std::copy_n(std::vector<T>{T(6), T(7), T(8), T(9), T(10)}.begin(), 5, b.m.GetUpperValues());
  a.m.CopyValues(b.m);
  EXPECT_EQ(lower_of<T>(a.m), lower_of<T>(b.m));
  EXPECT_EQ(upper_of<T>(a.m), upper_of<T>(b.m));
  // Clears positions 3 and 4 in both triangles, not only in the lower one.
  a.m.Zero(3);
  EXPECT_EQ(upper_of<T>(a.m), (std::vector<T>{T(6), T(7), T(8), T(0), T(0)}));
  // The count is per triangle: five values of each are copied, which replaces the zeros just
  // written.
  a.m.CopyBothFrom(b.m, 5);
  a.m *= T(2);
  EXPECT_EQ(upper_of<T>(a.m), (std::vector<T>{T(12), T(14), T(16), T(18), T(20)}));
  a.m.MultiplyValues(T(0.5));
  EXPECT_EQ(lower_of<T>(a.m), lower_of<T>(b.m));

  // A symmetric matrix adds into both triangles.
  VX_SparseSymmetricMatrix<T> s(a.profile.get());
  set_values<T>(s, {T(1), T(1), T(1), T(1), T(1)});
  // The one stored triangle of s is used twice: 1 is taken from each lower and from each upper
  // value.
  a.m.AddScaled(s, T(-1));
  EXPECT_EQ(lower_of<T>(a.m), (std::vector<T>{T(0), T(1), T(2), T(3), T(4)}));
  EXPECT_EQ(upper_of<T>(a.m), (std::vector<T>{T(5), T(6), T(7), T(8), T(9)}));
}

TEST(AsymmetricMatrix, UnsupportedAndInconsistentUsesFail) {
  Asymmetric<double> a;
  VX_DenseVector<double> x(3), y(3);
  EXPECT_CHECK_FAILS(a.m.Multiply(x, y, false, 1.0), check_failure("false", asymmetric_source));
  EXPECT_CHECK_FAILS(a.m.MultiplyTransposed(x, y, false, 1.0),
                     check_failure("false", asymmetric_source));
  EXPECT_CHECK_FAILS(a.m.MultiplyMasked(x, y, VX_ProductMask(), false, 1.0),
                     check_failure("false", "src/matrix/sparse/VX_SparseMatrix.cpp"));
  auto bigger = vxtest::symmetric_profile(4, {{1, 0}, {2, 1}, {3, 2}});
  VX_SparseSymmetricMatrix<double> large(bigger.get());
  // The larger matrix has 4 diagonals and 3 couplings, 7 values, and the target has room for 5 per
  // triangle.
  EXPECT_CHECK_FAILS(a.m.AddScaled(large, 1.0), check_failure("this->size>= n", asymmetric_source));
  VX_SparseSymmetricMatrix<double> symmetric(a.profile.get());
  // Copying needs a second triangle in the source, which a symmetric matrix does not have; adding
  // one, as above, is supported.
  EXPECT_CHECK_FAILS(a.m.CopyValues(symmetric), check_failure("false", symmetric_source));
}

TYPED_TEST(SymmetricMatrixTyped, AsymmetricFilesHoldBothTriangles) {
  using T = TypeParam;
  ScopedRunDirectory run;
  Asymmetric<T> a, b;
  std::copy_n(std::vector<T>{T(1), T(2), T(3), T(4), T(5)}.begin(), 5, a.m.GetValues());
  std::copy_n(std::vector<T>{T(6), T(7), T(8), T(9), T(10)}.begin(), 5, a.m.GetUpperValues());
  VX_BinaryFile f("asymmetric");
  f.Open("w");
  a.m.Write(f);
  // One record holds the lower and the upper array, so 2 * 5 values.
  EXPECT_EQ(std::ftell(f.Stream()), static_cast<long>(2 * 5 * sizeof(T)));
  a.m.SeekBack(f);  // twice what Write wrote: before the start, the position stays
  EXPECT_EQ(std::ftell(f.Stream()), static_cast<long>(2 * 5 * sizeof(T)));
  a.m.Write(f);
  // Two records now lie before the position, so the step back of two records succeeds and ends at
  // 0.
  a.m.SeekBack(f);
  EXPECT_EQ(std::ftell(f.Stream()), 0L);
  f.Close();

  VX_BinaryFile in("asymmetric");
  in.Open("r");
  EXPECT_TRUE(b.m.Read(in, 0));
  EXPECT_EQ(lower_of<T>(b.m), lower_of<T>(a.m));
  EXPECT_EQ(upper_of<T>(b.m), upper_of<T>(a.m));
  const T factor = scalar<T>(Complex(0, 2));
  // Both records hold the same values, so the result is a + factor * a, for example 1 + 2i for the
  // first entry. For the real type the factor has no real part and is 0, so nothing changes.
  b.m.ReadAndAdd(in, factor);  // the second record
  in.Close();
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(lower_of<T>(b.m)[k], lower_of<T>(a.m)[k] + factor * lower_of<T>(a.m)[k]);
    EXPECT_EQ(upper_of<T>(b.m)[k], upper_of<T>(a.m)[k] + factor * upper_of<T>(a.m)[k]);
  }
  // Opened again to read from the start: two records are read in full and the third attempt finds
  // none.
  in.Open("r");
  EXPECT_TRUE(b.m.Read(in, 0));
  EXPECT_TRUE(b.m.Read(in, 0));
  EXPECT_FALSE(b.m.Read(in, 0));  // the file holds only two records
  in.Close();
}

TEST(AsymmetricMatrix, PrintListsBothTrianglesByPosition) {
  ScopedRunDirectory run;
  Asymmetric<Complex> a;
  // (1, 0) and (0, 1) share position 1, so they appear on one printed line: real and imaginary
  // part of the lower value, then of the upper one.
  a.m.AddValue(1, 0, Complex(1, 2));
  a.m.AddValue(0, 1, Complex(-3, 0));
  VX_TextFile text("print");
  text.Open("w");
  a.m.Print(text);
  text.Close();
  const std::string zero = "     0.00000e+00      0.00000e+00 ";
  EXPECT_EQ(run.Read("print"), "VX_SparseAsymmetricMatrix<T>\n"
                               "0 " + zero + zero + "\n"
                               "1      1.00000e+00      2.00000e+00     -3.00000e+00      0.00000e+00 \n"
                               "2 " + zero + zero + "\n"
                               "3 " + zero + zero + "\n"
                               "4 " + zero + zero + "\n");
}

TEST(AsymmetricMatrix, OwnedTrianglesComeFromTheNamedAllocatorAndAreTheOnesReleased) {
  std::vector<double> lower(5), upper(5);
  auto profile = vxtest::symmetric_profile(3, {{1, 0}, {2, 1}});
  const std::vector<std::string> lines = vxtest::allocation_trace([&] {
    VX_SparseAsymmetricMatrix<double> owned(profile.get());
    // From here the matrix works on the caller's arrays, but on destruction it must release the
    // two blocks it allocated itself.
    owned.SetProfileAndValues(profile.get(), lower.data(), upper.data());
    VX_SparseAsymmetricMatrix<double> borrowed(3, 5, 5, lower.data(), upper.data());
    borrowed.SetProfile(profile.get());
    // Writes into the caller's lower array; the borrowed matrix neither allocates nor releases, so
    // it adds nothing to the trace.
    borrowed.AddValue(2, 1, 1.0);
    borrowed.Free();
  });
  // Two allocations of 5 * 8 = 40 bytes and two releases, all four from the owned matrix.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(" 40 VX_SparseMatrix<T>::A"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 40 VX_SparseAsymmetricMatrix::Aupper"), std::string::npos) << lines[1];
  // The upper array goes first, then A: the blocks that were allocated.
  auto address = [](const std::string& line) { return line.substr(2, 20); };
  // The address follows the two-character tag of a line, so comparing it shows that a release
  // returns the very block of the matching allocation.
  EXPECT_EQ(lines[2].substr(0, 2) + address(lines[2]), "F " + address(lines[1]));
  EXPECT_EQ(lines[3].substr(0, 2) + address(lines[3]), "F " + address(lines[0]));
}

}  // namespace
