/*
 * Checks dense vectors of double and Complex: products and norms, elementwise arithmetic, mixed
 * real and complex sums, printing, binary records and storage. Most arithmetic tests fill vectors
 * from complex constants, run an operation and compare exactly with the same formula applied entry
 * by entry. Refusals are recognised by the text and source file of the failed check. Tests that
 * touch files go through the global run_directory, which has to point at a temporary directory
 * before a file is opened and is cleared afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "basic/VX_Process.h"
#include "matrix/vector/VX_DomainIndex.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::scalar;
using vxtest::scalars;
using vxtest::values_of;

// Sets the leading elements, one per value, so the list may not be longer than the vector. For
// double the imaginary parts are dropped.
template <class T>
void fill(VX_DenseVector<T>& x, const std::vector<Complex>& values) {
  for (size_t i = 0; i < values.size(); ++i) x.At(static_cast<int>(i)) = scalar<T>(values[i]);
}

const std::string vector_source = "src/matrix/vector/VX_Vector.cpp";
const std::string dense_source = "src/matrix/vector/VX_DenseVector.cpp";

template <class T>
class DenseVectorTest : public ::testing::Test {};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(DenseVectorTest, Scalars);

TYPED_TEST(DenseVectorTest, DotIsTheUnconjugatedSumAndSquaredNormTheRealSumOfModuli) {
  using T = TypeParam;
  struct Case {
    std::vector<Complex> x, y;
  };
  // The first case has length zero, for which both sums must be exactly zero.
  const std::vector<Case> cases = {
      {{}, {}},
      {{{1, 2}, {3, -1}}, {{1, 2}, {3, -1}}},
      {{{2, 0}, {0, 3}, {-1, 1}}, {{4, -1}, {2, 2}, {0.5, 0}}},
      {{{0, 0}, {1e-3, -2}, {7, 0}, {-3, 5}}, {{9, 9}, {4, 0}, {0, -1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    VX_DenseVector<T> x(n), y(n);
    fill(x, c.x);
    fill(y, c.y);
    // Accumulated in index order, since the exact comparisons below would not survive a different
    // order of rounding.
    T dot = T(0);
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
      dot += scalar<T>(c.x[i]) * scalar<T>(c.y[i]);
      // std::norm is the squared modulus, so 1+2i contributes 5 and not its square root.
      norm += std::norm(scalar<T>(c.x[i]));
    }
    EXPECT_EQ(x.Dot(y), dot) << "case of length " << n;
    EXPECT_EQ(x.SquaredNorm(), norm) << "case of length " << n;
  }
  // (1+2i)^2 + (3-i)^2 = 5-2i, while the squared norm is 5 + 10.
  VX_DenseVector<T> z(2);
  fill(z, {{1, 2}, {3, -1}});
  constexpr bool real = std::is_same_v<T, double>;
  // For double just the real parts 1 and 3 remain, and both the dot product and the squared norm
  // are 1 + 9 = 10.
  EXPECT_EQ(z.Dot(z), scalar<T>(real ? Complex(10, 0) : Complex(5, -2)));
  EXPECT_EQ(z.SquaredNorm(), real ? 10.0 : 15.0);
}

TYPED_TEST(DenseVectorTest, FlaggedFormsSumOnlyTheOwnedEntries) {
  using T = TypeParam;
  VX_DenseVector<T> x(4), y(4);
  fill(x, {{1, 1}, {2, 0}, {3, -2}, {100, 100}});
  fill(y, {{2, 0}, {5, 5}, {1, 1}, {7, 7}});
  VX_DomainIndex owned(0, 4);
  // A zero flag excludes an entry. Entries 0 and 2 remain, so the real dot product is 1*2 + 3*1 =
  // 5 and the complex one is (2+2i) + (5+i) = 7+3i. The large value in entry 3 would show at once
  // if it were counted.
  owned.flags[1] = 0;
  owned.flags[3] = 0;
  EXPECT_EQ(x.Dot(y, owned), x.Get(0) * y.Get(0) + x.Get(2) * y.Get(2));
  EXPECT_EQ(x.SquaredNorm(owned), std::norm(x.Get(0)) + std::norm(x.Get(2)));

  // A new index has its flags set, so the flagged sums must equal the plain ones.
  VX_DomainIndex all(0, 4);
  EXPECT_EQ(x.Dot(y, all), x.Dot(y));
  EXPECT_EQ(x.SquaredNorm(all), x.SquaredNorm());

  // An index without entries suits a vector of length zero. For x with four elements it is
  // refused, because there must be at least one flag per element.
  VX_DomainIndex none(1, 0);
  VX_DenseVector<T> empty(0);
  EXPECT_EQ(empty.Dot(empty, none), T(0));
  EXPECT_EQ(empty.SquaredNorm(none), 0.0);
  EXPECT_CHECK_FAILS(x.SquaredNorm(none), check_failure("flags.count >= dimension", dense_source));
}

TYPED_TEST(DenseVectorTest, CombinationsReturnTheRightVector) {
  using T = TypeParam;
  // As real factors these become 2, 0 and -0.5, so the double run also covers a zero factor.
  const std::vector<Complex> factors = {{2, 0}, {0, 1}, {-0.5, 3}};
  for (const Complex& factor : factors) {
    const T a = scalar<T>(factor);
    VX_DenseVector<T> x(3), u(3), y(3);
    fill(x, {{1, 2}, {-3, 0}, {0, 4}});
    fill(u, {{5, -1}, {2, 2}, {1, 0}});
    fill(y, {{1, 1}, {1, 1}, {1, 1}});
    const std::vector<T> x0 = values_of(x), u0 = values_of(u), y0 = values_of(y);

    // Comparing addresses shows that the call returns the vector it changed. With factor 2, entry
    // 0 becomes 1 + 2*5 = 11.
    EXPECT_EQ(&x.AddScaled(u, a), &x);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x.Get(i), x0[i] + a * u0[i]);

    // Puts the first values back, because the line above replaced them.
    x.CopyFrom(x0.data());
    // Here the factor applies to x itself and not to the operand: with factor 2, entry 0 becomes
    // 2*1 + 5 = 7.
    EXPECT_EQ(&x.ScaleAndAdd(a, u), &x);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x.Get(i), a * x0[i] + u0[i]);

    // The receiver is the argument y, so the returned reference is y, and u must keep its values.
    EXPECT_EQ(&u.AddScaledTo(y, a), &y);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(y.Get(i), y0[i] + a * u0[i]);
    EXPECT_EQ(values_of(u), u0);
  }
}

TYPED_TEST(DenseVectorTest, ElementwiseOperationsAndTheirUncheckedForms) {
  using T = TypeParam;
  const std::vector<Complex> xs = {{1, 2}, {-3, 0.5}, {0, 4}};
  const std::vector<Complex> us = {{5, -1}, {2, 2}, {1, 0}};
  const T a = scalar<T>({1, 1});
  VX_DenseVector<T> x(3), u(3);
  fill(u, us);
  const std::vector<T> x0 = scalars<T>(xs), u0 = scalars<T>(us);

  // Pairs an operation with the expected value of one entry. Operators and their named forms sit
  // side by side in the table with the same formula, so the two cannot drift apart unnoticed.
  struct Step {
    const char* name;
    void (*apply)(VX_DenseVector<T>& x, const VX_DenseVector<T>& u, const T& a);
    T (*expect)(const T& x, const T& u, const T& a);
  };
  // The assignment appears twice on purpose: the cast reaches the operator of the common base, the
  // other row the dense vector's own.
  const std::vector<Step> steps = {
      {"+=", [](auto& x, auto& u, auto&) { x += u; }, [](auto& x, auto& u, auto&) { return x + u; }},
      {"Add", [](auto& x, auto& u, auto&) { x.Add(u); }, [](auto& x, auto& u, auto&) { return x + u; }},
      {"-=", [](auto& x, auto& u, auto&) { x -= u; }, [](auto& x, auto& u, auto&) { return x - u; }},
      {"Subtract", [](auto& x, auto& u, auto&) { x.Subtract(u); },
       [](auto& x, auto& u, auto&) { return x - u; }},
      {"*=", [](auto& x, auto&, auto& a) { x *= a; }, [](auto& x, auto&, auto& a) { return x * a; }},
      {"Multiply", [](auto& x, auto&, auto& a) { x.Multiply(a); },
       [](auto& x, auto&, auto& a) { return x * a; }},
      {"/=", [](auto& x, auto&, auto& a) { x /= a; }, [](auto& x, auto&, auto& a) { return x / a; }},
      {"Divide", [](auto& x, auto&, auto& a) { x.Divide(a); },
       [](auto& x, auto&, auto& a) { return x / a; }},
      {"operator=", [](auto& x, auto& u, auto&) { static_cast<VX_Vector<T>&>(x) = u; },
       [](auto&, auto& u, auto&) { return u; }},
      {"dense =", [](auto& x, auto& u, auto&) { x = u; }, [](auto&, auto& u, auto&) { return u; }},
      {"Copy", [](auto& x, auto& u, auto&) { x.Copy(u); }, [](auto&, auto& u, auto&) { return u; }},
      {"SetAll", [](auto& x, auto&, auto& a) { x.SetAll(a); }, [](auto&, auto&, auto& a) { return a; }},
      {"Zero", [](auto& x, auto&, auto&) { x.Zero(); }, [](auto&, auto&, auto&) { return T(0); }},
  };
  for (const Step& step : steps) {
    // Each step starts from the same values, so the order of the rows does not matter.
    x.CopyFrom(x0.data());
    step.apply(x, u, a);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x.Get(i), step.expect(x0[i], u0[i], a)) << step.name << " entry " << i;
    EXPECT_EQ(values_of(u), u0) << step.name;
  }
  // Assignment copies values; both vectors keep their own storage.
  x = u;
  // Sharing one array would let a later write to x change u as well.
  EXPECT_NE(x.GetData(), u.GetData());
}

TYPED_TEST(DenseVectorTest, ScalingByDiagonalFactorsScalesBothParts) {
  using T = TypeParam;
  VX_DenseVector<T> x(2);
  fill(x, {{4, -2}, {4, 8}});
  // One real factor per element: 0.5(4-2i) = 2-i and 2(4+8i) = 8+16i.
  const double factors[] = {0.5, 2.0};
  x.ScaleBy(factors);
  EXPECT_EQ(values_of(x), scalars<T>({{2, -1}, {8, 16}}));
}

TYPED_TEST(DenseVectorTest, LengthMismatchesAndUnsupportedOperationsEndTheJob) {
  using T = TypeParam;
  // The expected strings repeat the checked expressions character by character, including spaces,
  // so rewording a check in the vector source means changing it here too.
  VX_DenseVector<T> x(3), shorter(2);
  const T a = scalar<T>({2, 0});
  EXPECT_CHECK_FAILS(x.AddScaled(shorter, a),
                     check_failure("dimension == vu.GetDimension()", dense_source));
  EXPECT_CHECK_FAILS(x.ScaleAndAdd(a, shorter),
                     check_failure("dimension == vu.GetDimension()", dense_source));
  EXPECT_CHECK_FAILS(x.Dot(shorter),
                     check_failure("this->dimension==vu.GetDimension()", dense_source));
  VX_DomainIndex flags(0, 3);
  EXPECT_CHECK_FAILS(x.Dot(shorter, flags),
                     check_failure("dimension==vu.GetDimension()", dense_source));
  VX_DenseVector<Complex> y(2);
  EXPECT_CHECK_FAILS(x.AddScaledTo(y, Complex(1, 0)),
                     check_failure("dimension == u.GetDimension()", dense_source));

  // The setter is accepted, yet the query that follows still ends the job, as do the other
  // operations the dense vector leaves to the base.
  x.SetAccumulated(true);
  EXPECT_CHECK_FAILS(x.Accumulated(), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.Accumulate(), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.GetProfile(), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.AssignBlock(0), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.GetDomainVector(0), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.FindBlockOwnerFlags(1), check_failure("false", vector_source));
}

TEST(DenseVectorMixed, RealVectorAddsTheRealPartOfAComplexProduct) {
  VX_DenseVector<double> x(2);
  x.SetAll(1.0);
  VX_DenseVector<Complex> u(2);
  u.At(0) = Complex(2, 3);
  u.At(1) = Complex(4, 5);
  // Just the real part of each product is added: i(2+3i) = -3+2i and i(4+5i) = -5+4i take the ones
  // down to -2 and -4.
  EXPECT_EQ(&x.AddScaled(u, Complex(0, 1)), &x);
  EXPECT_EQ(values_of(x), (std::vector<double>{1 - 3, 1 - 5}));
  x.AddScaled(u, Complex(2, 1));  // Re((2+i)(2+3i)) = 1, Re((2+i)(4+5i)) = 3
  // Continues from the previous sums: -2 + 1 = -1 and -4 + 3 = -1.
  EXPECT_EQ(values_of(x), (std::vector<double>{-1, -1}));

  VX_DenseVector<double> shorter(1);
  EXPECT_CHECK_FAILS(shorter.AddScaled(u, Complex(1, 0)),
                     check_failure("dimension == vu.GetDimension()", dense_source));
}

TEST(DenseVectorMixed, RealVectorAddsToComplexVectors) {
  VX_DenseVector<double> x(2);
  x.At(0) = 2;
  x.At(1) = -1;
  VX_DenseVector<Complex> y(2);
  y.SetAll(Complex(1, 1));
  EXPECT_EQ(&x.AddScaledTo(y, Complex(0.5, -3)), &y);
  // Entry 0 is (1+i) + 2(0.5-3i) = 2-5i and entry 1 is (1+i) - (0.5-3i) = 0.5+4i.
  EXPECT_EQ(values_of(y), (std::vector<Complex>{{2, -5}, {0.5, 4}}));
}

TEST(DenseVectorMixed, ComplexVectorsRefuseTheRealForms) {
  // Both vectors have length 2, so the refusals below come from the mix of types and not from the
  // lengths.
  VX_DenseVector<Complex> x(2);
  VX_DenseVector<double> u(2);
  EXPECT_CHECK_FAILS(x.AddScaled(u, 1.0), check_failure("false", dense_source));
  EXPECT_CHECK_FAILS(x.AddScaledTo(u, 1.0), check_failure("false", dense_source));
}

// Prints into a file of a temporary run directory and returns the text.
template <class T>
std::string printed(const VX_DenseVector<T>& x) {
  vxtest::RunDirectory dir;
  run_directory = dir.Dir() + "/";
  VX_TextFile file("printed");
  file.Open("w");
  x.Print(file);
  // Closed before reading, so that buffered text has reached the file.
  file.Close();
  // Leaves no path to the temporary directory behind for later tests.
  run_directory.clear();
  return dir.Read("printed");
}

TEST(DenseVectorPrint, RealLinesSkipExactZerosAndShowNaN) {
  VX_DenseVector<double> x(6);
  x.At(1) = 1.5;
  x.At(2) = std::numeric_limits<double>::quiet_NaN();
  // Negative zero compares equal to zero, so element 3 gets no line. NaN does not, and the tiny
  // value in element 4 is not rounded away either.
  x.At(3) = -0.0;
  x.At(4) = -2e-7;
  x.At(5) = 123456.0;
  EXPECT_EQ(printed(x),
            "VX_DenseVector  numDimensions = 6\n"
            "  1       1.50000e+00\n"
            "  2               nan\n"
            "  4      -2.00000e-07\n"
            "  5       1.23456e+05\n");
  // With no elements, or with zeros alone, the header is the whole output.
  EXPECT_EQ(printed(VX_DenseVector<double>(0)), "VX_DenseVector  numDimensions = 0\n");
  EXPECT_EQ(printed(VX_DenseVector<double>(3)), "VX_DenseVector  numDimensions = 3\n");
}

// A line is left out when both parts are zero, as for elements 0 and 3. One non-zero part is
// enough to print both columns.
TEST(DenseVectorPrint, ComplexLinesShowBothPartsWhenEitherIsNonZero) {
  VX_DenseVector<Complex> x(4);
  x.At(1) = Complex(0, 2);
  x.At(2) = Complex(-1.25, 0);
  x.At(3) = Complex(0, 0);
  EXPECT_EQ(printed(x),
            "VX_DenseVector  numDimensions = 4\n"
            "  1       0.00000e+00       2.00000e+00\n"
            "  2      -1.25000e+00       0.00000e+00\n");
}

// Files opened by name in these tests land in dir. TearDown clears the global path before the
// members of the fixture, dir among them, are destroyed.
template <class T>
class DenseVectorFileTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }

  // The stored bytes of a record: a 4-byte count, then the values.
  std::string Record(int32_t count, const std::vector<T>& values) const {
    // The count is independent of the number of values, so damaged records can be built as well.
    // Bytes are copied as they lie in memory; three values give 4 + 24 = 28 bytes for double and 4
    // + 48 = 52 for Complex.
    std::string bytes(reinterpret_cast<const char*>(&count), sizeof count);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return bytes;
  }

  vxtest::RunDirectory dir;
};

TYPED_TEST_SUITE(DenseVectorFileTest, Scalars);

TYPED_TEST(DenseVectorFileTest, WriteStoresTheCountThenTheValuesAndReadRestoresThem) {
  using T = TypeParam;
  const std::vector<T> stored = scalars<T>({{1.5, -2}, {0, 0}, {-7, 3.25}});
  VX_DenseVector<T> x(3);
  x.CopyFrom(stored.data());
  VX_BinaryFile file("vector");
  file.Open("w+");
  x.Write(file);
  // Two records in a row: the first is read back successfully, the second is there for the refused
  // read.
  x.Write(file);
  file.Close();
  EXPECT_EQ(this->dir.Read("vector"), this->Record(3, stored) + this->Record(3, stored));

  file.Open("r");
  VX_DenseVector<T> y(3);
  EXPECT_TRUE(y.Read(file));
  EXPECT_EQ(values_of(y), stored);
  // A vector of another length refuses the record, keeps its values and leaves the
  // stream just after the count.
  VX_DenseVector<T> other(2);
  other.SetAll(scalar<T>({9, 9}));
  // The stored count of 3 differs from the length 2, and Read does not adapt the vector.
  EXPECT_FALSE(other.Read(file));
  EXPECT_EQ(values_of(other), scalars<T>({{9, 9}, {9, 9}}));
  // One whole record plus the 4-byte count of the second: offset 32 for double and 56 for Complex.
  EXPECT_EQ(std::ftell(file.Stream()), static_cast<long>(this->Record(3, stored).size() + 4));
}

TYPED_TEST(DenseVectorFileTest, ReadRefusesCountsBeyondTheStorageAndShortRecords) {
  using T = TypeParam;
  const std::vector<T> stored = scalars<T>({{1, 1}, {2, 2}, {3, 3}});
  VX_DenseVector<T> x(2);
  x.SetAll(scalar<T>({5, 0}));
  // SetDimension changes the length but not the storage. The stored count of 3 now matches the
  // length, so it takes a separate check against the storage to stop a third value from being
  // written past the end.
  x.SetDimension(3);  // claims more values than its storage holds
  this->dir.Write("vector", this->Record(3, stored));
  VX_BinaryFile file("vector");
  file.Open("r");
  EXPECT_FALSE(x.Read(file));
  file.Close();
  // Back to the real size before the values are read, as there are just two of them.
  x.SetDimension(2);
  EXPECT_EQ(values_of(x), scalars<T>({{5, 0}, {5, 0}}));

  // The count promises three values but two follow, so Read must report failure.
  this->dir.Write("short", this->Record(3, {stored[0], stored[1]}));
  VX_BinaryFile shortFile("short");
  shortFile.Open("r");
  VX_DenseVector<T> y(3);
  EXPECT_FALSE(y.Read(shortFile));
}

TYPED_TEST(DenseVectorFileTest, SaveAndLoadMoveTheSameRecordAndLoadTakesTheStoredLength) {
  using T = TypeParam;
  const std::vector<T> stored = scalars<T>({{-1, 4}, {2.5, 0}});
  VX_DenseVector<T> x(2);
  x.CopyFrom(stored.data());
  VX_BinaryFile file("saved");
  file.Open("w");
  x.Save(file);
  file.Close();
  // Save produces the same bytes as Write: a count and then the values.
  EXPECT_EQ(this->dir.Read("saved"), this->Record(2, stored));

  VX_DenseVector<T> y(4);
  y.SetAll(scalar<T>({8, 8}));
  file.Open("r");
  EXPECT_TRUE(y.Load(file));
  file.Close();
  // Unlike Read, Load adopts the stored length when it fits the storage, here 2 values into room
  // for 4.
  EXPECT_EQ(y.GetDimension(), 2);
  EXPECT_EQ(values_of(y), stored);
  // The storage beyond the new length is neither released nor cleared, so the old 8 is still
  // there.
  EXPECT_EQ(y.GetData()[2], scalar<T>({8, 8}));

  struct Refused {
    const char* name;
    std::string bytes;
  };
  // The storage holds 4 values, so a count of 5 is too large although the record itself is
  // complete. Counts of zero and below are refused too.
  const std::vector<Refused> refused = {
      {"empty file", ""},
      {"count 0", this->Record(0, {})},
      {"negative count", this->Record(-2, stored)},
      {"count beyond the storage", this->Record(5, scalars<T>({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}))},
      {"short record", this->Record(2, {stored[0]})},
  };
  for (const Refused& r : refused) {
    this->dir.Write("refused", r.bytes);
    VX_BinaryFile in("refused");
    in.Open("r");
    VX_DenseVector<T> z(4);
    z.SetAll(scalar<T>({6, 0}));
    EXPECT_FALSE(z.Load(in)) << r.name;
    // A failed Load must not leave the new length behind.
    EXPECT_EQ(z.GetDimension(), 4) << r.name;
    // The short record is left out because its first value may already have been stored when the
    // data ran out. Wrapping one side in std::string makes this a comparison of text and not of
    // pointers.
    if (r.name != std::string("short record")) {
      EXPECT_EQ(values_of(z), scalars<T>({{6, 0}, {6, 0}, {6, 0}, {6, 0}})) << r.name;
    }
  }
}

TEST(DenseVectorStorage, OwnedValuesComeFromTheNamedAllocatorAndViewsTakeNone) {
  const std::vector<std::string> lines = vxtest::allocation_trace([] {
    VX_DenseVector<double> owned(3);
    // Works on the memory of owned and allocates nothing. It is declared later and therefore
    // destroyed first, while that memory still exists.
    VX_DenseVector<double> view(3, owned.GetData());
    VX_DenseVector<Complex> complexValues(2);
    VX_DenseVector<double> empty(0);
    owned.SetDimension(0);  // the storage is still released
  });
  // Two allocations and two releases; the view and the empty vector add no lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 2), "A ");
  // Three doubles take 24 bytes and two complex values 2 * 16 = 32.
  EXPECT_NE(lines[0].find(" 24 VX_DenseVector::v"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 32 VX_DenseVector::v"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].substr(0, 2), "F ");
  EXPECT_EQ(lines[3].substr(0, 2), "F ");
  for (const std::string& line : lines) EXPECT_NE(line.find("VX_DenseVector::v"), std::string::npos);
}

}  // namespace
