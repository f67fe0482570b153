/*
 * Inverts and factorizes small dense matrices held in raw arrays. The general inversion searches
 * the remaining block for each pivot, eliminates in place and finally undoes its interchanges in
 * reverse order. The symmetric path has two stages: SLU1 overwrites the packed triangle with its
 * factors, and slu1_solve reads them for one right-hand side per call, so it needs a factorization
 * that ended with ier = 0.
 */
#include "matrix/dense/VX_DenseSolvers.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

// Start of row k of a packed upper triangle with leading dimension n1.
inline size_t packed_row_start(int k, int n1) {
  // The product is even for every k, so the halving is exact: with n1 = 4, row 2 starts at 2 * 7 /
  // 2 = 7, after rows of 4 and 3 entries.
  return static_cast<size_t>(k) * static_cast<size_t>(2 * static_cast<long long>(n1) - k + 1) / 2;
}

}  // namespace

void invert_full_pivot(double* a, const int& n, double& det, int* l, int* m) {
  det = 1.0;
  if (n < 1) return;
  const size_t ld = static_cast<size_t>(n);
  // Column j of the column-major matrix.
  auto col = [a, ld](int j) { return a + static_cast<size_t>(j) * ld; };

  for (int k = 0; k < n; ++k) {
    l[k] = k;
    m[k] = k;
    double p = col(k)[k];
    for (int j = k; j < n; ++j) {
      const double* cj = col(j);
      for (int i = k; i < n; ++i) {
        // Only a strictly larger magnitude wins (a NaN candidate also replaces).
        if (!(std::fabs(p) - std::fabs(cj[i]) >= 0.0)) {
          p = cj[i];
          l[k] = i;
          m[k] = j;
        }
      }
    }

    const int r = l[k];
    if (r > k) {
      for (int c = 0; c < n; ++c) {
        double* cc = col(c);
        // Swapping with one sign flipped has determinant +1, so det stays the plain product of the
        // pivots.
        const double h = -cc[k];
        cc[k] = cc[r];
        cc[r] = h;
      }
    }
    const int s = m[k];
    if (s > k) {
      double* ck = col(k);
      double* cs = col(s);
      for (int i = 0; i < n; ++i) {
        const double h = -ck[i];
        ck[i] = cs[i];
        cs[i] = h;
      }
    }

    if (p == 0.0) {
      det = 0.0;
      return;
    }

    double* ck = col(k);
    for (int i = 0; i < n; ++i) {
      // Storing -a(i, k) / p lets the update below add. Row k must stay undivided until that
      // update has read it.
      if (i != k) ck[i] = ck[i] / (-p);
    }
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      double* cj = col(j);
      const double akj = cj[k];
      for (int i = 0; i < n; ++i) {
        if (i != k) cj[i] = ck[i] * akj + cj[i];
      }
    }
    for (int j = 0; j < n; ++j) {
      if (j != k) col(j)[k] = col(j)[k] / p;
    }
    det = det * p;
    ck[k] = 1.0 / p;
  }

  // The last step searches a single element and cannot interchange, so undoing starts at n - 2.
  // Row interchanges of the matrix become column interchanges of its inverse, and column
  // interchanges become row interchanges.
  for (int k = n - 2; k >= 0; --k) {
    const int i = l[k];
    if (i > k) {
      double* ck = col(k);
      double* ci = col(i);
      for (int j = 0; j < n; ++j) {
        const double h = ck[j];
        ck[j] = -ci[j];
        ci[j] = h;
      }
    }
    const int j = m[k];
    if (j > k) {
      for (int c = 0; c < n; ++c) {
        double* cc = col(c);
        const double h = cc[k];
        cc[k] = -cc[j];
        cc[j] = h;
      }
    }
  }
}

void SLU1(double* a, const int& n, const int& n1, double& eps, double* w, int& ier) {
  if (eps < 0.0) eps = 3.52e-15;
  if (n1 < n || n < 1) {
    ier = -1;
    std::printf("  (SUBR. SLU1)  INVALID ARGUMENT.  N1, N = %d %d\n", n1, n);
    return;
  }
  if (std::fabs(a[0]) <= eps) {
    ier = 1;
    return;
  }
  for (int k = 0; k < n - 1; ++k) {
    // row_k[c - k] = A(k, c); row k itself keeps its values.
    const double* row_k = a + packed_row_start(k, n1);
    const double pivot = row_k[0];
    // w holds row k divided by its pivot, while the stored row stays undivided for slu1_solve.
    for (int c = k + 1; c < n; ++c) w[c] = row_k[c - k] / pivot;
    for (int r = k + 1; r < n; ++r) {
      double* row_r = a + packed_row_start(r, n1) - r;  // row_r[c] = A(r, c)
      const double akr = row_k[r - k];
      for (int c = r; c < n; ++c) row_r[c] = row_r[c] - akr * w[c];
    }
    // The next pivot is tested before the next step divides by it; index k + 1 is row k + 2
    // counted from 1.
    if (std::fabs(a[packed_row_start(k + 1, n1)]) <= eps) {
      ier = k + 2;
      return;
    }
  }
  ier = 0;
}

void slu1_solve(const double* a, const int& n, const int& n1, double* b) {
  if (n < 1) return;
  // b[k] itself stays undivided here, because the backward sweep solves U x = b and does that
  // division.
  for (int k = 0; k < n - 1; ++k) {
    const double* row_k = a + packed_row_start(k, n1) - k;  // row_k[c] = A(k, c)
    const double t = b[k] / row_k[k];
    for (int c = k + 1; c < n; ++c) b[c] = b[c] - row_k[c] * t;
  }
  for (int k = n - 1; k >= 0; --k) {
    const double* row_k = a + packed_row_start(k, n1) - k;
    double sum = 0.0;
    for (int c = k + 1; c < n; ++c) sum = sum + row_k[c] * b[c];
    b[k] = (b[k] - sum) / row_k[k];
  }
}
