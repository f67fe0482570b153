#pragma once

// A small dense symmetric matrix in packed storage with its in-place factorisation
// and solve, for the electric network. The record ("(SYMMETRIC_MATRIX *) matrix") and
// its values ("matrix->a") come from the named allocator and belong to the caller,
// who releases them with free_symmetric_matrix.
//
// Use: clear, add the entries, solve once with factorised = 0 (which replaces the
// values by their factors), then solve any number of times with factorised = 1 for
// new right-hand sides; clear and reassemble before a new factorisation.
struct SYMMETRIC_MATRIX {
  int n;      // dimension
  double* a;  // upper triangle packed by rows: (i, j), i <= j, at n i - i (i + 1) / 2 + j
};

// A zeroed matrix of dimension n (no values for n <= 0).
SYMMETRIC_MATRIX* create_symmetric_matrix(int n);
// Releases the values and the record; null is ignored.
void free_symmetric_matrix(SYMMETRIC_MATRIX* matrix);
void clear_symmetric_matrix(SYMMETRIC_MATRIX* matrix);
// Adds x to entry (i, j), which is entry (j, i); indices are 0-based and checked.
void add_to_symmetric_matrix(SYMMETRIC_MATRIX* matrix, int i, int j, double x);

// Solves A x = b in place (b, n values, becomes x). With factorised = 0 the matrix is
// first factorised in place (pivot tolerance 1e-10); with any other value the values
// already hold the factors of an earlier call and only the substitutions run. A
// singular pivot at row k writes "*** Symmetric matrix  is singular at k=<k>. Job is
// stopped. **** " to "stderr" and a negative dimension "*** Symmetric matrix
// dimension( <n> ) is less than 0. Job is stopped. **** "; both stop the job with
// code 1. A matrix of dimension 0 has nothing to solve.
void solve_symmetric_matrix_equation(SYMMETRIC_MATRIX* matrix, double* b, int factorised);
