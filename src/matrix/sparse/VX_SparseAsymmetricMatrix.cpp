/*
 * Stores a square sparse matrix with a symmetric pattern but unsymmetric values as two parallel
 * arrays over one profile. Index k names a pair of mirrored positions: Alower[k] holds the value
 * on or below the diagonal, Aupper[k] the one on or above it, so a diagonal value is kept twice
 * and the two copies must agree. Alower is the base class's array under another name, while the
 * upper array is allocated and released here. Changes to the whole matrix therefore run over both
 * arrays with the same indices.
 */
#include "matrix/sparse/VX_SparseAsymmetricMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_MatrixScaler.h"
#include "matrix/sparse/VX_SparseMatrixKernels.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

// Used both to obtain and to release the upper array, so the two calls agree on the name.
const char* const upper_name = "VX_SparseAsymmetricMatrix::Aupper";

using Complex = std::complex<double>;
using vx_kernel::multiply;

}  // namespace

template <class T>
VX_SparseAsymmetricMatrix<T>::VX_SparseAsymmetricMatrix(VX_MatrixProfile* p)
    : VX_SparseSquareMatrix<T>(p) {
  VX_MatrixProfile* profile = this->profile;
  // One index serves (i, j) and (j, i), which works only when the pattern is symmetric.
  VX_CHECK(profile->IsSymmetric());
  Alower = this->A;
  Aupper = ownUpper = this->NewValues(this->allocateSize, upper_name);
}

template <class T>
VX_SparseAsymmetricMatrix<T>::VX_SparseAsymmetricMatrix(int n, uint64_t s, uint64_t capacity,
                                                        T* lower, T* upper)
    : VX_SparseSquareMatrix<T>(n, s, capacity, lower) {
  Alower = this->A;
  // With caller-supplied lower values, or no capacity, the upper pointer is taken as given and
  // ownUpper is not set, so the destructor does not free the caller's array. Otherwise the upper
  // argument is ignored and an array of the given capacity is allocated.
  if (lower || capacity == 0) {
    Aupper = upper;
    this->allocateSize = 0;
  } else {
    Aupper = ownUpper = this->NewValues(capacity, upper_name);
  }
}

template <class T>
VX_SparseAsymmetricMatrix<T>::~VX_SparseAsymmetricMatrix() {
  // Releases ownUpper rather than Aupper, because Aupper may point at an array that belongs to the
  // caller.
  named_free(ownUpper, upper_name);
  ownUpper = Aupper = nullptr;
}

template <class T>
VX_SparseAsymmetricMatrix<T>& VX_SparseAsymmetricMatrix<T>::operator=(
    const VX_SparseAsymmetricMatrix& other) {
  VX_SparseMatrix<T>::operator=(other);
  return *this;
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::Allocate(uint64_t n) {
  VX_SparseMatrix<T>::Allocate(n);
  // The base call sets up A anew, so Alower has to be taken from it again afterwards.
  Alower = this->A;
  Aupper = ownUpper = this->NewValues(n, upper_name);
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::Free() {
  VX_SparseMatrix<T>::Free();
  named_free(ownUpper, upper_name);
  // Alower named the array the base has just dealt with, so it is cleared too; a null ownUpper
  // keeps the destructor from releasing the upper array a second time.
  ownUpper = Alower = Aupper = nullptr;
}

// Adds one set of values to both halves, as fits a symmetric contribution: a = 2 and values[k] = 3
// raise Alower[k] and Aupper[k] by 6 each. The other matrix must use the same entry order, since
// entries are matched by index alone.
template <class T>
void VX_SparseAsymmetricMatrix<T>::AddScaled(const VX_Matrix<T>& other, const T& a) {
  const uint64_t n = other.GetSize();
  VX_CHECK(this->size>= n);
  const T* values = other.GetValues();
  for (uint64_t k = 0; k < n; ++k) {
    const T c = multiply(a, values[k]);
    Alower[k] += c;
    Aupper[k] += c;
  }
}

// This matrix's size sets how many entries are copied; the source may hold more. The count passes
// through int, so the size must fit in one.
template <class T>
void VX_SparseAsymmetricMatrix<T>::CopyValues(const VX_SparseMatrix<T>& other) {
  const int n = static_cast<int>(this->GetSize());
  VX_CHECK(other.GetSize() >= this->GetSize());
  vx_kernel::copy(Alower, other.GetValues(), n);
  vx_kernel::copy(Aupper, other.GetUpperValues(), n);
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::SeekBack(VX_BinaryFile& f) {
  VX_CHECK(f.Stream());
  const off_t distance = static_cast<off_t>(4 * this->size * sizeof(T));
  fseeko(f.Stream(), -distance, SEEK_CUR);
}

// Takes the largest magnitude of value times column factor over both arrays. The factor of the row
// itself is not applied, and the unnamed flag has no effect. The result is 0 if no entry is
// visited.
template <class T>
double VX_SparseAsymmetricMatrix<T>::RowMaxScaled(int row, const double* D, bool) const {
  this->CheckRow(row);
  const unsigned long long* heads = this->RowHeads();
  const unsigned int* cols = this->Columns();
  double largest = 0.0;
  for (unsigned long long k = heads[row]; k + 1 < heads[row + 1]; ++k) {
    largest = std::max(largest, std::abs(Alower[k] * D[cols[k]]));
    largest = std::max(largest, std::abs(Aupper[k] * D[cols[k]]));
  }
  return largest;
}

// Shared by ScaleRow and UnscaleRow so that both build the same combined factor, s times the
// column's D. With s = 2 and D = 3, a value of 5 scales to 30 and unscales to 5 again. For
// unscaling, that factor must be nonzero.
template <class T>
template <class Op>
void VX_SparseAsymmetricMatrix<T>::ApplyToRow(int row, const T& s, const double* D, Op op) {
  this->CheckRow(row);
  const unsigned long long* heads = this->RowHeads();
  const unsigned int* cols = this->Columns();
  for (unsigned long long k = heads[row]; k < heads[row + 1]; ++k) {
    const T f = s * D[cols[k]];
    Alower[k] = op(Alower[k], f);
    Aupper[k] = op(Aupper[k], f);
  }
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::ScaleRow(int row, const T& s, const double* D) {
  ApplyToRow(row, s, D, [](const T& value, const T& f) { return multiply(f, value); });
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::UnscaleRow(int row, const T& s, const double* D) {
  ApplyToRow(row, s, D, [](const T& value, const T& f) { return value / f; });
}

// Points the matrix at outside arrays without taking ownership: ownUpper keeps its old value, so
// an upper array allocated here earlier is still the one released later.
template <class T>
void VX_SparseAsymmetricMatrix<T>::SetProfileAndValues(VX_MatrixProfile* p, T* lower, T* upper) {
  this->profile = p;
  Alower = lower;
  Aupper = upper;
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::FixRows(const char* flags) {
  this->CheckPattern();
  vx_sparse_kernel::fix_rows<T>(this->dimension, this->RowHeads(), flags, Alower, Aupper);
}

template <class T>
VX_SparseAsymmetricMatrix<T>& VX_SparseAsymmetricMatrix<T>::MultiplyValues(const T& a) {
  const int n = static_cast<int>(this->size);
  vx_kernel::scale(Alower, a, n);
  vx_kernel::scale(Aupper, a, n);
  return *this;
}

// Here n counts stored entries, not rows, and both matrices must have at least that many.
template <class T>
void VX_SparseAsymmetricMatrix<T>::CopyBothFrom(const VX_SquareMatrix<T>& src, int n) {
  VX_CHECK(n >= 0);
  VX_CHECK(static_cast<uint64_t>(n) <= this->size && static_cast<uint64_t>(n) <= src.GetSize());
  vx_kernel::copy(Alower, src.GetValues(), n);
  vx_kernel::copy(Aupper, src.GetUpperValues(), n);
}

template <class T>
T* VX_SparseAsymmetricMatrix<T>::ValueAddress(int i, int j) {
  VX_CHECK(this->profile);
  const int k = this->profile->Address(i, j, true);
  // A diagonal position yields the address in Alower, so a write through it does not reach the
  // copy in Aupper.
  return i < j ? Aupper + k : Alower + k;
}

template <class T>
VX_Matrix<T>& VX_SparseAsymmetricMatrix<T>::operator*=(const T& a) {
  MultiplyValues(a);
  return *this;
}

// The start is an entry index, not a row. With 10 entries and from = 4, entries 4 to 9 are cleared
// in both arrays; a start of 10 or more changes nothing.
template <class T>
void VX_SparseAsymmetricMatrix<T>::Zero(int from) {
  this->CheckPattern();
  VX_CHECK(from >= 0);
  const int n = this->dimension;
  const uint64_t entries = n > 0 ? this->RowHeads()[n] : 0;
  if (static_cast<uint64_t>(from) < entries) {
    const int count = static_cast<int>(entries - static_cast<uint64_t>(from));
    vx_kernel::zero(Alower + from, count);
    vx_kernel::zero(Aupper + from, count);
  }
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::AddValue(int i, int j, const T& v) {
  // Only positions with both indices below firstRow are dropped silently: for firstRow = 3, (1, 2)
  // is ignored but (1, 4) is stored.
  if (i < this->firstRow && j < this->firstRow) return;
  VX_CHECK(this->profile);
  const int k = this->profile->Address(i, j, true);
  // The two tests overlap at i == j on purpose, keeping both diagonal copies equal. AddValue(5, 2,
  // v) changes Alower alone.
  if (i >= j) Alower[k] += v;
  if (j >= i) Aupper[k] += v;
}

// Unlike AddValue, adds v to both mirrored positions whatever the order of i and j, so one call
// covers a symmetric pair and must not be repeated for (j, i).
template <class T>
void VX_SparseAsymmetricMatrix<T>::Add(int i, int j, const T& v) {
  if (i < this->firstRow && j < this->firstRow) return;
  VX_CHECK(this->profile);
  const int k = this->profile->Address(i, j, true);
  Alower[k] += v;
  Aupper[k] += v;
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::Multiply(const VX_Vector<T>&, VX_Vector<T>&, bool,
                                            const T&) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::MultiplyTransposed(const VX_Vector<T>&, VX_Vector<T>&, bool,
                                                      const T&) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::ScaleSymmetric(VX_MatrixScaler<T>& scaler) {
  double* D = scaler.GetD();
  VX_CHECK(D);
  this->CheckPattern();
  const int row = vx_sparse_kernel::scale_symmetric<T>(this->dimension, this->RowHeads(),
                                                       this->Columns(), D, Alower, Aupper);
  // A row number of 0 or more from the kernel names the row that could not be scaled; a negative
  // result means there was none.
  if (row >= 0) vx_sparse_kernel::unscalable_row("VX_SparseAsymmetricMatrix", row);
}

// Expects the factors that ScaleSymmetric used to be still in the scaler. A fromRow above 0 is
// passed on as the first row for the kernel to handle.
template <class T>
void VX_SparseAsymmetricMatrix<T>::Unscale(VX_MatrixScaler<T>& scaler, int fromRow) {
  const double* D = scaler.GetD();
  VX_CHECK(D);
  VX_CHECK(fromRow >= 0);
  this->CheckPattern();
  vx_sparse_kernel::unscale_symmetric<T>(fromRow, this->dimension, this->RowHeads(), this->Columns(),
                                         D, Alower, Aupper);
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::SetValue(int i, int j, const T& v) {
  if (i < this->firstRow && j < this->firstRow) return;
  VX_CHECK(this->profile);
  const int k = this->profile->Address(i, j, true);
  if (i == j) {
    // Both diagonal copies are set together so that they stay equal.
    Alower[k] = Aupper[k] = v;
  } else if (j < i) {
    Alower[k] = v;
  } else {
    Aupper[k] = v;
  }
}

// Writes the whole lower block, then the whole upper block, with no header or count, so a reader
// must know the size beforehand. Read and ReadAndAdd expect this order.
template <class T>
void VX_SparseAsymmetricMatrix<T>::Write(VX_BinaryFile& f) const {
  VX_CHECK(f.Stream());
  const size_t n = static_cast<size_t>(this->size);
  if (n == 0) return;
  f.WriteValues(Alower, sizeof(T), n);
  f.WriteValues(Aupper, sizeof(T), n);
}

// A count of 0 means the full size. The upper values are expected directly after the n lower ones,
// so n must match the block length in the file. On a false result the arrays may already be partly
// overwritten.
template <class T>
bool VX_SparseAsymmetricMatrix<T>::Read(VX_BinaryFile& f, int count) {
  VX_CHECK(f.Stream());
  VX_CHECK(count >= 0);
  const uint64_t n = count == 0 ? this->size : static_cast<uint64_t>(count);
  VX_CHECK(n <= this->size);
  if (n == 0) return true;
  const size_t lower = std::fread(Alower, sizeof(T), static_cast<size_t>(n), f.Stream());
  if (lower < n) return false;
  return std::fread(Aupper, sizeof(T), static_cast<size_t>(n), f.Stream()) == n;
}

template <class T>
void VX_SparseAsymmetricMatrix<T>::ReadAndAdd(VX_BinaryFile& f, const T& factor) {
  VX_CHECK(f.Stream());
  const uint64_t n = this->size;
  T* lower = Alower;
  T* upper = Aupper;
  const uint64_t got = this->template ReadChunks<T>(
      f.Stream(), n, [lower, &factor](uint64_t k, const T& v) { lower[k] += multiply(factor, v); });
  // After a short lower block the stream is not at the upper values, so Aupper is left as it was.
  // The caller gets no result to tell this apart from a full read.
  if (got < n) return;
  this->template ReadChunks<T>(
      f.Stream(), n, [upper, &factor](uint64_t k, const T& v) { upper[k] += multiply(factor, v); });
}

// Lists entries by storage index, not by row and column: each line holds k, then the lower and the
// upper value.
template <class T>
void VX_SparseAsymmetricMatrix<T>::Print(VX_TextFile& f) const {
  FILE* stream = f.Stream();
  VX_CHECK(stream);
  std::fputs("VX_SparseAsymmetricMatrix<T>\n", stream);
  for (uint64_t k = 0; k < this->size; ++k) {
    std::fprintf(stream, "%d ", static_cast<int>(k));
    this->PrintValue(stream, Alower[k]);
    this->PrintValue(stream, Aupper[k]);
    std::fputc('\n', stream);
  }
}

template class VX_SparseAsymmetricMatrix<double>;
template class VX_SparseAsymmetricMatrix<std::complex<double>>;
