/*
 * Checks the dense matrix kinds (general, packed symmetric, diagonal and 3 x 3) for products,
 * scaling, element access, copying and file input and output. The typed tests run over double and
 * Complex, take their matrices from kinds(), and compare products with plain loops over the
 * entries. Element tests fix where a value sits in storage, and the file tests then rely on that
 * order byte by byte. File names resolve inside a run directory that the fixture sets up before
 * each test and resets afterwards.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/vector/VX_VectorProfile.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::Complex;
using vxtest::scalar;

// A matrix of some dense kind with its shape, filled with distinct values.
template <class T>
struct Kind {
  std::string name;
  std::unique_ptr<VX_Matrix<T>> matrix;
  int rows, columns;
};

// General 3 x 4 with an all-zero row, packed of order 3, and for double also the
// diagonal of order 3 and the 3 x 3 matrix.
template <class T>
std::vector<Kind<T>> kinds() {
  std::vector<Kind<T>> result;
  auto general = std::make_unique<VX_DenseMatrix<T>>(3, 4);
  // The step of 2 skips row 1, which leaves it at the zeros the matrix is created with.
  for (int i = 0; i < 3; i += 2) {
    for (int j = 0; j < 4; ++j) *general->Address(i, j) = scalar<T>(Complex(i + 2 * j + 1, j - i));
  }
  result.push_back({"general", std::move(general), 3, 4});
  auto packed = std::make_unique<VX_DenseSymmetricMatrix<T>>(3);
  for (int i = 0; i < 3; ++i) {
    // Filling j <= i is enough, since (j, i) shares the value of (i, j). The real parts run 1, 4,
    // 5, 7, 8, 9 in storage order.
    for (int j = 0; j <= i; ++j) (*packed)(i, j) = scalar<T>(Complex(3 * i + j + 1, i - 2 * j));
  }
  result.push_back({"packed", std::move(packed), 3, 3});
  // The branch has to be resolved at compile time: these two matrices hold double and could not be
  // stored in a Kind<Complex>.
  if constexpr (std::is_same_v<T, double>) {
    auto diagonal = std::make_unique<VX_DenseDiagonalMatrix<double>>(3);
    for (int i = 0; i < 3; ++i) (*diagonal)(i, i) = 2.0 - 1.5 * i;
    result.push_back({"diagonal", std::move(diagonal), 3, 3});
    auto m3 = std::make_unique<VX_3dMatrix>();
    for (int k = 0; k < 9; ++k) m3->GetData()[k] = k * k - 4.0;
    result.push_back({"3x3", std::move(m3), 3, 3});
  }
  return result;
}

// A sparse vector storing every entry: reached only entry by entry.
template <class T>
struct FullSparse {
  // The profile lists every index from 0 to n - 1 before the vector is built on it, so each later
  // At(i) finds a stored entry. The vector receives the profile's address, which is why profile is
  // declared first: it is built before the vector and destroyed after it.
  explicit FullSparse(const std::vector<T>& values)
      : profile(static_cast<int>(values.size()), static_cast<int>(values.size())) {
    for (size_t i = 0; i < values.size(); ++i) profile.Append(static_cast<unsigned>(i));
    vector = std::make_unique<VX_SparseVector<T>>(static_cast<int>(values.size()), &profile);
    for (size_t i = 0; i < values.size(); ++i) vector->At(static_cast<int>(i)) = values[i];
  }
  VX_SparseVectorProfile profile;
  std::unique_ptr<VX_SparseVector<T>> vector;
};

// The tolerance is absolute near zero and relative for large values: for b = 100 it is 1e-13 *
// 101. It scales with b, so the expected value belongs in second place.
template <class T>
bool close(const T& a, const T& b) {
  return std::abs(a - b) <= 1e-13 * (1 + std::abs(b));
}

template <class T>
class DenseMatrixTyped : public ::testing::Test {};
using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(DenseMatrixTyped, Scalars);

// Expected values come from the definition of the product, one entry at a time, and are shared by
// the dense and sparse runs. The factor is grouped differently in the two directions and the
// library may sum in another order, hence the comparison with close instead of equality.
TYPED_TEST(DenseMatrixTyped, ProductsOverwriteOrAddOnEveryKindAndVectorFamily) {
  using T = TypeParam;
  const T factor = scalar<T>(Complex(1.5, -0.5));
  for (const Kind<T>& k : kinds<T>()) {
    for (bool transposed : {false, true}) {
      // For the 3 x 4 matrix the direct product takes 4 entries to 3, the transposed one 3 to 4.
      const int in = transposed ? k.rows : k.columns;
      const int out = transposed ? k.columns : k.rows;
      std::vector<T> x(static_cast<size_t>(in));
      for (int j = 0; j < in; ++j) x[j] = scalar<T>(Complex(j - 1.25, 0.5 * j + 1));
      // One entry more than the product reaches: Multiply leaves it, the transposed
      // product without add clears the whole vector.
      std::vector<T> y0(static_cast<size_t>(out + 1));
      for (int i = 0; i <= out; ++i) y0[i] = scalar<T>(Complex(100 + i, -i));
      for (bool add : {false, true}) {
        std::vector<T> expected = y0;
        if (!add) {
          // With the 3 x 4 matrix and no add, the direct product clears entries 0 to 2 and entry 3
          // keeps its start value, while the transposed product clears 0 to 4, one more than it
          // fills.
          for (int i = 0; i < (transposed ? out + 1 : out); ++i) expected[i] = T(0);
        }
        for (int i = 0; i < k.rows; ++i) {
          for (int j = 0; j < k.columns; ++j) {
            // The cast selects the const access, which works for every kind. Non-const access
            // through the base fails for the general matrix, and the diagonal one gives no
            // reference off its diagonal.
            const T a = (*static_cast<const VX_Matrix<T>*>(k.matrix.get()))(i, j);
            if (transposed) {
              expected[j] += a * (factor * x[i]);
            } else {
              expected[i] += factor * a * x[j];
            }
          }
        }
        for (bool dense : {true, false}) {
          SCOPED_TRACE(k.name + (transposed ? " transposed" : "") + (add ? " add" : "") +
                       (dense ? " dense" : " sparse"));
          std::vector<T> result;
          if (dense) {
            // Both vectors are rebuilt for each run because the product changes its result vector;
            // a reused one would carry the previous run into the add case.
            VX_DenseVector<T> xv(in), yv(out + 1);
            xv.CopyFrom(x.data());
            yv.CopyFrom(y0.data());
            if (transposed) {
              k.matrix->MultiplyTransposed(xv, yv, add, factor);
            } else {
              k.matrix->Multiply(xv, yv, add, factor);
            }
            result = vxtest::values_of(yv);
          } else {
            FullSparse<T> xv(x), yv(y0);
            if (transposed) {
              k.matrix->MultiplyTransposed(*xv.vector, *yv.vector, add, factor);
            } else {
              k.matrix->Multiply(*xv.vector, *yv.vector, add, factor);
            }
            result = vxtest::values_of(*yv.vector);
          }
          // The bound includes entry out, the extra one, so a product that writes too far or
          // clears too little is noticed.
          for (int i = 0; i <= out; ++i) EXPECT_PRED2(close<T>, result[i], expected[i]) << i;
        }
      }
    }
  }
}

TYPED_TEST(DenseMatrixTyped, ScaleMultipliesEveryStoredValue) {
  using T = TypeParam;
  const T factor = scalar<T>(Complex(2, 1));
  for (const Kind<T>& k : kinds<T>()) {
    SCOPED_TRACE(k.name);
    // Scale, Zero and GetData are reached through VX_DenseMatrix, from which each kind must derive
    // for this cast to succeed.
    auto* dense = dynamic_cast<VX_DenseMatrix<T>*>(k.matrix.get());
    const int n = static_cast<int>(dense->GetSize());
    // Scale works in place, so the old values are copied first. GetSize counts stored values, not
    // rows times columns: the packed matrix of order 3 has 6 and the diagonal one 3.
    const std::vector<T> before(dense->GetData(), dense->GetData() + n);
    dense->Scale(factor);
    for (int s = 0; s < n; ++s) EXPECT_EQ(dense->GetData()[s], before[s] * factor) << s;
    dense->Zero(0);
    for (int s = 0; s < n; ++s) EXPECT_EQ(dense->GetData()[s], T(0)) << s;
  }
}

// First i * i = -1, where a conjugated factor would give +1. Then the transposed product adds i *
// (i * i) = -i to that, giving -1 - i; conjugating the matrix entry would give -1 + i.
TEST(DenseMatrixComplex, ProductsNeverConjugate) {
  VX_DenseSymmetricMatrix<Complex> a(1);
  a(0, 0) = Complex(0, 1);
  VX_DenseVector<Complex> x(1), y(1);
  x.At(0) = Complex(0, 1);
  a.Multiply(x, y, false, Complex(1, 0));
  EXPECT_EQ(y.Get(0), Complex(-1, 0));
  a.MultiplyTransposed(x, y, true, Complex(0, 1));
  EXPECT_EQ(y.Get(0), Complex(-1, -1));
}

// One vector is too short in each call. For 2 x 3, Multiply needs 3 entries in x and gets 2, while
// the transposed product needs 3 in y and gets 2.
TEST(DenseMatrixVectors, ShortVectorsFailTheCheck) {
  VX_DenseMatrix<double> a(2, 3);
  VX_DenseVector<double> x2(2), y2(2), x3(3);
  EXPECT_CHECK_FAILS(a.Multiply(x2, y2, false, 1.0), "Assertion failed");
  EXPECT_CHECK_FAILS(a.MultiplyTransposed(x3, y2, false, 1.0), "Assertion failed");
}

// The packed index is i * (i + 1) / 2 + j with i the larger of the two: (5, 2) gives 15 + 2 = 17.
// Order 6 therefore stores 6 * 7 / 2 = 21 values.
TEST(DenseSymmetricMatrix, BothOrdersShareOnePackedValue) {
  struct Case {
    int i, j, index;
  };
  const Case cases[] = {{2, 5, 17}, {5, 2, 17}, {0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {3, 3, 9}, {5, 5, 20}};
  VX_DenseSymmetricMatrix<double> a(6);
  EXPECT_EQ(a.GetSize(), 21u);
  EXPECT_EQ(a.GetNumRows(), 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j));
    // Cleared for each case, so that a 7.5 left by an earlier one cannot satisfy the checks.
    a.Zero(0);
    a(c.i, c.j) = 7.5;
    EXPECT_EQ(a.GetData()[c.index], 7.5);
    EXPECT_EQ(a.Index(c.i, c.j), c.index);
    // Written as (i, j) and looked up as (j, i), so both orders must lead to the same storage.
    EXPECT_EQ(a.Address(c.j, c.i), a.GetData() + c.index);
    EXPECT_EQ(a.Value(c.j, c.i), 7.5);
    EXPECT_EQ(static_cast<const VX_Matrix<double>&>(a)(c.j, c.i), 7.5);
  }
}

TEST(DenseDiagonalMatrix, OffDiagonalValuesAreZeroAndHaveNoReference) {
  VX_DenseDiagonalMatrix<double> d(3);
  d.Zero(0);
  d(2, 2) = 4.0;
  d(0, 0) = -1.0;
  struct Case {
    int i, j;
    double value;
  };
  const Case cases[] = {{1, 2, 0.0}, {2, 1, 0.0}, {2, 2, 4.0}, {0, 0, -1.0}, {1, 1, 0.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(d.Value(c.i, c.j), c.value) << c.i << "," << c.j;
    EXPECT_EQ(static_cast<const VX_Matrix<double>&>(d)(c.i, c.j), c.value);
  }
  EXPECT_EQ(d.GetSize(), 3u);
  EXPECT_EQ(d.Address(2, 2), d.GetData() + 2);
  EXPECT_CHECK_FAILS(d(1, 2) = 1.0,
                     vxtest::check_failure("false", "src/matrix/dense/VX_DenseMatrix.h"));
  EXPECT_CHECK_FAILS(d.Address(0, 1), "Assertion failed: false");
}

// The general matrix inherits these four operations from the base, where they end in a failed
// check. Scaling goes through Scale and element writes through Address.
TEST(DenseMatrixInterface, OperationsOutsideTheDenseSetFail) {
  VX_DenseMatrix<double> a(2, 2);
  VX_Matrix<double>& m = a;
  const std::string fails = vxtest::check_failure("false", "src/matrix/vector/VX_Matrix.cpp");
  EXPECT_CHECK_FAILS(m(0, 1) = 1.0, fails);
  EXPECT_CHECK_FAILS(m *= 2.0, fails);
  EXPECT_CHECK_FAILS(m.AddValue(0, 0, 1.0), fails);
  EXPECT_CHECK_FAILS(m.SetValue(0, 0, 1.0), fails);
  // The row-major kinds are filled through Address.
  *a.Address(0, 1) = 3.0;
  EXPECT_EQ(static_cast<const VX_Matrix<double>&>(m)(0, 1), 3.0);
  // Row-major with 2 columns: 1 * 2 + 0 = 2.
  EXPECT_EQ(a.Index(1, 0), 2);
}

// A run directory for the file tests.
class DenseMatrixFiles : public ::testing::Test {
 protected:
  // Files opened by bare name end up in dir, where the tests read them back. The setting is shared
  // beyond the fixture, so TearDown clears it before the directory object goes away.
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }
  vxtest::RunDirectory dir;
};

// Copies the values as they lie in memory, in the machine's own byte order, so T must be a plain
// type without pointers or padding.
template <class T>
std::string bytes_of(const T* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n * sizeof(T));
}

// A record is a 32-bit count of values followed by the values, with a Complex as two doubles and
// counted once. The packed matrix thus takes 4 + 3 * 16 = 52 bytes and the 1 x 2 matrix 4 + 2 * 8
// = 20, directly after it.
TEST_F(DenseMatrixFiles, WriteGivesSizeThenValuesAndReadRestoresThem) {
  VX_DenseSymmetricMatrix<Complex> a(2);
  a(0, 0) = Complex(1, 2);
  a(1, 0) = Complex(3, 4);
  a(1, 1) = Complex(5, 6);
  VX_DenseMatrix<double> g(1, 2);
  *g.Address(0, 1) = -2.5;
  {
    // The inner scope ends the life of the output file before its bytes are read back.
    VX_BinaryFile out("system_matrices");
    out.Open("w");
    a.Write(out);
    g.Write(out);
  }
  const int32_t three = 3, two = 2;
  const double parts[] = {1, 2, 3, 4, 5, 6};
  // The leading 0 was never assigned; it comes from the state in which the matrix is created.
  const double gv[] = {0, -2.5};
  EXPECT_EQ(dir.Read("system_matrices"),
            bytes_of(&three, 1) + bytes_of(parts, 6) + bytes_of(&two, 1) + bytes_of(gv, 2));

  VX_BinaryFile in("system_matrices");
  in.Open("r");
  VX_DenseSymmetricMatrix<Complex> b(2);
  VX_DenseMatrix<double> h(1, 2);
  // Records carry no shape or type, so they are read in the order written, into matrices made with
  // the right dimensions. The second read succeeds only if the first consumed exactly its own
  // record.
  EXPECT_TRUE(b.Read(in, 0));
  EXPECT_TRUE(h.Read(in, 0));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(b.GetData()[k], a.GetData()[k]);
  EXPECT_EQ(h.Value(0, 1), -2.5);
}

// A matrix of order 2 stores 3 values. Stored size 0 returns false yet sets the size to 0, so the
// result alone does not tell an empty record from a refused one. Sizes 4 and -1 leave the size at
// 3, and a stored 2 is accepted and reduces it to 2.
TEST_F(DenseMatrixFiles, ReadRefusesWhatDoesNotFitAndReportsEmptyRecords) {
  struct Case {
    const char* name;
    std::string bytes;
    bool result;
    uint64_t size;  // GetSize afterwards (the matrix holds 3 values of 7)
  };
  const int32_t zero = 0, four = 4, minus = -1, two = 2, three = 3;
  const double values[] = {1, 2, 3, 4};
  const Case cases[] = {
      {"stored size 0", bytes_of(&zero, 1), false, 0},
      {"size beyond the storage", bytes_of(&four, 1) + bytes_of(values, 4), false, 3},
      {"negative size", bytes_of(&minus, 1), false, 3},
      {"no size", "", false, 3},
      {"size without values", bytes_of(&three, 1), false, 3},
      {"smaller size", bytes_of(&two, 1) + bytes_of(values, 2), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("m", c.bytes);
    VX_BinaryFile in("m");
    in.Open("r");
    VX_DenseSymmetricMatrix<double> a(2);
    for (int k = 0; k < 3; ++k) a.GetData()[k] = 7.0;
    EXPECT_EQ(a.Read(in, 0), c.result);
    EXPECT_EQ(a.GetSize(), c.size);
    // Going through std::string compares the text; two const char pointers would compare
    // addresses. A size that is too large must be refused before any value is overwritten, so the
    // filler 7.0 has to survive.
    if (c.name == std::string("size beyond the storage")) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(a.GetData()[k], 7.0);
    }
  }
}

TEST_F(DenseMatrixFiles, PrintWritesEveryEntryOfEveryRow) {
  VX_DenseMatrix<double> g(2, 2);
  *g.Address(0, 0) = 1.0;
  *g.Address(1, 0) = -0.5;
  // One entry is set below the diagonal, yet it must appear in both rows, with the imaginary part
  // -2 unchanged in the mirrored place.
  VX_DenseSymmetricMatrix<Complex> s(2);
  s.Zero(0);
  s(1, 0) = Complex(1, -2);
  VX_DenseDiagonalMatrix<double> d(2);
  d(0, 0) = 2.0;
  d(1, 1) = 3.0;
  {
    VX_TextFile out("output");
    out.Open("w");
    g.Print(out);
    s.Print(out);
    d.Print(out);
  }
  // A number is followed by two spaces, also at the end of a row, and positive values keep a blank
  // for the sign. A Complex zero prints as two such fields, which is zz.
  const std::string z = " 0.00000e+00  ";
  const std::string zz = z + z;
  EXPECT_EQ(dir.Read("output"),
            "Matrix::\n 1.00000e+00  " + z + "\n-5.00000e-01  " + z + "\n" +  //
                "Matrix::\n" + zz + " 1.00000e+00  -2.00000e+00  \n" +         //
                " 1.00000e+00  -2.00000e+00  " + zz + "\n" +                    //
                "Matrix::\n 2.00000e+00  " + z + "\n" + z + " 3.00000e+00  \n");
}

// Write gives text for this kind even on a binary file, while Read takes the binary record of a
// count and values, so the input is built by hand.
TEST_F(DenseMatrixFiles, ThreeByThreeKeepsItsShapeAndWritesText) {
  VX_3dMatrix m;
  for (int k = 0; k < 9; ++k) m.GetData()[k] = k + 1;
  {
    VX_BinaryFile out("t");
    out.Open("w");
    m.Write(out);
  }
  EXPECT_EQ(dir.Read("t"),
            "VX_3dMatrix\n"
            "      1.00000e+00      2.00000e+00     3.00000e+00\n"
            "      4.00000e+00      5.00000e+00     6.00000e+00\n"
            "      7.00000e+00      8.00000e+00     9.00000e+00\n");

  const int32_t four = 4;
  const double values[] = {-1, -2, -3, -4};
  dir.Write("b", bytes_of(&four, 1) + bytes_of(values, 4));
  VX_BinaryFile in("b");
  in.Open("r");
  // Four values replace the first four in row-major order, so (1, 0) at index 3 becomes -4 and (2,
  // 2) at index 8 keeps 9. Unlike the packed matrix, the size stays 9 after a shorter record.
  EXPECT_TRUE(m.Read(in, 0));
  EXPECT_EQ(m.GetNumRows(), 3);
  EXPECT_EQ(m.GetSize(), 9u);
  EXPECT_EQ(m.Value(1, 0), -4.0);
  EXPECT_EQ(m.Value(2, 2), 9.0);
}

// Copying must duplicate the values, not share storage: (1, 1) is index 4, so b keeps 4 when a
// changes to 40 and takes 40 only on assignment.
TEST(ThreeByThreeMatrix, CopiesAreIndependentValuesAndArraysWork) {
  VX_3dMatrix a;
  for (int k = 0; k < 9; ++k) a.GetData()[k] = k;
  VX_3dMatrix b(a);
  EXPECT_NE(b.GetData(), a.GetData());
  *a.Address(1, 1) = 40.0;
  EXPECT_EQ(b.Value(1, 1), 4.0);
  b = a;
  EXPECT_EQ(b.Value(1, 1), 40.0);
  EXPECT_EQ(b.Value(2, 1), 7.0);

  // Array new needs a default constructor that yields a usable matrix. Matrix n becomes n times
  // the identity, so the last gives 0.5 * 3 * 2 = 3 in each entry.
  auto* images = new VX_3dMatrix[4];
  for (int n = 0; n < 4; ++n) {
    images[n].Zero(0);
    for (int i = 0; i < 3; ++i) *images[n].Address(i, i) = n;
  }
  VX_DenseVector<double> x(3), y(3);
  x.SetAll(2.0);
  images[3].Multiply(x, y, false, 0.5);
  EXPECT_EQ(vxtest::values_of(y), (std::vector<double>{3, 3, 3}));
  delete[] images;
}

}  // namespace
