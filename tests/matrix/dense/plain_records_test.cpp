/*
 * Checks two plain records against hand-worked data: the sparse vector, which keeps the non-zero
 * entries of a dense array, and the packed symmetric matrix with its solver. Sparse vectors are
 * followed from creation to bytes on disk and back, then the reader is given bad counts. Matrices
 * go from assembly by single additions through a factorising solve to solves that reuse the
 * factors. Tests that need files share a fixture that sets the global run directory before any
 * file is opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "matrix/dense/SPARSE_VECTOR.h"
#include "matrix/dense/SYMMETRIC_MATRIX.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// A run directory for the binary and "stderr" files of a test.
class RunDirectoryTest : public ::testing::Test {
 protected:
  // The run directory is global, so TearDown clears it; otherwise a later test would inherit the
  // path of this test's directory.
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }

  vxtest::RunDirectory dir;
};

using SparseVectorRecord = RunDirectoryTest;

// An entry is kept when it compares unequal to zero: -0.0 equals 0 and is dropped, while NaN
// equals nothing and is kept.
TEST(SparseVectorCreate, KeepsEntriesThatAreNotEqualToZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> dense;
    std::vector<int32_t> index;
  };
  const Case cases[] = {
      {"zeros and minus zero dropped", {0, 2.5, 0, -0.0, 1}, {1, 4}},
      {"not a number kept", {nan, 0, -3}, {0, 2}},
      {"all zero", {0, -0.0, 0}, {}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SPARSE_VECTOR> v(
        create_sparse_vector(static_cast<int>(c.dense.size()), c.dense.data()));
    ASSERT_EQ(v->count, static_cast<int>(c.index.size()));
    if (v->count == 0) {
      EXPECT_EQ(v->index, nullptr);
      EXPECT_EQ(v->values, nullptr);
    }
    for (int k = 0; k < v->count; ++k) {
      EXPECT_EQ(v->index[k], c.index[k]);
      const double expected = c.dense[c.index[k]];
      // NaN does not equal itself, so EXPECT_EQ would fail even on a correct copy.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(v->values[k]));
      } else {
        EXPECT_EQ(v->values[k], expected);
      }
    }
  }
}

TEST_F(SparseVectorRecord, FileLayoutIsCountPositionsValuesAndReadsBack) {
  const double dense[] = {0, 2.5, 0, -0.0, 1};
  std::unique_ptr<SPARSE_VECTOR> v(create_sparse_vector(5, dense));
  std::unique_ptr<SPARSE_VECTOR> empty(create_sparse_vector(1, dense));
  {
    VX_BinaryFile out("load_vector");
    out.Open("w");
    write_sparse_vector(v.get(), &out);
    write_sparse_vector(empty.get(), &out);
    out.Close();
  }
  const std::string bytes = dir.Read("load_vector");
  // The first record is 4 bytes of count, 2 x 4 of positions and 2 x 8 of values, 28 in all with
  // no padding before the doubles. The empty vector adds its 4-byte count and nothing else.
  std::string expected;
  auto append = [&expected](const void* p, size_t n) {
    expected.append(static_cast<const char*>(p), n);
  };
  const int32_t words[] = {2, 1, 4};
  const double values[] = {2.5, 1.0};
  const int32_t zero = 0;
  append(words, sizeof words);
  append(values, sizeof values);
  append(&zero, sizeof zero);
  EXPECT_EQ(bytes, expected);

  VX_BinaryFile in("load_vector");
  in.Open("r");
  // Each read must consume exactly its own record, or the next count would be taken from the wrong
  // bytes.
  std::unique_ptr<SPARSE_VECTOR> back(read_sparse_vector(&in));
  std::unique_ptr<SPARSE_VECTOR> backEmpty(read_sparse_vector(&in));
  ASSERT_EQ(back->count, 2);
  EXPECT_EQ(back->index[0], 1);
  EXPECT_EQ(back->index[1], 4);
  EXPECT_EQ(back->values[0], 2.5);
  EXPECT_EQ(back->values[1], 1.0);
  EXPECT_EQ(backEmpty->count, 0);
  EXPECT_EQ(backEmpty->index, nullptr);
  // At the end of the file the count reads as 0.
  std::unique_ptr<SPARSE_VECTOR> past(read_sparse_vector(&in));
  EXPECT_EQ(past->count, 0);
}

// An entry takes 12 bytes, 4 for its position and 8 for its value, so the count can be held
// against the bytes left in the file. The largest count would need 12 x 2147483647 bytes, which
// does not fit in 32 bits.
TEST_F(SparseVectorRecord, StoredCountIsCheckedBeforeAllocating) {
  struct Case {
    const char* name;
    std::vector<int32_t> words;  // the count, then what follows it
  };
  const Case cases[] = {
      {"negative count", {-1, 0, 0, 0}},
      // Count 2 needs 24 bytes; 20 follow.
      {"count beyond the file", {2, 0, 1, 0, 0, 0}},
      {"huge count", {std::numeric_limits<int32_t>::max()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("load_vector", std::string(reinterpret_cast<const char*>(c.words.data()),
                                         c.words.size() * sizeof(int32_t)));
    VX_BinaryFile in("load_vector");
    in.Open("r");
    vxtest::StderrLog log(dir);
    EXPECT_STOP(read_sparse_vector(&in), 1, "");
    EXPECT_EQ(log.Close(), "*** Bad sparse vector record in file load_vector: " +
                               std::to_string(c.words[0]) + " entries do not fit the file ***\n");
  }
}

TEST(SparseVectorRecordNames, ArraysAreTracedUnderTheirNames) {
  const std::vector<std::string> lines = vxtest::allocation_trace([] {
    const double dense[] = {0, 1};
    delete create_sparse_vector(2, dense);
  });
  // One allocation and one release per array, index before values both times.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(" 4 v->index"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 8 v->values"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("SPARSE_VECTOR:index"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("SPARSE_VECTOR:values"), std::string::npos) << lines[3];
}

struct MatrixDeleter {
  void operator()(SYMMETRIC_MATRIX* m) const { free_symmetric_matrix(m); }
};
using MatrixPtr = std::unique_ptr<SYMMETRIC_MATRIX, MatrixDeleter>;

// The upper triangle is stored by rows: for n = 3, row 0 takes slots 0 to 2, row 1 slots 3 and 4,
// row 2 slot 5. A position below the diagonal is mirrored, so (2, 1) becomes (1, 2), slot 3 + (2 -
// 1) = 4.
TEST(SymmetricMatrix, PackedIndexIsTheSameForBothOrders) {
  struct Case {
    int i, j, position;
  };
  const Case cases[] = {{2, 0, 2}, {0, 2, 2}, {1, 1, 3}, {2, 2, 5}, {0, 0, 0}, {1, 2, 4}, {2, 1, 4}};
  MatrixPtr m(create_symmetric_matrix(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j));
    clear_symmetric_matrix(m.get());
    add_to_symmetric_matrix(m.get(), c.i, c.j, 1.5);
    add_to_symmetric_matrix(m.get(), c.i, c.j, 1.0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m->a[k], k == c.position ? 2.5 : 0.0) << k;
  }
  EXPECT_CHECK_FAILS(add_to_symmetric_matrix(m.get(), 3, 0, 1.0), "Assertion failed");
}

// The last argument is 0 to factorise before solving and 1 to use the array as already factorised.
// The solution overwrites b: for (2, 1) it is ((3 x 2 - 2 x 1) / 8, (-2 x 2 + 4 x 1) / 8) = (0.5,
// 0).
TEST(SymmetricMatrix, SolvesAndReusesTheFactorsWithoutRefactorising) {
  MatrixPtr m(create_symmetric_matrix(2));
  add_to_symmetric_matrix(m.get(), 0, 0, 4);
  add_to_symmetric_matrix(m.get(), 1, 0, 2);
  add_to_symmetric_matrix(m.get(), 1, 1, 3);
  double b[2] = {2, 1};
  solve_symmetric_matrix_equation(m.get(), b, 0);
  EXPECT_DOUBLE_EQ(b[0], 0.5);
  EXPECT_DOUBLE_EQ(b[1], 0.0);
  // The array as the factorising call leaves it; solves with 1 may only read it, or later
  // right-hand sides would get wrong answers.
  const std::vector<double> factors(m->a, m->a + 3);

  double b2[2] = {4, 2};
  solve_symmetric_matrix_equation(m.get(), b2, 1);
  EXPECT_DOUBLE_EQ(b2[0], 1.0);
  EXPECT_DOUBLE_EQ(b2[1], 0.0);
  double b3[2] = {0, 1};  // A^-1 = [[3, -2], [-2, 4]] / 8
  solve_symmetric_matrix_equation(m.get(), b3, 1);
  EXPECT_DOUBLE_EQ(b3[0], -0.25);
  EXPECT_DOUBLE_EQ(b3[1], 0.5);
  EXPECT_EQ(std::vector<double>(m->a, m->a + 3), factors);

  // Only the factorising call takes the work array.
  const std::vector<std::string> lines = vxtest::allocation_trace([] {
    MatrixPtr t(create_symmetric_matrix(2));
    add_to_symmetric_matrix(t.get(), 0, 0, 4);
    add_to_symmetric_matrix(t.get(), 1, 1, 3);
    double x[2] = {1, 1};
    solve_symmetric_matrix_equation(t.get(), x, 0);
    solve_symmetric_matrix_equation(t.get(), x, 1);
  });
  int work = 0;
  for (const std::string& line : lines) {
    if (line.find("work in solve_symmetric_matrix_equation") != std::string::npos) ++work;
  }
  EXPECT_EQ(work, 2);  // one allocation, one release
}

// Both halves of an off-diagonal entry land in one packed slot: full[3][0] = 2 arrives as 1
// through (3, 0) and 1 through (0, 3).
TEST(SymmetricMatrix, SolvesALargerSystemAssembledInEitherOrder) {
  const int n = 4;
  const double full[n][n] = {{5, 1, 0, 2}, {1, 4, 1, 0}, {0, 1, 3, -1}, {2, 0, -1, 6}};
  const double x[n] = {1, -1, 2, 0.5};
  MatrixPtr m(create_symmetric_matrix(n));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      // Off-diagonal entries are added half through (i, j) and half through (j, i).
      if (i == j) {
        add_to_symmetric_matrix(m.get(), i, i, full[i][i]);
      } else {
        add_to_symmetric_matrix(m.get(), i, j, full[i][j] / 2);
        add_to_symmetric_matrix(m.get(), j, i, full[i][j] / 2);
      }
    }
  }
  // The right-hand side comes from the full array, not the packed one, so a mistake in assembly
  // shows up as a wrong solution. Here b = (5, -1, 4.5, 3).
  double b[n] = {};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) b[i] += full[i][j] * x[j];
  }
  solve_symmetric_matrix_equation(m.get(), b, 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-14) << i;
}

using SymmetricMatrixStop = RunDirectoryTest;

// The k in the message counts pivots from 1: {1, 1, 1} passes the first and stops at the second, 1
// - 1 x 1 / 1 = 0. A negative dimension gets past creation and is reported by the solve.
TEST_F(SymmetricMatrixStop, SingularPivotAndNegativeDimensionStopTheJob) {
  struct Case {
    const char* name;
    int n;
    std::vector<double> packed;
    std::string message;
  };
  const Case cases[] = {
      {"zero pivot", 2, {0, 1, 1},
       "*** Symmetric matrix  is singular at k=1. Job is stopped. **** \n"},
      {"singular second pivot", 2, {1, 1, 1},
       "*** Symmetric matrix  is singular at k=2. Job is stopped. **** \n"},
      {"negative dimension", -2, {},
       "*** Symmetric matrix dimension( -2 ) is less than 0. Job is stopped. **** \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixPtr m(create_symmetric_matrix(c.n));
    for (size_t k = 0; k < c.packed.size(); ++k) m->a[k] = c.packed[k];
    double b[2] = {1, 1};
    vxtest::StderrLog log(dir);
    EXPECT_STOP(solve_symmetric_matrix_equation(m.get(), b, 0), 1, "");
    EXPECT_EQ(log.Close(), c.message);
  }
}

// Dimension 0 is valid, unlike a negative one: the array is null, and solving and clearing must
// return without using it or the null right-hand side.
TEST(SymmetricMatrix, EmptyMatrixHasNothingToSolve) {
  MatrixPtr m(create_symmetric_matrix(0));
  EXPECT_EQ(m->a, nullptr);
  solve_symmetric_matrix_equation(m.get(), nullptr, 0);
  clear_symmetric_matrix(m.get());
}

}  // namespace
