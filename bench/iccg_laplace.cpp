// ICCG on the 7-point Laplace system of an N x N x N grid of interior points with
// homogeneous Dirichlet boundary (diagonal 6, -1 per interior neighbour, b = 1),
// solved through the single-process linear equation (kind 0, scaling on, ICCG_CONV
// 1e-10). Prints one line:
//   unknowns iterations relres setup_s factor_s solve_s per_iter_s stream_gbs iter_gbs read_gbs
// relres is ||b - A x|| / ||b|| recomputed from the stencil; setup_s covers building the
// matrix and the equation's set-up; factor_s the incomplete-Cholesky factorisation;
// solve_s the rest of the solve (scaling, iterations, report); per_iter_s the time of
// the conjugate-gradient iterations (the solver's stop-watch) per iteration. stream_gbs
// is the bandwidth of a triad loop (a = b + s c, 24 bytes per entry) on arrays larger
// than the caches, best of several runs; iter_gbs is the data one iteration must move
// (matrix, factor and vectors, counted below) divided by per_iter_s. read_gbs is the
// bandwidth of a plain sum over such an array (8 bytes per entry read, nothing
// written), best of several runs: the limit of the kernels, which mostly read.
// A second line gives each pass of an iteration (its stop-watch, per iteration) with
// the bytes it must move at the least and the bandwidth that makes: the direction and
// product (matrix, z, p, q), the update of x and r with |r|^2 (x twice, p, r twice,
// q), the preconditioner's two sweeps (factor twice, inverse pivots, r, z three
// times) and the inner product r . z.
//
// Usage: iccg_laplace [N]   (default 100: 10^6 unknowns)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "basic/VX_StopWatch.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int unknown(int n, int x, int y, int z) { return (z * n + y) * n + x; }

// The matrix on its own lower-triangle profile; each row lists its lower neighbours in
// z, y and x (ascending columns), then the diagonal.
VX_SparseSymmetricMatrix<double>* laplace_matrix(int n) {
  const int rows = n * n * n;
  const unsigned long long entries = static_cast<unsigned long long>(rows) + 3ull * n * n * (n - 1);
  auto* profile = new VX_SymmetricMatrixProfile(rows, entries);
  unsigned long long* heads = profile->RowHeads()->Array();
  unsigned int* columns = profile->Columns()->Array();
  unsigned long long k = 0;
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const int u = unknown(n, x, y, z);
        heads[u] = k;
        if (z > 0) columns[k++] = static_cast<unsigned int>(u - n * n);
        if (y > 0) columns[k++] = static_cast<unsigned int>(u - n);
        if (x > 0) columns[k++] = static_cast<unsigned int>(u - 1);
        columns[k++] = static_cast<unsigned int>(u);
      }
    }
  }
  heads[rows] = k;
  auto* matrix = new VX_SparseSymmetricMatrix<double>(profile);
  double* values = matrix->GetValues();
  for (int i = 0; i < rows; ++i) {
    for (unsigned long long p = heads[i]; p + 1 < heads[i + 1]; ++p) values[p] = -1.0;
    values[heads[i + 1] - 1] = 6.0;
  }
  return matrix;
}

double stencil_relative_residual(int n, const VX_Vector<double>& x, const std::vector<double>& b) {
  double rr = 0.0;
  double bb = 0.0;
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int i = 0; i < n; ++i) {
        const int u = unknown(n, i, y, z);
        double ax = 6.0 * x.Get(u);
        if (i > 0) ax -= x.Get(u - 1);
        if (i + 1 < n) ax -= x.Get(u + 1);
        if (y > 0) ax -= x.Get(u - n);
        if (y + 1 < n) ax -= x.Get(u + n);
        if (z > 0) ax -= x.Get(u - n * n);
        if (z + 1 < n) ax -= x.Get(u + n * n);
        rr += (b[u] - ax) * (b[u] - ax);
        bb += b[u] * b[u];
      }
    }
  }
  return std::sqrt(rr / bb);
}

// Bytes/s of a[i] = b[i] + s c[i], counting 24 bytes per entry; best of the runs.
double triad_bandwidth() {
  const size_t count = 1u << 24;  // 128 MiB per array
  std::vector<double> a(count, 0.0), b(count, 1.0), c(count, 2.0);
  double best = 1e30;
  for (int run = 0; run < 10; ++run) {
    const double s = 0.5 + 1e-3 * run;
    const Clock::time_point start = Clock::now();
    double* pa = a.data();
    const double* pb = b.data();
    const double* pc = c.data();
    for (size_t i = 0; i < count; ++i) pa[i] = pb[i] + s * pc[i];
    best = std::min(best, since(start));
  }
  volatile double sink = a[count / 3];
  (void)sink;
  return 24.0 * static_cast<double>(count) / best;
}

// Bytes/s of s += b[i] (four partial sums, so the adds do not bound it), counting 8
// bytes per entry; best of the runs.
double read_bandwidth() {
  const size_t count = 1u << 24;
  std::vector<double> b(count, 1.0);
  double best = 1e30;
  double total = 0.0;
  for (int run = 0; run < 10; ++run) {
    const Clock::time_point start = Clock::now();
    const double* pb = b.data();
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (size_t i = 0; i < count; i += 4) {
      s0 += pb[i];
      s1 += pb[i + 1];
      s2 += pb[i + 2];
      s3 += pb[i + 3];
    }
    best = std::min(best, since(start));
    total += s0 + s1 + s2 + s3;
  }
  volatile double sink = total;
  (void)sink;
  return 8.0 * static_cast<double>(count) / best;
}

// The equation with its factorisation timed.
class TimedEquation : public VX_LinearEquation<double> {
 public:
  using VX_LinearEquation<double>::VX_LinearEquation;
  void Factorize() override {
    const Clock::time_point start = Clock::now();
    VX_LinearEquation<double>::Factorize();
    factorSeconds += since(start);
  }
  double factorSeconds = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  if (n < 2 || n > 1000) {
    std::fprintf(stderr, "usage: iccg_laplace N   (2 <= N <= 1000)\n");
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
  record.solverKind = 0;

  Clock::time_point start = Clock::now();
  std::unique_ptr<VX_SparseSymmetricMatrix<double>> matrix(laplace_matrix(n));
  const double entries = static_cast<double>(matrix->GetSize());
  TimedEquation equation(&record, std::move(matrix));
  equation.SetUp();
  const double setup = since(start);

  const int rows = equation.GetDimension();
  const std::vector<double> b(static_cast<size_t>(rows), 1.0);
  equation.GetLoadVector()->CopyFrom(b.data());
  start = Clock::now();
  equation.Solve();
  const double solve = since(start) - equation.factorSeconds;
  const double relres = stencil_relative_residual(n, *equation.GetSolutionVector(), b);

  const int iterations = record.totalIterations;
  const double cg = (*stop_watches)[watch_cg_method].total;
  const double perIteration = iterations > 0 ? cg / iterations : 0.0;

  // Per iteration: the product A p reads the matrix (values, columns, row heads), p,
  // and writes q; the preconditioner reads the factor (values, columns, row heads)
  // forward and backward and D once, and moves r and z (forward 16, diagonal 16,
  // backward 16 bytes per entry); two inner products (32), the updates of x and r
  // (48), the residual norm (8), the copy of the best iterate (16) and the new
  // direction (24).
  const double u = rows;
  const double pattern = 12.0 * entries + 8.0 * (u + 1.0);
  const double bytes = 3.0 * pattern + 8.0 * u + (16.0 + 48.0 + 32.0 + 48.0 + 8.0 + 16.0 + 24.0) * u;
  const double iterBandwidth = perIteration > 0.0 ? bytes / perIteration : 0.0;
  const double stream = triad_bandwidth();
  const double read = read_bandwidth();

  std::printf("unknowns=%d iterations=%d relres=%.3e setup_s=%.3f factor_s=%.3f solve_s=%.3f "
              "per_iter_s=%.5f stream_gbs=%.2f iter_gbs=%.2f read_gbs=%.2f\n",
              rows, iterations, relres, setup, equation.factorSeconds, solve, perIteration,
              stream / 1e9, iterBandwidth / 1e9, read / 1e9);
  struct Pass {
    const char* name;
    int watch;
    double bytes;
  };
  const Pass passes[] = {{"product", watch_cg_product, pattern + 32.0 * u},
                         {"update", watch_cg_axpy, 48.0 * u},
                         {"sweeps", watch_cg_substitution, 2.0 * pattern + 8.0 * u + 40.0 * u},
                         {"dot", watch_cg_inner_product, 16.0 * u}};
  for (const Pass& pass : passes) {
    const double seconds = iterations > 0 ? (*stop_watches)[pass.watch].total / iterations : 0.0;
    std::printf("%s%s_s=%.5f %s_gbs=%.2f", &pass == passes ? "" : " ", pass.name, seconds,
                pass.name, seconds > 0.0 ? pass.bytes / seconds / 1e9 : 0.0);
  }
  std::printf("\n");
  delete stop_watches;
  stop_watches = nullptr;
  return 0;
}
