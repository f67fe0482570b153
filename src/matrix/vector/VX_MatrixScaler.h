#pragma once

#include <complex>

#include "basic/VX_Check.h"

template <class T>
class VX_Matrix;
template <class T>
class VX_Vector;

// The diagonal scaling D of a symmetric system: the solver works on D A D y = D b with
// x = D y. The factors are real also for complex systems and are computed by the
// matrix (its ScaleSymmetric fills the array that GetD returns); the scaler applies
// them to vectors and arrays. The concrete kinds (diagonal, block, void, and the
// distributed one) derive from this interface; the operations without a body here are
// the ones every kind gives, the others fail the check "false" unless a kind supports
// them.
template <class T>
class VX_MatrixScaler {
 public:
  virtual ~VX_MatrixScaler() = default;

  // Prepares n factors, or one set of factors per row of the matrix.
  virtual void SetUp(int n) = 0;
  virtual void SetUp(VX_Matrix<T>* matrix) = 0;
  // v[i] *= D[i] on a vector.
  virtual void ScaleVector(VX_Vector<T>& v) {
    (void)v;
    VX_UNSUPPORTED();
  }
  // a[i] *= D[i] on a raw array of the scaler's length.
  virtual void ScaleArray(T* a) = 0;
  // Lets the matrix compute the factors and scale itself (A <- D A D).
  virtual void ScaleMatrix(VX_Matrix<T>& A) = 0;
  // The factor array (one real factor per unknown), owned by the scaler; null for kinds
  // without one.
  virtual double* GetD() { return nullptr; }
  virtual const double* GetD() const { return nullptr; }
  // Scales a matrix with the factors already held, recomputing nothing (the
  // distributed kind, for a partial copy of the matrix it scaled).
  virtual void ApplyScaling(VX_Matrix<T>& A) {
    (void)A;
    VX_UNSUPPORTED();
  }
  // Lets the matrix undo the scaling.
  virtual void UnscaleMatrix(VX_Matrix<T>& A) = 0;
  // v[i] /= D[i] on a vector, and on a raw array.
  virtual void UnscaleVector(VX_Vector<T>& v) {
    (void)v;
    VX_UNSUPPORTED();
  }
  virtual void UnscaleArray(T* a) = 0;
  // Sum over i of |v[i] D[i]|^2.
  virtual double ScaledSquaredNorm(const VX_Vector<T>& v) {
    (void)v;
    VX_UNSUPPORTED();
  }
  virtual double ScaledSquaredNorm(const T* a) = 0;
  // Follows a renumbering of the unknowns (index: 1-based new position of each
  // unknown; scratch: room for the factors). Nothing to do for kinds without factors.
  virtual void PermuteForward(const int* index, double* scratch) {
    (void)index;
    (void)scratch;
  }
  virtual void PermuteBack(const int* index, double* scratch) {
    (void)index;
    (void)scratch;
  }
};
