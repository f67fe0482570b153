#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../matrix/SolverTestSupport.h"
#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisDomain.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_DenseVector.h"
#include "support/JobStop.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

namespace {

using vxtest::fake;

// What the equations of a time loop were told: the steps at which they learned of a
// changed matrix and the first unknown from which each solve started.
struct EquationLog {
  int built = 0;
  VX_Matrix<double>* lastMatrix = nullptr;
  std::vector<int> changedAtStep;
  std::vector<int> solveStarts;
};

// The system matrix as the drivers see it: only its modified mark.
class MarkedMatrix : public virtual VX_Matrix<double> {
 public:
  int GetNumRows() const override { return 0; }
  uint64_t GetSize() const override { return 0; }
  void SetFlag(bool flag) override { modified = flag; }
  bool GetFlag() const override { return modified; }
  bool modified = true;  // a new matrix is marked modified
};

// An equation of two unknowns whose solve notes its start value and leaves the
// solution (step, 10 x step).
class RecordingEquation : public VX_Equation<double> {
 public:
  explicit RecordingEquation(EquationLog* log_) : x(2), b(2), log(log_) {}
  void SetUp() override {}
  VX_Vector<double>* GetSolutionVector() override { return &x; }
  void SetSolutionVector(const VX_Vector<double>& v) override { x.Copy(v); }
  VX_Vector<double>* GetLoadVector() override { return &b; }
  int GetDimension() const override { return 2; }
  VX_Matrix<double>* GetMatrix() override { return nullptr; }
  void Solve() override {
    log->solveStarts.push_back(static_cast<int>(x.At(0)));
    x.At(0) = time_steps->step;
    x.At(1) = 10.0 * time_steps->step;
  }
  void SetDimension(int) override {}
  void MatrixChanged() override { log->changedAtStep.push_back(time_steps->step); }

  VX_DenseVector<double> x;
  VX_DenseVector<double> b;
  EquationLog* log;
};

// The services of the step drivers: the fake's, with the run's time table, marked
// matrices and recording equations (or, with linear set, equations that solve their
// system); with a stored-vector profile, solution vectors on it and the post step's
// results as "step:time:x:derivative" texts.
class StepServices : public vxtest::FakeAnalysisServices {
 public:
  bool advance_time_steps(TimeSteps* steps) override { return advance_time_table(steps); }
  std::unique_ptr<VX_Matrix<double>> new_domain_matrices(VX_DomainSymmetricMatrixProfile* profile,
                                                         int sliding) override {
    FakeAnalysisServices::new_domain_matrices(profile, sliding);
    ++matricesBuilt;
    auto matrix = std::make_unique<MarkedMatrix>();
    lastMatrixBuilt = matrix.get();
    return matrix;
  }
  std::unique_ptr<VX_Equation<double>> new_domain_equations(cg_iteration* settings,
                                                            VX_Matrix<double>* matrices,
                                                            VX_MeshSetPotentials*) override {
    ++equations.built;
    equations.lastMatrix = matrices;
    if (!linear) return std::make_unique<RecordingEquation>(&equations);
    vxtest::SymmetricSystem<double> system({{4.0, 1.0}, {1.0, 3.0}});
    auto e = std::make_unique<VX_LinearEquation<double>>(
        settings, std::unique_ptr<VX_Matrix<double>>(system.Release()));
    e->SetUp();
    return e;
  }
  VX_ServiceOwned<VX_DomainVectors<double>> new_solution_vector(
      VX_MeshSetPotentials* potentials) override {
    if (!storedProfile) return FakeAnalysisServices::new_solution_vector(potentials);
    return Owned(new VX_DomainVectors<double>(storedProfile));
  }
  void copy_to_domain_vector(VX_DomainVectors<double>*& member, const VX_DomainVectors<double>& v,
                             VX_MeshSetPotentials*) override {
    if (!storedProfile) return;
    if (!member) member = new VX_DomainVectors<double>(storedProfile);
    member->CopyWithState(v);
  }
  void delete_domain_vector(VX_DomainVectors<double>* vectors) override {
    ::delete_domain_vector(vectors);
  }
  void calculate_post_step(VX_PostCalculation* post, int step, double time,
                           VX_DomainVectors<double>* solution,
                           VX_DomainVectors<double>* derivative) override {
    FakeAnalysisServices::calculate_post_step(post, step, time, solution, derivative);
    char text[80];
    const double x = solution->GetDomainVector(0)->At(0);
    if (derivative) {
      std::snprintf(text, sizeof text, "%d:%g:%g:%g", step, time, x,
                    derivative->GetDomainVector(0)->At(0));
    } else {
      std::snprintf(text, sizeof text, "%d:%g:%g:-", step, time, x);
    }
    results += (results.empty() ? "" : ",") + std::string(text);
  }

  bool linear = false;
  int matricesBuilt = 0;
  VX_Matrix<double>* lastMatrixBuilt = nullptr;
  EquationLog equations;
  VX_DomainVectorProfile* storedProfile = nullptr;
  std::string results;
};

// A magnetostatic analysis whose own step operations count their calls. With a linear
// system set, SetStepMatrix writes that step's matrix into the equation's matrix and
// SetStepRHS the load (1, 2).
class StepAnalysis : public VX_MagneticStaticAnalysis {
 public:
  void SaveMatrices() override {
    ++saved;
    matrices->SetFlag(false);
  }
  void SetStepMatrix() override {
    ++stepMatricesSet;
    matrices->SetFlag(false);
    if (!stepMatrices.empty()) {
      auto* a = dynamic_cast<VX_SparseSymmetricMatrix<double>*>(equation->GetMatrix());
      const std::vector<double>& values = stepMatrices[(timeSteps->step - 1) % stepMatrices.size()];
      for (size_t k = 0; k < values.size(); ++k) a->GetValues()[k] = values[k];
    }
  }
  void SetStepRHS() override {
    ++loadsSet;
    if (!stepMatrices.empty()) {
      equation->GetLoadVector()->At(0) = 1.0;
      equation->GetLoadVector()->At(1) = 2.0;
    }
  }
  void EndStep() override {
    ++ended;
    if (timeSteps->step == markAfterStep) matrices->SetFlag(true);
    if (!stepMatrices.empty()) {
      solved.push_back(
          {equation->GetSolutionVector()->At(0), equation->GetSolutionVector()->At(1)});
    }
  }
  void ReleaseMatrices() override { ++releasedMatrices; }

  int saved = 0, stepMatricesSet = 0, loadsSet = 0, ended = 0, releasedMatrices = 0;
  int markAfterStep = 0;  // a Newton-like change of the matrix after this step
  std::vector<std::vector<double>> stepMatrices;  // stored lower triangles, row by row
  std::vector<std::vector<double>> solved;
};

TimeSteps* time_table(std::vector<TimeStepGroup> groups) {
  auto* t = new TimeSteps();
  t->groups = groups;
  t->numGroups = static_cast<int>(groups.size());
  for (const TimeStepGroup& g : groups) t->totalSteps += g.steps;
  t->Reset();
  return t;
}

class StepDriverTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    Open("");
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");
    ffile_system_matrices = new VX_BinaryFile("system_matrices");
    dir.Write("system_matrices", "");
    cg_iteration_record = new cg_iteration{};
    non_linear_iteration_record = new non_linear_iteration{};
    stepping = new StepAnalysis();
    analysis.reset(stepping);
    UseAnalysisServices(fakes);
  }
  void TearDown() override {
    analysis.reset();
    delete ffile_print_out;
    delete ffile_system_matrices;
    ffile_print_out = nullptr;
    ffile_system_matrices = nullptr;
    delete cg_iteration_record;
    delete non_linear_iteration_record;
    cg_iteration_record = nullptr;
    non_linear_iteration_record = nullptr;
    AnalysisTest::TearDown();
  }
  std::string Output() {
    std::fflush(ffile_print_out->Stream());
    return dir.Read("output");
  }

  StepServices fakes;
  StepAnalysis* stepping = nullptr;
};

TEST_F(StepDriverTest, TheTimeLoopRunsEveryStepAndStoresIt) {
  // Three steps of 1 ms, then one of 2 ms; the matrix is marked modified after step 1.
  time_steps = time_table({{0, 3, 1e-3}, {0, 1, 2e-3}});
  stepping->markAfterStep = 1;
  stepping->TimeLoop();
  // One system of the profile read from "system_matrices", not sliding, whose matrix is
  // saved once; the field sources are prepared for the steps.
  EXPECT_EQ(fakes.profilesReadFromFile, 1);
  EXPECT_EQ(fakes.matricesBuilt, 1);
  EXPECT_EQ(fakes.slidingMatrices, 0);
  EXPECT_EQ(fakes.equations.built, 1);
  EXPECT_EQ(stepping->saved, 1);
  EXPECT_TRUE(fakes.fieldSourcesPrepared);
  // Every step sets its matrix and load and ends; the equation learns of a changed
  // matrix at step 1 (first increment), step 2 (restored after the mark) and step 4
  // (new increment), never at step 3; each solve starts from the last solution.
  EXPECT_EQ(stepping->stepMatricesSet, 4);
  EXPECT_EQ(stepping->loadsSet, 4);
  EXPECT_EQ(stepping->ended, 4);
  EXPECT_EQ(fakes.equations.changedAtStep, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(fakes.equations.solveStarts, (std::vector<int>{0, 1, 2, 3}));
  // The final step releases the matrices, the equation and the profile, which the
  // global potentials no longer hold.
  EXPECT_EQ(stepping->releasedMatrices, 1);
  EXPECT_EQ(fakes.potentialsProfile, nullptr);
  EXPECT_EQ(fakes.profilesDeleted, 1);
  EXPECT_FALSE(fakes.storedSlideLayout);
  EXPECT_EQ(Output(),
            "----- Time step     1  Time   1.00000e-03 ------- \n"
            "----- Time step     2  Time   2.00000e-03 ------- \n"
            "----- Time step     3  Time   3.00000e-03 ------- \n"
            "----- Time step     4  Time   5.00000e-03 ------- \n");
  EXPECT_EQ(number_of_unknowns, 2);
  EXPECT_EQ(stepping->equation, nullptr);
  EXPECT_EQ(stepping->matrices, nullptr);
  EXPECT_EQ(stepping->matrixProfile, nullptr);
  EXPECT_EQ(ffile_system_matrices->State(), 0);
  EXPECT_EQ(stop_watch_at(watch_total_step_initial)->count, 1);
  EXPECT_EQ(stop_watch_at(watch_time_step_set_matrix)->count, 4);
  EXPECT_EQ(stop_watch_at(watch_time_step_write)->count, 4);
  EXPECT_EQ(stop_watch_at(watch_total_step_final)->count, 1);

  // The records come back in step order; a read past the last one fails.
  stepping->solutionFile->OpenRecords();
  VX_DenseVector<double> v(2);
  const double times[] = {1e-3, 2e-3, 3e-3, 5e-3};
  for (int k = 1; k <= 4; ++k) {
    int step = 0;
    double time = 0.0;
    ASSERT_TRUE(read_solution_record(fakes, stepping->AnalysisType(), stepping->solutionFile.get(),
                                     &step, &time, v))
        << k;
    EXPECT_EQ(step, k);
    EXPECT_DOUBLE_EQ(time, times[k - 1]);
    EXPECT_EQ(v.At(0), k);
    EXPECT_EQ(v.At(1), 10.0 * k);
  }
  int step = 0;
  double time = 0.0;
  EXPECT_FALSE(read_solution_record(fakes, stepping->AnalysisType(), stepping->solutionFile.get(),
                                    &step, &time, v));
}

TEST_F(StepDriverTest, InitOptionStartsEveryStepFromZeroAndStatorRotorRunsStoreTheSlidingSets) {
  time_steps = time_table({{0, 2, 1.0}});
  non_linear_iteration_record->initOption = 1;
  vxtest::test_run().Settings().analysisType.displacement2 = 1;
  stepping->TimeLoop();
  EXPECT_EQ(fakes.equations.solveStarts, (std::vector<int>{0, 0}));
  // The sliding sets are built and profiled once, their matrix is a sliding one, and
  // every step asks whether the rotor left the profiles, then stores the sets' state
  // and solution and moves them on.
  EXPECT_TRUE(fakes.slidingSetsCreated);
  EXPECT_TRUE(fakes.slideProfilesUpdated);
  EXPECT_EQ(fakes.slideProfilesAdded, 1);
  EXPECT_EQ(fakes.slidingMatrices, 1);
  EXPECT_EQ(fakes.outdatedQuestions, 2);
  EXPECT_EQ(fakes.slideProfilesRenewed, 0);
  EXPECT_EQ(fakes.slidingSolutionsWritten, 2);
  EXPECT_EQ(fakes.slidingStatesWritten, 2);
  EXPECT_EQ(fakes.slidingPosition, 2);
  // The driver marks the matrix of a sliding run modified at every step.
  EXPECT_EQ(fakes.equations.changedAtStep, (std::vector<int>{1, 2}));
  // The stored steps are read back in the stored slide layout.
  EXPECT_TRUE(fakes.storedSlideLayout);
  EXPECT_EQ(fakes.potentialsProfile, nullptr);
  EXPECT_EQ(fakes.profilesDeleted, 1);
  EXPECT_EQ(stepping->releasedMatrices, 1);
}

// The profile and matrix that the run's system-matrices phase kept are the initial
// step's: nothing is read back and the equation is built on the kept matrix, which the
// final step releases with the profile. A sliding run reads its profile from the file
// and lets the kept ones go.
TEST_F(StepDriverTest, TheInitialStepTakesTheKeptSystemUnlessTheRunSlides) {
  time_steps = time_table({{0, 1, 1.0}});
  stepping->timeSteps = time_steps;
  for (const int sliding : {0, 1}) {
    SCOPED_TRACE(sliding);
    fakes.profilesReadFromFile = 0;
    fakes.matricesBuilt = 0;
    vxtest::test_run().Settings().analysisType.displacement2 = sliding;
    auto profile = std::make_shared<VX_DomainSymmetricMatrixProfile>(1);
    VX_Matrix<double>* kept = new MarkedMatrix();
    stepping->keptProfile = profile;
    stepping->keptMatrix.reset(kept);
    stepping->InitialStep();
    EXPECT_EQ(stepping->keptMatrix, nullptr);
    EXPECT_TRUE(fakes.fieldSourcesPrepared);
    if (sliding == 0) {
      EXPECT_EQ(fakes.profilesReadFromFile, 0);
      EXPECT_EQ(fakes.matricesBuilt, 0);
      EXPECT_EQ(fakes.potentialsProfile, profile.get());
      EXPECT_EQ(fakes.equations.lastMatrix, kept);
      EXPECT_EQ(stepping->saved, 1);
      EXPECT_EQ(stepping->matrices.get(), kept);
      EXPECT_EQ(stepping->matrixProfile, nullptr);
      EXPECT_EQ(ffile_system_matrices->State(), 0) << "the file is not read";
    } else {
      EXPECT_EQ(fakes.profilesReadFromFile, 1);
      EXPECT_EQ(fakes.potentialsProfile, fake<VX_DomainSymmetricMatrixProfile>());
      EXPECT_EQ(fakes.matricesBuilt, 1);
      EXPECT_EQ(fakes.equations.lastMatrix, fakes.lastMatrixBuilt);
      EXPECT_EQ(stepping->keptProfile, nullptr);
      EXPECT_NE(stepping->matrixProfile, nullptr);
    }
    stepping->FinalStep();
    EXPECT_EQ(stepping->matrices, nullptr);
    EXPECT_EQ(stepping->keptProfile, nullptr);
    EXPECT_EQ(profile.use_count(), 1) << "released by the run";
  }
}

// A step whose rotor moved beyond the slide profiles rebuilds the system before its
// matrix is restored: the old equation and matrix go, the slide block is profiled anew
// over a fresh field profile of "system_matrices", and the new equation takes the stored
// field matrix and starts from zero.
TEST_F(StepDriverTest, AStatorRotorStepBeyondTheSlideProfilesRebuildsTheSystem) {
  time_steps = time_table({{0, 2, 1.0}});
  vxtest::test_run().Settings().analysisType.displacement2 = 1;
  fakes.outdatedPosition = 2;
  stepping->TimeLoop();
  EXPECT_EQ(fakes.slideProfilesRenewed, 1);
  EXPECT_EQ(fakes.profilesReadFromFile, 2);
  EXPECT_EQ(fakes.profilesDeleted, 2);
  EXPECT_EQ(fakes.slideProfilesAdded, 2);
  EXPECT_EQ(fakes.matricesBuilt, 2);
  EXPECT_EQ(fakes.slidingMatrices, 1);
  EXPECT_EQ(fakes.equations.built, 2);
  EXPECT_EQ(stepping->saved, 2) << "the new matrix is saved as the first was";
  // Without the rebuild the second solve would start from the first step's solution.
  EXPECT_EQ(fakes.equations.solveStarts, (std::vector<int>{0, 0}));
  EXPECT_EQ(fakes.slidingSolutionsWritten, 2);
}

// A re-formed or restored step matrix must be scaled and factorised anew: with scaling
// on, a solve with the old state would run on D1 A2 D1 instead of D2 A2 D2.
TEST_F(StepDriverTest, EachStepSolvesItsOwnMatrixWhenTheMatrixChanges) {
  fakes.linear = true;
  *cg_iteration_record = vxtest::solver_record(1e-12);
  cg_iteration_record->scaling = 1;
  cg_iteration_record->solverKind = 0;
  // Stored lower triangles (a11, a21, a22) of the two step matrices.
  stepping->stepMatrices = {{4.0, 1.0, 3.0}, {100.0, 2.0, 0.5}};
  struct Case {
    const char* why;
    std::vector<TimeStepGroup> groups;
    int markAfterStep;
  };
  const Case cases[] = {
      {"a new increment re-forms the matrix", {{0, 1, 1.0}, {0, 1, 2.0}}, 0},
      {"a modified matrix is restored", {{0, 2, 1.0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    delete time_steps;
    time_steps = time_table(c.groups);
    stepping->markAfterStep = c.markAfterStep;
    stepping->solved.clear();
    stepping->TimeLoop();
    ASSERT_EQ(stepping->solved.size(), 2u);
    // A x = (1, 2) for A1 = [4 1; 1 3] and A2 = [100 2; 2 0.5].
    const double x1[] = {1.0 / 11.0, 7.0 / 11.0};
    const double x2[] = {(0.5 - 4.0) / 46.0, (200.0 - 2.0) / 46.0};
    EXPECT_NEAR(stepping->solved[0][0], x1[0], 1e-9);
    EXPECT_NEAR(stepping->solved[0][1], x1[1], 1e-9);
    EXPECT_NEAR(stepping->solved[1][0], x2[0], 1e-9);
    EXPECT_NEAR(stepping->solved[1][1], x2[1], 1e-9);
  }
}

// One record: int32 step, float64 time, then the vector's own record; a record cut
// anywhere does not read.
TEST(SolutionRecord, LayoutAndEveryCutReadFails) {
  vxtest::RunDirectory dir;
  vxtest::FakeAnalysisServices fakes;
  const VX_AnalysisType kind;  // no DISPLACEMENT 1: the record has no source block
  const std::string saved = run_directory;
  run_directory = dir.Dir() + "/";
  VX_DenseVector<double> v(2);
  v.At(0) = 1.5;
  v.At(1) = -2.0;
  {
    VX_BinaryFile file("record");
    file.Open("w");
    write_solution_record(fakes, kind, &file, 7, 0.25, v);
    file.Close();
    VX_BinaryFile alone("vector");
    alone.Open("w");
    v.Write(alone);
    alone.Close();
  }
  const std::string bytes = dir.Read("record");
  const std::string vector = dir.Read("vector");
  ASSERT_EQ(bytes.size(), 12 + vector.size());
  int32_t step = 0;
  double time = 0.0;
  std::memcpy(&step, bytes.data(), 4);
  std::memcpy(&time, bytes.data() + 4, 8);
  EXPECT_EQ(step, 7);
  EXPECT_EQ(time, 0.25);
  EXPECT_EQ(bytes.substr(12), vector);

  for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{11}, size_t{12}, bytes.size() - 1}) {
    dir.Write("cut", bytes.substr(0, cut));
    VX_BinaryFile file("cut");
    file.Open("r");
    VX_DenseVector<double> back(2);
    int s = 0;
    double t = 0.0;
    EXPECT_FALSE(read_solution_record(fakes, kind, &file, &s, &t, back)) << cut;
  }
  dir.Write("cut", bytes);
  VX_BinaryFile file("cut");
  file.Open("r");
  VX_DenseVector<double> back(2);
  int s = 0;
  double t = 0.0;
  EXPECT_TRUE(read_solution_record(fakes, kind, &file, &s, &t, back));
  EXPECT_EQ(s, 7);
  EXPECT_EQ(back.At(1), -2.0);
  run_directory = saved;
}

// The stored-step output over a solution file of records x_k = (t_k^2, 1) at t_k = k.
class StoredOutputTest : public StepDriverTest {
 protected:
  void SetUp() override {
    StepDriverTest::SetUp();
    saved_rank = process_rank;
    process_rank = 0;
    profile = std::make_unique<VX_DomainVectorProfile>(1);
    auto* own = new VX_BlockVectorProfile();
    own->AppendBlock(2);
    profile->SetOwnProfile(own);
    fakes.storedProfile = profile.get();
    time_steps = time_table({{0, 10, 1.0}});
    // The output after a solve reads the records the run wrote, as many as there are.
    Settings().analysis.analysis.solve_equation = 1;
  }
  void TearDown() override {
    analysis.reset();
    process_rank = saved_rank;
    StepDriverTest::TearDown();
  }
  void Store(int records) {
    stepping->solutionFile = std::make_unique<VX_SolutionFile>("solution");
    stepping->solutionFile->Create(solution_stamp(*stepping));
    VX_DomainVectors<double> x(profile.get());
    for (int k = 1; k <= records; ++k) {
      x.GetDomainVector(0)->At(0) = double(k) * k;
      x.GetDomainVector(0)->At(1) = 1.0;
      write_solution_record(fakes, stepping->AnalysisType(), stepping->solutionFile.get(), k, k, x);
    }
    // Sealed and closed as a solving run ends its records.
    stepping->solutionFile->Seal();
  }
  void Ranges(std::vector<OutputStepRange> ranges) {
    VX_OwnedArray<OutputStepRange>& steps = Settings().analysis.outputSteps.steps;
    steps.Allocate(ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r) steps[r] = ranges[r];
  }
  // The results of the post steps, and a fresh record of them.
  std::string Results() const { return fakes.results; }
  void FreshResults() {
    fakes.results.clear();
    fakes.postCalculationsBuilt = fakes.postCalculationsReleased = 0;
  }

  std::unique_ptr<VX_DomainVectorProfile> profile;
  int saved_rank = 0;
};

TEST_F(StoredOutputTest, DerivativesFollowTheLevelsAtEveryStepStaticRunsHaveNone) {
  struct Case {
    const char* why;
    int staticKind, timeDiff, records;
    std::vector<OutputStepRange> ranges;
    const char* results;
    const char* output;
  };
  const Case cases[] = {
      {"three levels: forward, central, second-order backward (exact for k^2) at the last",
       0,
       3,
       5,
       {{1, 5, 1}},
       "1:1:1:3,2:2:4:4,3:3:9:6,4:4:16:8,5:5:25:10",
       ""},
      {"two levels: backward, forward at the first",
       0,
       2,
       5,
       {{1, 5, 1}},
       "1:1:1:3,2:2:4:3,3:3:9:5,4:4:16:7,5:5:25:9",
       ""},
      {"static", 1, 3, 3, {{1, 3, 1}}, "1:1:1:-,2:2:4:-,3:3:9:-", ""},
      {"static through steps", 2, 3, 3, {{1, 3, 1}}, "1:1:1:-,2:2:4:-,3:3:9:-", ""},
      {"output ranges pick their steps",
       0,
       3,
       5,
       {{1, 2, 3}, {2, 5, 2}},
       "1:1:1:3,2:2:4:4,4:4:16:8",
       ""},
      {"output ends after the last output step", 0, 3, 5, {{2, 3, 1}}, "2:2:4:4,3:3:9:6", ""},
      {"missing steps before the last output step are reported",
       0,
       3,
       5,
       {{1, 7, 3}},
       "1:1:1:3,4:4:16:8",
       "\n****  time step 6 cannot be read from file_solutions ****\n"},
      {"static with missing steps",
       1,
       3,
       2,
       {{1, 3, 1}},
       "1:1:1:-,2:2:4:-",
       "\n****  time step 3 cannot be read from file_solutions ****\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    vxtest::test_run().Settings().analysisType.staticKind = c.staticKind;
    Ranges(c.ranges);
    time_steps->timeDiffLevels = c.timeDiff;
    Store(c.records);
    FreshResults();
    std::fclose(std::fopen(dir.File("output").c_str(), "w"));
    ffile_print_out->Close();
    ffile_print_out->Open("w");
    stepping->transient_output_control(fake<VX_MeshSet>());
    EXPECT_EQ(Results(), c.results);
    EXPECT_EQ(Output(), c.output);
    // One post calculation serves every step and is released at the end.
    EXPECT_EQ(fakes.postCalculationsBuilt, 1);
    EXPECT_EQ(fakes.postCalculationsReleased, 1);
    EXPECT_TRUE(fakes.outputSourcesPrepared);
    EXPECT_FALSE(fakes.averaged);
  }
}

TEST_F(StoredOutputTest, TooFewRecordsForTheFirstWindowStopAndAveragingDoesTheWholeOutput) {
  Ranges({{1, 5, 1}});
  time_steps->timeDiffLevels = 3;
  Store(1);
  EXPECT_STOP(stepping->transient_output_control(fake<VX_MeshSet>()), 1,
              "^\\*\\*\\*\\*  time step 1 cannot be read from file_solutions \\*\\*\\*\\*\n$");
  Store(0);
  EXPECT_STOP(stepping->transient_output_control(fake<VX_MeshSet>()), 1, "time step 0 cannot");

  vxtest::test_run().Settings().postFileOut.average = 1;
  FreshResults();
  stepping->transient_output_control(fake<VX_MeshSet>());
  EXPECT_TRUE(fakes.averaged);
  EXPECT_EQ(Results(), "") << "the averaging writes the whole output";
  EXPECT_EQ(fakes.postCalculationsBuilt, 1);
  EXPECT_EQ(fakes.postCalculationsReleased, 1);
}

// A run that skips the solve has no solution file of its own: it reads the steps an
// earlier run stored in "solution", and without that file, or with fewer steps than its
// time table, it stops before the post calculation opens (and so truncates) any result
// file.
TEST_F(StoredOutputTest, ARunWithoutTheSolveReadsTheStoredStepsOrStopsBeforeTheResults) {
  Settings().analysis.analysis.solve_equation = 0;
  vxtest::test_run().Settings().analysisType.staticKind = 1;
  time_steps = time_table({{0, 3, 1.0}});
  Ranges({{1, 3, 1}});
  Store(3);
  stepping->solutionFile.reset();
  stepping->transient_output_control(fake<VX_MeshSet>());
  EXPECT_EQ(Results(), "1:1:1:-,2:2:4:-,3:3:9:-");

  Store(2);
  stepping->solutionFile.reset();
  FreshResults();
  EXPECT_STOP(stepping->transient_output_control(fake<VX_MeshSet>()), 1,
              "its whole records end at step 2 of the 3 steps of its time table");
  EXPECT_EQ(fakes.postCalculationsBuilt, 0);

  stepping->solutionFile.reset();
  std::remove(dir.File("solution").c_str());
  FreshResults();
  EXPECT_STOP(stepping->transient_output_control(fake<VX_MeshSet>()), 1,
              "file solution cannot be opened");
  EXPECT_EQ(fakes.postCalculationsBuilt, 0);
}

// Head cards that no analysis can carry out stop before the analysis cards are read.
TEST_F(StepDriverTest, RunsNoAnalysisProvidesAreRefusedAtInput) {
  struct Case {
    const char* phases;
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {"1 1\n0 0 0", "2 0 0 0 0 0 0 0", "electrostatic analysis has no system matrices"},
      {"1 0\n1 0 0", "3 0 0 0 0 0 0 0", "electrostatic analysis has no system matrices"},
      {"1 0\n1 0 0", "1 0 0 0 0 0 0 0", "need MAKE_SYSTEM_MATRICES 1"},
      {"1 0\n0 1 0", "1 0 0 0 0 0 0 0", "need MAKE_SYSTEM_MATRICES 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CreateFrom(std::string("r9.0 0\n") + c.phases + "\n" + c.kind + "\n* next\n");
    EXPECT_STOP(analysis->ReadInput(input.get()), 1, c.message);
    EXPECT_NE(Check().find(c.message), std::string::npos);
  }
  // Electrostatic, AC and transient runs that only build their meshes go on to the
  // analysis cards.
  for (const char* kind : {"2 0 0 0 0 0 0 0", "0 0 1 0 0 0 0 0", "0 0 0 1 0 0 0 0"}) {
    SCOPED_TRACE(kind);
    CreateFrom(std::string("r9.0 0\n1 0\n0 0 0\n") + kind + "\n");
    EXPECT_STOP(analysis->ReadInput(input.get()), 1, "input is insufficient");
  }
  // A transient run with every phase goes on to the analysis cards too, with sliding
  // meshes as well, linear or with Newton iterations.
  for (const char* kind : {"0 0 0 1 0 0 0 0", "0 0 0 1 2 0 0 0", "0 0 0 1 2 1 0 0"}) {
    SCOPED_TRACE(kind);
    CreateFrom(std::string("r9.0 0\n1 1\n1 1 0\n") + kind + "\n");
    EXPECT_STOP(analysis->ReadInput(input.get()), 1, "input is insufficient");
  }
}

}  // namespace

namespace {

// The last line of a run with unconverged steps names each step, up to twenty of them.
TEST(UnconvergedSteps, TheLastLineListsTheStepsAndCountsThoseBeyondTwenty) {
  std::vector<int> many;
  for (int step = 1; step <= 23; ++step) many.push_back(step);
  const struct {
    std::vector<int> steps;
    const char* list;
  } cases[] = {
      {{4}, "step 4"},
      {{1, 7}, "steps 1 and 7"},
      {{2, 3, 9}, "steps 2, 3 and 9"},
      {many, "steps 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and "
             "3 more"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unconverged_steps_message(c.steps),
              std::string("**** The equation did not converge at ") + c.list +
                  ": the result files hold its best iterates. Job ends with code 1. ****\n");
  }
}

}  // namespace
