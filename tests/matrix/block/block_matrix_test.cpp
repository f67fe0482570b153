/*
 * Checks the block symmetric matrix and its block scaler against plain dense arithmetic, for
 * double and for complex scalars. A matrix is assembled from a block size list and a pattern of
 * index pairs, filled through Add with global indices, and then compared with a dense copy, a
 * hand-worked result or the exact bytes or text written to a file. Stored values are compared in
 * storage order: block after block by row, with the lower triangle only in diagonal blocks. Size
 * lists with a zero, such as {3, 0, 4}, make sure that an empty block keeps its number but stores
 * nothing. Misuse is tested by the message of the failed check or of the stop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/VX_File.h"
#include "matrix/BlockMatrixTestSupport.h"
#include "matrix/MatrixTestSupport.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockScaler.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_Scaler.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"

namespace {

using vxtest::all_lower_pairs;
using vxtest::all_values;
using vxtest::BlockSystem;
using vxtest::check_failure;
using vxtest::Complex;
using vxtest::Dense;
using vxtest::dense_of;
using vxtest::fill_block_vector;
using vxtest::near_values;
using vxtest::Pairs;
using vxtest::scalar;
using vxtest::ScopedRunDirectory;
using vxtest::values_of;

// The paths as a failed check prints them. check_failure puts them into the expected message, so
// moving a source file means changing its path here too.
const std::string block_source = "src/matrix/block/VX_BlockMatrix.cpp";
const std::string scaler_source = "src/matrix/block/VX_BlockScaler.cpp";

// A random block symmetric matrix over blocks {3, 0, 4}, diagonally dominant (so
// positive definite for real values), assembled through Add with global indices in
// either order, and the full dense matrix of what was added.
template <class T>
struct RandomBlockSystem {
  // The seed is fixed, so pattern and values repeat from run to run. Tests draw their vectors from
  // this same generator after construction, so an additional draw in the constructor changes their
  // numbers as well.
  std::mt19937 rng{20240611};
  Pairs pairs;
  std::unique_ptr<BlockSystem<T>> system;
  Dense<T> dense;

  // The pattern is drawn first because the matrix needs its complete profile before any value can
  // be added. Values then go to the matrix and to the dense copy side by side, and the diagonal
  // comes last because it depends on all the couplings.
  RandomBlockSystem() {
    pairs = vxtest::random_pairs(7, 7, 0.6, rng, true);
    system = std::make_unique<BlockSystem<T>>(std::vector<int>{3, 0, 4}, pairs);
    dense.assign(7, std::vector<T>(7, T(0)));
    // Starting at 1 makes each diagonal exceed the sum of the magnitudes in its row by 1. A row
    // with couplings of magnitude 0.5 and 2 gets the diagonal 3.5.
    std::vector<double> rowSum(7, 1.0);
    bool swapped = false;
    for (const auto& p : pairs) {
      const T v = vxtest::random_value<T>(rng);
      swapped = !swapped;
      // Every second pair is given with its indices exchanged, so both the upper and the lower
      // order of Add are used. Both must end in the same stored entry.
      if (swapped) {
        system->matrix->Add(p.second, p.first, v);
      } else {
        system->matrix->Add(p.first, p.second, v);
      }
      // The dense copy is assigned while the matrix accumulates. The two agree only as long as the
      // pattern names each coupling once and holds no diagonal pair.
      dense[p.first][p.second] = dense[p.second][p.first] = v;
      rowSum[p.first] += std::abs(v);
      rowSum[p.second] += std::abs(v);
    }
    for (int i = 0; i < 7; ++i) {
      // The diagonal is real for complex matrices too, because it is built from magnitudes.
      dense[i][i] = T(rowSum[i]);
      system->matrix->Add(i, i, dense[i][i]);
    }
  }
  VX_BlockSymmetricMatrix<T>& Matrix() { return *system->matrix; }
};

template <class T>
class BlockSymmetricMatrixTyped : public ::testing::Test {};
using ScalarTypes = ::testing::Types<double, Complex>;
// Instantiates each TYPED_TEST of this suite once for double and once for Complex.
TYPED_TEST_SUITE(BlockSymmetricMatrixTyped, ScalarTypes);

// First fixes the block layout that the later comparisons rely on, then compares the product with
// a dense one. The expected result starts from y0, because MultiplyAll adds to y instead of
// overwriting it.
TYPED_TEST(BlockSymmetricMatrixTyped, MultiplyAllAddsTheProductOfTheFullSymmetricMatrix) {
  using T = TypeParam;
  RandomBlockSystem<T> s;
  VX_BlockSymmetricMatrix<T>& m = s.Matrix();
  EXPECT_EQ(m.GetNumRows(), 7);
  EXPECT_EQ(m.GetSize(), 3u);  // blocks (0,0), (2,0), (2,2)
  EXPECT_EQ(m.GetCapacity(), 3u);
  EXPECT_FALSE(m.IsAsymmetric());
  // Diagonal blocks are stored as symmetric matrices and the coupling block as a general one,
  // which the failing cast shows.
  EXPECT_NE(dynamic_cast<VX_SparseSymmetricMatrix<T>*>(m.GetBlock(0, 0)), nullptr);
  EXPECT_NE(dynamic_cast<VX_SparseSymmetricMatrix<T>*>(m.GetBlock(2, 2)), nullptr);
  EXPECT_EQ(dynamic_cast<VX_SparseSymmetricMatrix<T>*>(m.GetBlock(2, 0)), nullptr);
  // A block can be named in either order, or by its position among the stored blocks, where 0 is
  // (0, 0), 1 is (2, 0) and 2 is (2, 2). Block 1 has no unknowns, so pairs with it give null.
  EXPECT_EQ(m.GetBlock(0, 2), m.GetBlock(2, 0));
  EXPECT_EQ(m.GetBlock(1), m.GetBlock(2, 0));
  EXPECT_EQ(m.GetBlock(1, 1), nullptr);
  EXPECT_EQ(m.GetBlock(2, 1), nullptr);
  EXPECT_EQ(dense_of(m), s.dense);

  VX_BlockVector<T> x(s.system->vector.get());
  VX_BlockVector<T> y(s.system->vector.get());
  const std::vector<T> xv = vxtest::random_values<T>(7, s.rng);
  const std::vector<T> y0 = vxtest::random_values<T>(7, s.rng);
  fill_block_vector(x, xv);
  fill_block_vector(y, y0);
  // For double only the real part remains, so the factor is 0.75 there.
  const T factor = scalar<T>(Complex(0.75, -1.25));
  m.MultiplyAll(x, y, factor);

  std::vector<T> expected = y0;
  for (int i = 0; i < 7; ++i) {
    T sum = T(0);
    // The complex matrix is symmetric and not Hermitian: the mirrored entry is used without
    // conjugation.
    for (int j = 0; j < 7; ++j) sum += s.dense[i][j] * xv[j];
    expected[i] += factor * sum;
  }
  EXPECT_TRUE(near_values(values_of(y), expected));

  // One block product gives the whole contribution of the block (2, 0), whichever way
  // round it is named.
  for (const auto& named : std::vector<std::pair<int, int>>{{2, 0}, {0, 2}}) {
    // Clears the result of the product before, since MultiplyBlock adds as well.
    y.Zero();
    m.MultiplyBlock(named.first, named.second, x, y, factor);
    std::vector<T> coupling(7, T(0));
    // Unknowns 0 to 2 belong to block 0 and 3 to 6 to block 2. One stored block must serve both
    // directions: its rows add to the part of block 2 and its transpose to the part of block 0.
    for (int i = 0; i < 3; ++i) {
      for (int j = 3; j < 7; ++j) {
        coupling[i] += factor * s.dense[i][j] * xv[j];
        coupling[j] += factor * s.dense[j][i] * xv[i];
      }
    }
    EXPECT_TRUE(near_values(values_of(y), coupling));
  }
}

// The full matrix is {4, -1, 0}, {-1, 5, 2}, {0, 2, 3}, with the entry (1, 2) given in upper
// order. For x = (1, 2, 3) the product is (2, 15, 13), and the factor 2 makes it (4, 30, 26).
// These are small integers, so exact comparison holds.
TEST(BlockSymmetricMatrix, OneDiagonalBlockMultipliesLikeItsSparseSymmetricMatrix) {
  BlockSystem<double> s({3}, {{1, 0}, {2, 1}});
  const std::vector<std::pair<std::pair<int, int>, double>> entries = {
      {{0, 0}, 4}, {{1, 0}, -1}, {{1, 1}, 5}, {{1, 2}, 2}, {{2, 2}, 3}};
  for (const auto& e : entries) s.matrix->Add(e.first.first, e.first.second, e.second);
  VX_BlockVector<double> x(s.vector.get());
  VX_BlockVector<double> y(s.vector.get());
  fill_block_vector(x, {1, 2, 3});
  s.matrix->MultiplyAll(x, y, 2.0);
  EXPECT_EQ(values_of(y), (std::vector<double>{2 * (4 - 2), 2 * (-1 + 10 + 6), 2 * (4 + 9)}));
}

// The operands must be different vectors, and each must have the matrix's block sizes. Agreement
// of the total dimension is not enough.
TEST(BlockSymmetricMatrix, ProductOperandsAreCheckedOncePerBlock) {
  BlockSystem<double> s({2, 3}, all_lower_pairs(5));
  VX_BlockVector<double> x(s.vector.get());
  EXPECT_CHECK_FAILS(s.matrix->MultiplyAll(x, x, 1.0), check_failure("&x != &y", block_source));
  // Sizes {2, 2, 1} also sum to 5, but the second block has 2 unknowns where the matrix has 3, so
  // only a comparison block by block finds the difference.
  auto other = vxtest::block_sizes({2, 2, 1});
  VX_BlockVector<double> mismatched(other.get());
  EXPECT_CHECK_FAILS(s.matrix->MultiplyAll(x, mismatched, 1.0),
                     check_failure("dense && dense->GetDimension() == length", block_source));
  // A plain vector has the right dimension but no blocks; these two entry points fail whatever
  // they are given.
  VX_DenseVector<double> plain(5);
  EXPECT_CHECK_FAILS(s.matrix->Multiply(plain, plain, false, 1.0),
                     check_failure("false", block_source));
  EXPECT_CHECK_FAILS(s.matrix->MultiplyTransposed(plain, plain, false, 1.0),
                     check_failure("false", block_source));
}

// Each case names the block and the position within it where a global pair must land. With sizes
// {3, 0, 4}, Add(6, 0) goes to block (2, 0): row 6 lies 3 after the start of block 2, so the local
// position is (3, 0).
TEST(BlockSymmetricMatrix, AddPlacesGlobalIndicesInTheRightBlockAndPosition) {
  struct Case {
    std::vector<int> sizes;
    int i, j;
    int blockRow, blockColumn, row, column;
  };
  const Case cases[] = {
      {{3, 4}, 2, 5, 1, 0, 2, 2},  // upper triangle: stored as (5, 2)
      {{3, 4}, 5, 2, 1, 0, 2, 2},    {{3, 4}, 4, 6, 1, 1, 3, 1},    {{3, 4}, 0, 1, 0, 0, 1, 0},
      {{3, 0, 4}, 6, 0, 2, 0, 3, 0}, {{3, 0, 4}, 3, 3, 2, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Add(" << c.i << ", " << c.j << ")");
    BlockSystem<double> s(c.sizes, all_lower_pairs(7));
    s.matrix->Add(c.i, c.j, 2.5);
    // The same pair in the other order must reach the same entry, giving 2.5 + 0.5 = 3.0 there and
    // zero everywhere else.
    s.matrix->Add(c.j, c.i, 0.5);
    std::vector<double> expected(all_values(*s.matrix).size(), 0.0);
    const VX_BlockMatrixProfile& blocks = *s.profile;
    // Turns block and local position into an index of all_values: the sizes of the blocks stored
    // before, plus the address within the block. For (3, 0) in block (2, 0) of {3, 0, 4}, the 6
    // values of the first diagonal block come before.
    int before = 0;
    const int k = blocks.Address(c.blockRow, c.blockColumn, true);
    for (int p = 0; p < k; ++p) before += static_cast<int>(s.matrix->SparseBlock(p)->GetSize());
    before += s.matrix->SparseBlock(k)->GetProfile()->Address(c.row, c.column, true);
    expected[static_cast<size_t>(before)] = 3.0;
    EXPECT_EQ(all_values(*s.matrix), expected);
  }

  // Only local positions (2, 2) of block (1, 0) and (1, 0) of block (0, 0) are in the pattern
  // besides the diagonal. The valid global indices are 0 to 6.
  BlockSystem<double> s({3, 4}, {{1, 0}, {5, 2}});
  EXPECT_STOP(s.matrix->Add(7, 0, 1.0), 1, "Location error in VX_BlockMatrix::Add i=7, j=0");
  EXPECT_STOP(s.matrix->Add(0, -1, 1.0), 1, "Location error in VX_BlockMatrix::Add i=0, j=-1");
  // A pair of a stored block that its profile lacks is the block's own location error.
  EXPECT_STOP(s.matrix->Add(6, 0, 1.0), 1, "Location error");

  // AddValue and SetValue add nothing; the pair assembly through AddValue neither.
  s.matrix->AddValue(1, 0, 1.0);
  s.matrix->SetValue(1, 0, 1.0);
  EXPECT_EQ(all_values(*s.matrix), std::vector<double>(all_values(*s.matrix).size(), 0.0));
}

// Value takes either index order, but both indices must lie in block 0. Here that block covers 0
// to 2, so row 3 is the first one refused.
TEST(BlockSymmetricMatrix, ValueReadsTheFirstBlockOnly) {
  BlockSystem<double> s({3, 4}, all_lower_pairs(7));
  s.matrix->Add(2, 1, -4.0);
  EXPECT_EQ(s.matrix->Value(1, 2), -4.0);
  EXPECT_EQ((*static_cast<const VX_Matrix<double>*>(s.matrix.get()))(2, 1), -4.0);
  EXPECT_CHECK_FAILS(s.matrix->Value(3, 0), check_failure("inFirstBlock", block_source));
  EXPECT_CHECK_FAILS(s.matrix->Value(-1, 0), check_failure("inFirstBlock", block_source));
  // With an empty first block there is no valid index, so even (0, 0) fails.
  BlockSystem<double> emptyFirst({0, 2}, {});
  EXPECT_CHECK_FAILS(emptyFirst.matrix->Value(0, 0), check_failure("inFirstBlock", block_source));
}

// Two conditions are tested in turn: no block may lie above the diagonal, and a diagonal block
// must have a symmetric profile.
TEST(BlockSymmetricMatrix, ConstructionNeedsALowerTriangleWithSymmetricDiagonalBlocks) {
  // The circuit form: one block row of general blocks, one per block column.
  auto blocks = vxtest::block_sizes({2, 1});
  // One block row over the columns {2, 1} has a block at (0, 1), where column 1 exceeds row 0.
  const VX_BlockVectorProfile* rows[] = {blocks.get()};
  VX_BlockMatrixProfile oneColumn(1, rows);
  EXPECT_EQ(oneColumn.GetDimension(), 1);
  EXPECT_CHECK_FAILS(VX_BlockSymmetricMatrix<double> m(&oneColumn),
                     check_failure("cols[k] <= static_cast<unsigned>(i)", block_source));

  auto single = vxtest::block_sizes({2});
  const VX_BlockVectorProfile* singleRows[] = {single.get()};
  // The single block (0, 0) passes the triangle check, but its profile is a general one, so the
  // failure comes from the constructor of the symmetric sparse matrix and names that source file.
  VX_BlockMatrixProfile general(1, singleRows);
  EXPECT_CHECK_FAILS(
      VX_BlockSymmetricMatrix<double> m(&general),
      check_failure("profile->IsSymmetric()", "src/matrix/sparse/VX_SparseSymmetricMatrix.cpp"));
}

// These members fail unconditionally, even for arguments that would fit, such as the matrix's own
// profile. The last check is different: a single block is stored, so index 1 is the first one out
// of range.
TEST(BlockSymmetricMatrix, UnsupportedOperationsStop) {
  BlockSystem<double> s({2}, {});
  VX_BlockSymmetricMatrix<double>& m = *s.matrix;
  const VX_BlockSymmetricMatrix<double>& c = m;
  EXPECT_CHECK_FAILS(m.SetProfile(s.profile.get()), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.GetValues(), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(c.GetValues(), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.GetUpperValues(), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.GetData(), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.MapIndex(0), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.SetIndexMap(nullptr), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.SetIndexOffset(1), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(m.SetSlidingMode(true), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(
      m.GetBlock(1),
      check_failure("k >= 0 && static_cast<size_t>(k) < this->blocks.size()", block_source));
}

TYPED_TEST(BlockSymmetricMatrixTyped, ScalingZeroAndCopiesWorkBlockByBlock) {
  using T = TypeParam;
  RandomBlockSystem<T> s;
  VX_BlockSymmetricMatrix<T>& m = s.Matrix();
  const std::vector<T> original = all_values(m);
  // The factor is 2 for double and 2 + i for complex.
  const T a = scalar<T>(Complex(2, 1));
  m *= a;
  std::vector<T> expected = original;
  for (T& v : expected) v *= a;
  EXPECT_EQ(all_values(m), expected);

  // The listed coupling blocks that exist take the source's values; the others stay.
  BlockSystem<T> copy({3, 0, 4}, s.pairs);
  // {0, 2} names the stored block (2, 0) in upper order. {1, 1} and {2, 1} involve the empty
  // block, and 3 and -1 are no block numbers; all of these are passed over without a stop.
  const std::vector<VX_BlockCoupling> couplings = {{0, 2}, {1, 1}, {3, 0}, {-1, 0}, {2, 1}};
  copy.matrix->CopyCouplingBlocks(m, couplings);
  const VX_SparseMatrix<T>* from = m.SparseBlock(1);
  const VX_SparseMatrix<T>* to = copy.matrix->SparseBlock(1);
  EXPECT_EQ(std::vector<T>(to->GetValues(), to->GetValues() + to->GetSize()),
            std::vector<T>(from->GetValues(), from->GetValues() + from->GetSize()));
  // The diagonal blocks were not listed and keep their zeros, although the source's diagonal
  // entries are not zero.
  EXPECT_EQ(copy.matrix->SparseBlock(0)->GetValues()[0], T(0));
  EXPECT_EQ(copy.matrix->SparseBlock(2)->GetValues()[0], T(0));

  // The argument does not limit the clearing: values of rows before and after 5 all become zero.
  m.Zero(5);
  EXPECT_EQ(all_values(m), std::vector<T>(original.size(), T(0)));
}

// Bytes of a 32-bit integer and of plain values, as the binary files hold them.
template <class V>
std::string bytes(const std::vector<V>& values) {
  // Copies the memory as it is, so the expected strings have the byte order and layout of the
  // machine that runs the test.
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(V));
}

// Only the stored values appear in a record, without row or column indices. A reader therefore
// needs a matrix of the same pattern.
std::string block_values(const VX_SparseMatrix<double>& block) {
  return bytes(std::vector<double>(block.GetValues(), block.GetValues() + block.GetSize()));
}

// A record is a 32-bit block number followed by that block's values, repeated for the stored
// blocks and closed by -1. Reading is checked as replacement, as scaled addition, and into a
// complex matrix.
TEST(BlockSymmetricMatrixFiles, WriteEmitsIndexedBlocksAndReadRestoresThem) {
  ScopedRunDirectory run;
  RandomBlockSystem<double> s;
  VX_BlockSymmetricMatrix<double>& m = s.Matrix();
  VX_BinaryFile out("blocks");
  out.Open("w");
  m.Write(out);
  out.Close();
  const std::string written = run.Read("blocks");
  EXPECT_EQ(written, bytes<int32_t>({0}) + block_values(*m.SparseBlock(0)) + bytes<int32_t>({1}) +
                         block_values(*m.SparseBlock(1)) + bytes<int32_t>({2}) +
                         block_values(*m.SparseBlock(2)) + bytes<int32_t>({-1}));

  // Built from the same pairs, because the record itself says nothing about the pattern.
  BlockSystem<double> back({3, 0, 4}, s.pairs);
  VX_BinaryFile in("blocks");
  in.Open("r");
  EXPECT_TRUE(back.matrix->Read(in, 0));
  in.Close();
  EXPECT_EQ(all_values(*back.matrix), all_values(m));

  // Opened again to start at the beginning of the record. The matrix already holds v, and adding
  // 2v gives 3v; both ways of computing it round alike, so exact comparison is possible.
  in.Open("r");
  back.matrix->ReadAndAdd(in, 2.0);
  in.Close();
  std::vector<double> tripled = all_values(m);
  for (double& v : tripled) v *= 3.0;
  EXPECT_EQ(all_values(*back.matrix), tripled);

  // A complex matrix reads the real record as real parts and adds a second one with
  // an imaginary factor.
  BlockSystem<Complex> complex({3, 0, 4}, s.pairs);
  in.Open("r");
  EXPECT_TRUE(complex.matrix->Read(in, 0));
  in.Open("r");
  complex.matrix->ReadAndAdd(in, Complex(0, 50));
  in.Close();
  std::vector<Complex> expected;
  // Read sets the real part v, and the factor 50i adds 50v as the imaginary part.
  for (double v : all_values(m)) expected.emplace_back(v, 50 * v);
  EXPECT_EQ(all_values(*complex.matrix), expected);
}

// Read reports a record that ends early by returning false, while ReadAndAdd stops on it. A block
// number the matrix does not have stops both.
TEST(BlockSymmetricMatrixFiles, RecordsThatDoNotFitAreReported) {
  ScopedRunDirectory run;
  BlockSystem<double> s({2, 1}, all_lower_pairs(3));
  // Block 0 has two unknowns and a full lower triangle, hence three values. The cut record below
  // gives only one of them.
  const std::string first = bytes<int32_t>({0}) + bytes<double>({1, 2, 3});
  enum Outcome { Accepted, Short, Stops };
  struct Case {
    const char* name;
    std::string content;
    Outcome read;
    Outcome add;
    const char* message;
  };
  // The matrix stores blocks 0 to 2, so 3 is the first foreign number, and -2 shows that among
  // negative numbers only -1 ends a record. A record with nothing but the end mark is accepted:
  // blocks may be absent.
  const Case cases[] = {
      {"no_end_mark", first, Short, Stops,
       "The block matrix record in file no_end_mark ends before its end mark"},
      {"cut_block", bytes<int32_t>({0}) + bytes<double>({1}), Short, Stops,
       "The block matrix record in file cut_block ends before its end mark"},
      {"foreign_block", first + bytes<int32_t>({3, -1}), Stops, Stops,
       "Block 3 of the block matrix record in file foreign_block is not a block of this matrix"},
      {"negative_block", bytes<int32_t>({-2}), Stops, Stops,
       "Block -2 of the block matrix record in file negative_block is not a block of this matrix"},
      {"only_end_mark", bytes<int32_t>({-1}), Accepted, Accepted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file takes the name of the case, since the expected messages contain the file name.
    run.dir.Write(c.name, c.content);
    VX_BinaryFile f(c.name);
    f.Open("r");
    if (c.read == Stops) {
      EXPECT_STOP(s.matrix->Read(f, 0), 1, c.message);
    } else {
      EXPECT_EQ(s.matrix->Read(f, 0), c.read == Accepted);
    }
    // Read has moved the position in the file, so it is opened anew for ReadAndAdd.
    f.Open("r");
    if (c.add == Stops) {
      EXPECT_STOP(s.matrix->ReadAndAdd(f, 1.0), 1, c.message);
    } else {
      s.matrix->ReadAndAdd(f, 1.0);
    }
    f.Close();
  }
}

std::string value_line(int i, int j, double v) {
  char line[64];
  std::snprintf(line, sizeof line, " ( %d  %d )   %15.5e \n", i, j, v);
  return line;
}

// The headings give block numbers, while the indices in the value lines are local to the block.
// With blocks of size 1 every value line therefore says (0, 0), and the coupling added as (0, 1)
// appears under row 1, column 0.
TEST(BlockSymmetricMatrixFiles, PrintNamesEachStoredBlockBeforeItsValues) {
  ScopedRunDirectory run;
  BlockSystem<double> s({1, 1}, {{1, 0}});
  s.matrix->Add(0, 0, 2.0);
  s.matrix->Add(0, 1, -1.0);
  s.matrix->Add(1, 1, 3.0);
  VX_TextFile text("print");
  text.Open("w");
  s.matrix->Print(text);
  text.Close();
  EXPECT_EQ(run.Read("print"),
            "\nVX_BlockSymmetricMatrix   row:0, column:0\nVX_SparseSymmetricMatrix  size=1\n" +
                value_line(0, 0, 2.0) +
                "\nVX_BlockSymmetricMatrix   row:1, column:0\nVX_SparseMatrix  size=1\n" +
                value_line(0, 0, -1.0) +
                "\nVX_BlockSymmetricMatrix   row:1, column:1\nVX_SparseSymmetricMatrix  size=1\n" +
                value_line(0, 0, 3.0));
}

// Each factor is 1 / sqrt(|a_ii|), and an entry is multiplied by the factors of its row and its
// column. Diagonals 4 and 16 give 0.5 and 0.25, so a coupling of 8 between them becomes 1.
TYPED_TEST(BlockSymmetricMatrixTyped, ScaleSymmetricMakesUnitDiagonalsAndUnscaleRestores) {
  using T = TypeParam;
  RandomBlockSystem<T> s;
  VX_BlockSymmetricMatrix<T>& m = s.Matrix();
  const std::vector<T> original = all_values(m);

  // The diagonal block (0, 0) alone, scaled by the scalar rule, for comparison.
  VX_SparseSymmetricMatrix<T> alone(m.SparseBlock(0)->GetProfile());
  // The copy must be taken before the block scaler changes the matrix, or the comparison would
  // start from scaled values.
  std::copy(m.SparseBlock(0)->GetValues(), m.SparseBlock(0)->GetValues() + alone.GetSize(),
            alone.GetValues());
  VX_DiagonalScaler<T> diagonal;
  diagonal.SetUp(&alone);
  diagonal.ScaleMatrix(alone);

  VX_BlockScaler<T> scaler;
  scaler.SetUp(&m);
  scaler.ScaleMatrix(m);

  // Block b covers the global rows shift[b] up to but not including shift[b + 1], here 0, 3, 3, 7.
  // Subtracting shift[b] gives the index into the block's own factors.
  const unsigned int* shift = m.RowShift();
  std::vector<double> D(7, 0.0);
  // Block 1 is left out because an empty block has no factor array.
  for (int b : {0, 2}) {
    for (unsigned i = shift[b]; i < shift[b + 1]; ++i) {
      D[i] = scaler.GetBlock(b)->GetD()[i - shift[b]];
      EXPECT_EQ(D[i], 1.0 / std::sqrt(std::abs(s.dense[i][i])));
    }
  }
  EXPECT_EQ(scaler.GetBlock(1)->GetD(), nullptr);
  const VX_SparseMatrix<T>* first = m.SparseBlock(0);
  EXPECT_EQ(std::vector<T>(first->GetValues(), first->GetValues() + first->GetSize()),
            std::vector<T>(alone.GetValues(), alone.GetValues() + alone.GetSize()));
  EXPECT_EQ(std::vector<double>(diagonal.GetD(), diagonal.GetD() + 3),
            std::vector<double>(D.begin(), D.begin() + 3));

  // Kept from before the unscaling, to be compared again once ApplyScaling has run.
  const Dense<T> scaled = dense_of(m);
  for (int i = 0; i < 7; ++i) {
    std::vector<T> row;
    // The order of the multiplications may differ from the matrix's, so the comparison allows for
    // rounding.
    for (int j = 0; j < 7; ++j) row.push_back(s.dense[i][j] * (D[i] * D[j]));
    EXPECT_TRUE(near_values(scaled[i], row)) << "row " << i;
  }

  scaler.UnscaleMatrix(m);
  EXPECT_TRUE(near_values(all_values(m), original));

  // ApplyScaling takes the factors as they are.
  m.ApplyScaling(scaler);
  EXPECT_TRUE(near_values(dense_of(m)[6], scaled[6]));

  // Unscaling can only start at row 0, and the scaler must be a block scaler: one for a plain
  // sparse matrix is refused even though it is set up.
  EXPECT_CHECK_FAILS(m.Unscale(scaler, 1), check_failure("fromRow == 0", block_source));
  EXPECT_CHECK_FAILS(m.ScaleSymmetric(diagonal), check_failure("blockScaler", block_source));
}

// Unknown 4 gets no diagonal value. Block 2 begins at unknown 3, so the message must name it as
// row 1 of block 2. The two patterns reach this row with stored couplings and without.
TEST(BlockSymmetricMatrix, AZeroDiagonalStopsTheScalingNamingBlockAndRow) {
  struct Case {
    const char* what;
    Pairs pairs;
  };
  const Case cases[] = {
      {"with couplings", {{4, 2}, {4, 0}}},
      {"alone on its row", {{3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockSystem<double> s({3, 0, 2}, c.pairs);
    for (int i = 0; i < 5; ++i) {
      if (i != 4) s.matrix->Add(i, i, 2.0);
    }
    for (const auto& p : c.pairs) s.matrix->Add(p.first, p.second, 0.5);
    VX_BlockScaler<double> scaler;
    scaler.SetUp(s.matrix.get());
    EXPECT_STOP(scaler.ScaleMatrix(*s.matrix), 1, "zero diagonal in block 2, row 1");
  }
}

template <class T>
class BlockScalerTyped : public ::testing::Test {};
TYPED_TEST_SUITE(BlockScalerTyped, ScalarTypes);

// The factors are written directly into the blocks, so the expected values do not depend on any
// matrix values.
TYPED_TEST(BlockScalerTyped, EachBlockScalesItsOwnPartAndEmptyBlocksAreSkipped) {
  using T = TypeParam;
  BlockSystem<T> s({2, 0, 3}, all_lower_pairs(5));
  VX_BlockScaler<T> scaler;
  // Setting up by dimension alone creates no blocks; they come from the matrix, one per block row
  // including the empty one.
  scaler.SetUp(5);
  EXPECT_EQ(scaler.NumBlocks(), 0);
  scaler.SetUp(s.matrix.get());
  ASSERT_EQ(scaler.NumBlocks(), 3);
  EXPECT_EQ(scaler.GetD(), nullptr);
  EXPECT_EQ(scaler.GetBlock(0)->GetDimension(), 2);
  EXPECT_EQ(scaler.GetBlock(1)->GetDimension(), 0);
  EXPECT_EQ(scaler.GetBlock(1)->GetD(), nullptr);
  EXPECT_EQ(scaler.GetBlock(2)->GetDimension(), 3);
  const double factors0[] = {0.5, 2};
  const double factors2[] = {1, 3, 0.25};
  std::copy(factors0, factors0 + 2, scaler.GetBlock(0)->GetD());
  std::copy(factors2, factors2 + 3, scaler.GetBlock(2)->GetD());

  const T u = scalar<T>(Complex(4, -2));
  const std::vector<T> plain(5, u);
  const std::vector<T> scaled = {0.5 * u, 2.0 * u, u, 3.0 * u, 0.25 * u};
  std::vector<T> a = plain;
  scaler.ScaleArray(a.data());
  EXPECT_EQ(a, scaled);
  // Sums |f * u|^2 over the unscaled input. The squared factors add up to 14.3125, which for u = 4
  // gives 16 * 14.3125 = 229.
  EXPECT_NEAR(scaler.ScaledSquaredNorm(plain.data()), std::norm(u) * (0.25 + 4 + 1 + 9 + 0.0625),
              1e-12);
  scaler.UnscaleArray(a.data());
  EXPECT_EQ(a, plain);

  VX_BlockVector<T> v(s.vector.get());
  fill_block_vector(v, plain);
  scaler.ScaleVector(v);
  EXPECT_EQ(values_of(v), scaled);
  // The vector has already been scaled once, so the factors enter with their fourth power: 2
  // contributes 16 and 3 contributes 81.
  EXPECT_NEAR(scaler.ScaledSquaredNorm(v), std::norm(u) * (0.0625 + 16 + 1 + 81 + 0.00390625),
              1e-12);
  scaler.UnscaleVector(v);
  EXPECT_EQ(values_of(v), plain);
  v.ScaleBy(scaler);
  EXPECT_EQ(values_of(v), scaled);

  VX_DenseVector<T> dense(5);
  EXPECT_CHECK_FAILS(scaler.ScaleVector(dense), check_failure("bv", scaler_source));
  EXPECT_CHECK_FAILS(scaler.UnscaleVector(dense), check_failure("bv", scaler_source));
  // The total of 5 unknowns agrees, but there are two blocks instead of three. The empty block
  // counts.
  auto two = vxtest::block_sizes({2, 3});
  VX_BlockVector<T> fewer(two.get());
  EXPECT_CHECK_FAILS(scaler.ScaleVector(fewer),
                     check_failure("bv->NumBlocks() == blocks", scaler_source));
}

TEST(BlockSymmetricMatrix, AddToBlockRowAddsASparseRowBlockByBlock) {
  BlockSystem<double> s({3, 4}, all_lower_pairs(7));
  // Unknowns 1 (block 0) and 3, 5 (block 1, local 0 and 2) of global row 5.
  VX_PotentialConnection listed(1);
  for (int u : {1, 3, 5}) listed.Add(0, u);
  VX_BlockVectorProfile profile(*s.vector, listed.Lists()[0]);
  VX_BlockVector<double> v(&profile);
  v.At(1) = 2.0;
  v.At(3) = -1.0;
  v.At(5) = 4.0;
  // Local row 2 of block row 1 is global row 5. The factor 0.5 turns the entries 2, -1 and 4 into
  // 1, -0.5 and 2.
  s.matrix->AddToBlockRow(1, 2, v, 0.5);
  EXPECT_EQ(s.matrix->GetBlock(1, 0)->Value(2, 1), 1.0);
  EXPECT_EQ(s.matrix->GetBlock(1, 1)->Value(2, 0), -0.5);
  EXPECT_EQ(s.matrix->GetBlock(1, 1)->Value(2, 2), 2.0);
  // The sum runs over all stored values, so an entry added elsewhere would show up as a difference
  // from 1 - 0.5 + 2 = 2.5.
  double sum = 0.0;
  for (double x : all_values(*s.matrix)) sum += x;
  EXPECT_EQ(sum, 2.5);

  // Block row 0 of a lower triangle has room for one block, but the vector has two.
  EXPECT_CHECK_FAILS(s.matrix->AddToBlockRow(0, 2, v, 1.0),
                     check_failure("v.NumBlocks() <= blockRow + 1", block_source));
  VX_BlockVector<double> dense(s.vector.get());
  EXPECT_CHECK_FAILS(s.matrix->AddToBlockRow(1, 2, dense, 1.0),
                     check_failure("sparse", block_source));

  // Block 1 is empty, and an empty block in the middle of the row is not skipped here but fails
  // the check.
  BlockSystem<double> gap({3, 0, 4}, all_lower_pairs(7));
  VX_BlockVectorProfile gapProfile(*gap.vector, listed.Lists()[0]);
  VX_BlockVector<double> w(&gapProfile);
  EXPECT_CHECK_FAILS(gap.matrix->AddToBlockRow(2, 0, w, 1.0),
                     check_failure("(vector && matrix)", block_source));
}

}  // namespace
