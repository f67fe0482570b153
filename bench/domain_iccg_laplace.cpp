// The distributed ICCG solve of the 7-point Laplace system of an N x N x N grid of
// nodes (diagonal 6, -1 per grid neighbour, b = 1), cut along z into one slab per
// process, through the domain equation (additive-Schwarz incomplete Cholesky, scaling
// on, ICCG_CONV 1e-10). Process 0 prints one line:
//   procs unknowns iterations relres factor_s solve_s per_iter_s
// relres is ||b - A x|| / ||b|| recomputed with an unscaled copy of the distributed
// matrix; factor_s is the wall time of the factorisation (with the exchange that learns
// of zero pivots); solve_s the wall time of the rest of the solve (interface copy,
// accumulation and scaling of the matrix, iterations, report); per_iter_s the time of
// the conjugate-gradient iterations (the solver's stop-watch, process CPU time, as in
// iccg_laplace) per iteration. Each time is the slowest process's.
//
// Usage: mpiexec -n P domain_iccg_laplace [N]   (default 100: 10^6 unknowns)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/solver/VX_SolverKind.h"
#include "support/SlabSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The equation with its factorisation timed (wall clock).
class TimedEquation : public VX_DomainEquations<double> {
 public:
  using VX_DomainEquations<double>::VX_DomainEquations;
  void Factorize() override {
    const Clock::time_point start = Clock::now();
    VX_DomainEquations<double>::Factorize();
    factorSeconds += since(start);
  }
  double factorSeconds = 0.0;
};

// The largest of every process's value; the same on all of them.
double largest(double value) {
  std::vector<double> values(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&value, sizeof(double), values.data());
  return *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_rank = mpi_rank();
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  if (n < 2 || n > 1000 || n - 1 < mpi_size()) {
    if (process_rank == 0) {
      std::fprintf(stderr, "usage: domain_iccg_laplace N   (2 <= N <= 1000, N - 1 >= processes)\n");
    }
    mpi_finish();
    return 2;
  }
  stop_watches = new VX_StopWatches();
  stop_watches->RegisterStandardWatches();

  cg_iteration record{};
  record.tolerance = 1e-10;
  record.accelerationFactor = 1.0;
  record.divFactor = 10.0;
  record.divIterations = 10;
  record.scaling = 1;
  record.solverKind = solver_kind_domain_additive_schwarz;

  {
    vxtest::SlabSystem system(n, mpi_size(), process_rank);
    std::unique_ptr<VX_DomainSymmetricMatrices<double>> matrix = system.Matrix<double>();
    std::unique_ptr<VX_DomainSymmetricMatrices<double>> unscaled = system.Matrix<double>();
    TimedEquation equation(&record, matrix.get(), &system);

    std::unique_ptr<VX_Vector<double>> b = equation.CreateVector();
    b->GetDomainVector(process_rank)->SetAll(1.0);
    b->SetAccumulated(true);
    *equation.GetLoadVector() = *b;

    mpi_barrier();
    const Clock::time_point start = Clock::now();
    equation.Solve();
    const double whole = since(start);
    const double iterations = largest((*stop_watches)[watch_cg_method].total);

    std::unique_ptr<VX_Vector<double>> r = equation.CreateVector();
    unscaled->Multiply(*equation.GetSolutionVector(), *r, false, 1.0);
    r->Accumulate();
    *r -= *b;
    const double relres = std::sqrt(r->SquaredNorm() / b->SquaredNorm());

    const double factor = largest(equation.factorSeconds);
    const double solve = largest(whole - equation.factorSeconds);
    const int count = record.totalIterations;
    if (process_rank == 0) {
      std::printf(
          "procs=%d unknowns=%d iterations=%d relres=%.3e factor_s=%.3f solve_s=%.3f "
          "per_iter_s=%.5f\n",
          mpi_size(), system.slab.NumGlobal(), count, relres, factor, solve,
          count > 0 ? iterations / count : 0.0);
    }
  }
  delete stop_watches;
  stop_watches = nullptr;
  mpi_finish();
  return 0;
}
