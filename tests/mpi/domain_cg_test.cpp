#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainCG_Solver.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/SolverTestSupport.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/solver/VX_SolveStats.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "mpi/MpiStops.h"
#include "support/AllocationCount.h"
#include "support/ScalarValue.h"
#include "support/SlabSystem.h"
#include "support/TestSupport.h"

namespace {

using Complex = std::complex<double>;
constexpr int kBlock = 1;  // the slab's nodes follow an empty block 0

using vxtest::value_of;

// A smooth manufactured solution at global node g (complex values for complex T).
template <class T>
std::vector<T> manufactured(const vxtest::SlabLaplace& s) {
  std::vector<T> x(static_cast<size_t>(s.NumGlobal()));
  for (int g = 0; g < s.NumGlobal(); ++g) {
    const double i = g % s.n, j = (g / s.n) % s.n, k = g / (s.n * s.n);
    x[static_cast<size_t>(g)] =
        value_of<T>(std::sin(0.3 * i + 0.1) * std::cos(0.2 * j) + 0.05 * k, std::cos(0.25 * k + i));
  }
  return x;
}

// The weight of this slab's share of plane k of a distributed quantity.
double plane_weight(const vxtest::SlabLaplace& s, int k) {
  const bool shared =
      (k == s.firstPlane && s.domain > 0) || (k == s.lastPlane && s.domain + 1 < s.domains);
  return shared ? 0.5 : 1.0;
}

int plane_of(const vxtest::SlabLaplace& s, int u) { return s.Global(u) / (s.n * s.n); }

// Sets the own entries of v from the global values: full values (accumulated) or this
// slab's shares (distributed).
template <class T>
void set_global(VX_Vector<T>& v, const vxtest::SlabLaplace& s, const std::vector<T>& global,
                bool accumulated) {
  VX_BlockVector<T>* own = v.GetDomainVector(mpi_rank());
  for (int u = 0; u < s.NumLocal(); ++u) {
    const double w = accumulated ? 1.0 : plane_weight(s, plane_of(s, u));
    own->At(u) = global[static_cast<size_t>(s.Global(u))] * w;
  }
  v.SetAccumulated(accumulated);
}

// max |v - global| / max |global| over the own entries, the largest over all processes.
template <class T>
double relative_error(const VX_Vector<T>& v, const vxtest::SlabLaplace& s,
                      const std::vector<T>& global) {
  double err = 0.0, ref = 0.0;
  const VX_BlockVector<T>* own = v.GetDomainVector(mpi_rank());
  for (int u = 0; u < s.NumLocal(); ++u) {
    const T want = global[static_cast<size_t>(s.Global(u))];
    err = std::max(err, std::abs(own->Get(u) - want));
    ref = std::max(ref, std::abs(want));
  }
  // The sum bounds every process's error and is the same on all of them.
  return global_sum(err) / ref;
}

// b = A x of the global matrix plus i omega on the diagonal of the nodes below the
// middle plane (the complex system's sub-block).
template <class T>
std::vector<T> global_rhs(const vxtest::SlabLaplace& s, const std::vector<T>& x, double omega) {
  std::vector<T> b(x.size());
  for (int g = 0; g < s.NumGlobal(); ++g) {
    b[static_cast<size_t>(g)] = s.GlobalProduct(x, g);
    if (omega != 0.0 && g / (s.n * s.n) < s.n / 2) {
      b[static_cast<size_t>(g)] += value_of<T>(0.0, omega) * x[static_cast<size_t>(g)];
    }
  }
  return b;
}

// Adds `value` (shared as the matrix is) to the diagonal of the nodes below plane
// `planes` of the distributed matrix.
template <class T>
void add_to_diagonal(VX_DomainSymmetricMatrices<T>& A, const vxtest::SlabLaplace& s, T value,
                     int planes) {
  auto* block = dynamic_cast<VX_SparseSymmetricMatrix<T>*>(
      A.GetDomainMatrix(mpi_rank())->GetBlock(kBlock, kBlock));
  ASSERT_NE(block, nullptr);
  const unsigned long long* heads = block->GetProfile()->RowHeadData();
  T* values = block->GetValues();
  for (int u = 0; u < s.NumLocal(); ++u) {
    const int k = plane_of(s, u);
    if (k < planes) values[heads[u + 1] - 1] += value * plane_weight(s, k);
  }
}

cg_iteration record_of(double tolerance, int scaling) {
  cg_iteration record = vxtest::solver_record(tolerance);
  record.solverKind = solver_kind_domain_additive_schwarz;
  record.scaling = scaling;
  return record;
}

// Every process holds the same value.
void expect_same_everywhere(int value) {
  std::vector<int> values(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(value, values.data());
  for (int v : values) EXPECT_EQ(v, values[0]);
}

using vxtest::count_of;

// Every test works on this process's own domain.
class DomainCG : public ::testing::Test {
 protected:
  void SetUp() override { process_rank = mpi_rank(); }
};

// The fixture Poisson problem, scaled and unscaled, with a distributed (assembled)
// right-hand side: the solution is the manufactured one on every process count, all
// processes iterate alike, and the files carry the title, the residual lines and the
// status block.
TEST_F(DomainCG, PoissonSolutionIsTheManufacturedOneOnEveryProcessCount) {
  for (int scaling : {0, 1}) {
    SCOPED_TRACE(scaling);
    vxtest::SolverFiles files;
    vxtest::SlabSystem s(24, mpi_size(), mpi_rank());
    auto A = s.Matrix<double>();
    cg_iteration record = record_of(1e-12, scaling);
    VX_DomainEquations<double> equation(&record, A.get(), &s);
    const std::vector<double> want = manufactured<double>(s.slab);
    set_global(*equation.GetLoadVector(), s.slab, global_rhs(s.slab, want, 0.0), false);

    equation.Solve();

    EXPECT_EQ(record.status, cg_converged);
    EXPECT_LT(record.finalError, 1e-12);
    EXPECT_LT(relative_error(*equation.GetSolutionVector(), s.slab, want), 1e-9);
    EXPECT_GT(record.bestIteration, 5);
    expect_same_everywhere(record.bestIteration);
    expect_same_everywhere(record.totalIterations);

    const std::string check = files.Check();
    const std::string output = files.Output();
    EXPECT_NE(check.find("*** ICCG iteration **\n       No.       Error\n         0  "), std::string::npos)
        << check;
    EXPECT_NE(output.find("*** ICCG iteration ***\n       No.       Error\n         0  "),
              std::string::npos);
    const std::string block = "*** ICCG converges ***\n" +
                              vxtest::residual_line(record.bestIteration, record.finalError) +
                              "\n\n";
    EXPECT_NE(check.find(block), std::string::npos) << check;
    EXPECT_NE(output.find(block), std::string::npos) << output;
    // Every residual line goes to "check", only every 50th to "output".
    EXPECT_EQ(count_of(check, vxtest::residual_line(record.bestIteration, record.finalError)), 2);
    // The title's column line, iteration 0, every 50th and the status block's line.
    EXPECT_EQ(count_of(output, "\n     "), 1 + 1 + record.bestIteration / 50 + 1);
    EXPECT_FALSE(A->Accumulated());
  }
}

// The account of a distributed solve on every process: its iterations; global sums and
// decisions in every iteration; neighbour exchanges, with bytes, exactly when a
// neighbour shares the interface; and the additive-Schwarz factor found on the own
// domain with the storage of its matrix blocks (streamed twice, plus the pivots).
TEST_F(DomainCG, TheSolveAccountCountsTheCallsBetweenProcessesAndTheOwnStorage) {
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(12, mpi_size(), mpi_rank());
  auto A = s.Matrix<double>();
  cg_iteration record = record_of(1e-10, 1);
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  set_global(*equation.GetLoadVector(), s.slab,
             global_rhs(s.slab, manufactured<double>(s.slab), 0.0), false);
  const VX_SolveStats before = solve_stats();

  equation.Solve();

  const VX_SolveStats& after = solve_stats();
  ASSERT_EQ(record.status, cg_converged);
  const int64_t iterations = after.iterations - before.iterations;
  EXPECT_EQ(iterations, record.totalIterations);
  const VX_CallTimes calls = calls_between(before.calls, after.calls);
  EXPECT_GE(calls.sums.calls, 2 * iterations);
  EXPECT_GE(calls.decisions.calls, iterations);
  if (mpi_size() > 1) {
    EXPECT_GE(calls.exchanges.calls, iterations);
    EXPECT_GT(calls.exchanges.bytes, 0.0);
  } else {
    EXPECT_EQ(calls.exchanges.calls, 0);
  }
  EXPECT_LE(calls.Seconds(), after.seconds - before.seconds);
  EXPECT_EQ(after.rows, s.slab.NumLocal());
  EXPECT_GT(after.productBytes, 12.0 * after.rows);
  EXPECT_DOUBLE_EQ(after.preconditionerBytes, 2 * after.productBytes + 8.0 * after.rows);
}

// The direction pass of the solver with its protected operation in reach.
template <class T>
class DirectionProbe : public VX_DomainCG_Solver<T> {
 public:
  using VX_DomainCG_Solver<T>::VX_DomainCG_Solver;
  using VX_DomainCG_Solver<T>::DirectionProduct;
};

// p = beta p + z, q = A p accumulated and p . q, as the solver forms them in one pass
// (one process: one block and nothing to exchange) or in one pass of update and
// product followed by the exchange and the inner product (several processes):
// bitwise the values of the separate vector operations, matrix product and inner
// product.
template <class T>
void expect_direction_product_of_separate_operations() {
  vxtest::SlabSystem s(7, mpi_size(), mpi_rank());
  auto A = s.Matrix<T>();
  cg_iteration record = record_of(1e-12, 0);
  VX_DomainEquations<T> equation(&record, A.get(), &s);
  DirectionProbe<T> solver(&equation);
  solver.SetMatrix(A.get());
  solver.CreateWorkVectors();
  std::vector<T> zValues = manufactured<T>(s.slab);
  for (T& v : zValues) v = v * T(0.5) + T(0.25);
  const T beta = value_of<T>(0.375, -0.125);
  for (bool update : {false, true}) {
    SCOPED_TRACE(update);
    set_global(*solver.p, s.slab, manufactured<T>(s.slab), true);
    set_global(*solver.z, s.slab, zValues, true);
    std::unique_ptr<VX_Vector<T>> p = equation.CreateVector();
    std::unique_ptr<VX_Vector<T>> q = equation.CreateVector();
    *p = *solver.p;
    if (update) p->ScaleAndAdd(beta, *solver.z);
    A->Multiply(*p, *q, false, T(1.0));
    q->Accumulate();
    const T pq = p->Dot(*q);

    EXPECT_EQ(solver.DirectionProduct(update, beta), pq);
    const VX_BlockVector<T>* ownP = solver.p->GetDomainVector(mpi_rank());
    const VX_BlockVector<T>* ownQ = solver.q->GetDomainVector(mpi_rank());
    EXPECT_TRUE(solver.q->Accumulated());
    for (int u = 0; u < s.slab.NumLocal(); ++u) {
      EXPECT_EQ(ownP->Get(u), p->GetDomainVector(mpi_rank())->Get(u)) << u;
      EXPECT_EQ(ownQ->Get(u), q->GetDomainVector(mpi_rank())->Get(u)) << u;
    }
  }
}

TEST_F(DomainCG, TheDirectionPassGivesTheValuesOfItsSeparateOperations) {
  expect_direction_product_of_separate_operations<double>();
  expect_direction_product_of_separate_operations<Complex>();
}

// A second right-hand side reuses the factor; afterwards the matrix is distributed
// again and multiplies like the global matrix.
TEST_F(DomainCG, SecondSolveReusesTheFactorAndTheMatrixStaysDistributed) {
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(8, mpi_size(), mpi_rank());
  auto A = s.Matrix<double>();
  cg_iteration record = record_of(1e-12, 0);
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  const std::vector<double> want = manufactured<double>(s.slab);
  std::vector<double> twice = want;
  for (double& v : twice) v *= -2.0;

  set_global(*equation.GetLoadVector(), s.slab, global_rhs(s.slab, want, 0.0), true);
  equation.Solve();
  EXPECT_LT(relative_error(*equation.GetSolutionVector(), s.slab, want), 1e-9);
  set_global(*equation.GetLoadVector(), s.slab, global_rhs(s.slab, twice, 0.0), false);
  equation.GetSolutionVector()->Zero();
  equation.Solve();
  EXPECT_LT(relative_error(*equation.GetSolutionVector(), s.slab, twice), 1e-9);

  const std::string check = files.Check();
  EXPECT_EQ(count_of(check, "shift parameter"), mpi_size());  // one factorisation
  EXPECT_EQ(count_of(check, "*** ICCG iteration **\n"), 2);
  EXPECT_EQ(count_of(check, "*** ICCG converges ***\n"), 2);

  std::unique_ptr<VX_Vector<double>> y = equation.CreateVector();
  A->Multiply(*equation.GetSolutionVector(), *y, false, 1.0);
  y->Accumulate();
  // An accumulated matrix would count the interface rows twice (an error of order 1).
  EXPECT_LT(relative_error(*y, s.slab, global_rhs(s.slab, twice, 0.0)), 1e-9);
}

// A zero right-hand side gives x = 0 without iterating.
TEST_F(DomainCG, ZeroRightHandSideGivesTheZeroSolution) {
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(6, mpi_size(), mpi_rank());
  auto A = s.Matrix<double>();
  cg_iteration record = record_of(1e-12, 1);
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  equation.GetSolutionVector()->GetDomainVector(mpi_rank())->At(0) = 3.0;
  equation.Solve();
  EXPECT_EQ(record.status, cg_converged);
  EXPECT_EQ(record.bestIteration, 0);
  EXPECT_EQ(record.totalIterations, 0);
  EXPECT_EQ(equation.GetSolutionVector()->SquaredNorm(), 0.0);
  const std::string check = files.Check();
  EXPECT_NE(check.find(" *** warning *** RHS of equation=0. \n*** ICCG converges ***\n"),
            std::string::npos)
      << check;
}

// A load that follows a non-zero one, the solve starting from the previous solution.
// Its load is the previous one times sin(pi), zero up to rounding: every process takes
// the zero solution at once. Or it is 1e-12 times the previous one, or (as a theta step
// after a source passed through zero carried it) half the residual that the previous
// solve left: a load that is not zero, solved to the tolerance relative to itself. The
// previous solution leaves a residual far above such a load, so every process starts
// from zero alike (iteration 0 reports the relative residual 1), and the solve
// converges with no report of a failed solve.
TEST_F(DomainCG, ALoadFarBelowThePreviousOneIsSolvedFromZeroUnlessItIsRounding) {
  enum Kind { rounding, tiny, residual };
  for (const Kind kind : {rounding, tiny, residual}) {
    SCOPED_TRACE(kind == rounding ? "sin(pi) times the load"
                                  : (kind == tiny ? "1e-12 times the load" : "half the residual"));
    vxtest::SolverFiles files;
    vxtest::SlabSystem s(8, mpi_size(), mpi_rank());
    auto A = s.Matrix<double>();
    // Unscaled for the residual: scaling would leave the matrix scaled after the solve.
    cg_iteration record = kind == residual ? record_of(1e-8, 0) : record_of(1e-12, 1);
    VX_DomainEquations<double> equation(&record, A.get(), &s);
    const std::vector<double> want = manufactured<double>(s.slab);
    const std::vector<double> b = global_rhs(s.slab, want, 0.0);
    set_global(*equation.GetLoadVector(), s.slab, b, true);
    equation.Solve();
    ASSERT_EQ(record.status, cg_converged);
    ASSERT_LT(relative_error(*equation.GetSolutionVector(), s.slab, want),
              kind == residual ? 1e-5 : 1e-9);

    VX_Vector<double>& load = *equation.GetLoadVector();
    std::unique_ptr<VX_Vector<double>> product = equation.CreateVector();
    if (kind == residual) {
      A->Multiply(*equation.GetSolutionVector(), *product, false, 1.0);
      product->Accumulate();
      set_global(load, s.slab, b, true);
      load.AddScaled(*product, -1.0);
      load *= 0.5;
      ASSERT_GT(load.SquaredNorm(), 0.0);
    } else {
      std::vector<double> small = b;
      const double factor = kind == rounding ? std::sin(3.141592653589793) : 1e-12;
      for (double& v : small) v *= factor;
      set_global(load, s.slab, small, false);
    }
    std::unique_ptr<VX_Vector<double>> given = equation.CreateVector();
    *given = load;
    given->Accumulate();
    const size_t before = files.Check().size();
    equation.Solve();
    EXPECT_EQ(record.status, cg_converged);
    const std::string check = files.Check().substr(before);
    EXPECT_EQ(check.find("doesn't converge"), std::string::npos);
    expect_same_everywhere(record.status);
    expect_same_everywhere(record.bestIteration);
    if (kind == rounding) {
      EXPECT_EQ(record.bestIteration, 0);
      EXPECT_EQ(equation.GetSolutionVector()->SquaredNorm(), 0.0);
      EXPECT_NE(check.find(" *** warning *** RHS of equation=0. \n*** ICCG converges ***\n"),
                std::string::npos)
          << check;
      continue;
    }
    EXPECT_EQ(check.find("RHS of equation=0"), std::string::npos);
    EXPECT_NE(check.find("\n         0   1.00000e+00\n"), std::string::npos) << check;
    if (kind == tiny) {
      std::vector<double> scaled = want;
      for (double& v : scaled) v *= 1e-12;
      EXPECT_LT(relative_error(*equation.GetSolutionVector(), s.slab, scaled), 1e-9);
      continue;
    }
    // The true residual of the returned solution, relative to the load.
    A->Multiply(*equation.GetSolutionVector(), *product, false, 1.0);
    product->Accumulate();
    product->AddScaled(*given, -1.0);
    EXPECT_LT(std::sqrt(product->SquaredNorm() / given->SquaredNorm()), 1e-7);
  }
}

// On an indefinite system (the Laplacian shifted by -3) without patience the residual
// soon fails to improve: the solve ends as not converged and returns its best iterate,
// whose true residual is the reported final error.
TEST_F(DomainCG, ForcedDivergenceReturnsTheBestIterate) {
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(8, mpi_size(), mpi_rank());
  auto A = s.Matrix<double>();
  add_to_diagonal(*A, s.slab, -3.0, s.slab.n);
  cg_iteration record = record_of(1e-12, 0);
  record.divFactor = 0.0;
  record.divIterations = 1;
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  set_global(*equation.GetLoadVector(), s.slab, manufactured<double>(s.slab), false);
  equation.Solve();

  EXPECT_EQ(record.status, cg_not_converged);
  EXPECT_LT(record.bestIteration, record.totalIterations);
  expect_same_everywhere(record.totalIterations);
  std::unique_ptr<VX_Vector<double>> r = equation.CreateVector();
  A->Multiply(*equation.GetSolutionVector(), *r, false, 1.0);
  r->Accumulate();
  *r -= *equation.GetLoadVector();
  const double trueError =
      std::sqrt(r->SquaredNorm() / equation.GetLoadVector()->SquaredNorm());
  EXPECT_NEAR(trueError, record.finalError, 1e-6 * record.finalError);

  const std::string output = files.Output();
  const std::string block = "*** ICCG doesn't converge ***\n" +
                            vxtest::residual_line(record.bestIteration, record.finalError) + "\n\n";
  EXPECT_NE(output.find(block), std::string::npos) << output;
  // The last residual line of a diverged solve also goes to "output" (its number part).
  const std::string last = vxtest::residual_line(record.totalIterations, 0.0).substr(0, 12);
  EXPECT_NE(output.find("\n" + last), std::string::npos) << output;
}

// Each process holds its own solver record. Where they differ (a tolerance or a
// divergence limit given differently to one process), process 0's decisions end the
// iteration of every process at the same step instead of leaving the others waiting in
// a global sum.
TEST_F(DomainCG, ProcessesWithDifferingSettingsEndEverySolveTogether) {
  struct Case {
    const char* what;
    double shift;         // added to the diagonal (negative: indefinite)
    double tolerance[2];  // process 0, the others
    int divIterations[2];
    int status;  // of process 0's settings
  };
  const Case cases[] = {
      {"looser tolerance elsewhere", 0.0, {1e-12, 1e-2}, {10, 10}, cg_converged},
      {"looser tolerance on process 0", 0.0, {1e-2, 1e-12}, {10, 10}, cg_converged},
      {"less patience elsewhere", -3.0, {1e-12, 1e-12}, {50, 1}, cg_not_converged},
  };
  const bool first = mpi_rank() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vxtest::SolverFiles files;
    vxtest::SlabSystem s(8, mpi_size(), mpi_rank());
    auto A = s.Matrix<double>();
    if (c.shift != 0.0) add_to_diagonal(*A, s.slab, c.shift, s.slab.n);
    cg_iteration record = record_of(first ? c.tolerance[0] : c.tolerance[1], 0);
    record.divFactor = c.shift != 0.0 ? 0.0 : record.divFactor;
    record.divIterations = first ? c.divIterations[0] : c.divIterations[1];
    VX_DomainEquations<double> equation(&record, A.get(), &s);
    set_global(*equation.GetLoadVector(), s.slab, manufactured<double>(s.slab), false);
    equation.Solve();

    EXPECT_EQ(record.status, c.status);
    expect_same_everywhere(record.status);
    expect_same_everywhere(record.totalIterations);
    expect_same_everywhere(record.bestIteration);
    if (c.status == cg_converged) {
      EXPECT_LT(record.finalError, c.tolerance[0]);
    }
  }
}

// The complex symmetric system (Laplacian plus i omega on a sub-block), scaled, with an
// accumulated right-hand side.
TEST_F(DomainCG, ComplexSymmetricSystemRecoversTheManufacturedSolution) {
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(10, mpi_size(), mpi_rank());
  auto A = s.Matrix<Complex>();
  add_to_diagonal(*A, s.slab, Complex(0.0, 2.5), s.slab.n / 2);
  cg_iteration record = record_of(1e-12, 1);
  VX_DomainEquations<Complex> equation(&record, A.get(), &s);
  const std::vector<Complex> want = manufactured<Complex>(s.slab);
  set_global(*equation.GetLoadVector(), s.slab, global_rhs(s.slab, want, 2.5), true);
  equation.Solve();
  EXPECT_EQ(record.status, cg_converged);
  EXPECT_LT(relative_error(*equation.GetSolutionVector(), s.slab, want), 1e-8);
  expect_same_everywhere(record.totalIterations);
}

// A zero pivot under a fixed shift, met by the last domain only, stops every process.
TEST_F(DomainCG, ZeroPivotStopsEveryProcess) {
  vxtest::ThrowingStops stops;
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(6, mpi_size(), mpi_rank());
  auto A = s.Matrix<double>();
  if (mpi_rank() + 1 == mpi_size()) {
    // The last node's row (its lower neighbours and its diagonal) becomes zero.
    auto* block = dynamic_cast<VX_SparseSymmetricMatrix<double>*>(
        A->GetDomainMatrix(mpi_rank())->GetBlock(kBlock, kBlock));
    ASSERT_NE(block, nullptr);
    const unsigned long long* heads = block->GetProfile()->RowHeadData();
    const int last = s.slab.NumLocal() - 1;
    for (unsigned long long k = heads[last]; k < heads[last + 1]; ++k) block->GetValues()[k] = 0.0;
  }
  cg_iteration record = record_of(1e-12, 0);
  record.negativeAcceleration = 1;
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  set_global(*equation.GetLoadVector(), s.slab, std::vector<double>(static_cast<size_t>(s.slab.NumGlobal()), 1.0), true);
  EXPECT_STOP(equation.Solve(), 1, "Zero division Incomplete Cholesky Dicomposition at  [0-9]+\\.");
}

// After the first solve has set up the factor and the work vectors, the allocations of
// a solve do not depend on how many iterations it takes: one iteration (products,
// exchanges, reductions, substitution) allocates nothing, on every process count.
TEST_F(DomainCG, AnIterationAllocatesNothing) {
  vxtest::SolverFiles files;
  vxtest::SlabSystem s(8, mpi_size(), mpi_rank());
  auto A = s.Matrix<double>();
  cg_iteration record = record_of(1e-12, 1);
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  const std::vector<double> smooth = manufactured<double>(s.slab);
  set_global(*equation.GetLoadVector(), s.slab, global_rhs(s.slab, smooth, 0.0), true);
  equation.Solve();

  struct Run {
    long allocations;
    int iterations;
  };
  const auto solve = [&](double tolerance) {
    record.tolerance = tolerance;
    set_global(*equation.GetLoadVector(), s.slab, global_rhs(s.slab, smooth, 0.0), true);
    equation.GetSolutionVector()->Zero();
    vxtest::AllocationCount count;
    equation.Solve();
    return Run{count.Count(), record.bestIteration};
  };
  const Run few = solve(1e-2);
  const Run many = solve(1e-12);
  ASSERT_LT(few.iterations, many.iterations);
  EXPECT_EQ(many.allocations, few.allocations)
      << (many.allocations - few.allocations) << " allocations in "
      << (many.iterations - few.iterations) << " more iterations";
}

}  // namespace
