/*
 * Keeps one real factor per unknown and multiplies or divides vectors, arrays and matrices by it;
 * the second scaler kind leaves them alone. SetUp sizes the factor array, ScaleMatrix has the
 * matrix fill it, and the vector operations then work with those factors. The vector forms check
 * the length and pass on to the array forms, which get a bare pointer and cannot check it.
 */
#include "matrix/sparse/VX_Scaler.h"

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

using Complex = std::complex<double>;

constexpr const char* factor_name = "VX_DiagonalScaler::D";

// Each factor must be nonzero: nothing is tested before the division, and a fresh array from SetUp
// holds zeros.
inline void unscale_by_factors(double* a, const double* d, int n) {
  for (int i = 0; i < n; ++i) a[i] /= d[i];
}
inline void unscale_by_factors(Complex* a, const double* d, int n) {
  // A std::complex<double> is laid out as real part then imaginary part, so element i sits at
  // p[2i] and p[2i+1]; both take the same real factor.
  double* p = reinterpret_cast<double*>(a);
  for (int i = 0; i < n; ++i) {
    p[2 * i] /= d[i];
    p[2 * i + 1] /= d[i];
  }
}

// Leaves a unchanged: a = {3, 4} with d = {2, 1} gives 36 + 16 = 52.
inline double scaled_squared_norm(const double* a, const double* d, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double v = a[i] * d[i];
    s += v * v;
  }
  return s;
}
inline double scaled_squared_norm(const Complex* a, const double* d, int n) {
  const double* p = reinterpret_cast<const double*>(a);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double re = p[2 * i] * d[i];
    const double im = p[2 * i + 1] * d[i];
    s += re * re + im * im;
  }
  return s;
}

}  // namespace

template <class T>
VX_DiagonalScaler<T>::~VX_DiagonalScaler() {
  named_free(D, factor_name);
}

template <class T>
void VX_DiagonalScaler<T>::SetUp(int count) {
  VX_CHECK(count >= 0);
  // The old factors go even when the count stays the same, so a pointer taken earlier from GetD
  // must not be used after this.
  named_free(D, factor_name);
  n = count;
  D = allocate_doubles(static_cast<size_t>(count), factor_name);
}

template <class T>
void VX_DiagonalScaler<T>::SetUp(VX_Matrix<T>* matrix) {
  SetUp(matrix->GetNumRows());
}

template <class T>
void VX_DiagonalScaler<T>::ScaleVector(VX_Vector<T>& v) {
  VX_CHECK(v.GetDimension() >= n);
  ScaleArray(v.GetData());
}

template <class T>
void VX_DiagonalScaler<T>::ScaleArray(T* a) {
  vx_kernel::scale_by_factors(a, D, n);
}

template <class T>
void VX_DiagonalScaler<T>::ScaleMatrix(VX_Matrix<T>& A) {
  // The matrix writes one factor per row into D.
  VX_CHECK(A.GetNumRows() <= n);
  A.ScaleSymmetric(*this);
}

template <class T>
void VX_DiagonalScaler<T>::UnscaleMatrix(VX_Matrix<T>& A) {
  VX_CHECK(A.GetNumRows() <= n);
  A.Unscale(*this, 0);
}

template <class T>
void VX_DiagonalScaler<T>::UnscaleVector(VX_Vector<T>& v) {
  VX_CHECK(v.GetDimension() >= n);
  UnscaleArray(v.GetData());
}

template <class T>
void VX_DiagonalScaler<T>::UnscaleArray(T* a) {
  unscale_by_factors(a, D, n);
}

template <class T>
double VX_DiagonalScaler<T>::ScaledSquaredNorm(const VX_Vector<T>& v) {
  VX_CHECK(v.GetDimension() >= n);
  return ScaledSquaredNorm(v.GetData());
}

template <class T>
double VX_DiagonalScaler<T>::ScaledSquaredNorm(const T* a) {
  return scaled_squared_norm(a, D, n);
}

// The index is a 1-based permutation of 1..n, and scratch needs room for n values apart from D.
// With index = {3, 1, 2}, D = {a, b, c} becomes {b, c, a}.
template <class T>
void VX_DiagonalScaler<T>::PermuteForward(const int* index, double* scratch) {
  for (int k = 0; k < n; ++k) scratch[index[k] - 1] = D[k];
  vx_kernel::copy(D, scratch, n);
}

// Inverse of PermuteForward for the same index: {b, c, a} with {3, 1, 2} turns back into {a, b,
// c}.
template <class T>
void VX_DiagonalScaler<T>::PermuteBack(const int* index, double* scratch) {
  for (int k = 0; k < n; ++k) scratch[k] = D[index[k] - 1];
  vx_kernel::copy(D, scratch, n);
}

template <class T>
double* VX_VoidScaler<T>::GetD() {
  VX_UNSUPPORTED();
}

template <class T>
double VX_VoidScaler<T>::ScaledSquaredNorm(const T*) {
  VX_UNSUPPORTED();
}

// A dense vector takes a diagonal scaler's factors; the void scaler leaves it as it is.
template <class T>
void VX_DenseVector<T>::ScaleBy(const VX_MatrixScaler<T>& s) {
  // The base interface does not tell the kinds apart, so the run-time type decides; a scaler of a
  // third kind fails the check below.
  if (const auto* diagonal = dynamic_cast<const VX_DiagonalScaler<T>*>(&s)) {
    VX_CHECK(diagonal->GetDimension() >= this->dimension);
    ScaleBy(diagonal->GetD());
    return;
  }
  VX_CHECK(dynamic_cast<const VX_VoidScaler<T>*>(&s) != nullptr);
}

template class VX_DiagonalScaler<double>;
template class VX_DiagonalScaler<Complex>;
template class VX_VoidScaler<double>;
template class VX_VoidScaler<Complex>;
template void VX_DenseVector<double>::ScaleBy(const VX_MatrixScaler<double>&);
template void VX_DenseVector<Complex>::ScaleBy(const VX_MatrixScaler<Complex>&);
