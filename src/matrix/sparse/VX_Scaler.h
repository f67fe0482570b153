#pragma once

#include <complex>

#include "matrix/vector/VX_MatrixScaler.h"

// The scaler kinds of the single-process equation: one factor per unknown, or none.

// One real factor per unknown: D, n values taken from the named allocator as
// "VX_DiagonalScaler::D" (zero when allocated), owned. The array operations read and
// write n values of the given array.
template <class T>
class VX_DiagonalScaler : public VX_MatrixScaler<T> {
 public:
  VX_DiagonalScaler() = default;
  ~VX_DiagonalScaler() override;

  // A new zero factor array of n values (the previous one is released).
  void SetUp(int n) override;
  void SetUp(VX_Matrix<T>* matrix) override;
  // The vector must hold at least n values (checked).
  void ScaleVector(VX_Vector<T>& v) override;
  void ScaleArray(T* a) override;
  void ScaleMatrix(VX_Matrix<T>& A) override;
  double* GetD() override { return D; }
  const double* GetD() const override { return D; }
  void UnscaleMatrix(VX_Matrix<T>& A) override;
  void UnscaleVector(VX_Vector<T>& v) override;
  void UnscaleArray(T* a) override;
  double ScaledSquaredNorm(const VX_Vector<T>& v) override;
  double ScaledSquaredNorm(const T* a) override;
  void PermuteForward(const int* index, double* scratch) override;
  void PermuteBack(const int* index, double* scratch) override;

  int GetDimension() const { return n; }

 private:
  int n = 0;
  double* D = nullptr;
};

// No scaling: vectors, arrays and matrices stay as they are.
template <class T>
class VX_VoidScaler : public VX_MatrixScaler<T> {
 public:
  using VX_MatrixScaler<T>::GetD;
  using VX_MatrixScaler<T>::ScaledSquaredNorm;

  void SetUp(int) override {}
  void SetUp(VX_Matrix<T>*) override {}
  void ScaleVector(VX_Vector<T>&) override {}
  void ScaleArray(T*) override {}
  void ScaleMatrix(VX_Matrix<T>&) override {}
  double* GetD() override;
  void UnscaleMatrix(VX_Matrix<T>&) override {}
  void UnscaleArray(T*) override {}
  double ScaledSquaredNorm(const T* a) override;
};

extern template class VX_DiagonalScaler<double>;
extern template class VX_DiagonalScaler<std::complex<double>>;
extern template class VX_VoidScaler<double>;
extern template class VX_VoidScaler<std::complex<double>>;
