#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "support/SlabSystem.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

namespace {

// The stored linear matrix of a magnetostatic run and the step matrix restored from
// it: "system_matrices" holds one matrix record (as the system-matrices phase leaves it
// behind the profile) and the analysis's step matrix lies on the same profile.
class StoredMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_rank = 0;
    run_directory = dir.Dir() + "/";
    ffile_system_matrices = new VX_BinaryFile("system_matrices");
  }
  void TearDown() override {
    analysis.reset();
    delete ffile_system_matrices;
    ffile_system_matrices = nullptr;
    run_directory.clear();
  }
  // Stores M's record in "system_matrices", opens it for reading and gives the analysis
  // a fresh step matrix on profile.
  void Store(const VX_DomainSymmetricMatrices<double>& M, VX_DomainSymmetricMatrixProfile* profile) {
    ffile_system_matrices->Open("w");
    M.Write(*ffile_system_matrices);
    ffile_system_matrices->Close();
    ffile_system_matrices->Open("r");
    analysis = std::make_unique<VX_MagneticStaticAnalysis>();
    // The run's settings say what kind of run it is (no sliding meshes here).
    analysis->UseServices(vxtest::run_services());
    analysis->matrices = std::make_unique<VX_DomainSymmetricMatrices<double>>(profile);
  }
  const double* Values() { return analysis->StepMatrix()->GetDomainMatrix(0)->SparseBlock(0)->GetValues(); }

  vxtest::RunDirectory dir;
  std::unique_ptr<VX_MagneticStaticAnalysis> analysis;
};

TEST_F(StoredMatrixTest, TheStepMatrixHoldsTheStoredMatrixAndIsRestoredOnlyWhenMarked) {
  vxtest::SlabSystem s(3, 1, 0);
  auto M = s.Matrix<double>();
  Store(*M, s.DomainMatrixProfile());
  VX_DomainSymmetricMatrices<double>* step = analysis->StepMatrix();
  ASSERT_TRUE(step->Modified()) << "a new step matrix is marked";
  analysis->SaveMatrices();
  EXPECT_FALSE(step->Modified());
  EXPECT_EQ(dir.Read("t_matrix"), dir.Read("system_matrices")) << "the same record";
  const VX_SparseMatrix<double>& m = *M->GetDomainMatrix(0)->SparseBlock(0);
  const uint64_t n = m.GetSize();
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::memcmp(Values(), m.GetValues(), n * sizeof(double)), 0);

  // A linear run: the mark stays clear, so a step leaves the matrix as it is.
  *step->GetDomainMatrix(0) *= 3.0;
  analysis->SetStepMatrix();
  EXPECT_EQ(Values()[0], 3.0 * m.GetValues()[0]);

  // Marked (a Newton Jacobian, a sliding step) and accumulated by a solve: restored to
  // the stored, distributed values, twice in a row.
  for (int k = 0; k < 2; ++k) {
    *step->GetDomainMatrix(0) *= 3.0;
    step->Accumulate();
    step->SetFlag(true);
    analysis->SetStepMatrix();
    EXPECT_FALSE(step->Modified());
    EXPECT_FALSE(step->Accumulated());
    EXPECT_EQ(std::memcmp(Values(), m.GetValues(), n * sizeof(double)), 0) << "restore " << k;
  }
  analysis->ReleaseMatrices();
  EXPECT_EQ(analysis->tMatrixFile, nullptr);
  EXPECT_TRUE(dir.Exists("t_matrix")) << "the file stays";
}

// On the profile kept from the system-matrices phase the step matrix is the kept M:
// nothing is read from "system_matrices" (here not even open), and "t_matrix" gets the
// record the file holds, from which a marked matrix is restored.
TEST_F(StoredMatrixTest, TheKeptMatrixIsTheStepMatrixAndItsRecordGoesToTheStepFile) {
  vxtest::SlabSystem s(3, 1, 0);
  auto M = s.Matrix<double>();
  Store(*M, s.DomainMatrixProfile());
  const std::string stored = dir.Read("system_matrices");
  ffile_system_matrices->Close();
  analysis->keptProfile = std::shared_ptr<VX_DomainSymmetricMatrixProfile>(
      std::shared_ptr<void>(), s.DomainMatrixProfile());
  analysis->matrices = s.Matrix<double>();
  analysis->SaveMatrices();
  EXPECT_FALSE(analysis->StepMatrix()->Modified());
  EXPECT_EQ(dir.Read("t_matrix"), stored);
  const VX_SparseMatrix<double>& m = *M->GetDomainMatrix(0)->SparseBlock(0);
  const uint64_t n = m.GetSize();
  ASSERT_GT(n, 0u);
  *analysis->StepMatrix()->GetDomainMatrix(0) *= 3.0;
  analysis->StepMatrix()->SetFlag(true);
  analysis->SetStepMatrix();
  EXPECT_EQ(std::memcmp(Values(), m.GetValues(), n * sizeof(double)), 0);
  analysis->ReleaseMatrices();
}

TEST_F(StoredMatrixTest, ADomainWithoutABlockProfileStoresPresenceZeroAndKeepsNoMatrix) {
  VX_DomainSymmetricMatrixProfile empty(1);
  VX_DomainSymmetricMatrices<double> M(&empty);
  Store(M, &empty);
  analysis->SaveMatrices();
  EXPECT_EQ(analysis->StepMatrix()->GetDomainMatrix(0), nullptr);
  const std::string record = dir.Read("t_matrix");
  ASSERT_EQ(record.size(), 4u);
  int32_t present = -1;
  std::memcpy(&present, record.data(), 4);
  EXPECT_EQ(present, 0);
  analysis->StepMatrix()->SetFlag(true);
  analysis->SetStepMatrix();
  EXPECT_EQ(analysis->StepMatrix()->GetDomainMatrix(0), nullptr);
}

}  // namespace
