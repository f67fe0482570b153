#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_StopWatch.h"
#include "matrix/SolverTestSupport.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/solver/VX_SolveStats.h"
#include "matrix/vector/VX_DenseVector.h"

namespace {

using vxtest::as_complex;
using vxtest::Complex;
using vxtest::DenseMatrix;
using vxtest::dense_vector;
using vxtest::lines_of;
using vxtest::residual_line;
using vxtest::scalar;
using vxtest::SolverFiles;
using vxtest::SymmetricSystem;

// A CG solver on a small system with its own work vectors, preconditioned by
// incomplete Cholesky (factorised with shift 1) or not at all.
template <class T>
struct Solver {
  Solver(const DenseMatrix& a, bool incompleteCholesky)
      : system(a), solver(nullptr), n(static_cast<int>(a.size())) {
    if (incompleteCholesky) {
      auto* ic = new VX_SymmetricIncompleteCholeskyPreconditioner<T>(nullptr);
      ic->SetUp(*system.matrix);
      double shift = 1.0;
      EXPECT_EQ(ic->Factorize(*system.matrix, false, shift), 0);
      preconditioner.reset(ic);
    } else {
      preconditioner = std::make_unique<VX_VoidPreconditioner<T>>(nullptr);
    }
    solver.dimension = n;
    solver.CreateWorkVectors();
    solver.matrix = system.matrix.get();
    solver.SetPreconditioner(preconditioner.get());
  }

  SymmetricSystem<T> system;
  std::unique_ptr<VX_MatrixPreconditioner<T>> preconditioner;
  VX_CG_Solver<T> solver;
  int n;
};

// ||b - A x|| / ||b||, computed densely.
double relative_residual(const DenseMatrix& a, const std::vector<Complex>& x, const std::vector<Complex>& b) {
  const std::vector<Complex> ax = vxtest::dense_multiply(a, x);
  double rr = 0.0;
  double bb = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    rr += std::norm(b[i] - ax[i]);
    bb += std::norm(b[i]);
  }
  return std::sqrt(rr / bb);
}

std::vector<Complex> test_rhs(int n) {
  std::vector<Complex> b;
  for (int i = 0; i < n; ++i) b.emplace_back(std::sin(0.7 * i + 0.3), std::cos(1.3 * i));
  return b;
}

template <class T>
class CgSolverTest : public ::testing::Test {
 protected:
  SolverFiles files;
};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(CgSolverTest, Scalars);

TYPED_TEST(CgSolverTest, ARightHandSideBelowTheFloorGivesZeroAndAWarning) {
  using T = TypeParam;
  Solver<T> s(vxtest::laplace_1d(3), false);
  auto b = dense_vector<T>({1e-31, -1e-31, Complex(1e-31, 1e-31)});
  auto x = dense_vector<T>({1.0, 2.0, 3.0});
  cg_iteration record = vxtest::solver_record(1e-8);
  record.totalIterations = 7;
  record.bestIteration = 9;
  s.solver.Solve(*b, *x, record);

  EXPECT_EQ(as_complex(*x), std::vector<Complex>(3));
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.finalError, 0.0);
  EXPECT_EQ(record.bestIteration, 0);
  EXPECT_EQ(record.totalIterations, 7);
  EXPECT_EQ(this->files.Check(), " *** warning *** RHS of equation=0. \n");
  EXPECT_EQ(this->files.Output(), "");
}

TYPED_TEST(CgSolverTest, AGoodInitialGuessIsKeptWithoutIterating) {
  using T = TypeParam;
  DenseMatrix a(3, std::vector<Complex>(3));
  a[0][0] = 2.0;
  a[1][1] = 4.0;
  a[2][2] = Complex(1.0, 1.0);
  Solver<T> s(a, true);
  auto b = dense_vector<T>({2.0, 4.0, Complex(1.0, 1.0)});
  auto x = dense_vector<T>({1.0 + 1e-9, 1.0, 1.0});
  const std::vector<Complex> guess = as_complex(*x);
  cg_iteration record = vxtest::solver_record(1e-6);
  s.solver.Solve(*b, *x, record);

  EXPECT_EQ(as_complex(*x), guess);
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.bestIteration, 0);
  EXPECT_EQ(record.totalIterations, 0);
  const double e0 = record.initialError;
  EXPECT_NEAR(e0, 2e-9 / std::sqrt(std::norm(b->Get(0)) + std::norm(b->Get(1)) + std::norm(b->Get(2))), 1e-15);
  EXPECT_EQ(record.finalError, e0);
  EXPECT_EQ(this->files.Check(), residual_line(0, e0) + "\n");
  EXPECT_EQ(this->files.Output(), residual_line(0, e0) + "\n");
}

TYPED_TEST(CgSolverTest, OneUnknownConvergesAtTheFirstIteration) {
  using T = TypeParam;
  DenseMatrix a = {{Complex(4.0, 2.0)}};
  Solver<T> s(a, false);
  auto b = dense_vector<T>({Complex(2.0, 1.0)});
  VX_DenseVector<T> x(1);
  cg_iteration record = vxtest::solver_record(1e-10);
  record.totalIterations = 5;
  s.solver.Solve(*b, x, record);
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.bestIteration, 1);
  EXPECT_EQ(record.totalIterations, 6);
  EXPECT_NEAR(std::abs(x.Get(0) - T(0.5)), 0.0, 1e-15);
}

TYPED_TEST(CgSolverTest, ConvergesOnAComplexSymmetricSystemWithoutConjugating) {
  using T = TypeParam;
  // Imaginary diagonal and couplings: symmetric, not Hermitian.
  DenseMatrix a = vxtest::laplace_1d(40);
  for (int i = 0; i < 40; ++i) {
    a[i][i] += Complex(0.0, 0.5 + 0.02 * i);
    if (i > 0) a[i][i - 1] = a[i - 1][i] = Complex(-1.0, 0.1);
  }
  for (bool incompleteCholesky : {false, true}) {
    Solver<T> s(a, incompleteCholesky);
    const std::vector<Complex> rhs = test_rhs(40);
    auto b = dense_vector<T>(rhs);
    VX_DenseVector<T> x(40);
    cg_iteration record = vxtest::solver_record(1e-10);
    s.solver.Solve(*b, x, record);
    EXPECT_EQ(record.status, 1) << incompleteCholesky;
    EXPECT_LT(record.finalError, 1e-10);
    EXPECT_LT(relative_residual(vxtest::as_scalars<T>(a), as_complex(x), as_complex(*b)), 1e-9);
    EXPECT_EQ(as_complex(*b), as_complex(*dense_vector<T>(rhs)));
  }
}

TYPED_TEST(CgSolverTest, ResidualLinesGoToCheckEveryIterationAndToOutputEveryFiftieth) {
  using T = TypeParam;
  Solver<T> s(vxtest::laplace_1d(120), false);
  auto b = dense_vector<T>(test_rhs(120));
  VX_DenseVector<T> x(120);
  cg_iteration record = vxtest::solver_record(1e-10);
  record.totalIterations = 3;
  s.solver.Solve(*b, x, record);
  ASSERT_EQ(record.status, 1);
  const int k = record.bestIteration;
  ASSERT_GE(k, 100);
  EXPECT_EQ(record.totalIterations, 3 + k);

  const std::vector<std::string> check = lines_of(this->files.Check());
  ASSERT_EQ(check.size(), static_cast<size_t>(k + 1));
  std::vector<std::string> expected_output;
  for (int i = 0; i <= k; ++i) {
    ASSERT_EQ(check[i].substr(0, 12), residual_line(i, 0.0).substr(0, 12));
    ASSERT_EQ(check[i].size(), residual_line(i, 0.0).size());
    if (i % 50 == 0) expected_output.push_back(check[i]);
  }
  EXPECT_EQ(check[0], residual_line(0, record.initialError));
  EXPECT_EQ(check[k], residual_line(k, record.finalError));
  EXPECT_EQ(lines_of(this->files.Output()), expected_output);
}

TYPED_TEST(CgSolverTest, UsingUpTheIterationsReturnsTheBestIterate) {
  using T = TypeParam;
  Solver<T> s(vxtest::laplace_1d(4), false);
  auto b = dense_vector<T>(test_rhs(4));
  VX_DenseVector<T> x(4);
  // No tolerance is reachable and divergence is never judged: 2 x 4 iterations run.
  cg_iteration record = vxtest::solver_record(1e-300, 1e10, 1000);
  s.solver.Solve(*b, x, record);
  EXPECT_EQ(record.status, 0);
  EXPECT_EQ(record.totalIterations, 8);

  const std::vector<std::string> check = lines_of(this->files.Check());
  ASSERT_EQ(check.size(), 9u);
  const int best = record.bestIteration;
  ASSERT_GE(best, 1);
  EXPECT_EQ(check[best], residual_line(best, record.finalError));
  for (int i = 0; i <= 8; ++i) EXPECT_LE(record.finalError, std::stod(check[i].substr(12)) * (1 + 1e-5));
  EXPECT_LT(relative_residual(vxtest::laplace_1d(4), as_complex(x), as_complex(*b)), 1e-12);
}

// The iteration written with one vector operation per step, unfused: the best iterate,
// its error and iteration, and the error of every iteration run (it runs `count`).
template <class T>
struct PlainRun {
  std::vector<T> best;
  double bestError = 0.0;
  int bestIteration = 0;
  std::vector<double> errors;
};

template <class T>
PlainRun<T> plain_iteration(const VX_SparseSymmetricMatrix<T>& a, VX_MatrixPreconditioner<T>& m,
                            const VX_DenseVector<T>& b, int count, int divIterations,
                            double divFactor) {
  const int n = b.GetDimension();
  VX_DenseVector<T> x(n), r(n), p(n), z(n), q(n), best(n);
  const double bb = b.SquaredNorm();
  a.Multiply(x, r, false, T(1.0));
  r -= b;
  r *= T(-1.0);
  PlainRun<T> run;
  run.bestError = std::sqrt(r.SquaredNorm() / bb);
  int worse = 0;
  m.Apply(r, p);
  T rho = p.Dot(r);
  for (int i = 1; i <= count; ++i) {
    a.Multiply(p, q, false, T(1.0));
    const T alpha = rho / p.Dot(q);
    x.AddScaled(p, alpha);
    r.AddScaled(q, -alpha);
    const double e = std::sqrt(r.SquaredNorm() / bb);
    run.errors.push_back(e);
    if (run.bestError > e) {
      run.bestError = e;
      run.bestIteration = i;
      best = x;
      worse = 0;
    } else if (run.bestError * divFactor > e) {
      worse = 0;
    } else if (++worse > divIterations) {
      break;
    }
    m.Apply(r, z);
    const T next = r.Dot(z);
    const T beta = next / rho;
    rho = next;
    p.ScaleAndAdd(beta, z);
  }
  for (int i = 0; i < n; ++i) run.best.push_back(best.Get(i));
  return run;
}

// The fused passes (direction and product with p . q; x, r and |r|^2; the best iterate
// kept without copies) give bitwise the values of the plain operations, on a pattern
// with rows of irregular reach, with and without incomplete Cholesky, on an indefinite
// system whose residuals rise and fall: ended by the cap with an earlier best iterate,
// and ended by the divergence rule.
TYPED_TEST(CgSolverTest, TheFusedPassesGiveTheIteratesOfThePlainOperations) {
  using T = TypeParam;
  const int side = 7;
  const int n = side * 6;
  DenseMatrix a(n, std::vector<Complex>(n));
  for (int i = 0; i < n; ++i) {
    // Indefinite: the residuals do not fall monotonically, so the best iterate moves
    // between the two vectors that hold iterates.
    a[i][i] = Complex(0.9 + 0.01 * i, 0.3 + 0.02 * (i % 5));
    const auto couple = [&](int j, Complex v) { a[i][j] = a[j][i] = v; };
    if (i % side > 0) couple(i - 1, Complex(-1.0, 0.05));
    if (i >= side) couple(i - side, Complex(-1.0, -0.1));
    if (i >= 23 && i % 4 == 0) couple(i - 23, Complex(-0.3, 0.2));
  }
  struct Case {
    bool incompleteCholesky;
    int divIterations;
    double divFactor;
    int cap;  // iterations: twice the solver's dimension
  };
  for (const Case c :
       {Case{false, 1000, 1e10, 16}, Case{true, 1000, 1e10, 16}, Case{true, 2, 1.0, 2 * n}}) {
    SCOPED_TRACE(testing::Message() << c.incompleteCholesky << " " << c.divIterations);
    const size_t before = lines_of(this->files.Check()).size();
    Solver<T> s(a, c.incompleteCholesky);
    s.solver.dimension = c.cap / 2;
    auto b = dense_vector<T>(test_rhs(n));
    VX_DenseVector<T> x(n);
    cg_iteration record = vxtest::solver_record(1e-300, c.divFactor, c.divIterations);
    s.solver.Solve(*b, x, record);
    const PlainRun<T> want = plain_iteration(*s.system.matrix, *s.preconditioner, *b, c.cap,
                                             c.divIterations, c.divFactor);

    EXPECT_EQ(record.totalIterations, static_cast<int>(want.errors.size()));
    EXPECT_EQ(record.bestIteration, want.bestIteration);
    EXPECT_EQ(record.finalError, want.bestError);
    EXPECT_EQ(record.status, 0);
    if (c.divIterations == 1000) {
      EXPECT_EQ(record.totalIterations, c.cap);
      EXPECT_LT(record.bestIteration, c.cap);
    } else {
      EXPECT_LT(record.totalIterations, c.cap);
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(x.Get(i), want.best[static_cast<size_t>(i)]) << i;
    const std::vector<std::string> check = lines_of(this->files.Check());
    ASSERT_EQ(check.size(), before + want.errors.size() + 1);
    for (size_t i = 0; i < want.errors.size(); ++i) {
      EXPECT_EQ(check[before + i + 1], residual_line(static_cast<int>(i + 1), want.errors[i]));
    }
  }
}

// Drives CheckConvergence with chosen residual norms; x is (i, i) after iteration i.
struct DivergenceCase {
  std::vector<double> residuals;
  int end;            // iteration at which the solve ends
  int status;
  int bestIteration;
};

TYPED_TEST(CgSolverTest, TheDivergenceRuleCountsNonImprovingIterationsStrictly) {
  using T = TypeParam;
  const std::vector<DivergenceCase> cases = {
      {{0.5, 0.9, 1.5, 1.2, 1.1, 2.0}, 6, 0, 1},  // 0.9 < 2 x 0.5 resets the count
      {{0.5, 1.0, 1.5, 1.2, 1.1}, 5, 0, 1},       // 1.0 = 2 x 0.5 does not
      {{0.5, 0.7, 0.4, 0.8, 1e-13}, 5, 1, 5},     // converged
      {{0.5, 0.7, 0.4, 1e-13}, 4, 1, 4},
  };
  for (const DivergenceCase& c : cases) {
    Solver<T> s(vxtest::laplace_1d(2), false);
    cg_iteration record = vxtest::solver_record(1e-12, 2.0, 3);
    record.initialError = 1.0;
    record.totalIterations = 10;
    VX_MatrixSolver<T>& solver = s.solver;
    solver.parameters = &record;
    solver.rhsSquaredNorm = 1.0;
    solver.threshold = 1e-12;
    VX_DenseVector<T> x(2);
    *solver.bestVector = x;
    solver.bestIteration = 0;
    int ended = 0;
    for (size_t k = 0; k < c.residuals.size() && !ended; ++k) {
      const int i = static_cast<int>(k) + 1;
      x.At(0) = x.At(1) = T(i);
      solver.r->Zero();
      solver.r->At(0) = T(c.residuals[k]);
      if (solver.CheckConvergence(i, x)) ended = i;
    }
    EXPECT_EQ(ended, c.end);
    EXPECT_EQ(record.status, c.status);
    EXPECT_EQ(record.bestIteration, c.bestIteration);
    EXPECT_EQ(record.finalError, c.residuals[c.bestIteration - 1]);
    EXPECT_EQ(record.totalIterations, 10 + c.end);
    EXPECT_EQ(x.Get(0), T(c.bestIteration));
  }
  // The divergent stops write their last line to "output" as well.
  const std::vector<std::string> output = lines_of(this->files.Output());
  ASSERT_EQ(output.size(), 2u);
  EXPECT_EQ(output[0], residual_line(6, 2.0));
  EXPECT_EQ(output[1], residual_line(5, 1.1));
}

// Drives CheckConvergence with the residual of iteration i given by a rule; the
// divergence rule is set aside (DIV_ITERATIONS 100000, as in the AC example).
struct StallCase {
  const char* name;
  int dimension;
  double (*residual)(int i);
  int end;     // iteration at which the solve ends
  int status;
  int bestIteration;
  int stalledFor;  // iterations without halving named by the stop
};

// A residual that wanders between 1e-2 and 2e-2 after its first iteration, with a new
// best every 50 iterations that never halves it: the iteration has lost its way.
double wandering(int i) {
  return i % 50 == 0 ? 1e-2 * (1.0 - 1e-5 * i) : 1.5e-2 + 5e-3 * std::sin(i);
}
// Falls slowly but steadily: the best falls by 0.45 every 900 iterations, with
// plateaus and excursions between.
double slow_but_steady(int i) {
  return std::pow(0.45, i / 900 + 1) * (i % 900 == 0 ? 0.99 : 1.0 + 0.8 * std::fabs(std::sin(i)));
}
// No progress until the best halves at the last iteration the window allows, then
// converges.
double halves_at_the_window(int i) { return i == 1001 ? 0.4 : (i > 1001 ? 1e-13 : 0.9); }
// Halves its best every 500 iterations up to iteration 2500, then wanders above it: the
// window after that last halving is as long as the 2500 iterations that led to it.
double stalls_after_long_progress(int i) {
  return i <= 2500 ? 0.9 * std::pow(0.45, i / 500) : 0.045 + 0.01 * std::sin(i);
}

TYPED_TEST(CgSolverTest, ASolveWhoseBestResidualStopsHalvingEndsWithItsReason) {
  using T = TypeParam;
  const std::vector<StallCase> cases = {
      {"wandering", 2, wandering, 1002, 0, 1000, 1001},
      {"wandering, whatever the unknowns", 400000, wandering, 1002, 0, 1000, 1001},
      {"slow but steady", 2, slow_but_steady, 7200, 1, 7200, 0},
      {"halves at the window", 2, halves_at_the_window, 1002, 1, 1002, 0},
      {"stalls after long progress", 2, stalls_after_long_progress, 5001, 0, 2500, 2501},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = this->files.Check().size();
    Solver<T> s(vxtest::laplace_1d(2), false);
    cg_iteration record = vxtest::solver_record(1e-3, 1.5, 100000);
    record.initialError = 1.0;
    VX_MatrixSolver<T>& solver = s.solver;
    solver.parameters = &record;
    solver.dimension = c.dimension;
    solver.rhsSquaredNorm = 1.0;
    solver.threshold = 1e-3;
    VX_DenseVector<T> x(2);
    *solver.bestVector = x;
    solver.bestIteration = 0;
    int ended = 0;
    for (int i = 1; i <= 20000 && !ended; ++i) {
      x.At(0) = T(i);
      solver.r->Zero();
      solver.r->At(0) = T(c.residual(i));
      if (solver.CheckConvergence(i, x)) ended = i;
    }
    EXPECT_EQ(ended, c.end);
    EXPECT_EQ(record.status, c.status);
    EXPECT_EQ(record.bestIteration, c.bestIteration);
    EXPECT_EQ(x.Get(0), T(c.bestIteration));
    const std::string check = this->files.Check().substr(before);
    const bool reported = check.find("**** ICCG stops making progress") != std::string::npos;
    EXPECT_EQ(reported, c.status == 0);
    if (c.status == 0) {
      char reason[160];
      std::snprintf(reason, sizeof reason,
                    "at iteration %d: its best relative residual, %.5e at iteration %d, has "
                    "not halved in %d iterations, and the tolerance is 1.00000e-03.",
                    c.end, c.residual(c.bestIteration), c.bestIteration, c.stalledFor);
      EXPECT_NE(check.find(reason), std::string::npos) << check.substr(check.size() - 800);
      for (const char* setting : {"POTENTIAL 2", "REGULARIZATION 1 or 2", "ICCG_CONV", "DIV_ITERATIONS"}) {
        EXPECT_NE(check.find(setting), std::string::npos) << setting;
      }
      EXPECT_NE(this->files.Output().find("**** ICCG stops making progress at iteration"),
                std::string::npos);
    }
  }
}

struct NewtonCase {
  double tolerance;
  double ratio;
  double e0;
  int checkB;
  int status;        // -1: not solved; 2: iterations needed
  double threshold;  // when iterations are needed
};

TYPED_TEST(CgSolverTest, NewtonModeThresholdsFollowTheInitialResidual) {
  using T = TypeParam;
  const std::vector<NewtonCase> cases = {
      {1e-3, 0.1, 0.5, 0, 2, 0.05},     // ratio below 0.2
      {1e-3, 0.5, 0.5, 0, 2, 0.1},      // 0.2 below the ratio
      {1e-3, 0.1, 0.005, 0, 2, 1e-3},   // never below the tolerance
      {1e-3, 0.1, 0.005, 1, 2, 5e-4},   // unless the change of B is tested
      {1e-2, 0.1, 0.005, 0, -1, 0.0},   // tolerance above e0: no solve
      {1e-2, 0.1, 0.005, 1, 2, 5e-4},
  };
  non_linear_iteration newton{};
  non_linear_iteration_record = &newton;
  DenseMatrix a(2, std::vector<Complex>(2));
  a[0][0] = a[1][1] = 2.0;
  for (const NewtonCase& c : cases) {
    Solver<T> s(a, false);
    newton.convRatio = c.ratio;
    newton.checkBStop = c.checkB;
    // x = (1 - e0) A^-1 b leaves the residual e0 b.
    auto b = dense_vector<T>({2.0, Complex(4.0, 2.0)});
    auto x = dense_vector<T>({1.0 - c.e0, Complex(2.0, 1.0) * (1.0 - c.e0)});
    const std::vector<Complex> guess = as_complex(*x);
    cg_iteration record = vxtest::solver_record(c.tolerance);
    record.newtonMode = 1;
    record.status = 7;
    s.solver.parameters = &record;
    const bool iterate = s.solver.InitialResidual(*b, *x);
    EXPECT_NEAR(record.initialError, c.e0, 1e-12);
    if (c.status == -1) {
      EXPECT_FALSE(iterate);
      EXPECT_EQ(record.status, -1);
      EXPECT_EQ(record.finalError, record.initialError);
      EXPECT_EQ(as_complex(*x), guess);
    } else {
      EXPECT_TRUE(iterate);
      EXPECT_NEAR(s.solver.threshold, c.threshold, 1e-9 * c.threshold);
      EXPECT_EQ(record.status, 7);
    }
  }
  non_linear_iteration_record = nullptr;
}

// The solve's account: its iterations, and the bytes of an iteration from the stored
// lower triangle of the tridiagonal matrix (2n - 1 values with their 4-byte columns,
// n + 1 row heads), streamed once by the product and twice by an incomplete-Cholesky
// factor on the same pattern (plus its pivots), never by the identity; scalars of the
// system's kind. Nothing goes between processes without MPI.
TYPED_TEST(CgSolverTest, TheSolveAccountCountsIterationsAndTheStorageAnIterationStreams) {
  using T = TypeParam;
  const int n = 30;
  const double stored = (2.0 * n - 1) * (sizeof(T) + 4) + (n + 1) * 8.0;
  for (bool incompleteCholesky : {false, true}) {
    SCOPED_TRACE(incompleteCholesky);
    Solver<T> s(vxtest::laplace_1d(n), incompleteCholesky);
    auto b = dense_vector<T>(test_rhs(n));
    VX_DenseVector<T> x(n);
    cg_iteration record = vxtest::solver_record(1e-12);
    const VX_SolveStats before = solve_stats();
    s.solver.Solve(*b, x, record);
    const VX_SolveStats& after = solve_stats();
    ASSERT_EQ(record.status, 1);
    EXPECT_EQ(after.solves - before.solves, 1);
    EXPECT_EQ(after.iterations - before.iterations, record.totalIterations);
    EXPECT_GT(after.seconds, before.seconds);
    EXPECT_EQ(after.rows, n);
    EXPECT_DOUBLE_EQ(after.productBytes, stored);
    EXPECT_DOUBLE_EQ(after.preconditionerBytes,
                     incompleteCholesky ? 2 * stored + n * sizeof(T) : 0.0);
    EXPECT_DOUBLE_EQ(after.vectorBytes, 16.0 * n * sizeof(T));
    EXPECT_EQ(after.calls.sums.calls + after.calls.exchanges.calls,
              before.calls.sums.calls + before.calls.exchanges.calls);
  }
}

// The account keeps the lower bandwidth of the solve's pattern, the reach of the
// farthest stored column behind its row: 1 for the tridiagonal matrix, the grid width
// for the 5-point matrix of a grid numbered row by row.
TYPED_TEST(CgSolverTest, TheSolveAccountKeepsTheBandwidthOfThePattern) {
  using T = TypeParam;
  const auto grid = [](int width, int height) {
    const int n = width * height;
    DenseMatrix a(n, std::vector<Complex>(n));
    for (int i = 0; i < n; ++i) {
      a[i][i] = 4.0;
      if (i % width > 0) a[i][i - 1] = a[i - 1][i] = -1.0;
      if (i >= width) a[i][i - width] = a[i - width][i] = -1.0;
    }
    return a;
  };
  const struct {
    DenseMatrix a;
    int bandwidth;
  } cases[] = {{vxtest::laplace_1d(12), 1}, {grid(7, 5), 7}, {grid(3, 9), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bandwidth);
    Solver<T> s(c.a, true);
    const int n = static_cast<int>(c.a.size());
    auto b = dense_vector<T>(test_rhs(n));
    VX_DenseVector<T> x(n);
    cg_iteration record = vxtest::solver_record(1e-12);
    s.solver.Solve(*b, x, record);
    ASSERT_EQ(record.status, 1);
    EXPECT_EQ(solve_stats().bandwidth, c.bandwidth);
  }
}

TYPED_TEST(CgSolverTest, TheIterationIsTimedByTheSolverWatchesAndAllocatesNothing) {
  using T = TypeParam;
  stop_watches = new VX_StopWatches();
  stop_watches->RegisterStandardWatches();
  Solver<T> s(vxtest::laplace_1d(30), true);
  auto b = dense_vector<T>(test_rhs(30));
  VX_DenseVector<T> x(30);
  cg_iteration record = vxtest::solver_record(1e-12);
  s.solver.Solve(*b, x, record);
  ASSERT_EQ(record.status, 1);
  const int k = record.totalIterations;
  const auto count = [](StopWatchPosition position) { return (*stop_watches)[position].count; };
  EXPECT_EQ(count(watch_cg_method), 1);
  // The direction update and p . q are formed inside the pass of the product.
  EXPECT_EQ(count(watch_cg_product), k);  // products
  EXPECT_EQ(count(watch_cg_inner_product),
            k);                        // inner products: rho, then rho' per iteration but the last
  EXPECT_EQ(count(watch_cg_axpy), k);  // x and r updates
  EXPECT_EQ(count(watch_cg_axpy_narrow), k);
  EXPECT_EQ(count(watch_cg_convergence), k);
  EXPECT_EQ(count(watch_cg_substitution), k);  // substitutions
  EXPECT_EQ(count(watch_cg_direction), k - 1);
  delete stop_watches;
  stop_watches = nullptr;

  // Between the set-up and the end of the solve nothing is taken from the allocator.
  const std::vector<std::string> trace = vxtest::allocation_trace([] {
    Solver<T> traced(vxtest::laplace_1d(30), true);
    auto rhs = dense_vector<T>(test_rhs(30));
    VX_DenseVector<T> solution(30);
    cg_iteration settings = vxtest::solver_record(1e-12);
    named_free(named_calloc(1, 1, "solve begins"), "solve begins");
    traced.solver.Solve(*rhs, solution, settings);
    named_free(named_calloc(1, 1, "solve ends"), "solve ends");
  });
  const auto begin = std::find_if(trace.begin(), trace.end(),
                                  [](const std::string& line) { return line.find("solve begins") != std::string::npos; });
  const auto end = std::find_if(trace.begin(), trace.end(),
                                [](const std::string& line) { return line.find("solve ends") != std::string::npos; });
  ASSERT_NE(begin, trace.end());
  ASSERT_NE(end, trace.end());
  EXPECT_EQ(end - begin, 2) << "allocations inside the solve";
}

// The 7-point graph Laplacian of an n^3 grid (each diagonal the number of the point's
// neighbours): singular, its null space the constants. A load with a non-zero mean lies
// partly outside its range, so the conjugate gradients take the residual down to that
// part and then stop making progress for good.
VX_SparseSymmetricMatrix<double>* graph_laplacian(int n) {
  VX_SparseSymmetricMatrix<double>* a = vxtest::make_laplace_7point_matrix<double>(n);
  const unsigned long long* heads = a->GetProfile()->RowHeadData();
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const int u = vxtest::grid_unknown(n, x, y, z);
        a->GetValues()[heads[u + 1] - 1] =
            6.0 - (x == 0) - (x == n - 1) - (y == 0) - (y == n - 1) - (z == 0) - (z == n - 1);
      }
    }
  }
  return a;
}

// Unpreconditioned CG on the graph Laplacian of 10^3, 22^3 and 46^3 (97336) unknowns with
// a load of mean 1e-6: the best residual halves for some iterations (a few to several
// hundred) and then never again. Whatever the size, the solve stops as not progressing,
// named in "check", within the larger of twice the iteration of its last halving and
// that plus the minimum window; a window of half the unknowns would have let the largest
// run about 49,000 iterations. Its advice sends a run in POTENTIAL 0 (the smallest size
// here) to POTENTIAL 2, and a run already in POTENTIAL 2 not again.
TEST(CgSolverStall, AStalledSolveStopsWithinABoundedMultipleOfItsLastProgressAtAnySize) {
  SolverFiles files;
  for (const int n : {10, 22, 46}) {
    SCOPED_TRACE(n);
    const bool nodeUnknowns = n != 10;
    const int unknowns = n * n * n;
    VX_SparseSymmetricMatrix<double>* made = graph_laplacian(n);
    std::unique_ptr<VX_MatrixProfile> profile(made->GetProfile());
    std::unique_ptr<VX_SparseSymmetricMatrix<double>> a(made);
    VX_VoidPreconditioner<double> none(nullptr);
    VX_CG_Solver<double> solver(nullptr);
    solver.dimension = unknowns;
    solver.CreateWorkVectors();
    solver.matrix = a.get();
    solver.SetPreconditioner(&none);
    VX_DenseVector<double> b(unknowns);
    for (int i = 0; i < unknowns; ++i) b.At(i) = std::sin(0.7 * i + 0.3) + 1e-6;
    VX_DenseVector<double> x(unknowns);
    cg_iteration record = vxtest::solver_record(1e-10, 1.5, 100000);
    record.nodeUnknowns = nodeUnknowns ? 1 : 0;
    const size_t before = files.Check().size();
    solver.Solve(b, x, record);

    EXPECT_EQ(record.status, cg_not_converged);
    EXPECT_GT(record.finalError, 1e-7);
    const std::string check = files.Check().substr(before);
    const size_t reason = check.find("**** ICCG stops making progress at iteration ");
    ASSERT_NE(reason, std::string::npos);
    const int stop = std::atoi(check.c_str() + reason + 45);
    const size_t window = check.find("has not halved in ", reason);
    ASSERT_NE(window, std::string::npos);
    const int lastProgress = stop - std::atoi(check.c_str() + window + 18);
    EXPECT_EQ(stop, record.totalIterations);
    EXPECT_GT(lastProgress, 0);
    EXPECT_LE(stop, std::max(2 * lastProgress, lastProgress + min_stall_window) + 1);
    EXPECT_LT(stop, 2 * unknowns);
    const size_t end = check.find("****\n", reason);
    const std::string advice = check.substr(reason, end - reason);
    EXPECT_EQ(advice.find("where POTENTIAL 0 (edge unknowns only) stalls") != std::string::npos,
              !nodeUnknowns)
        << advice;
    EXPECT_EQ(advice.find("already uses formulation POTENTIAL 2") != std::string::npos,
              nodeUnknowns)
        << advice;
    EXPECT_NE(advice.find("REGULARIZATION 1 or 2"), std::string::npos);
  }
}

}  // namespace
