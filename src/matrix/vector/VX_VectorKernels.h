#pragma once

#include <complex>
#include <cstdio>
#include <cstring>

// Loops over contiguous value arrays, shared by the dense and sparse vectors, and the
// per-value helpers they print with. They
// allocate nothing and check nothing: the public vector operations validate their
// operands once and then call these. Complex products are written out in real and
// imaginary parts (no library call per entry) and never conjugate.
namespace vx_kernel {

using Complex = std::complex<double>;

// a b, without the infinity/NaN recovery of the library's complex product.
inline Complex multiply(const Complex& a, const Complex& b) {
  return Complex(a.real() * b.real() - a.imag() * b.imag(),
                 a.real() * b.imag() + a.imag() * b.real());
}
inline double multiply(double a, double b) { return a * b; }
inline Complex multiply(const Complex& a, double b) { return Complex(a.real() * b, a.imag() * b); }

template <class T>
void zero(T* y, int n) {
  if (n > 0) std::memset(static_cast<void*>(y), 0, static_cast<size_t>(n) * sizeof(T));
}

// y = x; y and x may be the same array.
template <class T>
void copy(T* y, const T* x, int n) {
  if (n > 0 && y != x) std::memmove(static_cast<void*>(y), x, static_cast<size_t>(n) * sizeof(T));
}

template <class T>
void set_all(T* y, const T& a, int n) {
  for (int i = 0; i < n; ++i) y[i] = a;
}

template <class T>
void add(T* y, const T* x, int n) {
  for (int i = 0; i < n; ++i) y[i] += x[i];
}

template <class T>
void subtract(T* y, const T* x, int n) {
  for (int i = 0; i < n; ++i) y[i] -= x[i];
}

inline void scale(double* y, double a, int n) {
  for (int i = 0; i < n; ++i) y[i] *= a;
}
inline void scale(Complex* y, const Complex& a, int n) {
  double* p = reinterpret_cast<double*>(y);
  const double ar = a.real();
  const double ai = a.imag();
  for (int i = 0; i < n; ++i) {
    const double re = p[2 * i];
    const double im = p[2 * i + 1];
    p[2 * i] = re * ar - im * ai;
    p[2 * i + 1] = re * ai + im * ar;
  }
}

// y /= a with the quotient of T itself (the standard complex division for complex
// values, so that a zero divisor gives the library's infinities and NaNs).
template <class T>
void divide(T* y, const T& a, int n) {
  for (int i = 0; i < n; ++i) y[i] /= a;
}

// y[i] *= D[i] with real factors (both parts of a complex value).
inline void scale_by_factors(double* y, const double* d, int n) {
  for (int i = 0; i < n; ++i) y[i] *= d[i];
}
inline void scale_by_factors(Complex* y, const double* d, int n) {
  double* p = reinterpret_cast<double*>(y);
  for (int i = 0; i < n; ++i) {
    p[2 * i] *= d[i];
    p[2 * i + 1] *= d[i];
  }
}

// y += a x.
inline void add_scaled(double* y, double a, const double* x, int n) {
  for (int i = 0; i < n; ++i) y[i] += a * x[i];
}
inline void add_scaled(Complex* y, const Complex& a, const Complex* x, int n) {
  double* p = reinterpret_cast<double*>(y);
  const double* q = reinterpret_cast<const double*>(x);
  const double ar = a.real();
  const double ai = a.imag();
  for (int i = 0; i < n; ++i) {
    const double xr = q[2 * i];
    const double xi = q[2 * i + 1];
    p[2 * i] += ar * xr - ai * xi;
    p[2 * i + 1] += ar * xi + ai * xr;
  }
}

// Real y += Re(a x) with a and x complex.
inline void add_scaled_real_part(double* y, const Complex& a, const Complex* x, int n) {
  const double* q = reinterpret_cast<const double*>(x);
  const double ar = a.real();
  const double ai = a.imag();
  for (int i = 0; i < n; ++i) y[i] += ar * q[2 * i] - ai * q[2 * i + 1];
}

// y = a y + x.
inline void scale_and_add(double* y, double a, const double* x, int n) {
  for (int i = 0; i < n; ++i) y[i] = a * y[i] + x[i];
}
inline void scale_and_add(Complex* y, const Complex& a, const Complex* x, int n) {
  double* p = reinterpret_cast<double*>(y);
  const double* q = reinterpret_cast<const double*>(x);
  const double ar = a.real();
  const double ai = a.imag();
  for (int i = 0; i < n; ++i) {
    const double yr = p[2 * i];
    const double yi = p[2 * i + 1];
    p[2 * i] = (ar * yr - ai * yi) + q[2 * i];
    p[2 * i + 1] = (ar * yi + ai * yr) + q[2 * i + 1];
  }
}

// Sum of x[i] y[i] in index order, unconjugated; with flags, only where flags[i] != 0.
inline double dot(const double* x, const double* y, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}
inline Complex dot(const Complex* x, const Complex* y, int n) {
  const double* p = reinterpret_cast<const double*>(x);
  const double* q = reinterpret_cast<const double*>(y);
  double re = 0.0;
  double im = 0.0;
  for (int i = 0; i < n; ++i) {
    re += p[2 * i] * q[2 * i] - p[2 * i + 1] * q[2 * i + 1];
    im += p[2 * i] * q[2 * i + 1] + p[2 * i + 1] * q[2 * i];
  }
  return Complex(re, im);
}
inline double dot(const double* x, const double* y, const unsigned char* flags, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    if (flags[i]) s += x[i] * y[i];
  }
  return s;
}
inline Complex dot(const Complex* x, const Complex* y, const unsigned char* flags, int n) {
  Complex s = 0.0;
  for (int i = 0; i < n; ++i) {
    if (flags[i]) s += multiply(x[i], y[i]);
  }
  return s;
}

// Sum of squared moduli in index order; with flags, only where flags[i] != 0.
inline double squared_modulus(double x) { return x * x; }
inline double squared_modulus(const Complex& x) {
  return x.real() * x.real() + x.imag() * x.imag();
}
template <class T>
double squared_norm(const T* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += squared_modulus(x[i]);
  return s;
}
template <class T>
double squared_norm(const T* x, const unsigned char* flags, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    if (flags[i]) s += squared_modulus(x[i]);
  }
  return s;
}

// Whether a value is not exactly zero (a NaN is not zero; a complex value is not zero
// when either part is not).
inline bool is_nonzero(double x) { return x != 0.0; }
inline bool is_nonzero(const Complex& x) { return x.real() != 0.0 || x.imag() != 0.0; }

// One printed entry: "  i   value" (complex: real part, then imaginary part).
inline void print_entry(FILE* stream, int i, double x) { std::fprintf(stream, "  %d   %15.5e\n", i, x); }
inline void print_entry(FILE* stream, int i, const Complex& x) {
  std::fprintf(stream, "  %d   %15.5e   %15.5e\n", i, x.real(), x.imag());
}

}  // namespace vx_kernel
