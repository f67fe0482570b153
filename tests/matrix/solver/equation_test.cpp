/*
 * Drives a linear equation object from construction through set-up, loading and solving, and
 * checks what it builds, the solutions it returns, the text it prints and the messages it stops
 * with. A typical test gives the equation a small matrix and the address of a cg_iteration record,
 * calls SetUp, writes the load, calls Solve, then reads the status, iteration counts and errors
 * back from that record. The order matters: SetUp zeroes the load and solution vectors, so both
 * are written after it. With scaling on, a solve leaves the load and the matrix scaled, so
 * accuracy is judged from an unscaled copy of the load and the grid stencil. The typed tests run
 * for double and Complex; the stop tests use double.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "matrix/SolverTestSupport.h"
#include "matrix/block/VX_BlockScaler.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_MatrixRenumbering.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/sparse/VX_Scaler.h"
#include "support/JobStop.h"

namespace {

using vxtest::Complex;
using vxtest::lines_of;
using vxtest::residual_line;
using vxtest::scalar;
using vxtest::SolverFiles;

// The 7-point system of an n^3 grid: diagonal 6 (plus an imaginary part for complex
// systems, which keeps them symmetric and not Hermitian), -1 per neighbour.
template <class T>
T laplace_diagonal() {
  return scalar<T>(Complex(6.0, 0.05));
}

// The matrix owns nothing; the equation it goes to takes it and its profile.
template <class T>
std::unique_ptr<VX_SparseSymmetricMatrix<T>> laplace_matrix(int n) {
  std::unique_ptr<VX_SparseSymmetricMatrix<T>> matrix(vxtest::make_laplace_7point_matrix<T>(n));
  // Row i occupies heads[i] up to heads[i + 1] - 1 with its diagonal last, so that final slot is
  // the one overwritten. Row 0 stores just its diagonal, at heads[1] - 1.
  const unsigned long long* heads = matrix->GetProfile()->RowHeadData();
  for (int i = 0; i < matrix->GetNumRows(); ++i) matrix->GetValues()[heads[i + 1] - 1] = laplace_diagonal<T>();
  return matrix;
}

// Fills the load from a fixed formula, so repeated calls return identical values and solves can be
// compared exactly. The two frequencies make the real and imaginary parts vary independently;
// entry 0 is built from 1 + 1i because sin(0) = 0 and cos(0) = 1.
template <class T>
std::vector<T> laplace_rhs(int unknowns) {
  std::vector<T> b;
  for (int i = 0; i < unknowns; ++i) b.push_back(scalar<T>(Complex(1.0 + std::sin(0.37 * i), std::cos(0.11 * i))));
  return b;
}

// Overwrites the first values.size() entries and leaves the rest alone, so the vector must have at
// least that many.
template <class T>
void fill(VX_Vector<T>& v, const std::vector<T>& values) {
  for (size_t i = 0; i < values.size(); ++i) v.At(static_cast<int>(i)) = values[i];
}

// ||b - A x|| / ||b|| of the 7-point system, from the stencil itself.
template <class T>
double laplace_relative_residual(int n, const VX_Vector<T>& x, const std::vector<T>& b) {
  // Both sums hold squared magnitudes; the square root is taken once at the end. The load b must
  // be the unscaled one and must not be zero, or the final division has no meaning.
  double rr = 0.0;
  double bb = 0.0;
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int xi = 0; xi < n; ++xi) {
        const int u = vxtest::grid_unknown(n, xi, y, z);
        T ax = laplace_diagonal<T>() * x.Get(u);
        // The first grid index runs fastest, so neighbours lie at distances 1, n and n * n. The
        // guards drop neighbours outside the grid: for n = 4 the corner unknown 0 couples only to
        // 1, 4 and 16. Without them u - 1 at xi = 0 would read the end of another grid line, or a
        // negative index.
        if (xi > 0) ax -= x.Get(u - 1);
        if (xi + 1 < n) ax -= x.Get(u + 1);
        if (y > 0) ax -= x.Get(u - n);
        if (y + 1 < n) ax -= x.Get(u + n);
        if (z > 0) ax -= x.Get(u - n * n);
        if (z + 1 < n) ax -= x.Get(u + n * n);
        rr += std::norm(b[u] - ax);
        bb += std::norm(b[u]);
      }
    }
  }
  return std::sqrt(rr / bb);
}

// Builds the settings for one equation. The equation gets the record by address and reports
// through it, so the record has to live as long as the equation is solved, and a setting such as
// the tolerance can be changed between solves.
cg_iteration equation_record(int kind, int scaling, double tolerance = 1e-10) {
  cg_iteration record = vxtest::solver_record(tolerance);
  record.solverKind = kind;
  record.scaling = scaling;
  return record;
}

template <class T>
class EquationTest : public ::testing::Test {
 protected:
  // Collects the check and output text of the solver. Each test gets a new fixture object, but
  // text from several solves inside one test accumulates here.
  SolverFiles files;
};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(EquationTest, Scalars);

// Walks a table of solver kinds and checks the dynamic types the constructor picks, before any
// SetUp. The row {0, 1, 1, -1} shows that noSolver removes the solver and preconditioner of kind 0
// while the diagonal scaler is still built.
TYPED_TEST(EquationTest, EachKindGetsItsSolverPreconditionerAndScaler) {
  using T = TypeParam;
  struct Case {
    int kind;
    int scaling;
    int noSolver;
    // Doubles as the switch for the solver check: zero or above expects a conjugate-gradient
    // solver, and -1 expects neither preconditioner nor solver.
    int preconditioner;  // 0 IC, 1 Gauss-Seidel, 2 void, -1 none
  };
  // Kinds 4 and 14 are built too (the domain equation keeps this constructor); their
  // solver is the domain equation's.
  const Case cases[] = {{0, 1, 0, 0},   {0, 0, 0, 0},   {1, 1, 0, 1},   {2, 0, 0, 2},
                        {0, 1, 1, -1},  {3, 1, 0, -1},  {4, 1, 0, -1},  {4, 0, 0, -1},
                        {5, 0, 0, -1},  {8, 1, 0, -1},  {10, 1, 0, -1}, {12, 1, 0, -1},
                        {13, 1, 0, -1}, {13, 0, 0, -1}, {14, 1, 0, -1}, {14, 0, 0, -1}};
  for (const Case& c : cases) {
    cg_iteration record = equation_record(c.kind, c.scaling);
    record.noSolver = c.noSolver;
    VX_LinearEquation<T> equation(&record, laplace_matrix<T>(2));
    VX_MatrixPreconditioner<T>* pre = equation.GetPreconditioner();
    switch (c.preconditioner) {
      case 0: EXPECT_NE(dynamic_cast<VX_SymmetricIncompleteCholeskyPreconditioner<T>*>(pre), nullptr); break;
      case 1: EXPECT_NE(dynamic_cast<VX_SymmetricGaussSeidelPreconditioner<T>*>(pre), nullptr); break;
      case 2: EXPECT_NE(dynamic_cast<VX_VoidPreconditioner<T>*>(pre), nullptr); break;
      default: EXPECT_EQ(pre, nullptr);
    }
    if (c.preconditioner >= 0) {
      // Must be an ASSERT, because the next line dereferences the solver. That line checks that
      // the solver uses the very preconditioner object the equation exposes, not a second one.
      ASSERT_NE(dynamic_cast<VX_CG_Solver<T>*>(equation.GetSolver()), nullptr);
      EXPECT_EQ(equation.GetSolver()->preconditioner, pre);
    } else {
      EXPECT_EQ(equation.GetSolver(), nullptr);
    }
    // With scaling 1, kinds 4, 12 and 13 take the block scaler and the other kinds in the table,
    // 14 included, take the diagonal one. With scaling 0 the scaler is a void object and not null,
    // as in the rows for kinds 13 and 14.
    if (c.scaling == 1 && (c.kind == 4 || c.kind == 12 || c.kind == 13)) {
      EXPECT_NE(dynamic_cast<VX_BlockScaler<T>*>(equation.GetScaler()), nullptr) << c.kind;
    } else if (c.scaling == 1) {
      EXPECT_NE(dynamic_cast<VX_DiagonalScaler<T>*>(equation.GetScaler()), nullptr) << c.kind;
    } else {
      EXPECT_NE(dynamic_cast<VX_VoidScaler<T>*>(equation.GetScaler()), nullptr) << c.kind;
    }
  }
}

TYPED_TEST(EquationTest, ScaledIccgSolvesTheLaplaceSystemAndReports) {
  using T = TypeParam;
  // 64000 unknowns, enough to need at least 50 iterations, so that the output text holds a
  // progress line beyond iteration 0.
  const int n = 40;
  cg_iteration record = equation_record(0, 1);
  VX_LinearEquation<T> equation(&record, laplace_matrix<T>(n));
  equation.SetUp();
  ASSERT_EQ(equation.GetDimension(), n * n * n);
  const std::vector<T> b = laplace_rhs<T>(n * n * n);
  fill(*equation.GetLoadVector(), b);
  equation.Solve();

  ASSERT_EQ(record.status, 1);
  const int k = record.bestIteration;
  ASSERT_GE(k, 50);
  EXPECT_EQ(record.totalIterations, k);
  EXPECT_LT(laplace_relative_residual(n, *equation.GetSolutionVector(), b), 1e-9);

  const std::vector<std::string> check = lines_of(this->files.Check());
  // Two heading lines, k + 1 residual lines for iterations 0 to k, the convergence line, the final
  // residual and an empty line make k + 6. Iteration i therefore sits at check[i + 2]; for k = 60
  // the last residual line is check[62] and the convergence line check[63].
  ASSERT_EQ(check.size(), static_cast<size_t>(k + 6));
  EXPECT_EQ(check[0], "*** ICCG iteration **");
  EXPECT_EQ(check[1], "       No.       Error");
  EXPECT_EQ(check[2], residual_line(0, record.initialError));
  EXPECT_EQ(check[k + 3], "*** ICCG converges ***");
  EXPECT_EQ(check[k + 4], residual_line(k, record.finalError));
  EXPECT_EQ(check[k + 5], "");

  std::vector<std::string> output = {"*** ICCG iteration ***", "       No.       Error"};
  // The output text repeats only every 50th residual line of the check text. For k = 120 these are
  // iterations 0, 50 and 100, taken from check[2], check[52] and check[102]; iteration 120 appears
  // only as the final residual.
  for (int i = 0; i <= k; i += 50) output.push_back(check[i + 2]);
  output.push_back("*** ICCG converges ***");
  output.push_back(residual_line(k, record.finalError));
  output.push_back("");
  EXPECT_EQ(lines_of(this->files.Output()), output);
}

TYPED_TEST(EquationTest, OneSetUpScalesAndFactorisesOnceForEverySolve) {
  using T = TypeParam;
  // Scaling off, and a first diagonal small enough to raise the shift.
  const int n = 3;
  std::unique_ptr<VX_SparseSymmetricMatrix<T>> matrix = laplace_matrix<T>(n);
  const unsigned long long* heads = matrix->GetProfile()->RowHeadData();
  matrix->GetValues()[heads[1] - 1] = T(5e-7);
  // Clears the couplings to unknown 0 in the later rows, which leaves the tiny diagonal as a
  // separate equation and the rest of the system well behaved. Starting at heads[1] skips row 0,
  // whose diagonal was just set.
  for (unsigned long long k = heads[1]; k < heads[matrix->GetNumRows()]; ++k) {
    if (matrix->GetProfile()->ColumnData()[k] == 0) matrix->GetValues()[k] = T(0.0);
  }
  cg_iteration record = equation_record(0, 0);
  VX_LinearEquation<T> equation(&record, std::move(matrix));
  equation.SetUp();
  const std::vector<T> b = laplace_rhs<T>(27);

  // The shift grows in steps of 0.01 until the shifted diagonal 5e-7 * shift reaches 1e-6, which
  // happens at about 2, well below the limit of 5. The sum is built by repeated addition instead
  // of being written as 2.0 because the recorded factor is compared exactly and must carry the
  // same rounding.
  double shift = 1.0;
  while (5e-7 * shift < 1e-6 && shift < 5.0) shift += 0.01;
  char message[64];
  std::snprintf(message, sizeof message, "*** Accelation facter = %g ***", shift);

  std::vector<T> first;
  for (int solve = 0; solve < 2; ++solve) {
    fill(*equation.GetLoadVector(), b);
    // Both solves have to start from zero; otherwise the second would begin at the first solution
    // and the exact comparison at the end would not hold.
    equation.GetSolutionVector()->Zero();
    equation.Solve();
    ASSERT_EQ(record.status, 1);
    EXPECT_EQ(record.accelerationFactor, shift);
    if (solve == 0) first = vxtest::values_of(*equation.GetSolutionVector());
  }
  // The message is written once, by the one factorisation.
  const std::vector<std::string> output = lines_of(this->files.Output());
  // The captured text covers both solves, so a second factorisation would show up as a count of 2.
  // Being the first line also places the factorisation before the iteration heading.
  EXPECT_EQ(std::count(output.begin(), output.end(), std::string(message)), 1);
  EXPECT_EQ(output.front(), message);
  const std::vector<T> second = vxtest::values_of(*equation.GetSolutionVector());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i], first[i]);
}

TYPED_TEST(EquationTest, TheScaledMatrixStaysScaledAcrossSolves) {
  using T = TypeParam;
  const int n = 4;
  cg_iteration record = equation_record(0, 1);
  VX_LinearEquation<T> equation(&record, laplace_matrix<T>(n));
  equation.SetUp();
  const std::vector<T> b = laplace_rhs<T>(64);
  std::vector<T> scaled_values;
  for (int solve = 0; solve < 2; ++solve) {
    fill(*equation.GetLoadVector(), b);
    equation.GetSolutionVector()->Zero();
    equation.Solve();
    ASSERT_EQ(record.status, 1);
    EXPECT_LT(laplace_relative_residual(n, *equation.GetSolutionVector(), b), 1e-9);
    // b is left scaled: b_i D_i with D_i = 1/sqrt|a_ii|.
    const double d = 1.0 / std::sqrt(std::abs(laplace_diagonal<T>()));
    // For double the factor is 1/sqrt(6), about 0.408. Because b was refilled before this solve, a
    // single factor proves that the load was scaled exactly once.
    EXPECT_NEAR(std::abs(equation.GetLoadVector()->Get(5) - b[5] * d), 0.0, 1e-15);
    const T* values = equation.GetMatrix()->GetValues();
    // The values are copied because the pointer refers to the live matrix, which the next solve
    // could change. The first pass compares the copy with itself; the second pass is the real
    // check.
    std::vector<T> now(values, values + equation.GetMatrix()->GetSize());
    if (solve == 0) scaled_values = now;
    EXPECT_EQ(now, scaled_values);
  }
  // Scaling multiplies a_ii by D_i twice, so its magnitude becomes 6 * 1/6 = 1 for double.
  // Applying the same factors once more would leave 1/6.
  EXPECT_NEAR(std::abs(equation.GetMatrix()->Value(5, 5)), 1.0, 1e-15);
}

// Callers may hold on to the vector pointers across a repeated SetUp: the objects stay the same
// and only their contents are cleared. The grid with n = 2 gives the 8 unknowns checked below.
TYPED_TEST(EquationTest, SetUpKeepsTheVectorsButZeroesThem) {
  using T = TypeParam;
  cg_iteration record = equation_record(2, 1);
  VX_LinearEquation<T> equation(&record, laplace_matrix<T>(2));
  equation.SetUp();
  VX_Vector<T>* x = equation.GetSolutionVector();
  VX_Vector<T>* b = equation.GetLoadVector();
  x->SetAll(T(2.5));
  b->SetAll(T(-1.5));
  equation.SetUp();
  EXPECT_EQ(equation.GetSolutionVector(), x);
  EXPECT_EQ(equation.GetLoadVector(), b);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(x->Get(i), T(0.0)) << i;
    EXPECT_EQ(b->Get(i), T(0.0)) << i;
  }
  EXPECT_EQ(equation.GetSolver()->workVectors[0]->GetDimension(), 8);
}

// A solve leaves b scaled and x at its solution; the set-up after the next assembly
// must not let either leak into the next system, whose load a caller adds into b.
TYPED_TEST(EquationTest, ALoadAddedAfterTheNextSetUpSolvesThatSystem) {
  using T = TypeParam;
  const int n = 4;
  const int unknowns = n * n * n;
  cg_iteration record = equation_record(0, 1);
  VX_LinearEquation<T> equation(&record, laplace_matrix<T>(n));
  VX_Matrix<T>& matrix = *equation.GetMatrix();
  // Taken before the first solve, while the values are still unscaled; the lambda below writes
  // them back in place of a real assembly.
  const std::vector<T> assembled(matrix.GetValues(), matrix.GetValues() + matrix.GetSize());
  // The solve leaves the matrix scaled; the caller assembles it again before a set-up.
  const auto assemble = [&] { std::copy(assembled.begin(), assembled.end(), matrix.GetValues()); };
  equation.SetUp();
  const std::vector<T> first = laplace_rhs<T>(unknowns);
  fill(*equation.GetLoadVector(), first);
  equation.Solve();
  ASSERT_EQ(record.status, 1);

  std::vector<T> second(first.size());
  // A load unrelated to the first, so a leftover of the old system would show. The step 7 shares
  // no factor with 64, so every entry of the first load is used once; i = 10 reads entry 70 % 64 =
  // 6.
  for (size_t i = 0; i < first.size(); ++i) second[i] = T(2.0) * first[(i * 7) % first.size()] - T(0.5);
  assemble();
  equation.SetUp();
  // Adds where the other tests assign, so the result is right only if SetUp has cleared the scaled
  // load of the previous solve.
  for (int i = 0; i < unknowns; ++i) equation.GetLoadVector()->At(i) += second[static_cast<size_t>(i)];
  equation.Solve();
  ASSERT_EQ(record.status, 1);
  EXPECT_LT(laplace_relative_residual(n, *equation.GetSolutionVector(), second), 1e-9);

  // An initial guess is set after the set-up: the solution itself needs no iteration.
  VX_DenseVector<T> solution(unknowns);
  // The solution must be copied out here, because the SetUp below zeroes the equation's own
  // vector.
  solution.CopyFrom(equation.GetSolutionVector()->GetData());
  assemble();
  equation.SetUp();
  fill(*equation.GetLoadVector(), second);
  equation.SetSolutionVector(solution);
  // Loosened from 1e-10 so that the rounding in the recomputed residual of the known solution
  // cannot trigger an iteration. The equation picks up the change through the record it was given.
  record.tolerance = 1e-6;
  equation.Solve();
  EXPECT_EQ(record.status, 1);
  // Zero iterations still count as success here, with status 1. Newton mode reports the same
  // situation as -1.
  EXPECT_EQ(record.bestIteration, 0);
  EXPECT_LT(record.initialError, 1e-8);
}

// The solve of a load that follows a non-zero one starts from the previous solution.
// A load that is the previous one times sin(k pi), zero up to rounding, converges at
// once with the zero solution. A small load that is not rounding (1e-6 to 1e-12 of the
// previous, also after one of 1e-6) is solved to the tolerance relative to itself: the
// previous solution leaves a residual far above it, so the solve starts from zero (its
// iteration 0 reports the relative residual 1).
TYPED_TEST(EquationTest, ALoadFarBelowThePreviousOneIsSolvedFromZeroUnlessItIsRounding) {
  using T = TypeParam;
  const int n = 6;
  const int unknowns = n * n * n;
  struct Case {
    double between;  // the factor of a load solved between the first and the last (0: none)
    double factor;   // the factor of the last load
    bool zero;
  };
  const double pi = 3.141592653589793;
  // In double arithmetic sin(pi) is about 1.2e-16 and sin(2 pi) about -2.4e-16, so those loads are
  // pure rounding. The row {1e-6, 1e-11} solves three loads in turn, the last being 1e-5 of the
  // one just before it but 1e-11 of the first.
  for (const Case c : {Case{0.0, std::sin(pi), true}, Case{0.0, std::sin(2.0 * pi), true},
                       Case{0.0, 0.5e-10, false}, Case{1e-6, 1e-11, false},
                       Case{0.0, 1e-6, false}, Case{0.0, 1e-12, false}}) {
    SCOPED_TRACE(testing::Message() << c.between << " " << c.factor);
    cg_iteration record = equation_record(0, 1);
    VX_LinearEquation<T> equation(&record, laplace_matrix<T>(n));
    equation.SetUp();
    const std::vector<T> first = laplace_rhs<T>(unknowns);
    for (const double f : {1.0, c.between}) {
      // A factor of 0 means there is no load in between; solving it would put a zero load into the
      // sequence.
      if (f == 0.0) continue;
      std::vector<T> load = first;
      for (T& v : load) v *= f;
      fill(*equation.GetLoadVector(), load);
      equation.Solve();
      ASSERT_EQ(record.status, 1);
    }
    std::vector<T> second = first;
    for (T& v : second) v *= c.factor;
    fill(*equation.GetLoadVector(), second);
    // The captured text keeps growing over the solves and cases of this test, so the sizes are
    // noted here to cut out what the last solve writes.
    const size_t checkBefore = this->files.Check().size();
    const size_t outputBefore = this->files.Output().size();
    equation.Solve();

    EXPECT_EQ(record.status, 1);
    const std::string check = this->files.Check().substr(checkBefore);
    EXPECT_EQ(check.find("doesn't converge"), std::string::npos) << check;
    EXPECT_EQ(this->files.Output().substr(outputBefore).find("doesn't converge"),
              std::string::npos);
    if (c.zero) {
      // Compared exactly: the solution has to be set to zero, not merely be small.
      EXPECT_EQ(equation.GetSolutionVector()->SquaredNorm(), 0.0);
      EXPECT_NE(check.find(" *** warning *** RHS of equation=0. \n*** ICCG converges ***\n"),
                std::string::npos)
          << check;
    } else {
      EXPECT_LT(laplace_relative_residual(n, *equation.GetSolutionVector(), second), 1e-8);
      EXPECT_EQ(check.find("RHS of equation=0"), std::string::npos);
      // From a zero start the residual equals the load, hence the relative value 1. Starting from
      // the previous solution would give roughly the inverse of the load ratio, about 1e6 for the
      // factor 1e-6.
      EXPECT_NE(check.find("\n         0   1.00000e+00\n"), std::string::npos) << check;
    }
  }
}

TYPED_TEST(EquationTest, NewtonModeWithoutIterationsPrintsOnlyTheNoIterationLines) {
  using T = TypeParam;
  non_linear_iteration newton{};
  newton.convRatio = 0.1;
  // The global pointer refers to a local object, so it is reset right after the solve and before
  // any check. An ASSERT placed in between could return early and leave it dangling.
  non_linear_iteration_record = &newton;
  // The zero initial guess has the relative residual 1, below the tolerance.
  cg_iteration record = equation_record(0, 1, 1.5);
  record.newtonMode = 1;
  VX_LinearEquation<T> equation(&record, laplace_matrix<T>(3));
  equation.SetUp();
  fill(*equation.GetLoadVector(), laplace_rhs<T>(27));
  equation.Solve();
  non_linear_iteration_record = nullptr;

  // Status -1 marks a Newton step whose starting vector already met the tolerance. Both texts then
  // replace the convergence lines with the no-iteration line, and only the output text ends with
  // an extra empty line.
  EXPECT_EQ(record.status, -1);
  const std::string line0 = residual_line(0, record.initialError);
  EXPECT_EQ(this->files.Check(), "*** ICCG iteration **\n       No.       Error\n" + line0 +
                                     "\n*** No ICCG iteration ***\n");
  EXPECT_EQ(this->files.Output(), "*** ICCG iteration ***\n       No.       Error\n" + line0 +
                                      "\n*** No ICCG iteration ***\n\n");
}

// With no unknowns, SetUp and Solve must both return normally and print not even the iteration
// heading.
TYPED_TEST(EquationTest, AZeroDimensionSystemPrintsNothing) {
  using T = TypeParam;
  cg_iteration record = equation_record(0, 1);
  auto* profile = new VX_SymmetricMatrixProfile(0, 0);
  VX_LinearEquation<T> equation(&record, std::make_unique<VX_SparseSymmetricMatrix<T>>(profile));
  equation.SetUp();
  equation.Solve();
  EXPECT_EQ(equation.GetDimension(), 0);
  EXPECT_EQ(this->files.Check(), "");
  EXPECT_EQ(this->files.Output(), "");
}

// An equation that solves in a renumbered order of its unknowns.
template <class T>
class RenumberedEquation : public VX_LinearEquation<T> {
 public:
  using VX_LinearEquation<T>::VX_LinearEquation;
  // Takes 1-based positions: natural unknown k moves to index[k] - 1. The renumbering is built on
  // the equation's own matrix and work vectors, and the test calls this after SetUp.
  void Renumber(const int* index) {
    this->renumbering =
        std::make_unique<VX_MatrixRenumbering<T>>(this->matrix, index, this->workVectors);
  }
  VX_MatrixRenumbering<T>* Renumbering() { return this->renumbering.get(); }
};

TYPED_TEST(EquationTest, ARenumberedSolveReturnsTheNaturalOrder) {
  using T = TypeParam;
  const int n = 4;
  const int unknowns = n * n * n;
  std::vector<int> index(unknowns);
  // Gives a permutation of 1 to 64; k = 2 maps to 74 % 64 + 1 = 11.
  for (int k = 0; k < unknowns; ++k) index[k] = (k * 37) % unknowns + 1;  // 37 is prime to 64

  cg_iteration plain_record = equation_record(0, 1);
  VX_LinearEquation<T> plain(&plain_record, laplace_matrix<T>(n));
  cg_iteration record = equation_record(0, 1);
  RenumberedEquation<T> equation(&record, laplace_matrix<T>(n));
  // Remembered before renumbering, so that the test can tell by address whether the matrix got its
  // own pattern back.
  VX_MatrixProfile* natural = equation.GetMatrix()->GetProfile();
  plain.SetUp();
  equation.SetUp();
  equation.Renumber(index.data());
  ASSERT_FALSE(equation.Renumbering()->unsupported);

  const std::vector<T> b = laplace_rhs<T>(unknowns);
  for (int solve = 0; solve < 2; ++solve) {
    // The plain equation is the reference. Both loads are written in natural order, and refilled
    // for the second pass because the first solve leaves them scaled and, in the renumbered
    // equation, permuted.
    for (VX_LinearEquation<T>* e : {static_cast<VX_LinearEquation<T>*>(&plain),
                                    static_cast<VX_LinearEquation<T>*>(&equation)}) {
      fill(*e->GetLoadVector(), b);
      e->GetSolutionVector()->Zero();
      e->Solve();
    }
    ASSERT_EQ(record.status, 1);
    EXPECT_LT(laplace_relative_residual(n, *equation.GetSolutionVector(), b), 1e-9);
    // The solutions agree only to 1e-8, since the two orders iterate differently and each stops at
    // its own residual. The loads are merely scaled and permuted, so they must match to 1e-15.
    for (int k = 0; k < unknowns; ++k) {
      EXPECT_NEAR(std::abs(equation.GetSolutionVector()->Get(k) - plain.GetSolutionVector()->Get(k)), 0.0,
                  1e-8);
      // b stays in the renumbered order.
      EXPECT_NEAR(std::abs(equation.GetLoadVector()->Get(index[k] - 1) - plain.GetLoadVector()->Get(k)),
                  0.0, 1e-15);
    }
    // The matrix is back on its own pattern with its (scaled) values in natural order.
    EXPECT_EQ(equation.GetMatrix()->GetProfile(), natural);
    // The permutation is undone at the end of a solve, and the second pass shows that it can be
    // applied again from that state.
    EXPECT_FALSE(equation.Renumbering()->applied);
    for (uint64_t k = 0; k < plain.GetMatrix()->GetSize(); ++k) {
      EXPECT_NEAR(std::abs(equation.GetMatrix()->GetValues()[k] - plain.GetMatrix()->GetValues()[k]), 0.0,
                  1e-15);
    }
  }
}

TEST(EquationStopTest, AFixedShiftZeroPivotStopsTheJobWithTheRow) {
  vxtest::DenseMatrix a = vxtest::laplace_1d(3);
  // Zeroing the row and column of the middle unknown along with its diagonal makes the pivot
  // exactly zero, and no multiplicative shift can lift it. The row has index 1 here and is
  // reported as 2, counted from 1.
  a[1][1] = 0.0;
  a[1][0] = a[0][1] = a[2][1] = a[1][2] = 0.0;
  cg_iteration record = equation_record(0, 0);
  record.negativeAcceleration = true;
  VX_LinearEquation<double> equation(
      &record, std::unique_ptr<VX_Matrix<double>>(vxtest::SymmetricSystem<double>(a).Release()));
  equation.SetUp();
  equation.GetLoadVector()->SetAll(1.0);
  // SetUp has already returned normally, so the zero pivot surfaces only when Solve factorises the
  // matrix.
  EXPECT_STOP(equation.Solve(), 1,
              "^\\*{4}  Zero division Incomplete Cholesky Dicomposition at  2\\.\\*{4}\n$");
}

// A value that is not finite never reaches a field: the solve stops naming the load, a
// matrix value, the starting vector, or the residual of the iteration where an
// indefinite system without a preconditioner divides by zero.
TEST(EquationStopTest, ValuesThatAreNotFiniteStopTheSolveNamingThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  vxtest::DenseMatrix infinite = vxtest::laplace_1d(3);
  infinite[2][2] = inf;
  // With b = (1, 1, 0), a zero start and no preconditioner, the first direction p equals b. Then
  // p.Ap = 1 - 1 = 0 while r.r = 2, so the step length 2 / 0 is infinite and the residual of
  // iteration 1 is not finite.
  const vxtest::DenseMatrix indefinite = {{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, 1.0}};
  const struct {
    vxtest::DenseMatrix a;
    std::vector<double> b, x;
    int kind;
    const char* message;
  } cases[] = {
      {vxtest::laplace_1d(3),
       {1, nan, 1},
       {0, 0, 0},
       0,
       "load vector of the equation is not finite"},
      {infinite, {1, 1, 1}, {0, 0, 0}, 0, "system matrix holds a value that is not finite"},
      {vxtest::laplace_1d(3),
       {1, 1, 1},
       {0, inf, 0},
       0,
       "starting vector of the equation is not finite"},
      {indefinite, {1, 1, 0}, {0, 0, 0}, 2, "residual of ICCG iteration 1 is not finite"},
  };
  SolverFiles files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Scaling is off, so the matrix values and the load enter the solve exactly as the case lists
    // them.
    cg_iteration record = equation_record(c.kind, 0);
    VX_LinearEquation<double> equation(
        &record,
        std::unique_ptr<VX_Matrix<double>>(vxtest::SymmetricSystem<double>(c.a).Release()));
    equation.SetUp();
    fill(*equation.GetLoadVector(), c.b);
    VX_DenseVector<double> start(3);
    fill(start, c.x);
    // The starting vector has to follow SetUp, which would otherwise clear the infinite entry this
    // case depends on.
    equation.SetSolutionVector(start);
    // The pattern is anchored only at the start, so whatever follows the named quantity in the
    // message is left open.
    EXPECT_STOP(equation.Solve(), 1, std::string("^\\*{4} The ") + c.message);
  }
}

// The constructor accepts these kinds, so the stop has to come at first use. SolveICCG is tried as
// well because it takes its own vectors and can be called without going through SetUp.
TEST(EquationStopTest, DistributedKindsStopAtTheSingleProcessSetUpAndSolve) {
  for (int kind : {4, 14}) {
    cg_iteration record = equation_record(kind, 1);
    VX_LinearEquation<double> equation(&record, laplace_matrix<double>(2));
    const std::string message = "^\\*{4}  Solver kind " + std::to_string(kind) +
                                " is the distributed conjugate-gradient solver; it needs the domain "
                                "equation\\. \\*{4}\n$";
    EXPECT_STOP(equation.SetUp(), 1, message);
    VX_DenseVector<double> b(8);
    VX_DenseVector<double> x(8);
    b.SetAll(1.0);
    EXPECT_STOP(equation.SolveICCG(b, x), 1, message);
  }
}

// Unlike kinds 4 and 14, kind 8 passes SetUp; the absent solver is reported by Solve, which must
// stop with a message instead of using a null pointer.
TEST(EquationStopTest, AKindWithoutASolverStopsAtTheSolve) {
  cg_iteration record = equation_record(8, 1);
  VX_LinearEquation<double> equation(&record, laplace_matrix<double>(2));
  equation.SetUp();
  EXPECT_STOP(equation.Solve(), 1,
              "^\\*{4}  Solver kind 8 builds no solver: the equation cannot be solved\\. \\*{4}\n$");
}

}  // namespace
