/*
 * Assembles a packed symmetric matrix and solves with it, leaving the elimination itself to the
 * dense solvers. The value array holds either matrix entries or, after a solve with factorised =
 * 0, their factors; nothing in the record tells which, so the caller must keep track.
 */
#include "matrix/dense/SYMMETRIC_MATRIX.h"

#include <algorithm>
#include <cstdio>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "matrix/dense/VX_DenseSolvers.h"

namespace {

// Values in one triangle with its diagonal: n = 3 gives 6. The product is formed in size_t, so a
// large n does not overflow int.
size_t packed_count(int n) {
  return n > 0 ? static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2 : 0;
}

}  // namespace

SYMMETRIC_MATRIX* create_symmetric_matrix(int n) {
  auto* matrix = static_cast<SYMMETRIC_MATRIX*>(
      named_calloc(1, sizeof(SYMMETRIC_MATRIX), "(SYMMETRIC_MATRIX *) matrix"));
  matrix->n = n;
  matrix->a = allocate_doubles(packed_count(n), "matrix->a");
  return matrix;
}

void free_symmetric_matrix(SYMMETRIC_MATRIX* matrix) {
  if (!matrix) return;
  named_free(matrix->a, "matrix->a");
  named_free(matrix, "(SYMMETRIC_MATRIX *) matrix");
}

void clear_symmetric_matrix(SYMMETRIC_MATRIX* matrix) {
  std::fill_n(matrix->a, packed_count(matrix->n), 0.0);
}

void add_to_symmetric_matrix(SYMMETRIC_MATRIX* matrix, int i, int j, double x) {
  const int n = matrix->n;
  VX_CHECK(i >= 0 && i < n && j >= 0 && j < n);
  // Ordering the indices sends (i, j) and (j, i) to the same stored value, so an off-diagonal pair
  // must be added once, not twice. For n = 4, (2, 1) becomes row 1, column 2, at 4 * 1 - 1 + 2 =
  // 5.
  const size_t row = static_cast<size_t>(std::min(i, j));
  const size_t column = static_cast<size_t>(std::max(i, j));
  matrix->a[static_cast<size_t>(n) * row - row * (row + 1) / 2 + column] += x;
}

void solve_symmetric_matrix_equation(SYMMETRIC_MATRIX* matrix, double* b, int factorised) {
  const int n = matrix->n;
  if (n == 0) return;
  if (factorised == 0) {
    // Scratch space for the factorisation only; the substitutions below do without it.
    double* work = n > 0 ? allocate_doubles(static_cast<size_t>(n),
                                            "work in solve_symmetric_matrix_equation")
                         : nullptr;
    double eps = 1e-10;
    int ier = 0;
    SLU1(matrix->a, n, n, eps, work, ier);
    named_free(work, "work in solve_symmetric_matrix_equation");
    // Tested before the substitutions, which would otherwise run on incomplete factors.
    if (ier > 0) {
      stop_runf(1, StopLog::errors, "*** Symmetric matrix  is singular at k=%d. Job is stopped. **** \n", ier);
    }
    if (ier < 0) {
      stop_runf(1, StopLog::errors, "*** Symmetric matrix dimension( %d ) is less than 0. Job is stopped. **** \n",
                   n);
    }
  }
  slu1_solve(matrix->a, n, n, b);
}
