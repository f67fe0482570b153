#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

// Products of compressed-row matrices over raw arrays: row heads (rows + 1 positions),
// column indices and values in profile order. They check nothing and allocate nothing:
// the matrix operations validate their operands once and then call these. Complex
// products are written out in real and imaginary parts and never conjugate.
namespace vx_sparse_kernel {

// Stops the job: the row of the matrix has no non-zero entry, so it has no scale factor.
[[noreturn]] void unscalable_row(const char* matrix, int row);

using Complex = std::complex<double>;

// y[j] = (sum over row j of x[column] a[k], in position order) factor + y[j] for the
// rows 0 .. n-1; without add y[j] counts as 0 (each row writes only its own y[j], so no
// separate clearing pass is needed).
template <bool Add>
void multiply_rows(int n, const unsigned long long* heads, const unsigned int* cols,
                   const double* a, const double* x, double* y, double factor) {
  for (int j = 0; j < n; ++j) {
    double sum = 0.0;
    for (unsigned long long k = heads[j]; k < heads[j + 1]; ++k) sum += x[cols[k]] * a[k];
    y[j] = sum * factor + (Add ? y[j] : 0.0);
  }
}
template <bool Add>
void multiply_rows(int n, const unsigned long long* heads, const unsigned int* cols,
                   const Complex* a, const Complex* x, Complex* y, const Complex& factor) {
  const double fr = factor.real();
  const double fi = factor.imag();
  for (int j = 0; j < n; ++j) {
    double sr = 0.0;
    double si = 0.0;
    for (unsigned long long k = heads[j]; k < heads[j + 1]; ++k) {
      const Complex xc = x[cols[k]];
      const Complex ak = a[k];
      sr += xc.real() * ak.real() - xc.imag() * ak.imag();
      si += xc.real() * ak.imag() + xc.imag() * ak.real();
    }
    const Complex yj = Add ? y[j] : Complex(0.0, 0.0);
    y[j] = Complex((sr * fr - si * fi) + yj.real(), (sr * fi + si * fr) + yj.imag());
  }
}
template <class T>
void multiply_rows(int n, const unsigned long long* heads, const unsigned int* cols, const T* a,
                   const T* x, T* y, bool add, const T& factor) {
  if (add) {
    multiply_rows<true>(n, heads, cols, a, x, y, factor);
  } else {
    multiply_rows<false>(n, heads, cols, a, x, y, factor);
  }
}

// y[column] += a[k] (factor x[i]) over the rows i = 0 .. n-1: y += factor A^T x.
inline void multiply_transposed_rows(int n, const unsigned long long* heads,
                                     const unsigned int* cols, const double* a, const double* x,
                                     double* y, double factor) {
  for (int i = 0; i < n; ++i) {
    const double t = factor * x[i];
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) y[cols[k]] += a[k] * t;
  }
}
inline void multiply_transposed_rows(int n, const unsigned long long* heads,
                                     const unsigned int* cols, const Complex* values,
                                     const Complex* xc, Complex* yc, const Complex& factor) {
  const double* a = reinterpret_cast<const double*>(values);
  const double* x = reinterpret_cast<const double*>(xc);
  double* y = reinterpret_cast<double*>(yc);
  const double fr = factor.real();
  const double fi = factor.imag();
  for (int i = 0; i < n; ++i) {
    const double tr = fr * x[2 * i] - fi * x[2 * i + 1];
    const double ti = fr * x[2 * i + 1] + fi * x[2 * i];
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      const unsigned long long c = cols[k];
      const double ar = a[2 * k];
      const double ai = a[2 * k + 1];
      y[2 * c] += ar * tr - ai * ti;
      y[2 * c + 1] += ar * ti + ai * tr;
    }
  }
}

// The symmetric product over a stored lower triangle whose rows end with their
// diagonal, rows first .. n-1: for each off-diagonal a[k] of row i (column c),
// y[c] += a[k] (x[i] factor) and s += x[c] a[k]; then y[i] += a[diagonal] (x[i] factor)
// + s factor. One pass, two updates per off-diagonal value. Every row must hold its
// diagonal. Without add, y[first .. n-1] count as cleared first: no row touches y[i]
// before row i itself (rows only reach columns up to their own), so row i starts y[i]
// from 0 there instead of a separate clearing pass, with the same results.
template <bool Add>
void multiply_symmetric_rows(int first, int n, const unsigned long long* heads,
                             const unsigned int* cols, const double* a, const double* x,
                             double* y, double factor) {
  for (int i = first; i < n; ++i) {
    const double t = x[i] * factor;
    const unsigned long long diagonal = heads[i + 1] - 1;
    double s = 0.0;
    for (unsigned long long k = heads[i]; k < diagonal; ++k) {
      const unsigned int c = cols[k];
      y[c] += a[k] * t;
      s += x[c] * a[k];
    }
    y[i] = (Add ? y[i] : 0.0) + (a[diagonal] * t + s * factor);
  }
}
template <bool Add>
void multiply_symmetric_rows(int first, int n, const unsigned long long* heads,
                             const unsigned int* cols, const Complex* values, const Complex* xc,
                             Complex* yc, const Complex& factor) {
  const double* a = reinterpret_cast<const double*>(values);
  const double* x = reinterpret_cast<const double*>(xc);
  double* y = reinterpret_cast<double*>(yc);
  const double fr = factor.real();
  const double fi = factor.imag();
  for (int i = first; i < n; ++i) {
    const double tr = x[2 * i] * fr - x[2 * i + 1] * fi;
    const double ti = x[2 * i] * fi + x[2 * i + 1] * fr;
    const unsigned long long diagonal = heads[i + 1] - 1;
    double sr = 0.0;
    double si = 0.0;
    for (unsigned long long k = heads[i]; k < diagonal; ++k) {
      const unsigned long long c = cols[k];
      const double ar = a[2 * k];
      const double ai = a[2 * k + 1];
      const double xr = x[2 * c];
      const double xi = x[2 * c + 1];
      y[2 * c] += ar * tr - ai * ti;
      y[2 * c + 1] += ar * ti + ai * tr;
      sr += xr * ar - xi * ai;
      si += xr * ai + xi * ar;
    }
    const double dr = a[2 * diagonal];
    const double di = a[2 * diagonal + 1];
    y[2 * i] = (Add ? y[2 * i] : 0.0) + ((dr * tr - di * ti) + (sr * fr - si * fi));
    y[2 * i + 1] = (Add ? y[2 * i + 1] : 0.0) + ((dr * ti + di * tr) + (sr * fi + si * fr));
  }
}
template <class T>
void multiply_symmetric(int first, int n, const unsigned long long* heads, const unsigned int* cols,
                        const T* a, const T* x, T* y, bool add, const T& factor) {
  if (add) {
    multiply_symmetric_rows<true>(first, n, heads, cols, a, x, y, factor);
  } else {
    multiply_symmetric_rows<false>(first, n, heads, cols, a, x, y, factor);
  }
}

// Symmetric diagonal scaling A <- D A D of a stored lower triangle whose rows end with
// their diagonal, row by row in order, writing the factors into D: D[i] = 1/sqrt|a_ii|
// (also for a NaN); for a zero diagonal D[i] = 1 / the largest |a_ij D[j]| over the
// row's off-diagonal values (the factors D[j] of the earlier rows, the row's unscaled
// values). Then every value of the row, the diagonal included, is multiplied by
// D[i] D[j]. With `upper` (same positions, the other triangle) the largest value is
// taken over both arrays and both are scaled. Returns -1, or the first row that has no
// non-zero entry at all (no finite factor); the rows before it are scaled.
template <class T>
int scale_symmetric(int n, const unsigned long long* heads, const unsigned int* cols, double* D,
                    T* lower, T* upper) {
  for (int i = 0; i < n; ++i) {
    const unsigned long long diagonal = heads[i + 1] - 1;
    const double g = std::abs(lower[diagonal]);
    if (g != 0.0) {
      D[i] = 1.0 / std::sqrt(g);
    } else {
      double largest = 0.0;
      for (unsigned long long k = heads[i]; k < diagonal; ++k) {
        largest = std::max(largest, std::abs(lower[k] * D[cols[k]]));
        if (upper) largest = std::max(largest, std::abs(upper[k] * D[cols[k]]));
      }
      // A row without any non-zero entry has no finite factor; scaling it would turn it
      // into NaN.
      if (largest == 0.0) return i;
      D[i] = 1.0 / largest;
    }
    for (unsigned long long k = heads[i]; k <= diagonal; ++k) {
      const double f = D[i] * D[cols[k]];
      lower[k] = lower[k] * f;
      if (upper) upper[k] = upper[k] * f;
    }
  }
  return -1;
}

// a_ij = a_ij / (D[i] D[j]) for the rows from .. n-1 (both arrays with `upper`).
template <class T>
void unscale_symmetric(int from, int n, const unsigned long long* heads, const unsigned int* cols,
                       const double* D, T* lower, T* upper) {
  for (int i = from; i < n; ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      const double f = D[i] * D[cols[k]];
      lower[k] = lower[k] / f;
      if (upper) upper[k] = upper[k] / f;
    }
  }
}

// Rows i with flags[i] != 0 get 0 left of their diagonal and 1 on it (both arrays with
// `upper`).
template <class T>
void fix_rows(int n, const unsigned long long* heads, const char* flags, T* lower, T* upper) {
  for (int i = 0; i < n; ++i) {
    if (!flags[i]) continue;
    const unsigned long long diagonal = heads[i + 1] - 1;
    for (unsigned long long k = heads[i]; k < diagonal; ++k) {
      lower[k] = T(0);
      if (upper) upper[k] = T(0);
    }
    lower[diagonal] = T(1);
    if (upper) upper[diagonal] = T(1);
  }
}

}  // namespace vx_sparse_kernel
