#pragma once

#include <complex>
#include <cstdint>
#include <memory>

#include "basic/VX_OwnedArray.h"

template <class T>
class VX_Matrix;
template <class T>
class VX_Vector;
template <class T>
class VX_MatrixPreconditioner;
template <class T>
class VX_MatrixScaler;
class VX_MatrixProfile;
class VX_SymmetricMatrixProfile;

// Lets an equation solve in another order of its unknowns without reassembling: the
// equation's matrix takes the renumbered pattern and its values in that order for the
// solve, and returns to its own pattern and order afterwards.
//
// index[k] is the 1-based new number of unknown k. The renumbered pattern is the
// matrix's pattern in the new order (lower triangle, each row ending with its
// diagonal); a sparse symmetric matrix over it holds the values in the order not in
// use. An equation whose matrix stores both triangles cannot use it (`unsupported`).
template <class T>
class VX_MatrixRenumbering {
 public:
  // Builds the renumbered pattern and its value holder for the equation's symmetric
  // matrix (its profile is the natural one). index is copied; workVectors are the
  // equation's (the first one serves as scratch of the matrix's dimension).
  VX_MatrixRenumbering(VX_Matrix<T>* equationMatrix, const int* index, VX_Vector<T>** workVectors);
  ~VX_MatrixRenumbering();
  VX_MatrixRenumbering(const VX_MatrixRenumbering&) = delete;
  VX_MatrixRenumbering& operator=(const VX_MatrixRenumbering&) = delete;

  // Puts the matrix (once per switch-back), the preconditioner's pattern, the scaler's
  // factors (scaler null when the matrix is not scaled) and b and x into the new order.
  void SwitchTo(VX_MatrixPreconditioner<T>* preconditioner, VX_MatrixScaler<T>* scaler,
                VX_Vector<T>& b, VX_Vector<T>& x);
  // Returns the matrix, the scaler's factors and x to the natural order; b stays in the
  // new order.
  void SwitchBack(VX_MatrixScaler<T>* scaler, VX_Vector<T>& x);

  VX_OwnedArray<int32_t> index;     // "VX_MatrixRenumbering::index", n values
  VX_OwnedArray<int32_t> rowCount;  // "VX_MatrixRenumbering::rowCount": entries per renumbered row
  VX_MatrixProfile* naturalProfile = nullptr;  // the matrix's own
  std::unique_ptr<VX_SymmetricMatrixProfile> renumberedProfile;
  VX_Matrix<T>* equationMatrix = nullptr;  // the equation's
  // Declared after its profile, so it goes first.
  std::unique_ptr<VX_Matrix<T>> renumberedMatrix;
  int n = 0;
  VX_Vector<T>** workVectors = nullptr;  // the equation's
  bool applied = false;
  bool unsupported = false;

 private:
  // v[index[k] - 1] = v[k] for all k, and back, through the scratch vector.
  void Permute(VX_Vector<T>& v, bool forward);
  double* Scratch();
};

extern template class VX_MatrixRenumbering<double>;
extern template class VX_MatrixRenumbering<std::complex<double>>;
