/*
 * Checks how the assembly operations of VX_Matrix turn two potentials and a factor into single
 * additions. A test builds potential and variable records in Potentials and passes references to
 * an operation on a RecordingMatrix. That matrix stores no entries: its overrides log each
 * addition, and the log is compared with the expected one, order included. TableMatrix supplies
 * element values where an operation reads them. The last tests cover references that must add
 * nothing and calls that must stop in a failed check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "matrix/vector/VX_Matrix.h"
#include "matrix/VectorTestSupport.h"
#include "matrix/vector/VX_PotentialRecords.h"
#include "support/JobStop.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::scalar;

const std::string matrix_source = "src/matrix/vector/VX_Matrix.cpp";

// One call of AddValue ('V') or Add ('A').
template <class T>
struct Call {
  // Part of the comparison, so a test also fails when an operation goes through the other virtual
  // method: AddPotentialPair is expected to use 'V', the symmetric and element matrix operations
  // 'A'.
  char kind;
  int i;
  int j;
  T v;
  // Values are compared exactly, without tolerance. A NaN never equals itself, so a call carrying
  // one has to be checked field by field.
  bool operator==(const Call& o) const {
    return kind == o.kind && i == o.i && j == o.j && v == o.v;
  }
};

// Lets GoogleTest print readable calls when a comparison of logs fails.
template <class T>
std::ostream& operator<<(std::ostream& out, const Call<T>& c) {
  return out << c.kind << "(" << c.i << ", " << c.j << ", " << c.v << ")";
}

// Records the additions the assembly operations make.
template <class T>
class RecordingMatrix : public VX_Matrix<T> {
 public:
  void AddValue(int i, int j, const T& v) override { calls.push_back({'V', i, j, v}); }
  void Add(int i, int j, const T& v) override { calls.push_back({'A', i, j, v}); }
  // Zero rows does not stop the assembly operations: the tests expect additions at positions such
  // as 4 on this matrix.
  int GetNumRows() const override { return 0; }
  uint64_t GetSize() const override { return 0; }

  std::vector<Call<T>> calls;
};

// An element matrix read through Value only.
template <class T>
class TableMatrix : public VX_Matrix<T> {
 public:
  TableMatrix(std::initializer_list<std::vector<T>> r) : rows(r) {}
  // The checked at() throws when an operation reads outside the table, so a wrong index fails the
  // test instead of returning a stray value.
  T Value(int i, int j) const override { return rows.at(i).at(j); }
  int GetNumRows() const override { return static_cast<int>(rows.size()); }
  uint64_t GetSize() const override { return 0; }

  std::vector<std::vector<T>> rows;
};

// A set of potentials built variable by variable.
struct Potentials {
  VX_PotentialTables tables;
  // Both arrays must exist before Make or Raw, which append through these pointers.
  Potentials() {
    tables.potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    tables.variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
  }
  // A new potential over new variables {position, coefficient}.
  VX_PotentialRef Make(const std::vector<std::pair<int, double>>& variables) {
    // Taken before appending, so it is the index of the first new variable. The new variables then
    // lie next to each other, as a first index and a count require.
    const int first = tables.variables->Count();
    for (const auto& v : variables) tables.variables->Append({v.first, 1, v.second});
    return Raw(static_cast<int>(variables.size()), variables.empty() ? -1 : first);
  }
  // A new potential record as given.
  VX_PotentialRef Raw(int count, int first) {
    tables.potentials->Append({static_cast<uint16_t>(count), 0, first});
    return {tables.potentials->Count() - 1, &tables};
  }
};

template <class T>
class MatrixAssembly : public ::testing::Test {};
using ScalarTypes = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(MatrixAssembly, ScalarTypes);

enum class Operation { Pair, Symmetric };

TYPED_TEST(MatrixAssembly, PairsOfPotentialsAddTheirVariableProducts) {
  using T = TypeParam;
  // With the complex factor, v(2, 3) is (1 - 0.5i) * 3 = 3 - 1.5i.
  const T f = scalar<T>(Complex(0.5, -0.25));
  // (a.coefficient factor) b.coefficient, in that order.
  auto v = [&](double a, double b) { return T(f * a) * b; };
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> p;
    std::vector<std::pair<int, double>> q;  // empty: q is p
    // Every combination, with the variables of p in the outer loop and those of q in the inner
    // one.
    std::vector<Call<T>> pair;
    // For one potential with itself only the lower triangle is expected, so (1, 0) also stands for
    // (0, 1). If both variables share a position, the two halves fall on one diagonal entry and
    // the value is doubled. Different potentials give every combination, again doubled where the
    // positions meet: coefficients 2 and 5 at position 3 give 2 * v(2, 5).
    std::vector<Call<T>> symmetric;
  };
  const std::vector<Case> cases = {
      {"p equal to q", {{0, 2}, {1, 3}}, {},
       {{'V', 0, 0, v(2, 2)}, {'V', 0, 1, v(2, 3)}, {'V', 1, 0, v(3, 2)}, {'V', 1, 1, v(3, 3)}},
       {{'A', 0, 0, v(2, 2)}, {'A', 1, 0, v(3, 2)}, {'A', 1, 1, v(3, 3)}}},
      {"two variables of one potential at one position", {{4, 2}, {4, 3}}, {},
       {{'V', 4, 4, v(2, 2)}, {'V', 4, 4, v(2, 3)}, {'V', 4, 4, v(3, 2)}, {'V', 4, 4, v(3, 3)}},
       {{'A', 4, 4, v(2, 2)}, {'A', 4, 4, T(2.0) * v(3, 2)}, {'A', 4, 4, v(3, 3)}}},
      {"different potentials", {{0, 2}, {1, 3}}, {{2, 5}},
       {{'V', 0, 2, v(2, 5)}, {'V', 1, 2, v(3, 5)}},
       {{'A', 0, 2, v(2, 5)}, {'A', 1, 2, v(3, 5)}}},
      {"different potentials at one position", {{3, 2}}, {{3, 5}},
       {{'V', 3, 3, v(2, 5)}},
       {{'A', 3, 3, T(2.0) * v(2, 5)}}},
      {"zero values are added", {{0, 0.0}}, {{1, 2}},
       {{'V', 0, 1, T(0)}},
       {{'A', 0, 1, T(0)}}},
  };
  for (const Case& c : cases) {
    for (Operation op : {Operation::Pair, Operation::Symmetric}) {
      Potentials pots;
      const VX_PotentialRef p = pots.Make(c.p);
      // An empty q reuses the reference p itself. A second Make would append new variable records,
      // and the operation would see two different potentials.
      const VX_PotentialRef q = c.q.empty() ? p : pots.Make(c.q);
      RecordingMatrix<T> m;
      if (op == Operation::Pair) {
        m.AddPotentialPair(p, q, f);
        EXPECT_EQ(m.calls, c.pair) << c.name << " (pair)";
      } else {
        m.AddPotentialPairSymmetric(p, q, f);
        EXPECT_EQ(m.calls, c.symmetric) << c.name << " (symmetric)";
      }
    }
  }
}

TYPED_TEST(MatrixAssembly, PotentialsSharingOneVariableRecordAreNotDoubled) {
  using T = TypeParam;
  Potentials pots;
  const VX_PotentialRef p = pots.Make({{3, 2}});
  // The record starts at variable 0, the one p uses. This is therefore a true diagonal term, 2 * 2
  // = 4, although the potential indices differ; doubling would give 8.
  const VX_PotentialRef q = pots.Raw(1, 0);  // another potential over the same variable
  RecordingMatrix<T> m;
  m.AddPotentialPairSymmetric(p, q, T(1.0));
  EXPECT_EQ(m.calls, (std::vector<Call<T>>{{'A', 3, 3, T(4.0)}}));
  RecordingMatrix<T> e;
  e.AddPotentialPairMatrix(p, q, T(1.0), TableMatrix<T>({{T(5.0)}}));
  EXPECT_EQ(e.calls, (std::vector<Call<T>>{{'A', 3, 3, T(5.0)}}));
}

TYPED_TEST(MatrixAssembly, ElementMatrixValuesAreScaledSkippedAndDoubled) {
  using T = TypeParam;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const T f = T(2.0);
  Potentials pots;
  // Coefficients do not take part: the element matrix is already in the variables.
  const VX_PotentialRef p = pots.Make({{0, 7}, {1, 7}, {1, 9}});
  const VX_PotentialRef q = pots.Make({{5, 7}, {6, 7}});
  // The 99s fill the upper triangle, which must not be read when both potentials are the same; a
  // wrong read would show up as 198.
  const TableMatrix<T> m3({{T(1), T(99), T(99)}, {T(-0.0), T(3), T(99)}, {T(nan), T(4), T(5)}});
  RecordingMatrix<T> same;
  same.AddPotentialPairMatrix(p, p, f, m3);
  ASSERT_EQ(same.calls.size(), 5u);
  EXPECT_EQ(same.calls[0], (Call<T>{'A', 0, 0, T(2)}));
  EXPECT_EQ(same.calls[1], (Call<T>{'A', 1, 1, T(6)}));  // (1, 0) is -0: skipped
  EXPECT_EQ(same.calls[2].i, 1);  // (2, 0) is NaN: added
  EXPECT_EQ(same.calls[2].j, 0);
  EXPECT_TRUE(std::isnan(std::real(same.calls[2].v)));
  // Row 2, column 1 holds 4. Scaled by 2 it is 8, and doubled for the shared position it is 16.
  EXPECT_EQ(same.calls[3], (Call<T>{'A', 1, 1, T(16)}));  // two variables at position 1
  EXPECT_EQ(same.calls[4], (Call<T>{'A', 1, 1, T(10)}));

  RecordingMatrix<T> different;
  // All six elements count here because the potentials differ; only the 0.0 at (0, 1) is skipped,
  // leaving five calls.
  different.AddPotentialPairMatrix(p, q, f, TableMatrix<T>({{T(1), T(0.0)}, {T(2), T(3)}, {T(4), T(5)}}));
  EXPECT_EQ(different.calls,
            (std::vector<Call<T>>{{'A', 0, 5, T(2)}, {'A', 1, 5, T(4)}, {'A', 1, 6, T(6)},
                                  {'A', 1, 5, T(8)}, {'A', 1, 6, T(10)}}));

  RecordingMatrix<T> zeroFactor;
  zeroFactor.AddPotentialPairMatrix(p, q, T(0.0), TableMatrix<T>({{T(1), T(2)}, {T(2), T(3)}, {T(4), T(5)}}));
  // A zero factor adds nothing even though no element is zero, unlike AddPotentialPair, which
  // still records zero products.
  EXPECT_TRUE(zeroFactor.calls.empty());
}

TEST(MatrixAssemblyComplex, ComplexFactorsMultiplyWithoutConjugation) {
  const double w = 314.0;
  Potentials pots;
  const VX_PotentialRef p = pots.Make({{0, 2}, {1, -3}});
  RecordingMatrix<Complex> pair;
  pair.AddPotentialPair(p, p, Complex(0, w));
  ASSERT_EQ(pair.calls.size(), 4u);
  const double coefficients[2] = {2, -3};
  for (int k = 0; k < 4; ++k) {
    const Complex v = pair.calls[k].v;
    EXPECT_EQ(v.real(), 0.0);
    // k / 2 is the row and k % 2 the column. For k = 1 the value is 314 * 2 * -3 = -1884; a
    // conjugated factor would flip the sign.
    EXPECT_EQ(v.imag(), w * coefficients[k / 2] * coefficients[k % 2]);
  }
  // M f with M = 1 + 2i, f = 3 - i: real 1*3 - (-1)*2 = 5, imaginary -1*1 + 3*2 = 5.
  RecordingMatrix<Complex> element;
  element.AddPotentialPairMatrix(pots.Make({{4, 1}}), pots.Make({{5, 1}}), Complex(3, -1),
                                 TableMatrix<Complex>({{Complex(1, 2)}}));
  EXPECT_EQ(element.calls, (std::vector<Call<Complex>>{{'A', 4, 5, Complex(5, 5)}}));
}

TYPED_TEST(MatrixAssembly, UnusableReferencesAddNothing) {
  using T = TypeParam;
  Potentials pots;
  const VX_PotentialRef good = pots.Make({{0, 1}, {1, 1}});
  const VX_PotentialRef noVariables = pots.Raw(0, 0);
  const VX_PotentialRef noFirst = pots.Raw(2, -1);
  // Only good has added variables, so first is 2 while the valid indices are 0 and 1.
  const VX_PotentialRef firstOutside = pots.Raw(1, pots.tables.variables->Count());
  // Read after the last Raw, so it is one past the final potential. Adding another potential below
  // this line would make the index valid.
  const int potentialCount = pots.tables.potentials->Count();
  VX_PotentialTables emptyTables;
  const std::vector<std::pair<const char*, VX_PotentialRef>> unusable = {
      {"index -1", {-1, &pots.tables}},
      {"index below -1", {-2, &pots.tables}},
      {"no owner", {0, nullptr}},
      {"index past the POTENTIAL array", {potentialCount, &pots.tables}},
      {"owner without arrays", {0, &emptyTables}},
      {"no variables", noVariables},
      {"first variable -1", noFirst},
      {"first variable past the VARIABLE array", firstOutside},
  };
  const TableMatrix<T> element({{T(1), T(1)}, {T(1), T(1)}});
  for (const auto& u : unusable) {
    // Each bad reference is tried as p and as q, with a usable one opposite, so a check on one
    // side only is noticed.
    for (int side = 0; side < 2; ++side) {
      const VX_PotentialRef& p = side == 0 ? u.second : good;
      const VX_PotentialRef& q = side == 0 ? good : u.second;
      RecordingMatrix<T> m;
      m.AddPotentialPair(p, q, T(1));
      m.AddPotentialPairSymmetric(p, q, T(1));
      m.AddPotentialPairMatrix(p, q, T(1), element);
      EXPECT_TRUE(m.calls.empty()) << u.first << " on side " << side;
    }
  }
}

TEST(MatrixAssembly, VariablesRunningPastTheArrayFailTheConsistencyCheck) {
  Potentials pots;
  const VX_PotentialRef good = pots.Make({{0, 1}});
  // Starts inside the array but claims two variables where one exists: 2 <= 1 - 0 is false. Unlike
  // a first index outside the array, which adds nothing, this must fail the check.
  const VX_PotentialRef overrun = pots.Raw(2, 0);
  RecordingMatrix<double> m;
  EXPECT_CHECK_FAILS(m.AddPotentialPair(good, overrun, 1.0),
                     "Assertion failed: potential.count <= variableCount - potential.first");
}

TEST(MatrixInterface, UnsupportedOperationsFailInTheInterface) {
  RecordingMatrix<double> m;
  // The const reference selects the const call operator, so both overloads are tested.
  const VX_Matrix<double>& c = m;
  const std::string unsupported = check_failure("false", matrix_source);
  EXPECT_CHECK_FAILS(m(0, 0) = 1.0, unsupported);  // no class gives Entry
  EXPECT_CHECK_FAILS(c(0, 0), unsupported);
  EXPECT_CHECK_FAILS(m.Zero(0), unsupported);
  EXPECT_CHECK_FAILS(m.IsAsymmetric(), unsupported);
  EXPECT_CHECK_FAILS(m.GetProfile(), unsupported);
  RecordingMatrix<Complex> z;
  EXPECT_CHECK_FAILS(z.GetValues(), unsupported);
  // The base AddValue goes through Entry.
  TableMatrix<double> t({{1.0}});
  // TableMatrix is used because it overrides neither AddValue nor Add; RecordingMatrix would just
  // log the call.
  EXPECT_CHECK_FAILS(t.AddValue(0, 0, 1.0), unsupported);
  EXPECT_CHECK_FAILS(t.Add(0, 0, 1.0), unsupported);
}

}  // namespace
