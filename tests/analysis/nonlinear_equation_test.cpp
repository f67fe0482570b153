#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "../matrix/SolverTestSupport.h"
#include "FakeAnalysisServices.h"
#include "analysis/VX_Analysis.h"
#include "analysis/VX_NonlinearEquation.h"
#include "analysis/VX_RunServices.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_SolverKind.h"
#include "support/SlabSystem.h"

namespace {

// The Newton test system: the slab Laplacian A of one domain plus a cubic term, so the
// residual is R(u) = f - A u - c u^3 (unknown by unknown) and the Jacobian A + 3 c u^2.
// The analysis restores A whenever the Jacobian loop has marked it.
class CubicAnalysis : public VX_Analysis {
 public:
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh*) override { return nullptr; }
  void SetStepMatrix() override {
    ++restores;
    if (!matrix->GetFlag()) return;
    matrix->Assign(linear);
    matrix->SetFlag(false);
  }
  VX_DomainSymmetricMatrices<double>* matrix = nullptr;
  VX_DomainSymmetricMatrices<double>* linear = nullptr;
  int restores = 0;
};

class CubicEquation : public VX_NonlinearEquation<double> {
 public:
  using VX_NonlinearEquation<double>::VX_NonlinearEquation;
  void AssembleJacobian(VX_Vector<double>& u, VX_DomainSymmetricMatrices<double>& A,
                        VX_Vector<double>& r) override {
    VX_BlockVector<double>& own = *Own(u);
    for (int i = 0; i < own.GetDimension(); ++i) {
      A.GetDomainMatrix(0)->Add(i, i, 3.0 * c * own.Get(i) * own.Get(i));
    }
    AddElementResiduals(u, r);
    A.SetFlag(true);
  }
  void AddElementResiduals(VX_Vector<double>& u, VX_Vector<double>& r) override {
    VX_BlockVector<double>& own = *Own(u);
    VX_BlockVector<double>& rr = *Own(r);
    for (int i = 0; i < own.GetDimension(); ++i) rr.At(i) -= c * std::pow(own.Get(i), 3);
  }
  static VX_BlockVector<double>* Own(VX_Vector<double>& v) {
    return dynamic_cast<VX_DomainVectors<double>&>(v).Own();
  }
  double c = 1.0;
};

// The flux-density check of the Newton loop: every check finds one element (7) whose
// change is largest; the print writes its line.
class DeltaBServices : public vxtest::FakeAnalysisServices {
 public:
  void check_max_delta_B(VX_MeshSet*, VX_DomainVectors<double>*, double scale, double, int* count,
                         double* found, int* id) override {
    ++checks;
    lastScale = scale;
    *count = 1;
    *found = largest;
    *id = 7;
  }
  void print_max_delta_B(FILE* file, int, double found, int) override {
    ++prints;
    std::fprintf(file, "Max delta B = %11.2e\n", found);
  }

  double largest = 0.0;
  int checks = 0;
  int prints = 0;
  double lastScale = 0.0;
};

class NewtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_rank = 0;
    cg = vxtest::solver_record(1e-10, 10.0, 50);
    cg.solverKind = solver_kind_domain_additive_schwarz;
    cg.scaling = 1;
    newton = non_linear_iteration{};
    newton.convergence = 1e-6;
    newton.relaxation = 1.0;
    newton.maxIterations = 30;
    newton.convRatio = 0.1;
    newton.deltaA = 0;
    non_linear_iteration_record = &newton;
    run.analysis = &deltaB;
    analysis.UseServices(run);
  }
  void TearDown() override {
    equation.reset();
    non_linear_iteration_record = nullptr;
  }

  // The equation on the system, with the load f = A u* + c u*^3 of the exact solution
  // u*_i = sin(i) (and f = 0 with zeroLoad); the solution vector starts at zero.
  void Make(double c, bool zeroLoad = false) {
    // An earlier equation goes before the matrices it works on are replaced.
    equation.reset();
    A = slabs.Matrix<double>();
    linear = slabs.Matrix<double>();
    analysis.matrix = A.get();
    analysis.linear = linear.get();
    equation = std::make_unique<CubicEquation>(&analysis, &cg, A.get(), &slabs);
    equation->c = c;
    // As the static driver does with DELTA_A 0: relative residuals against the load.
    if (newton.deltaA == 0) {
      reference = equation->CreateVector();
      equation->SetReferenceVector(reference.get());
    }
    const int n = slabs.slab.NumLocal();
    exact.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) exact[static_cast<size_t>(i)] = zeroLoad ? 0.0 : std::sin(i);
    VX_BlockVector<double>& f = *CubicEquation::Own(*equation->GetLoadVector());
    for (int i = 0; i < n; ++i) {
      const double u = exact[static_cast<size_t>(i)];
      f.At(i) = slabs.slab.GlobalProduct(exact, slabs.slab.Global(i)) + c * u * u * u;
    }
    equation->GetLoadVector()->SetAccumulated(false);
  }
  double ErrorOfSolution() {
    VX_BlockVector<double>& x = *CubicEquation::Own(*equation->GetSolutionVector());
    double worst = 0.0;
    for (int i = 0; i < x.GetDimension(); ++i)
      worst = std::max(worst, std::fabs(x.Get(i) - exact[static_cast<size_t>(i)]));
    return worst;
  }
  // The "Non_linear iteration" lines of "output".
  std::vector<std::string> NewtonLines() {
    std::vector<std::string> found;
    for (const std::string& line : vxtest::lines_of(files.Output()))
      if (line.rfind("Non_linear iteration No.", 0) == 0) found.push_back(line);
    return found;
  }

  vxtest::SolverFiles files;
  vxtest::SlabSystem slabs{4, 1, 0};
  cg_iteration cg;
  non_linear_iteration newton;
  DeltaBServices deltaB;
  VX_RunServices run;
  CubicAnalysis analysis;
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> A, linear;
  std::unique_ptr<VX_Vector<double>> reference;
  std::unique_ptr<CubicEquation> equation;
  std::vector<double> exact;
};

TEST_F(NewtonTest, ConvergesToTheSolutionAndPrintsOneLinePerIteration) {
  Make(2.0);
  equation->Solve();
  EXPECT_LT(ErrorOfSolution(), 1e-8);
  const std::vector<std::string> lines = NewtonLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_LE(lines.size(), 12u);
  EXPECT_EQ(newton.totalIterations, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[0], std::string("Non_linear iteration No.    1   error =   1.00000e+00 "));
  EXPECT_EQ(cg.newtonMode, 1);
  // The solution vector takes the last iterate, accumulated; the matrix was restored
  // at every iteration.
  EXPECT_TRUE(equation->GetSolutionVector()->Accumulated());
  EXPECT_EQ(analysis.restores, static_cast<int>(lines.size()));
  EXPECT_EQ(files.Check().find("warning"), std::string::npos);
}

TEST_F(NewtonTest, OneIterationMakesNoStopTestAndRelaxationScalesTheStep) {
  // A linear system (c = 0) is solved by one correction; relaxation 0.5 moves half way.
  newton.maxIterations = 1;
  newton.relaxation = 0.5;
  newton.convRatio = 1e-14;  // the solve goes down to the tolerance
  Make(0.0);
  equation->Solve();
  VX_BlockVector<double>& x = *CubicEquation::Own(*equation->GetSolutionVector());
  for (int i = 0; i < x.GetDimension(); ++i) EXPECT_NEAR(x.Get(i), 0.5 * exact[i], 1e-8);
  EXPECT_EQ(NewtonLines().size(), 1u);
  EXPECT_EQ(files.Check().find("warning"), std::string::npos);
}

TEST_F(NewtonTest, TheLimitEndsTheStepWithAWarning) {
  newton.maxIterations = 2;
  newton.convergence = 0.0;
  Make(5.0);
  equation->Solve();
  EXPECT_EQ(NewtonLines().size(), 2u);
  EXPECT_NE(files.Check().find("Newton iteration of step 0 ended at its limit of 2 iterations"),
            std::string::npos);
}

TEST_F(NewtonTest, AZeroProblemStopsAtTheSecondIteration) {
  Make(1.0, true);
  equation->Solve();
  const std::vector<std::string> lines = NewtonLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], std::string("Non_linear iteration No.    2   error =   0.00000e+00 "));
  EXPECT_LT(ErrorOfSolution(), 1e-300);
}

TEST_F(NewtonTest, LineSearchConvergesAndTracesItsAbscissas) {
  newton.lineSearch = 1;
  Make(20.0);
  equation->Solve();
  EXPECT_LT(ErrorOfSolution(), 1e-8);
  const std::string check = files.Check();
  EXPECT_NE(check.find("tau=   0.0000e+00  residual="), std::string::npos);
  EXPECT_NE(check.find("tau=   5.0000e-01  residual="), std::string::npos);
  EXPECT_NE(check.find("searched tau="), std::string::npos);
  EXPECT_NE(files.Output().find("searched tau="), std::string::npos);
  // The abscissas never change.
  const LineSearchState& s = *equation->GetLineSearchState();
  EXPECT_EQ(s.tau0, 0.0);
  EXPECT_EQ(s.tau1, 0.5);
  EXPECT_EQ(s.tau2, 1.0);
}

TEST_F(NewtonTest, LineSearchWithAZeroDirectionalResidualKeepsTheCorrectionAndWarns) {
  newton.lineSearch = 1;
  newton.maxIterations = 2;
  Make(1.0, true);
  equation->Solve();
  EXPECT_NE(files.Check().find("line search of step 0"), std::string::npos);
  EXPECT_EQ(NewtonLines().size(), 2u);
}

// A solve skipped because the residual is already below the solver's tolerance (the
// Newton tolerance lies below it, so the iteration runs on until that happens) leaves
// nothing to search along: the step ends there without the line search's warning.
TEST_F(NewtonTest, ASkippedSolveEndsTheStepWithoutALineSearchWarning) {
  newton.lineSearch = 1;
  newton.convergence = 1e-13;
  Make(2.0);
  equation->Solve();
  EXPECT_EQ(cg.status, cg_not_solved);
  EXPECT_LT(ErrorOfSolution(), 1e-8);
  EXPECT_LT(NewtonLines().size(), 30u);
  EXPECT_EQ(files.Check().find("warning"), std::string::npos) << files.Check();
}

// The error of an iteration as printed in its "Non_linear iteration" line.
double printed_error(const std::string& line) {
  return std::stod(line.substr(line.find("error =") + 7));
}

// With DELTA_A 1 the solves have no reference vector, so each starts at a relative
// residual of exactly 1; the error is the relative change of the iterate instead. From
// a zero start the first change is the whole iterate; the changes then fall and the
// step stops converged, with or without the line search.
TEST_F(NewtonTest, WithDeltaA1TheErrorIsTheRelativeChangeOfTheIterate) {
  for (const int lineSearch : {0, 1}) {
    SCOPED_TRACE(lineSearch ? "line search" : "full steps");
    newton.deltaA = 1;
    newton.lineSearch = lineSearch;
    const size_t earlier = NewtonLines().size();
    Make(2.0);
    equation->Solve();
    EXPECT_LT(ErrorOfSolution(), 1e-5);
    std::vector<std::string> lines = NewtonLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(earlier));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LT(lines.size(), 30u);
    EXPECT_DOUBLE_EQ(printed_error(lines[0]), 1.0);
    EXPECT_LT(printed_error(lines.back()), newton.convergence);
    EXPECT_GT(printed_error(lines[lines.size() - 2]), printed_error(lines.back()));
    EXPECT_EQ(files.Check().find("warning"), std::string::npos) << files.Check();
  }
}

TEST_F(NewtonTest, NegativeCheckBStopsOnTheFluxDensityBound) {
  newton.checkB = 0.01;
  newton.checkBStop = 1;
  // Each solve goes below the tolerance, so the bound alone decides.
  newton.convRatio = 1e-14;
  deltaB.largest = 0.001;  // below h x checkB from the start
  Make(2.0);
  equation->Solve();
  // The first iteration never stops; the second meets the bound.
  EXPECT_EQ(NewtonLines().size(), 2u);
  EXPECT_EQ(deltaB.checks, 2);
  EXPECT_EQ(deltaB.prints, 2);
  EXPECT_EQ(deltaB.lastScale, 1.0);
  EXPECT_EQ(equation->GetDeltaBCheck()->maxDeltaB, 0.001);
  EXPECT_EQ(equation->GetDeltaBCheck()->elementNumber, 7);
}

TEST_F(NewtonTest, NegativeCheckBAboveTheBoundRunsOn) {
  newton.checkB = 0.01;
  newton.checkBStop = 1;
  newton.maxIterations = 4;
  deltaB.largest = 1.0;
  Make(2.0);
  equation->Solve();
  EXPECT_EQ(NewtonLines().size(), 4u);
}

TEST_F(NewtonTest, PositiveCheckBOnlyPrints) {
  newton.checkB = 0.01;
  deltaB.largest = 0.001;
  Make(2.0);
  equation->Solve();
  EXPECT_LT(ErrorOfSolution(), 1e-8);
  const size_t iterations = NewtonLines().size();
  EXPECT_GT(iterations, 2u);
  EXPECT_EQ(deltaB.prints, static_cast<int>(iterations));
  EXPECT_NE(files.Output().find("Max delta B =    1.00e-03"), std::string::npos);
}

TEST_F(NewtonTest, ReferenceVectorTakesTheConstantLoad) {
  Make(2.0);
  equation->Solve();
  EXPECT_TRUE(reference->Accumulated());
  const double norm = reference->SquaredNorm();
  EXPECT_GT(norm, 0.0);
  EXPECT_DOUBLE_EQ(norm, equation->ConstantLoad()->Dot(*reference));
}

struct StepCase {
  double r0, r1, r2;
  double tau;
};

TEST(LineSearchStep, ChoosesAndClampsTheStepFactor) {
  const StepCase cases[] = {
      {1.0, -11.0, 5.0, 1.0},  // r1 < -10 r0: the full step
      {1.0, -1.0, 0.0, 0.25},  // secant through tau0 and tau1
      {1.0, -9.0, 0.0, 0.1},   // secant 0.05 raised to 0.1
      {1.0, 0.5, 0.25, 1.5},   // secant through tau1 and tau2
      {1.0, 0.64, 0.54, 2.0},  // secant 3.7 cut to 2
      {1.0, 2.0, 3.0, 1.0},    // residual grows: the full step
      {-1.0, 1.0, 0.0, 0.25},  // negative r0: all three negated first
  };
  for (const StepCase& c : cases) {
    LineSearchState s;
    s.r0 = c.r0, s.r1 = c.r1, s.r2 = c.r2;
    EXPECT_NEAR(VX_NonlinearEquation<double>::ChooseStep(s), c.tau, 1e-12)
        << c.r0 << " " << c.r1 << " " << c.r2;
    EXPECT_GT(s.r0, 0.0);
  }
}

}  // namespace
