/*
 * Checks how VX_DomainSymmetricMatrices multiplies, saves and restores interface blocks, writes
 * and reads records, assigns and prints. process_rank and run_directory are globals, so scope
 * objects set them before a system is built or a file is opened and put them back afterwards. The
 * system supplies the profiles on which the matrices and vectors are made. The accumulated state
 * links the tests: a product takes a distributed matrix and an accumulated vector and leaves a
 * distributed result.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "support/JobStop.h"
#include "support/ScalarValue.h"
#include "support/SlabSystem.h"
#include "support/TestSupport.h"

namespace {

// process_rank as the given domain for the test's lifetime.
class AsDomain {
 public:
  explicit AsDomain(int d) { process_rank = d; }
  ~AsDomain() { process_rank = saved; }

 private:
  // The default initializer runs before the constructor body, so it captures the old rank before d
  // replaces it.
  int saved = process_rank;
};

// Points run_directory at a directory of the test's own for the object's lifetime. The destructor
// body runs before the members are destroyed, so the old value is back by the time dir goes away.
class RunFiles {
 public:
  RunFiles() { run_directory = dir.Dir() + "/"; }
  ~RunFiles() { run_directory = saved; }

 private:
  vxtest::RunDirectory dir;
  std::string saved = run_directory;
};

using vxtest::value_of;

// A domain vector of the system's layout in the given state, entry u = u + 1 (+ i u).
template <class T>
std::unique_ptr<VX_DomainVectors<T>> vector_of(vxtest::SlabSystem& s, bool accumulated) {
  auto v = std::make_unique<VX_DomainVectors<T>>(s.DomainVectorProfile());
  // The entries are reached through process_rank, so the caller must have set the rank to the
  // system's own domain.
  VX_BlockVector<T>* own = v->GetDomainVector(process_rank);
  for (int u = 0; u < own->GetDimension(); ++u) own->At(u) = value_of<T>(u + 1.0, 0.5 * u);
  v->SetAccumulated(accumulated);
  return v;
}

template <class T>
class DomainMatricesTest : public ::testing::Test {};
using Scalars = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(DomainMatricesTest, Scalars);

TYPED_TEST(DomainMatricesTest, MultiplyGivesTheOwnProductAndChecksTheStates) {
  using T = TypeParam;
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 1, 0);
  auto A = s.Matrix<T>();
  auto x = vector_of<T>(s, true);
  auto y = vector_of<T>(s, true);
  // Holds the same values as x by global number. With one domain the tests use own and global
  // numbers as the same index, so GlobalProduct serves as the reference for y.
  std::vector<T> global(static_cast<size_t>(s.slab.NumGlobal()));
  for (int g = 0; g < s.slab.NumGlobal(); ++g)
    global[static_cast<size_t>(g)] = value_of<T>(g + 1.0, 0.5 * g);

  // add = false: an accumulated result is overwritten and becomes distributed.
  A->Multiply(*x, *y, false, T(2.0));
  EXPECT_FALSE(y->Accumulated());
  for (int g = 0; g < s.slab.NumGlobal(); ++g) {
    EXPECT_LT(std::abs(y->GetDomainVector(0)->Get(g) - T(2.0) * s.slab.GlobalProduct(global, g)),
              1e-12);
  }
  // add = true adds to a distributed result.
  A->Multiply(*x, *y, true, T(-1.0));
  for (int g = 0; g < s.slab.NumGlobal(); ++g) {
    EXPECT_LT(std::abs(y->GetDomainVector(0)->Get(g) - s.slab.GlobalProduct(global, g)), 1e-12);
  }

  auto distributed = vector_of<T>(s, false);
  auto accumulated = vector_of<T>(s, true);
  // y and A are both distributed by now, so the vector X is the one operand that breaks a rule
  // here.
  EXPECT_CHECK_FAILS(A->Multiply(*distributed, *y, false, T(1.0)), "X->Accumulated\\(\\)");
  EXPECT_CHECK_FAILS(A->Multiply(*x, *accumulated, true, T(1.0)),
                     "!add \\|\\| !Result->Accumulated\\(\\)");
  A->Accumulate();
  EXPECT_CHECK_FAILS(A->Multiply(*x, *y, false, T(1.0)), "!Accumulated\\(\\)");
  // Accumulating twice would add the neighbours' values again.
  EXPECT_CHECK_FAILS(A->Accumulate(), "!accumulated");
}

TEST(DomainMatrices, OffDiagonalBlockActsOnBothBlockRows) {
  AsDomain domain(0);
  // Two blocks of one unknown each: A = [[2, 3], [3, 5]], stored as (0,0), (1,0), (1,1).
  VX_BlockVectorProfile blocks;
  blocks.AppendBlock(1);
  blocks.AppendBlock(1);
  auto* own = new VX_BlockSymmetricMatrixProfile(blocks);
  VX_PotentialConnection connection(2);
  connection.Add(1, 1);
  own->SetFromConnections(connection, 0);
  VX_DomainSymmetricMatrixProfile profile(1);
  profile.SetOwnProfile(own);
  VX_DomainVectorProfile vectors(1);
  vectors.SetOwnProfile(new VX_BlockVectorProfile(blocks));
  VX_DomainSymmetricMatrices<double> A(&profile);
  A.GetDomainMatrix(0)->Add(0, 0, 2.0);
  A.GetDomainMatrix(0)->Add(1, 0, 3.0);
  A.GetDomainMatrix(0)->Add(1, 1, 5.0);
  VX_DomainVectors<double> x(&vectors);
  VX_DomainVectors<double> y(&vectors);
  x.GetDomainVector(0)->At(0) = 1.0;
  x.GetDomainVector(0)->At(1) = 10.0;
  x.SetAccumulated(true);
  // Row 0 gives 2 * 1 + 3 * 10 = 32 and row 1 gives 3 * 1 + 5 * 10 = 53. The stored block (1,0)
  // has to act a second time as its transpose: without that, row 0 would give 2.
  A.Multiply(x, y, false, 1.0);
  EXPECT_EQ(y.GetDomainVector(0)->Get(0), 32.0);
  EXPECT_EQ(y.GetDomainVector(0)->Get(1), 53.0);
}

TEST(DomainMatrices, InterfaceCopyHoldsTheExchangedBlocksAndPutsThemBack) {
  // Domain 0 of two: its matrix put/gets name block (0, 0), made without exchanging.
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 2, 0);
  auto A = s.Matrix<double>();
  VX_PutGets<double> putGets(*s.MatrixPutGetProfiles());
  A->SetPutGets(&putGets);
  auto copy = VX_DomainSymmetricMatrices<double>::InterfaceCopy(*A);
  const VX_BlockSymmetricMatrix<double>* saved = copy->GetDomainMatrix(0);
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved->SparseBlock(0), nullptr);
  const VX_SparseMatrix<double>& original = *A->GetDomainMatrix(0)->SparseBlock(0);
  const double before = original.GetValues()[3];

  // Values changed as an accumulation would change them come back from the copy.
  *A->GetDomainMatrix(0)->SparseBlock(0) *= 7.0;
  A->CopyInterfaceBlocks(*copy, &putGets);
  EXPECT_FALSE(A->Accumulated());
  for (uint64_t k = 0; k < original.GetSize(); ++k) {
    EXPECT_EQ(original.GetValues()[k], saved->SparseBlock(0)->GetValues()[k]);
  }
  // Guards against a copy that shares storage with A: both sides of the loop would then be scaled
  // alike and still agree, while this number was read before the scaling.
  EXPECT_EQ(original.GetValues()[3], before);
  // putGets is declared after A and so destroyed first; detaching it here keeps A from holding a
  // dangling pointer.
  A->SetPutGets(nullptr);
}

TEST(DomainMatrices, InterfaceCopyNeedsADistributedMatrixAndOneDomainOnlyClearsTheState) {
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 1, 0);
  auto A = s.Matrix<double>();
  A->Accumulate();
  EXPECT_CHECK_FAILS(VX_DomainSymmetricMatrices<double>::InterfaceCopy(*A),
                     "!src->Accumulated\\(\\)");
  auto other = s.Matrix<double>();
  *other->GetDomainMatrix(0) *= 3.0;
  A->CopyInterfaceBlocks(*other, nullptr);
  EXPECT_FALSE(A->Accumulated());
  // other holds three times the fresh values, so a copied block would show 18 here instead of 6.
  EXPECT_EQ(A->GetDomainMatrix(0)->SparseBlock(0)->Value(0, 0), 6.0)
      << "one domain: no block copied";
}

TEST(DomainMatrices, RecordRoundTripsAndRefusesARecordOfAnotherLayout) {
  RunFiles files;
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 1, 0);
  auto written = s.Matrix<double>();
  {
    VX_BinaryFile out("matrix");
    out.Open("w");
    written->Write(out);
    out.Close();
  }
  auto read = std::make_unique<VX_DomainSymmetricMatrices<double>>(s.DomainMatrixProfile());
  {
    VX_BinaryFile in("matrix");
    in.Open("r");
    read->Read(in);
    EXPECT_EQ(std::fgetc(in.Stream()), EOF);
    in.Close();
  }
  {
    VX_BinaryFile in("matrix");
    in.Open("r");
    // read already holds the written values w, and adding -0.5 times the same record leaves 0.5 w.
    // Halving is exact in binary floating point, so the comparison below needs no tolerance.
    read->ReadAndAdd(in, -0.5);
    in.Close();
  }
  const VX_SparseMatrix<double>& w = *written->GetDomainMatrix(0)->SparseBlock(0);
  const VX_SparseMatrix<double>& r = *read->GetDomainMatrix(0)->SparseBlock(0);
  for (uint64_t k = 0; k < w.GetSize(); ++k) EXPECT_EQ(r.GetValues()[k], 0.5 * w.GetValues()[k]);

  // A process whose domain has no block matrix writes the presence 0 alone, and only
  // such a matrix reads it back.
  VX_DomainSymmetricMatrixProfile empty(1);
  VX_DomainSymmetricMatrices<double> none(&empty);
  {
    VX_BinaryFile out("none");
    out.Open("w");
    none.Write(out);
    out.Close();
  }
  {
    VX_BinaryFile in("none");
    in.Open("r");
    none.Read(in);
    EXPECT_EQ(none.GetDomainMatrix(0), nullptr);
    EXPECT_EQ(std::fgetc(in.Stream()), EOF);
    in.Close();
  }
  VX_BinaryFile in("none");
  in.Open("r");
  // read has a block matrix while the record says there is none, so the two layouts disagree.
  EXPECT_STOP(read->Read(in), 1, "does not fit the matrix of domain 0");
  in.Close();
}

TEST(DomainMatrices, PrintsTheOwnDomainAndAssignsValues) {
  RunFiles files;
  AsDomain domain(0);
  vxtest::SlabSystem s(2, 1, 0);
  auto A = s.Matrix<double>();
  auto B = std::make_unique<VX_DomainSymmetricMatrices<double>>(s.DomainMatrixProfile());
  B->Assign(A.get());
  EXPECT_EQ(B->GetDomainMatrix(0)->SparseBlock(0)->Value(1, 1),
            A->GetDomainMatrix(0)->SparseBlock(0)->Value(1, 1));
  VX_DomainSymmetricMatrixProfile empty(1);
  VX_DomainSymmetricMatrices<double> none(&empty);
  // B holds A's values at this point, so the zero below shows that the target is cleared and not
  // left as it was.
  B->Assign(&none);
  EXPECT_EQ(B->GetDomainMatrix(0)->SparseBlock(0)->Value(1, 1), 0.0)
      << "a source without a block matrix";
  // The argument is a block matrix and not a domain matrix, which Assign refuses.
  EXPECT_CHECK_FAILS(B->Assign(A->GetDomainMatrix(0)), "src");

  VX_TextFile file("print");
  file.Open("w");
  A->Print(file);
  file.Close();
  const std::string text = vxtest::read_file(run_directory + "print");
  EXPECT_EQ(text.rfind("VX_DomainSymmetricMatrices \n  domain 0\n", 0), 0u) << text;
  EXPECT_NE(text.find("VX_BlockSymmetricMatrix   row:1, column:1"), std::string::npos);
  EXPECT_EQ(A->GetNumRows(), 8);
}

}  // namespace
