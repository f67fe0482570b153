/*
 * Measures the solver's work by means of a span object that lives as long as one solve. Its
 * constructor notes the starting time and counters and stores the estimated bytes of the matrix,
 * preconditioner and vectors; its destructor adds the iterations, time and calls since then to the
 * totals. All spans write to the one record returned by solve_stats.
 */
#include "matrix/solver/VX_SolveStats.h"

#include "basic/VX_Process.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/sparse/VX_SparseMatrix.h"
#include "matrix/vector/VX_Matrix.h"

VX_SolveStats& solve_stats() {
  static VX_SolveStats stats;
  return stats;
}

namespace {

// Each value comes with its column number, and there is one row head more than rows. With 4-byte
// columns and 8-byte heads, 3 rows holding 5 doubles take 5 * 12 + 4 * 8 = 92 bytes.
template <class T>
double sparse_bytes(const VX_SparseMatrix<T>& m) {
  const double values = static_cast<double>(m.GetSize());
  return values * (sizeof(T) + sizeof(unsigned int)) +
         (m.GetNumRows() + 1.0) * sizeof(unsigned long long);
}

// The bytes the preconditioner streams in one application, with A the solver's local
// matrix of n rows.
template <class T>
double preconditioner_bytes(VX_MatrixPreconditioner<T>* pre, const VX_Matrix<T>& A, double n) {
  if (!pre) return 0.0;
  // The per-domain factor has the storage of the own domain's blocks.
  if (const VX_Matrix<T>* factor = pre->GetDomainMatrix()) {
    const VX_Matrix<T>* own = factor->GetDomainMatrix(process_rank);
    // Counted twice because the forward and the backward substitution each read the factor; the n
    // further values are the reciprocal pivots.
    return own ? 2.0 * stored_bytes(*own) + n * sizeof(T) : 0.0;
  }
  // The factor sits on the matrix's pattern.
  if (dynamic_cast<VX_SymmetricIncompleteCholeskyPreconditioner<T>*>(pre))
    return 2.0 * stored_bytes(A) + n * sizeof(T);
  // Two sweeps over the matrix's own values, whose diagonal serves as the pivots, so no separate
  // vector is added.
  if (dynamic_cast<VX_SymmetricGaussSeidelPreconditioner<T>*>(pre)) return 2.0 * stored_bytes(A);
  return 0.0;
}

}  // namespace

template <class T>
double stored_bytes(const VX_Matrix<T>& m) {
  if (const auto* sparse = dynamic_cast<const VX_SparseMatrix<T>*>(&m))
    return sparse_bytes(*sparse);
  double bytes = 0.0;
  if (const auto* blocks = dynamic_cast<const VX_BlockMatrix<T>*>(&m)) {
    for (uint64_t k = 0; k < blocks->GetSize(); ++k) {
      // Blocks without a sparse form add nothing.
      if (const VX_SparseMatrix<T>* block = blocks->SparseBlock(static_cast<int>(k)))
        bytes += sparse_bytes(*block);
    }
  }
  return bytes;
}

template <class T>
VX_SolveSpan<T>::VX_SolveSpan(const VX_MatrixSolver<T>& solver, const cg_iteration& record)
    : record(record),
      iterationsBefore(record.totalIterations),
      callsBefore(call_times()),
      start(std::chrono::steady_clock::now()) {
  // These figures are assigned, not summed, so they describe the latest solve; without a local
  // matrix they are zero.
  VX_SolveStats& stats = solve_stats();
  const VX_Matrix<T>* A = solver.LocalMatrix();
  const double n = A ? A->GetNumRows() : 0.0;
  stats.rows = static_cast<int64_t>(n);
  stats.productBytes = A ? stored_bytes(*A) : 0.0;
  stats.preconditionerBytes = A ? preconditioner_bytes(solver.preconditioner, *A, n) : 0.0;
  stats.vectorBytes = vector_passes_per_iteration * n * sizeof(T);
}

template <class T>
VX_SolveSpan<T>::~VX_SolveSpan() {
  VX_SolveStats& stats = solve_stats();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ++stats.solves;
  // The record counts over the whole run, so a rise from 120 to 150 adds 30.
  stats.iterations += record.totalIterations - iterationsBefore;
  stats.seconds += elapsed.count();
  add_calls(stats.calls, calls_between(callsBefore, call_times()));
}

template double stored_bytes(const VX_Matrix<double>&);
template double stored_bytes(const VX_Matrix<std::complex<double>>&);
template class VX_SolveSpan<double>;
template class VX_SolveSpan<std::complex<double>>;
