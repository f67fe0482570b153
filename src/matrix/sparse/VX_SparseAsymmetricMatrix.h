#pragma once

#include <complex>
#include <cstdint>

#include "matrix/sparse/VX_SparseMatrix.h"

// A square matrix whose pattern is symmetric but whose values need not be: two value
// arrays over one symmetric profile, Alower[k] = entry (i, j) and Aupper[k] = entry
// (j, i) for the profile position k of (i, j), i >= j; the diagonal is stored in both.
// Assembly, scaling, SetValue and FixRows keep both copies of the diagonal alike; the
// operations inherited from VX_SparseMatrix that work on A (=, +=, AddToRow, Value)
// see only the lower array. There is no matrix-vector product.
//
// When allocateSize is not 0 the matrix owns both arrays it was built or allocated with
// (A as "VX_SparseMatrix<T>::A", the upper one as "VX_SparseAsymmetricMatrix::Aupper");
// otherwise both belong to someone else. SetProfileAndValues re-points Alower and
// Aupper without changing what the matrix owns and releases.
template <class T>
class VX_SparseAsymmetricMatrix : public VX_SparseSquareMatrix<T> {
 public:
  using VX_SparseMatrix<T>::CopyValues;

  // Over a symmetric profile (the check "profile->IsSymmetric()" fails otherwise):
  // two zero arrays of one value per stored entry, owned.
  explicit VX_SparseAsymmetricMatrix(VX_MatrixProfile* p);
  // From parts: n rows, s values, no profile yet (SetProfile). With `lower` given (or
  // capacity 0) the matrix works on lower and upper and owns neither; otherwise it
  // owns two new zero arrays of capacity values.
  VX_SparseAsymmetricMatrix(int n, uint64_t s, uint64_t capacity, T* lower, T* upper);
  ~VX_SparseAsymmetricMatrix() override;
  VX_SparseAsymmetricMatrix& operator=(const VX_SparseAsymmetricMatrix& other);
  using VX_SparseMatrix<T>::operator=;

  // Both arrays new and zero, n values each.
  void Allocate(uint64_t n) override;
  // Releases both arrays when owned and forgets them.
  void Free() override;
  // Adds a other.GetValues()[k] to both triangles for the other's values; the check
  // "this->size>= n" fails when other holds more values.
  void AddScaled(const VX_Matrix<T>& other, const T& a) override;
  // Both triangles from another asymmetric matrix (GetValues, GetUpperValues).
  void CopyValues(const VX_SparseMatrix<T>& other) override;
  // Moves the open file back by twice the bytes Write writes.
  void SeekBack(VX_BinaryFile& f) override;
  // Largest |value D[column]| over both triangles of the row's off-diagonal positions;
  // the diagonal is always left out and skipLast is ignored. 0 for none.
  double RowMaxScaled(int row, const double* D, bool skipLast) const override;
  // Both triangles of the row: value = (s D[column]) value, and value / (s D[column]).
  void ScaleRow(int row, const T& s, const double* D) override;
  void UnscaleRow(int row, const T& s, const double* D) override;
  // Re-points the profile and both arrays; the owned arrays stay owned.
  void SetProfileAndValues(VX_MatrixProfile* p, T* lower, T* upper = nullptr) override;
  // Flagged rows: 0 off the diagonal and 1 on it, in both arrays.
  void FixRows(const char* flags) override;
  // Both arrays *= a.
  virtual VX_SparseAsymmetricMatrix& MultiplyValues(const T& a);
  // The first n values of src's lower and upper arrays.
  virtual void CopyBothFrom(const VX_SquareMatrix<T>& src, int n);
  // Address of (i, j): in Aupper when i < j, else in Alower; a pair the profile lacks
  // stops the job.
  virtual T* ValueAddress(int i, int j);

  VX_Matrix<T>& operator*=(const T& a) override;
  void Zero(int from) override;
  // Below firstRow in both indices: nothing. Otherwise i >= j adds to Alower, j >= i
  // to Aupper (the diagonal to both).
  void AddValue(int i, int j, const T& v) override;
  // A symmetric contribution: v goes to both triangles at the position of (i, j).
  void Add(int i, int j, const T& v) override;
  // Not supported: there is no product of this kind.
  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;
  bool IsAsymmetric() const override { return true; }
  // The factors come from the diagonal of Alower (the zero-diagonal rule takes the
  // largest over both triangles) and scale both triangles.
  void ScaleSymmetric(VX_MatrixScaler<T>& scaler) override;
  void Unscale(VX_MatrixScaler<T>& scaler, int fromRow) override;
  // Overwrites (i, j): both copies on the diagonal, Alower for j < i, Aupper for j > i.
  void SetValue(int i, int j, const T& v) override;
  // size values of Alower, then size values of Aupper, as in memory.
  void Write(VX_BinaryFile& f) const override;
  // count (0: size) values of T into Alower, then count into Aupper. False when fewer
  // arrive.
  bool Read(VX_BinaryFile& f, int count) override;
  // Adds factor times each stored value read (size for Alower, then size for Aupper).
  void ReadAndAdd(VX_BinaryFile& f, const T& factor) override;
  // "VX_SparseAsymmetricMatrix<T>", then per position k: k, lower and upper value.
  void Print(VX_TextFile& f) const override;
  T* GetValues() override { return Alower; }
  const T* GetValues() const override { return Alower; }
  T* GetUpperValues() override { return Aupper; }
  const T* GetUpperValues() const override { return Aupper; }

 private:
  // value = op(value, s D[column]) at every position of the row, in both arrays.
  template <class Op>
  void ApplyToRow(int row, const T& s, const double* D, Op op);

  T* Aupper = nullptr;
  T* Alower = nullptr;
  // The upper array the matrix allocated itself (null when it owns none).
  T* ownUpper = nullptr;
};

extern template class VX_SparseAsymmetricMatrix<double>;
extern template class VX_SparseAsymmetricMatrix<std::complex<double>>;
