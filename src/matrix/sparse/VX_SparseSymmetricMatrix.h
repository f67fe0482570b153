#pragma once

#include <complex>
#include <cstdint>

#include "matrix/sparse/VX_SparseMatrix.h"

// The matrix of the symmetric systems (complex symmetric, not Hermitian, for complex
// T): the lower triangle stored row by row on a symmetric profile, each row listing
// its columns below the diagonal in ascending order and ending with the diagonal. The
// products, the scalings, SetValue, the permuted copies, FixRows and Write work on
// Alower; assembly (AddValue, Add, AddToRow), Read, ReadAndAdd, Print and Value work
// on A. The two are the same array unless SetProfileAndValues re-points Alower (so an
// owner can run the products on another value array and profile without copying);
// Alower is never owned.
//
// Kernels of preconditioners and solvers may walk the matrix themselves: GetValues()
// is Alower, RowHeads() and Columns() the profile's arrays, GetFirstRow() the first row
// of the products, and row i's diagonal sits at position RowHeads()[i + 1] - 1.
template <class T>
class VX_SparseSymmetricMatrix : public VX_SparseSquareMatrix<T>, public VX_SymmetricMatrix<T> {
 public:
  using VX_SparseMatrix<T>::CopyValues;

  // Over a symmetric profile (the check "profile->IsSymmetric()" fails otherwise),
  // with one zero value per stored entry, owned.
  explicit VX_SparseSymmetricMatrix(VX_MatrixProfile* p);
  // Copies values only, as VX_SparseMatrix::operator=.
  VX_SparseSymmetricMatrix& operator=(const VX_SparseSymmetricMatrix& other);
  using VX_SparseMatrix<T>::operator=;

  void Allocate(uint64_t n) override;
  void Free() override;
  // y = factor A x over the full symmetric A, rows from firstRow on, leaving out the
  // couplings of rows whose flags are equal to each other and differ from mask.value,
  // and the diagonal terms of rows flagged 0. Unless add, y is cleared from firstRow to
  // the last row first. x and y must be dense vectors of at least GetNumRows() entries.
  void MultiplyMasked(const VX_Vector<T>& x, VX_Vector<T>& y, const VX_ProductMask& mask, bool add,
                      const T& factor) const override;
  // The first GetSize() values of other.GetValues() into Alower.
  void CopyValues(const VX_SparseMatrix<T>& other) override;
  // Moves the open file back by twice the bytes Write writes.
  void SeekBack(VX_BinaryFile& f) override;
  const char* GetName() const override { return "VX_SparseSymmetricMatrix"; }
  // The profile and the array the products work on; A, size and ownership stay.
  void SetProfileAndValues(VX_MatrixProfile* p, T* lower, T* upper = nullptr) override;
  // Flagged rows (flags[i] != 0) get 0 left of the diagonal and 1 on it, in Alower.
  // The mirror entries of the same couplings in later rows are not touched.
  void FixRows(const char* flags) override;
  // Alower *= a.
  virtual VX_SparseSymmetricMatrix& MultiplyValues(const T& a);
  // Address of the stored (i, j) in Alower; a pair the profile lacks stops the job.
  virtual T* ValueAddress(int i, int j);

  VX_Matrix<T>& operator*=(const T& a) override;
  void Zero(int from) override;
  // y = factor A x (y += ... when add) from firstRow on: unless add, y is cleared from
  // firstRow to the last row; columns below firstRow still receive the contributions
  // of the rows from firstRow on. One pass over the stored triangle on raw arrays; x
  // and y must be dense vectors of at least GetNumRows() entries.
  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  // The same as Multiply (the matrix is symmetric).
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;
  bool IsAsymmetric() const override { return false; }
  // Row by row: D[i] = 1/sqrt|a_ii|, or for a zero diagonal 1 / the largest
  // |a_ij D[j]| of the row's off-diagonal entries (infinite when there is none); then
  // the row's entries a_ij = D[i] D[j] a_ij. D is the scaler's factor array.
  void ScaleSymmetric(VX_MatrixScaler<T>& scaler) override;
  // Rows from fromRow on: a_ij = a_ij / (D[i] D[j]).
  void Unscale(VX_MatrixScaler<T>& scaler, int fromRow) override;
  // Overwrites the stored (i, j) ((j, i) when j > i); nothing when both lie below
  // firstRow.
  void SetValue(int i, int j, const T& v) override;
  // dest.SetValue(perm[i] - 1, perm[j] - 1, a_ij) for every stored (i, j).
  void CopyPermutedTo(VX_Matrix<T>& dest, const int* perm) const override;
  // a_ij = src(perm[i] - 1, perm[j] - 1) for every stored (i, j).
  void CopyPermutedFrom(const VX_Matrix<T>& src, const int* perm) override;
  void CopyValuesFrom(const VX_Matrix<T>& src, int count) override;
  // Alower's size values, no header.
  void Write(VX_BinaryFile& f) const override;
  T* GetValues() override { return Alower; }
  const T* GetValues() const override { return Alower; }
  T* GetUpperValues() override;
  const T* GetUpperValues() const override;

 private:
  // Checks the operands of a product (dense, distinct, long enough) and tells whether
  // any row remains to multiply.
  bool StartSymmetricProduct(const VX_Vector<T>& x, VX_Vector<T>& y) const;

  T* Alower = nullptr;
};

extern template class VX_SparseSymmetricMatrix<double>;
extern template class VX_SparseSymmetricMatrix<std::complex<double>>;
