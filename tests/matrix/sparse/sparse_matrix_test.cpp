/*
 * Checks the general row-wise sparse matrix against dense reference copies and small matrices
 * worked out by hand. A profile fixes which (row, column) pairs exist, and the matrix holds one
 * value per pair in profile order, so many expectations are plain value arrays in that order. The
 * profile is passed to the matrix as a raw pointer and therefore has to outlive it. The cases go
 * from products through assembly, row operations and array ownership to binary files and printing.
 * Several expect exact equality, which rests on the reference doing its arithmetic in the same
 * order as the matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/VX_File.h"
#include "matrix/MatrixTestSupport.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_SparseMatrix.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/vector/VX_VectorProfile.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::Dense;
using vxtest::Pairs;
using vxtest::scalar;
using vxtest::ScopedRunDirectory;

const std::string sparse_source = "src/matrix/sparse/VX_SparseMatrix.cpp";

template <class T>
std::vector<T> data_of(const VX_DenseVector<T>& v) {
  return std::vector<T>(v.GetData(), v.GetData() + v.GetDimension());
}

// Writes through At instead of the raw data, so the same helper serves dense and sparse vectors.
// The vector must already hold an entry for each index from 0 to values.size() - 1.
template <class T>
void fill(VX_Vector<T>& v, const std::vector<T>& values) {
  for (size_t i = 0; i < values.size(); ++i) v.At(static_cast<int>(i)) = values[i];
}

template <class T>
std::vector<T> values_of(const VX_SparseMatrix<T>& m) {
  return std::vector<T>(m.GetValues(), m.GetValues() + m.GetSize());
}

// A sparse vector storing every entry of n.
template <class T>
struct FullSparseVector {
  // Declared before the vector so that it is destroyed after it: members go in reverse order, and
  // the vector was built on this raw pointer.
  std::unique_ptr<VX_SparseVectorProfile> profile;
  std::unique_ptr<VX_SparseVector<T>> vector;
  explicit FullSparseVector(int n) : profile(std::make_unique<VX_SparseVectorProfile>(n, n)) {
    // The indices are appended before the vector is created, so the vector is built on a complete
    // profile.
    for (int i = 0; i < n; ++i) profile->Append(static_cast<unsigned>(i));
    vector = std::make_unique<VX_SparseVector<T>>(n, profile.get());
  }
};

// A random rows x columns sparse matrix, assembled through AddValue, with its dense
// copy and its pattern (ascending columns per row).
template <class T>
struct RandomMatrix {
  int rows;
  int columns;
  std::vector<std::vector<int>> pattern;
  Dense<T> dense;
  std::unique_ptr<VX_MatrixProfile> profile;
  std::unique_ptr<VX_SparseMatrix<T>> matrix;
  RandomMatrix(int r, int c, std::mt19937& rng) : rows(r), columns(c), pattern(r), dense(r, std::vector<T>(c, T(0))) {
    const Pairs pairs = vxtest::random_pairs(r, c, 0.3, rng, false);
    // The profile comes first because AddValue cannot create entries: a pair outside the profile
    // stops the job.
    profile = vxtest::general_profile(r, pairs);
    matrix = std::make_unique<VX_SparseMatrix<T>>(profile.get());
    for (const auto& p : pairs) {
      // One draw goes to both the dense copy and the matrix, so the two agree bit for bit. The
      // pattern keeps the order in which the pairs arrive, and the reference sums later follow
      // that order.
      const T v = vxtest::random_value<T>(rng);
      pattern[p.first].push_back(p.second);
      dense[p.first][p.second] = v;
      matrix->AddValue(p.first, p.second, v);
    }
  }
};

template <class T>
class SparseMatrixTyped : public ::testing::Test {};
using ScalarTypes = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(SparseMatrixTyped, ScalarTypes);

TYPED_TEST(SparseMatrixTyped, ProductsAgreeWithADenseReferenceInTheSameSummationOrder) {
  using T = TypeParam;
  std::mt19937 rng(7);
  RandomMatrix<T> m(20, 30, rng);
  const T factor = scalar<T>(Complex(0.75, -0.5));
  const std::vector<T> x = vxtest::random_values<T>(30, rng);
  const std::vector<T> y0 = vxtest::random_values<T>(20, rng);
  for (bool add : {false, true}) {
    std::vector<T> expected(20);
    for (int i = 0; i < 20; ++i) {
      T sum = T(0);
      // The terms are added in the stored column order and the factor multiplies the finished sum
      // once. Moving the factor into the loop or changing the order could alter the last bits and
      // break the exact comparison below.
      for (int c : m.pattern[i]) sum += x[c] * m.dense[i][c];
      expected[i] = sum * factor + (add ? y0[i] : T(0));
    }
    VX_DenseVector<T> dx(30), dy(20);
    fill(dx, x);
    // y is filled even when add is false, so a product that failed to clear it would show the old
    // values in the result.
    fill(dy, y0);
    m.matrix->Multiply(dx, dy, add, factor);
    EXPECT_EQ(data_of(dy), expected) << "dense vectors, add " << add;
    // Other vector kinds go through the interface and give the same values.
    FullSparseVector<T> sx(30), sy(20);
    fill(*sx.vector, x);
    fill(*sy.vector, y0);
    m.matrix->Multiply(*sx.vector, *sy.vector, add, factor);
    EXPECT_EQ(vxtest::values_of<T>(*sy.vector), expected) << "sparse vectors, add " << add;
  }

  const std::vector<T> u = vxtest::random_values<T>(20, rng);
  const std::vector<T> w0 = vxtest::random_values<T>(30, rng);
  for (bool add : {false, true}) {
    std::vector<T> expected = add ? w0 : std::vector<T>(30, T(0));
    for (int i = 0; i < 20; ++i) {
      // The transposed product spreads row i over its columns: u[i] is scaled by the factor first,
      // then each stored entry adds its share to expected[c]. This grouping differs from the plain
      // product and matters for exact equality.
      const T t = factor * u[i];
      for (int c : m.pattern[i]) expected[c] += m.dense[i][c] * t;
    }
    VX_DenseVector<T> du(20), dw(30);
    fill(du, u);
    fill(dw, w0);
    m.matrix->MultiplyTransposed(du, dw, add, factor);
    EXPECT_EQ(data_of(dw), expected) << "transposed, add " << add;
  }
}

TYPED_TEST(SparseMatrixTyped, AMatrixWithoutEntriesClearsOrKeepsY) {
  using T = TypeParam;
  auto profile = vxtest::general_profile(3, {});
  VX_SparseMatrix<T> m(profile.get());
  EXPECT_EQ(m.GetSize(), 0u);
  VX_DenseVector<T> x(3), y(3);
  const std::vector<T> y0 = {T(1), T(2), T(3)};
  for (bool transposed : {false, true}) {
    fill(y, y0);
    // With no entries the sum is empty, so add decides alone: true must leave {1, 2, 3} in place
    // and the call below with false must give zeros.
    transposed ? m.MultiplyTransposed(x, y, true, T(1)) : m.Multiply(x, y, true, T(1));
    EXPECT_EQ(data_of(y), y0) << "added: y unchanged";
    transposed ? m.MultiplyTransposed(x, y, false, T(1)) : m.Multiply(x, y, false, T(1));
    EXPECT_EQ(data_of(y), std::vector<T>(3, T(0))) << "not added: y = 0 A x = 0";
  }
}

// Row 0: columns 0, 2; row 1: none; row 2: columns 0, 2, 4; row 3: column 3.
template <class T>
struct SmallMatrix {
  // Stored positions run row by row: (0,0)=0, (0,2)=1, (2,0)=2, (2,2)=3, (2,4)=4, (3,3)=5. The
  // profile is declared before m because members are initialized in declaration order and m takes
  // its pointer.
  std::unique_ptr<VX_MatrixProfile> profile =
      vxtest::general_profile(4, {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {2, 4}, {3, 3}});
  VX_SparseMatrix<T> m{profile.get()};
  SmallMatrix() {
    const std::vector<T> values = {T(1), T(-2), T(3), T(-4), T(5), T(6)};
    // The copy trusts that the list has exactly one value per profile pair, here six; a longer
    // list would write past the array.
    std::memcpy(static_cast<void*>(m.GetValues()), values.data(), values.size() * sizeof(T));
  }
};

TYPED_TEST(SparseMatrixTyped, AssemblyAndAccessWorkOnTheProfilePositions) {
  using T = TypeParam;
  SmallMatrix<T> s;
  VX_SparseMatrix<T>& m = s.m;
  EXPECT_EQ(m.GetNumRows(), 4);
  EXPECT_EQ(m.GetCapacity(), 6u);
  // The value is added to what is stored: position 4 goes from 5 to 5.5.
  m.AddValue(2, 4, T(0.5));
  EXPECT_EQ(m.Value(2, 4), T(5.5));
  EXPECT_EQ(m.Locate(2, 2), m.GetValues() + 3);
  // Locate answers null both for a pair missing from an existing row and for row 4, one past the
  // last. AddValue and Value stop the job for a missing pair instead.
  EXPECT_EQ(m.Locate(1, 1), nullptr);
  EXPECT_EQ(m.Locate(4, 0), nullptr);
  // The cast picks the const operator(), which reads the entry. The non-const one fails a check,
  // as a later test shows.
  EXPECT_EQ(static_cast<const VX_Matrix<T>&>(m)(0, 2), T(-2));

  m *= T(2);
  EXPECT_EQ(values_of(m), (std::vector<T>{T(2), T(-4), T(6), T(-8), T(11), T(12)}));
  // The argument is the first stored position to clear, not a row: positions 0 to 3 stay, 4 and 5
  // become zero.
  m.Zero(4);
  EXPECT_EQ(values_of(m), (std::vector<T>{T(2), T(-4), T(6), T(-8), T(0), T(0)}));

  SmallMatrix<T> other;
  // Adds position by position, for example 2 + 1 = 3 and 0 + 5 = 5. AddScaled with -1 then takes
  // the same values off again.
  m += other.m;
  EXPECT_EQ(values_of(m), (std::vector<T>{T(3), T(-6), T(9), T(-12), T(5), T(6)}));
  m.AddScaled(other.m, T(-1));
  EXPECT_EQ(values_of(m), (std::vector<T>{T(2), T(-4), T(6), T(-8), T(0), T(0)}));
  m = other.m;
  EXPECT_EQ(values_of(m), values_of(other.m));
  // Clearing first makes sure the comparison sees what CopyValues wrote and not the values left by
  // the assignment.
  m.Zero(0);
  m.CopyValues(other.m);
  EXPECT_EQ(values_of(m), values_of(other.m));
}

TEST(SparseMatrix, MissingPairsStopTheJobAndMismatchesFailChecks) {
  SmallMatrix<double> s;
  EXPECT_STOP(s.m.AddValue(1, 1, 1.0), 1, "");
  EXPECT_STOP(s.m.Value(0, 1), 1, "");
  auto smaller = vxtest::general_profile(1, {{0, 0}});
  VX_SparseMatrix<double> one(smaller.get());
  // Adding works on the value arrays position by position, so the sizes must agree; 6 against 1
  // fails.
  EXPECT_CHECK_FAILS(s.m.AddScaled(one, 1.0),
                     check_failure("size==other.GetSize()", sparse_source));
  EXPECT_CHECK_FAILS(s.m.GetUpperValues(), check_failure("false", sparse_source));
  VX_DenseVector<double> x(5), y(5);
  EXPECT_CHECK_FAILS(s.m.MultiplyMasked(x, y, VX_ProductMask(), false, 1.0),
                     check_failure("false", sparse_source));
  EXPECT_CHECK_FAILS(s.m(0, 0), check_failure("false", "src/matrix/vector/VX_Matrix.cpp"));
  // Input and output must be different vectors, since writing y would otherwise overwrite entries
  // of x that later rows still read.
  EXPECT_CHECK_FAILS(s.m.Multiply(x, x, false, 1.0), check_failure("&x != &y", sparse_source));
}

TYPED_TEST(SparseMatrixTyped, AddToRowFollowsTheRowInOrder) {
  using T = TypeParam;
  SmallMatrix<T> s;
  auto index = std::make_unique<VX_SparseVectorProfile>(5, 2);
  index->Append(0);
  index->Append(4);
  VX_SparseVector<T> v(5, index.get());
  v.At(0) = T(10);
  v.At(4) = T(20);
  // Column 0 becomes 3 + 0.5 * 10 = 8 and column 4 becomes 5 + 0.5 * 20 = 15. Column 2 is in the
  // row but not in v, so it is passed over and keeps -4.
  s.m.AddToRow(2, v, T(0.5));
  EXPECT_EQ(values_of(s.m), (std::vector<T>{T(1), T(-2), T(8), T(-4), T(15), T(6)}));

  auto empty = std::make_unique<VX_SparseVectorProfile>(5, 0);
  VX_SparseVector<T> none(5, empty.get());
  s.m.AddToRow(1, none, T(1));  // nothing to add, even in an empty row
  EXPECT_EQ(values_of(s.m), (std::vector<T>{T(1), T(-2), T(8), T(-4), T(15), T(6)}));
}

TEST(SparseMatrix, AddToRowOutOfOrderOrOffTheRowFails) {
  SmallMatrix<double> s;
  // Row 2 holds columns 0, 2, 4 and the search only moves forward. {4, 0} uses up the row before
  // looking for 0, {1} is not in the row, and the second 0 of {0, 0} is sought behind the first.
  // Each runs into the row end and fails the same check.
  const std::vector<std::vector<unsigned>> bad = {{4, 0}, {1}, {0, 0}};
  for (const auto& indices : bad) {
    auto index = std::make_unique<VX_SparseVectorProfile>(5, 2);
    for (unsigned i : indices) index->Append(i);
    VX_SparseVector<double> v(5, index.get());
    EXPECT_CHECK_FAILS(s.m.AddToRow(2, v, 1.0), check_failure("j<row[r+1]", sparse_source));
  }
}

TYPED_TEST(SparseMatrixTyped, RowScalingWithRealFactors) {
  using T = TypeParam;
  SmallMatrix<T> s;
  // The factors are indexed by column and the row's own factor is left out. Row 2 gives 3 * 2 = 6,
  // 4 * 0.5 = 2 and 5 * 0.25 = 1.25, so 6. Row 3 gives 6 * 4 = 24, or 0 once its only entry is
  // skipped; row 1 has no entries and also gives 0.
  const double D[5] = {2, 10, 0.5, 4, 0.25};
  struct Case {
    int row;
    bool skipLast;
    double largest;
  };
  // Row 2 holds 3 (column 0), -4 (column 2), 5 (column 4).
  for (const Case& c : std::vector<Case>{{2, false, 6}, {2, true, 6}, {0, true, 2}, {0, false, 2},
                                         {3, true, 0}, {3, false, 24}, {1, false, 0}}) {
    EXPECT_EQ(s.m.RowMaxScaled(c.row, D, c.skipLast), c.largest) << c.row << " " << c.skipLast;
  }
  const T factor = scalar<T>(Complex(2, 1));
  s.m.ScaleRow(2, factor, D);
  // The grouping (factor * D[column]) * value is part of the expectation, because equality is
  // exact. For the real type this is 2 * 2 * 3 = 12. Entry 0 belongs to another row and must stay.
  EXPECT_EQ(values_of(s.m)[2], (factor * 2.0) * T(3));
  EXPECT_EQ(values_of(s.m)[4], (factor * 0.25) * T(5));
  EXPECT_EQ(values_of(s.m)[0], T(1));
  s.m.UnscaleRow(2, factor, D);
  SmallMatrix<T> original;
  // Unscaling may round, so the values are compared with a tolerance.
  EXPECT_TRUE(vxtest::near_values(values_of(s.m), values_of(original.m)));
}

TEST(SparseMatrix, ResizeKeepsASmallerArrayAndRenewsALargerOne) {
  SmallMatrix<double> s;
  double* before = s.m.GetValues();
  // Shrinking below the capacity of 6 keeps the array and its first four values and changes only
  // the size, so pointers from GetValues stay usable.
  s.m.Resize(4);
  EXPECT_EQ(s.m.GetValues(), before);
  EXPECT_EQ(s.m.GetSize(), 4u);
  EXPECT_EQ(values_of(s.m), (std::vector<double>{1, -2, 3, -4}));
  // Nine values exceed the capacity, so the matrix gets a new array. The old values are not
  // carried over: the result is nine zeros.
  s.m.Resize(9);
  EXPECT_EQ(s.m.GetSize(), 9u);
  EXPECT_EQ(s.m.GetCapacity(), 9u);
  EXPECT_EQ(values_of(s.m), std::vector<double>(9, 0.0));
}

TEST(SparseMatrix, BorrowedValuesAreNeverReleased) {
  std::vector<double> values(6, 1.0);
  auto profile = vxtest::general_profile(4, {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {2, 4}, {3, 3}});
  const std::vector<std::string> lines = vxtest::allocation_trace([&values, &profile] {
    VX_SparseMatrix<std::complex<double>> owned(profile.get());
    // This matrix works on the caller's vector and allocates nothing, so it must leave no line in
    // the trace before Resize.
    VX_SparseMatrix<double> borrowed(4, 6, 0, values.data());
    borrowed.SetProfile(profile.get());
    borrowed.Free();
    borrowed.Resize(7);  // a new array of its own, released at the end
  });
  // Two allocations and two releases: 6 complex values of 16 bytes make 96, and 7 doubles from
  // Resize make 56. A release of the borrowed array in Free would add a fifth line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(" 96 VX_SparseMatrix<T>::A"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 56 VX_SparseMatrix<T>::A"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].substr(0, 2), "F ");
  EXPECT_EQ(lines[3].substr(0, 2), "F ");
}

// The raw memory image of the doubles, 8 bytes a value in the machine's own byte order, used both
// to create input files and to state what Write should produce.
std::string bytes_of(const std::vector<double>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
}

TEST(SparseMatrixFiles, RealValuesWriteAndReadBack) {
  ScopedRunDirectory run;
  SmallMatrix<double> s;
  VX_BinaryFile out("values");
  out.Open("w");
  s.m.Write(out);
  out.Close();
  // The file is the bare value array with no header, 6 * 8 = 48 bytes, so reading relies on the
  // matrix already having the right size.
  EXPECT_EQ(run.Read("values"), bytes_of({1, -2, 3, -4, 5, 6}));

  SmallMatrix<double> back;
  // SmallMatrix starts with the expected values, so without this a Read that did nothing would go
  // unnoticed.
  back.m.Zero(0);
  VX_BinaryFile in("values");
  in.Open("r");
  EXPECT_TRUE(back.m.Read(in, 0));
  in.Close();
  EXPECT_EQ(values_of(back.m), values_of(s.m));

  // Opening again returns to the start of the file. The same values are added with weight 0.5, so
  // 1 becomes 1.5 and -2 becomes -3.
  in.Open("r");
  back.m.ReadAndAdd(in, 0.5);
  in.Close();
  EXPECT_EQ(values_of(back.m), (std::vector<double>{1.5, -3, 4.5, -6, 7.5, 9}));

  // A shorter file is reported; the values it holds are taken.
  run.dir.Write("short", bytes_of({7, 8}));
  VX_BinaryFile shortFile("short");
  shortFile.Open("r");
  EXPECT_FALSE(back.m.Read(shortFile, 0));
  shortFile.Close();
  // Two doubles were available for six positions: the first two are replaced, the other four keep
  // what ReadAndAdd left there.
  EXPECT_EQ(values_of(back.m), (std::vector<double>{7, 8, 4.5, -6, 7.5, 9}));
  shortFile.Open("r");
  // The second argument decides how a short file is judged: with 1 the same file that returned
  // false above is accepted.
  EXPECT_TRUE(back.m.Read(shortFile, 1));
  shortFile.Close();
}

TEST(SparseMatrixFiles, AComplexMatrixReadsRealFilesAsRealAndImaginaryParts) {
  ScopedRunDirectory run;
  // Six real doubles for six complex entries: each file value supplies one number for an entry,
  // not a pair of parts.
  run.dir.Write("r1", bytes_of({1, 2, 3, 4, 5, 6}));
  run.dir.Write("r2", bytes_of({-1, 0.5, 2, 0, 1, -3}));
  SmallMatrix<Complex> s;
  VX_BinaryFile f1("r1");
  f1.Open("r");
  EXPECT_TRUE(s.m.Read(f1, 0));
  f1.Close();
  EXPECT_EQ(values_of(s.m), (std::vector<Complex>{1, 2, 3, 4, 5, 6}));
  const double w = 50.0;
  VX_BinaryFile f2("r2");
  f2.Open("r");
  // The imaginary weight places the second file in the imaginary parts while the real parts stay:
  // entry 1 becomes 2 + 0.5 * 50i = 2 + 25i.
  s.m.ReadAndAdd(f2, Complex(0, w));
  f2.Close();
  EXPECT_EQ(values_of(s.m), (std::vector<Complex>{{1, -w}, {2, 0.5 * w}, {3, 2 * w}, {4, 0}, {5, w},
                                                  {6, -3 * w}}));
  // A complex matrix writes 16 bytes a value.
  VX_BinaryFile out("complex");
  out.Open("w");
  s.m.Write(out);
  out.Close();
  EXPECT_EQ(run.Read("complex").size(), 6u * 16u);
}

TEST(SparseMatrixFiles, PrintListsEveryStoredEntry) {
  ScopedRunDirectory run;
  SmallMatrix<double> real;
  SmallMatrix<Complex> complex;
  // Gives one entry a non-zero imaginary part, so the second number column printed for complex
  // values is not all zeros.
  complex.m.AddValue(3, 3, Complex(0, -0.25));
  auto emptyProfile = vxtest::general_profile(2, {});
  VX_SparseMatrix<double> empty(emptyProfile.get());
  VX_TextFile text("print");
  text.Open("w");
  real.m.Print(text);
  complex.m.Print(text);
  // A matrix with no entries still prints its title line with size=0.
  empty.Print(text);
  text.Close();
  EXPECT_EQ(run.Read("print"),
            "VX_SparseMatrix  size=6\n"
            " ( 0  0 )       1.00000e+00 \n"
            " ( 0  2 )      -2.00000e+00 \n"
            " ( 2  0 )       3.00000e+00 \n"
            " ( 2  2 )      -4.00000e+00 \n"
            " ( 2  4 )       5.00000e+00 \n"
            " ( 3  3 )       6.00000e+00 \n"
            "VX_SparseMatrix  size=6\n"
            " ( 0  0 )       1.00000e+00      0.00000e+00 \n"
            " ( 0  2 )      -2.00000e+00      0.00000e+00 \n"
            " ( 2  0 )       3.00000e+00      0.00000e+00 \n"
            " ( 2  2 )      -4.00000e+00      0.00000e+00 \n"
            " ( 2  4 )       5.00000e+00      0.00000e+00 \n"
            " ( 3  3 )       6.00000e+00     -2.50000e-01 \n"
            "VX_SparseMatrix  size=0\n");
}

}  // namespace
