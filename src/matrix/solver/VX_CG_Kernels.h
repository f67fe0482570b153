#pragma once

#include <algorithm>
#include <complex>

#include "matrix/vector/VX_VectorKernels.h"

// Fused passes of the conjugate-gradient iteration over raw arrays: each does in one
// sweep over memory what the iteration otherwise does in several vector operations,
// with every value and every sum formed exactly as those operations form it (the same
// products and additions in the same order), so the iterates are bitwise the same.
// They check nothing and allocate nothing.
namespace vx_cg_kernel {

using vx_kernel::multiply;

// to[i] = from[i] + alpha p[i] and r[i] = r[i] + (-alpha) q[i] for i = 0 .. n-1 (from
// and to may be the same array); returns the sum of |r[i]|^2 in index order over the
// entries whose flag is not 0 (all entries without flags).
template <class T>
double update_iterate(int n, const T* from, T* to, const T* p, T* r, const T* q, const T& alpha,
                      const unsigned char* flags) {
  const T minus = -alpha;
  double s = 0.0;
  if (flags) {
    for (int i = 0; i < n; ++i) {
      to[i] = from[i] + multiply(alpha, p[i]);
      r[i] += multiply(minus, q[i]);
      if (flags[i]) s += vx_kernel::squared_modulus(r[i]);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      to[i] = from[i] + multiply(alpha, p[i]);
      r[i] += multiply(minus, q[i]);
      s += vx_kernel::squared_modulus(r[i]);
    }
  }
  return s;
}

// Largest distance of a stored entry below the diagonal in a lower-triangle pattern:
// row i reads no column below i - bandwidth.
inline int lower_bandwidth(int n, const unsigned long long* heads, const unsigned int* cols) {
  int bandwidth = 0;
  for (int i = 0; i < n; ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      bandwidth = std::max(bandwidth, i - static_cast<int>(cols[k]));
    }
  }
  return bandwidth;
}

// The new direction and its product in one pass over a symmetric matrix stored as its
// lower triangle by rows, each row ending with its diagonal: with `update`,
// p[i] = beta p[i] + z[i] at the start of row i (rows reach only columns up to their
// own, so every p they read is already the new one); then q = A p as the symmetric
// product forms it (factor 1); with Dot, returns the unconjugated p . q in index order
// over the entries whose flag is not 0 (all entries without flags). q[j] is complete
// once no later row reaches column j, i.e. after row j + bandwidth, so its term is
// added there while q[j] is still in cache. The arrays do not overlap: each value is
// loaded once per entry and the position runs on from row to row.
template <bool Flagged, bool Dot, class T>
T direction_product_rows(int n, int bandwidth, const unsigned long long* __restrict heads,
                         const unsigned int* __restrict cols, const T* __restrict a,
                         const T* __restrict z, T* __restrict p, T* __restrict q, bool update,
                         const T& beta, const unsigned char* __restrict flags) {
  const T factor = T(1.0);
  T dot = T(0.0);
  int done = 0;
  unsigned long long k = n > 0 ? heads[0] : 0;
  for (int i = 0; i < n; ++i) {
    if (update) p[i] = multiply(beta, p[i]) + z[i];
    const T t = multiply(p[i], factor);
    const unsigned long long diagonal = heads[i + 1] - 1;
    T s = T(0.0);
    for (; k < diagonal; ++k) {
      const unsigned int c = cols[k];
      const T value = a[k];
      q[c] += multiply(value, t);
      s += multiply(p[c], value);
    }
    q[i] = T(0.0) + (multiply(a[diagonal], t) + multiply(s, factor));
    k = diagonal + 1;
    if (Dot) {
      for (const int complete = i - bandwidth; done <= complete; ++done)
        if (!Flagged || flags[done]) dot += multiply(p[done], q[done]);
    }
  }
  if (Dot) {
    for (; done < n; ++done)
      if (!Flagged || flags[done]) dot += multiply(p[done], q[done]);
  }
  return dot;
}

template <class T>
T direction_product(int n, int bandwidth, const unsigned long long* heads, const unsigned int* cols,
                    const T* a, const T* z, T* p, T* q, bool update, const T& beta,
                    const unsigned char* flags) {
  if (flags)
    return direction_product_rows<true, true>(n, bandwidth, heads, cols, a, z, p, q, update, beta,
                                              flags);
  return direction_product_rows<false, true>(n, bandwidth, heads, cols, a, z, p, q, update, beta,
                                             nullptr);
}

// The same pass without the inner product: p = beta p + z (with `update`) and q = A p,
// each value as direction_product forms it.
template <class T>
void direction_and_product(int n, const unsigned long long* heads, const unsigned int* cols,
                           const T* a, const T* z, T* p, T* q, bool update, const T& beta) {
  direction_product_rows<false, false>(n, 0, heads, cols, a, z, p, q, update, beta, nullptr);
}

// z = M^-1 r with M = (I + L) diag(1/D) (I + L)^T over a lower-triangle pattern whose
// rows end with their diagonal (the diagonal positions of L are not read; D holds
// the reciprocal pivots): forward substitution, diagonal, backward substitution. r
// and z are indexed by position (raw arrays or entry accessors) and do not overlap.
// The diagonal step of z_j is taken inside the forward sweep as soon as no later row
// reads z_j (rows from i + 1 on read no column below i + 1 - bandwidth), while z_j is
// still in cache; a row's last entry in the previous column takes that row's result
// from a register. The values are those of the plain sweeps.
template <class T, class In, class Out>
void incomplete_cholesky_apply(int n, int bandwidth, const unsigned long long* head,
                               const unsigned int* col, const T* L, const T* D, In r, Out z) {
  using Head = unsigned long long;
  T previous = T(0.0);
  for (int i = 0; i < n; ++i) {
    T s = r[i];
    const Head diagonal = head[i + 1] - 1;
    const bool chained =
        diagonal > head[i] && col[diagonal - 1] + 1 == static_cast<unsigned int>(i);
    const Head end = chained ? diagonal - 1 : diagonal;
    for (Head k = head[i]; k < end; ++k) s -= multiply(L[k], z[col[k]]);
    if (chained) s -= multiply(L[end], previous);
    z[i] = s;
    previous = s;
    const int j = i - bandwidth;
    if (j >= 0) z[j] = multiply(z[j], D[j]);
  }
  for (int j = std::max(0, n - bandwidth); j < n; ++j) z[j] = multiply(z[j], D[j]);
  bool carried = false;
  for (int i = n - 1; i >= 0; --i) {
    const T t = carried ? previous : z[i];
    const Head diagonal = head[i + 1] - 1;
    carried = diagonal > head[i] && col[diagonal - 1] + 1 == static_cast<unsigned int>(i);
    const Head end = carried ? diagonal - 1 : diagonal;
    for (Head k = head[i]; k < end; ++k) z[col[k]] -= multiply(L[k], t);
    if (carried) {
      previous = z[i - 1] - multiply(L[end], t);
      z[i - 1] = previous;
    }
  }
}

}  // namespace vx_cg_kernel
