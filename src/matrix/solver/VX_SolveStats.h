#pragma once

#include <chrono>
#include <complex>
#include <cstdint>

#include "basic/VX_CallTimes.h"
#include "matrix/solver/VX_IterationSettings.h"

template <class T>
class VX_Matrix;
template <class T>
class VX_MatrixSolver;

// What the conjugate-gradient solves of this process did, added up over them, for the
// benchmark programs: solves, iterations, wall time, the calls between processes made
// inside them, and the bytes one iteration streams through memory (the last solve's).
// Process-local; never reset: take differences.
//
// The bytes are a model of the arrays one iteration reads and writes once each, as
// the loop runs: the symmetric product streams the stored lower triangle (values,
// 4-byte column indices, 8-byte row heads) once; the incomplete-Cholesky (or
// symmetric Gauss-Seidel) preconditioner streams its factor twice, once per
// substitution, plus one inverse pivot per row; the vector passes are 16 of n values:
// the product reads z and p and writes p and q (p = z + beta p, q = A p), the update
// reads x, p, r and q and writes x and r, the preconditioner reads r, writes z, and
// reads and writes z again in the backward sweep, and r . z reads both. Entries of a
// vector that the product reads again within its band are cached and not counted;
// neither is the cache line a write first reads.
struct VX_SolveStats {
  int64_t solves = 0;
  int64_t iterations = 0;
  double seconds = 0.0;  // wall time inside the solves
  int64_t rows = 0;      // this process's rows of the last solve's matrix
  double productBytes = 0.0;
  double preconditionerBytes = 0.0;
  double vectorBytes = 0.0;
  // The lower bandwidth of the last solve's local matrix pattern (the largest distance
  // from a row back to a stored column), as the fused product of the conjugate-gradient
  // solver finds it; 0 where no fused product ran. The product and the substitutions
  // keep about this many entries of each vector they read out of order in cache.
  int64_t bandwidth = 0;
  VX_CallTimes calls;  // the calls between processes made inside the solves

  double BytesPerIteration() const { return productBytes + preconditionerBytes + vectorBytes; }
};

// The record of this process.
VX_SolveStats& solve_stats();

// The vector passes of one iteration in the model above.
constexpr int vector_passes_per_iteration = 16;

// The bytes of the stored values, column indices and row heads of a sparse matrix, or
// of the sparse blocks of a block matrix (0 for other kinds).
template <class T>
double stored_bytes(const VX_Matrix<T>& m);

// Counts one solve into solve_stats() from construction to destruction: its
// iterations (the growth of record.totalIterations), wall time and calls between
// processes, and sets the bytes of an iteration from the solver's local matrix and
// preconditioner. Reads no vector: its cost is a few virtual calls per solve.
template <class T>
class VX_SolveSpan {
 public:
  VX_SolveSpan(const VX_MatrixSolver<T>& solver, const cg_iteration& record);
  ~VX_SolveSpan();
  VX_SolveSpan(const VX_SolveSpan&) = delete;
  VX_SolveSpan& operator=(const VX_SolveSpan&) = delete;

 private:
  const cg_iteration& record;
  int iterationsBefore;
  VX_CallTimes callsBefore;
  std::chrono::steady_clock::time_point start;
};

extern template double stored_bytes(const VX_Matrix<double>&);
extern template double stored_bytes(const VX_Matrix<std::complex<double>>&);
extern template class VX_SolveSpan<double>;
extern template class VX_SolveSpan<std::complex<double>>;
