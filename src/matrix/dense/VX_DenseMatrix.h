#pragma once

#include <complex>
#include <cstdint>

#include "basic/VX_Check.h"
#include "matrix/vector/VX_Matrix.h"

// The dense kinds of the matrix interface, for small matrices: element and face
// matrices, infinite-element and impedance matrices, circuit and source matrices and
// 3 x 3 transformations. Large systems use the sparse kinds.
//
// Storage is fixed at construction; no operation allocates. Entries are reached by
// index arithmetic without checks (callers keep i and j inside the shape); the public
// products validate the vector lengths once and then run over the values. Of the
// interface they provide the entry access and value (slots 1, 2, 52 where noted),
// Zero, the two products, binary Write and Read, Print, GetNumRows, GetSize and
// GetData; every other interface operation keeps the failing default, so dense
// matrices are filled entry by entry (operator() of the packed and diagonal kinds,
// Address of the general and 3 x 3 kinds), never by the potential-pair assembly.
//
// File forms: Write/Read use a 32-bit size, then size values in storage order (16
// bytes real then imaginary for complex). Print writes "Matrix::\n", then one line per
// row of "%12.5e  " per entry ("%12.5e  %12.5e  " for complex).

// A rows x columns matrix, row-major: a(i, j) at values[i * columns + j].
template <class T>
class VX_DenseMatrix : public virtual VX_Matrix<T> {
 public:
  // rows x columns zero values, owned.
  VX_DenseMatrix(int rows, int columns);
  ~VX_DenseMatrix() override;
  VX_DenseMatrix(const VX_DenseMatrix&) = delete;
  VX_DenseMatrix& operator=(const VX_DenseMatrix&) = delete;

  // The stored value of a(i, j) and its position. The general and 3 x 3 kinds are
  // row-major; the packed and diagonal kinds give their own positions.
  virtual T* Address(int i, int j) { return values + Index(i, j); }
  virtual const T* Address(int i, int j) const { return values + Index(i, j); }
  // Multiplies every stored value by factor (never conjugated); the interface's
  // operator*= is not provided.
  virtual VX_DenseMatrix<T>& Scale(const T& factor);
  virtual int Index(int i, int j) const { return i * columns + j; }

  // Sets every stored value to 0; `from` is not used.
  void Zero(int from = 0) override;
  // y = factor A x, or y += factor A x when add: per row i (y_i = 0 first unless add),
  // y_i = (factor a(i, j)) x_j + y_i for j in order. x needs at least `columns`
  // entries, y at least `rows`.
  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  // y = factor A^T x, or y += factor A^T x when add (y cleared entirely first unless
  // add): per row i, t = factor x_i, y_j = a(i, j) t + y_j.
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;

  // The file must be open.
  void Write(VX_BinaryFile& f) const override;
  // Reads the stored size and that many values into the existing storage (count is
  // not used). A stored size that is negative or beyond the allocated length is
  // refused: nothing more is read and the matrix is unchanged. Returns true when the
  // size was accepted and at least one value was read.
  bool Read(VX_BinaryFile& f, int count = 0) override;
  void Print(VX_TextFile& f) const override;

  int GetNumRows() const override { return rows; }
  uint64_t GetSize() const override { return static_cast<uint64_t>(size); }
  T* GetData() override { return values; }
  const T* GetData() const override { return values; }
  T Value(int i, int j) const override { return values[i * columns + j]; }

  int GetNumColumns() const { return columns; }

 protected:
  // Storage of `count` values for a rows x columns matrix. With storage null the
  // values are owned and not cleared; otherwise they live in storage, which belongs to
  // the derived object.
  VX_DenseMatrix(int rows, int columns, int count, T* storage);

  T* values;      // owned unless ownsValues is false
  int size;       // number of stored values
  int allocated;  // length of the values array
  int rows;
  int columns;
  bool ownsValues;
};

// A symmetric matrix of order n with the lower triangle packed by rows:
// a(i, j) = a(j, i) at m (m + 1) / 2 + k, m = max(i, j), k = min(i, j).
template <class T>
class VX_DenseSymmetricMatrix : public VX_DenseMatrix<T>, public VX_SymmetricMatrix<T> {
 public:
  // n (n + 1) / 2 values, not cleared: call Zero or assign every entry before use.
  explicit VX_DenseSymmetricMatrix(int n);

  static int PackedIndex(int i, int j) {
    const int m = i > j ? i : j;
    const int k = i > j ? j : i;
    return m * (m + 1) / 2 + k;
  }

  T& operator()(int i, int j) override { return this->values[PackedIndex(i, j)]; }
  T operator()(int i, int j) const override { return this->values[PackedIndex(i, j)]; }
  T Value(int i, int j) const override { return this->values[PackedIndex(i, j)]; }
  int Index(int i, int j) const override { return PackedIndex(i, j); }

  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;
};

// A diagonal matrix of order n: n values d_i, every other entry 0. Only the diagonal
// has a reference; operator() and Address with i != j fail the check "false".
template <class T>
class VX_DenseDiagonalMatrix : public VX_DenseMatrix<T>, public VX_SymmetricMatrix<T> {
 public:
  // n values, not cleared.
  explicit VX_DenseDiagonalMatrix(int n);

  T& operator()(int i, int j) override {
    if (i != j) VX_UNSUPPORTED();
    return this->values[i];
  }
  T operator()(int i, int j) const override { return Value(i, j); }
  T Value(int i, int j) const override { return i == j ? this->values[i] : T(0); }
  int Index(int i, int j) const override {
    if (i != j) VX_UNSUPPORTED();
    return i;
  }

  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;
};

// A 3 x 3 row-major matrix kept inside the object (no allocation), so it can be made,
// copied and destroyed freely, also in arrays. Entries are filled through Address or
// GetData. Write gives a text block: "VX_3dMatrix\n", then per row
// "  %15.5e  %15.5e %15.5e\n".
class VX_3dMatrix : public VX_DenseMatrix<double>, public VX_SquareMatrix<double> {
 public:
  // Values not cleared.
  VX_3dMatrix() : VX_DenseMatrix<double>(3, 3, 9, storage) {}
  VX_3dMatrix(const VX_3dMatrix& m);
  VX_3dMatrix& operator=(const VX_3dMatrix& m);

  double Value(int i, int j) const override { return values[3 * i + j]; }
  int GetNumRows() const override { return 3; }
  uint64_t GetSize() const override { return 9; }
  void Write(VX_BinaryFile& f) const override;

 private:
  double storage[9];
};

extern template class VX_DenseMatrix<double>;
extern template class VX_DenseMatrix<std::complex<double>>;
extern template class VX_DenseSymmetricMatrix<double>;
extern template class VX_DenseSymmetricMatrix<std::complex<double>>;
extern template class VX_DenseDiagonalMatrix<double>;
