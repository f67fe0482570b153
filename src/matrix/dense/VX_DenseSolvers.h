#pragma once

// Elimination routines for small dense systems (circuit and network matrices), plain
// procedures on caller-owned arrays. They work in place with O(n) extra storage that
// the caller provides, and allocate nothing.
//
// Storage:
// - A general matrix of order n is column-major: A(i, j) (0-based) at a[j * n + i].
// - A packed symmetric matrix with leading dimension n1 >= n stores its upper
//   triangle by rows, each row k (0-based) holding columns k .. n1 - 1 and starting at
//   k (2 n1 - k + 1) / 2; columns n .. n1 - 1 of each row are never touched. With
//   n1 = n entry (i, j), i <= j, lies at n i - i (i + 1) / 2 + j.

// Inverts the n x n matrix a in place by Gauss-Jordan elimination with complete
// pivoting (only a strictly larger magnitude replaces a pivot candidate, so ties keep
// the element found first, searching column by column). l and m receive the row and
// column of each pivot (n ints each). det receives the determinant (the product of
// the pivots; the interchanges negate what they move, so the sign is right); a pivot
// that is exactly 0 stops the inversion with det = 0 and a partly transformed, so the
// caller must test det. For n < 1 nothing is done and det is 1.
void invert_full_pivot(double* a, const int& n, double& det, int* l, int* m);

// Decomposes the packed symmetric matrix a (order n, leading dimension n1) in place by
// symmetric Gaussian elimination without interchanges: afterwards a holds U with
// U(k, k) the k-th pivot and U(k, c) the k-th eliminated row, A = U^T D^-1 U with
// D = diag(U(k, k)). w is work for n doubles. A negative eps is replaced by 3.52e-15
// (written back). ier: 0 success; k >= 1 when the pivot of row k (1-based) has a
// magnitude not above eps (a then partly decomposed); -1 when n < 1 or n1 < n, after
// writing "  (SUBR. SLU1)  INVALID ARGUMENT.  N1, N = <n1> <n>" on standard output.
void SLU1(double* a, const int& n, const int& n1, double& eps, double* w, int& ier);

// Solves with the factors of SLU1: b (n values) is overwritten by the solution. The
// pivots are not tested; nothing is done for n < 1.
void slu1_solve(const double* a, const int& n, const int& n1, double* b);
