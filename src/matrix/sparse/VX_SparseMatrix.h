#pragma once

#include <complex>
#include <cstdint>
#include <cstdio>

#include "matrix/vector/VX_Matrix.h"
#include "matrix/sparse/VX_MatrixProfile.h"

// Which couplings a masked product keeps: one flag byte per row and a value m (see
// VX_SparseSymmetricMatrix::MultiplyMasked). The flags are not owned.
struct VX_ProductMask {
  int value = 0;
  const unsigned char* flags = nullptr;
};

// Values of a sparse matrix in the order of a compressed-row profile: A[k] belongs to
// the (row, column) pair at position k of the profile, and row i occupies positions
// rowHeads[i] .. rowHeads[i+1] - 1. This is the storage and the common operations of
// every sparse matrix; used directly for the off-diagonal blocks of block matrices and
// as the base of the square, symmetric and asymmetric kinds.
//
// The profile is never owned. The value array is owned when allocateSize is not 0
// (taken from the named allocator as "VX_SparseMatrix<T>::A", zero-filled); otherwise
// it belongs to someone else. Positions are 32-bit, so a matrix holds fewer than 2^31
// values. Products run over the raw arrays and allocate nothing.
template <class T>
class VX_SparseMatrix : public virtual VX_Matrix<T> {
 public:
  // Over profile p: one zero value per stored entry of p, owned.
  explicit VX_SparseMatrix(VX_MatrixProfile* p);
  // From parts: n rows, s stored values, no profile yet (SetProfile). With `values` the
  // matrix works on that array and does not own it; otherwise it owns a new zero
  // array of `capacity` values (none for capacity 0).
  VX_SparseMatrix(int n, uint64_t s, uint64_t capacity, T* values);
  ~VX_SparseMatrix() override;
  VX_SparseMatrix(const VX_SparseMatrix&) = delete;

  // A new owned zero array of n values; size = allocateSize = n. An array held before
  // is not released here (Free does that).
  virtual void Allocate(uint64_t n);
  // Releases the value array when the matrix owns it and forgets it in any case
  // (an array that belongs to someone else is never released). size and allocateSize
  // stay.
  virtual void Free();
  // n > size: Free, then Allocate(n) (the values start again at zero). Then size = n,
  // so a smaller n only lowers size.
  virtual void Resize(uint64_t n);
  // Address of the stored (i, j), or null when the profile lacks it.
  virtual T* Locate(int i, int j);
  // Address of value k (not checked).
  virtual T* At(int k) { return A + k; }
  virtual const T* At(int k) const { return A + k; }
  // First row taken by the products and assignments of the symmetric and asymmetric
  // kinds (0 after construction).
  virtual void SetFirstRow(int r) { firstRow = r; }
  // The masked symmetric product; only the symmetric kind supports it.
  virtual void MultiplyMasked(const VX_Vector<T>& x, VX_Vector<T>& y, const VX_ProductMask& mask,
                              bool add, const T& factor) const;
  // A[k] = other.A[k], and A[k] += other.A[k], for k < size (other holds as many).
  virtual VX_SparseMatrix& operator=(const VX_SparseMatrix& other);
  virtual VX_SparseMatrix& operator+=(const VX_SparseMatrix& other);
  // A[k] += a other.GetData()[k]; both hold the same number of values.
  virtual void AddScaled(const VX_Matrix<T>& other, const T& a);
  // The first GetSize() values of other, byte for byte.
  virtual void CopyValues(const VX_SparseMatrix& other);
  // Moves an open file back over stored values; nothing here.
  virtual void SeekBack(VX_BinaryFile& f);
  // Largest |A[k] D[column of k]| over the row's positions (the last one left out with
  // skipLast); 0 for none. D holds one real factor per column.
  virtual double RowMaxScaled(int row, const double* D, bool skipLast) const;
  // A[k] = (s D[column of k]) A[k], and A[k] = A[k] / (s D[column of k]), along the row.
  virtual void ScaleRow(int row, const T& s, const double* D);
  virtual void UnscaleRow(int row, const T& s, const double* D);
  // The class name printed by Print.
  virtual const char* GetName() const { return "VX_SparseMatrix"; }

  VX_Matrix<T>& operator*=(const T& a) override;
  // Values from position `from` to the profile's entry count become zero.
  void Zero(int from) override;
  // A[position of (i, j)] += v; a pair the profile lacks stops the job.
  void AddValue(int i, int j, const T& v) override;
  // y = factor A x (y += factor A x when add), each row summed in position order. With
  // two dense vectors the product runs over the raw arrays; other vector kinds are
  // reached through Get and At. A matrix without values gives y = 0 (add: y unchanged).
  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  // y = factor A^T x (y += ... when add); x and y must be dense vectors.
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;
  uint64_t GetCapacity() const override { return allocateSize; }
  // Adds factor v into row r. v's indices must be columns of row r in the row's order
  // (ascending); otherwise the check "j<row[r+1]" fails.
  void AddToRow(int r, const VX_SparseVector<T>& v, const T& factor) override;
  // The size values, as in memory (8 or 16 bytes each), no header.
  void Write(VX_BinaryFile& f) const override;
  // Reads count (0: size) 8-byte real values into A; a complex matrix takes them as
  // real parts with imaginary parts 0. Returns false when fewer values arrive (the rest
  // of A is left as it was). count must not exceed size.
  bool Read(VX_BinaryFile& f, int count) override;
  // Reads size 8-byte real values r and adds factor r to A (a complex factor scales
  // both parts).
  void ReadAndAdd(VX_BinaryFile& f, const T& factor) override;
  // "<name>  size=<size>", then " ( i  j )  " and the value for each stored entry.
  void Print(VX_TextFile& f) const override;
  // Takes another pattern; values, size and dimension stay.
  void SetProfile(VX_MatrixProfile* p) override { profile = p; }
  int GetNumRows() const override { return dimension; }
  uint64_t GetSize() const override { return size; }
  VX_MatrixProfile* GetProfile() const override { return profile; }
  T* GetValues() override { return A; }
  const T* GetValues() const override { return A; }
  T* GetUpperValues() override;
  const T* GetUpperValues() const override;
  T* GetData() override { return A; }
  const T* GetData() const override { return A; }
  // Value of the stored (i, j); a pair the profile lacks stops the job.
  T Value(int i, int j) const override;

  // The raw pattern, for kernels that walk the matrix themselves (preconditioners,
  // solvers): row heads (GetNumRows() + 1 entries) and column indices of the profile.
  const unsigned long long* RowHeads() const { return profile->RowHeadData(); }
  const unsigned int* Columns() const { return profile->ColumnData(); }
  int GetFirstRow() const { return firstRow; }

 protected:
  // Checks, once per operation, that the profile exists, covers the rows and does not
  // address more values than the matrix stores.
  void CheckPattern() const;
  // The common start of the products: x and y distinct; a matrix without values clears
  // y unless add. Tells whether there are values to multiply.
  bool StartProduct(const VX_Vector<T>& x, VX_Vector<T>& y, bool add) const;
  // CheckPattern, and that the row exists.
  void CheckRow(int row) const;
  // Reads up to count values of V from the stream in chunks and hands each one with its
  // index to take(k, value). Returns the number of values read.
  template <class V, class Take>
  static uint64_t ReadChunks(FILE* stream, uint64_t count, Take take) {
    constexpr size_t chunk = 2048;
    V buffer[chunk];
    uint64_t done = 0;
    while (done < count) {
      const size_t want = count - done < chunk ? static_cast<size_t>(count - done) : chunk;
      const size_t got = std::fread(buffer, sizeof(V), want, stream);
      for (size_t i = 0; i < got; ++i) take(done + i, buffer[i]);
      done += got;
      if (got < want) break;
    }
    return done;
  }
  // A new zero-filled array of n values from the named allocator (null for 0).
  static T* NewValues(uint64_t n, const char* name);
  // One printed value: " %15.5e " (complex: " %15.5e  %15.5e ", real part first).
  static void PrintValue(FILE* stream, double v);
  static void PrintValue(FILE* stream, const std::complex<double>& v);

  int dimension = 0;
  uint64_t size = 0;
  uint64_t allocateSize = 0;
  VX_MatrixProfile* profile = nullptr;
  T* A = nullptr;
  int firstRow = 0;
};

// A square sparse matrix; SetValue does nothing here.
template <class T>
class VX_SparseSquareMatrix : public VX_SparseMatrix<T>, public VX_SquareMatrix<T> {
 public:
  using VX_SparseMatrix<T>::VX_SparseMatrix;
  using VX_SparseMatrix<T>::operator=;

  // Re-points the profile and the value arrays without copying (upper: the second
  // triangle of the asymmetric kind); nothing here.
  virtual void SetProfileAndValues(VX_MatrixProfile* p, T* lower, T* upper = nullptr);
  // Imposes fixed values on the flagged rows (flags[i] != 0).
  virtual void FixRows(const char* flags) = 0;

  void SetValue(int, int, const T&) override {}
};

extern template class VX_SparseMatrix<double>;
extern template class VX_SparseMatrix<std::complex<double>>;
extern template class VX_SparseSquareMatrix<double>;
extern template class VX_SparseSquareMatrix<std::complex<double>>;
