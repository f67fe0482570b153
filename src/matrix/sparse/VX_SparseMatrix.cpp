/*
 * Stores and combines the values of a compressed-row matrix, real or complex, whose pattern lives
 * in a separate profile. An operation either asks the profile for the position of one pair (i, j)
 * or walks the positions of a row, and uses the same position in A. Walks over the raw pattern
 * pass CheckPattern first, directly or through CheckRow or StartProduct, because the kernels check
 * nothing. A nonzero allocateSize marks A as owned, which Free and the destructor rely on. A
 * matrix built from parts needs SetProfile before its pattern can be used.
 */
#include "matrix/sparse/VX_SparseMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_SparseMatrixKernels.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/vector/VX_VectorKernels.h"

void vx_sparse_kernel::unscalable_row(const char* matrix, int row) {
  stop_runf(1, StopLog::errors, "*** %s::ScaleSymmetric: row %d has a zero diagonal and no non-zero coupling; "
               "the matrix cannot be scaled\n",
               matrix, row);
}

namespace {

// Allocation and release must pass the same name to the named allocator.
const char* const values_name = "VX_SparseMatrix<T>::A";

using Complex = std::complex<double>;
using vx_kernel::multiply;

// Rows 0 .. n-1 of y = factor A x (+ y), x and y of any vector kind.
template <class T>
void multiply_through_interface(int n, const unsigned long long* heads, const unsigned int* cols,
                                const T* A, const VX_Vector<T>& x, VX_Vector<T>& y,
                                const T& factor) {
  // The result is always added to y, so the caller clears y first when it wants a plain product.
  // With values 2 and 3 in columns 0 and 2, x = (1, 5, 4), factor 2 and y[j] = 1, the sum is 14
  // and y[j] becomes 29.
  for (int j = 0; j < n; ++j) {
    T sum = T(0);
    for (unsigned long long k = heads[j]; k < heads[j + 1]; ++k) sum += multiply(x.Get(cols[k]), A[k]);
    T& yj = y.At(j);
    yj = multiply(sum, factor) + yj;
  }
}

// The overloads let ReadAndAdd serve both value types: r is real, so a complex factor 2+3i with r
// = 4 adds 8+12i.
inline void add_real_scaled(double& a, double factor, double r) { a += factor * r; }
inline void add_real_scaled(Complex& a, const Complex& factor, double r) {
  a = Complex(a.real() + factor.real() * r, a.imag() + factor.imag() * r);
}

}  // namespace

template <class T>
VX_SparseMatrix<T>::VX_SparseMatrix(VX_MatrixProfile* p)
    : dimension(p ? p->GetDimension() : 0), profile(p) {
  // The initializers tolerate a null p so that this check reports it before the body uses p.
  VX_CHECK(p);
  size = p->Columns() ? static_cast<uint64_t>(p->ColumnCount()) : 0;
  A = NewValues(size, values_name);
  allocateSize = size;
}

template <class T>
VX_SparseMatrix<T>::VX_SparseMatrix(int n, uint64_t s, uint64_t capacity, T* values)
    : dimension(n), size(s) {
  // A given array leaves allocateSize at 0, which marks it as borrowed; capacity is then ignored.
  if (values) {
    A = values;
  } else {
    A = NewValues(capacity, values_name);
    allocateSize = capacity;
  }
}

template <class T>
VX_SparseMatrix<T>::~VX_SparseMatrix() {
  if (allocateSize != 0) named_free(A, values_name);
  A = nullptr;
}

template <class T>
void VX_SparseMatrix<T>::Allocate(uint64_t n) {
  A = NewValues(n, values_name);
  size = allocateSize = n;
}

template <class T>
void VX_SparseMatrix<T>::Free() {
  if (A && allocateSize != 0) named_free(A, values_name);
  A = nullptr;
}

template <class T>
void VX_SparseMatrix<T>::Resize(uint64_t n) {
  // The comparison is with size, not allocateSize. After Resize(4) on 10 values, Resize(6) takes a
  // fresh zero array although the old one had room, and the values are lost. Free and Allocate are
  // virtual, so a kind with two arrays replaces both.
  if (n > size) {
    Free();
    Allocate(n);
  }
  size = n;
}

template <class T>
T* VX_SparseMatrix<T>::Locate(int i, int j) {
  VX_CHECK(profile);
  // With false as the last argument a missing pair comes back as a negative position instead of
  // stopping the job.
  const int k = profile->Address(i, j, false);
  return k < 0 ? nullptr : A + k;
}

template <class T>
void VX_SparseMatrix<T>::MultiplyMasked(const VX_Vector<T>&, VX_Vector<T>&, const VX_ProductMask&,
                                        bool, const T&) const {
  VX_UNSUPPORTED();
}

template <class T>
VX_SparseMatrix<T>& VX_SparseMatrix<T>::operator=(const VX_SparseMatrix& other) {
  if (this == &other) return *this;
  // Values are matched by position alone and the profiles are not compared, so both matrices must
  // share one pattern. A larger other is accepted and its surplus ignored.
  VX_CHECK(other.size >= size);
  vx_kernel::copy(A, other.A, static_cast<int>(size));
  return *this;
}

template <class T>
VX_SparseMatrix<T>& VX_SparseMatrix<T>::operator+=(const VX_SparseMatrix& other) {
  VX_CHECK(other.size >= size);
  vx_kernel::add(A, other.A, static_cast<int>(size));
  return *this;
}

template <class T>
void VX_SparseMatrix<T>::AddScaled(const VX_Matrix<T>& other, const T& a) {
  // Stricter than +=: the sizes must be equal.
  VX_CHECK(size==other.GetSize());
  vx_kernel::add_scaled(A, a, other.GetData(), static_cast<int>(size));
}

template <class T>
void VX_SparseMatrix<T>::CopyValues(const VX_SparseMatrix& other) {
  VX_CHECK(other.GetSize() >= GetSize());
  vx_kernel::copy(A, other.A, static_cast<int>(GetSize()));
}

template <class T>
void VX_SparseMatrix<T>::SeekBack(VX_BinaryFile&) {}

template <class T>
double VX_SparseMatrix<T>::RowMaxScaled(int row, const double* D, bool skipLast) const {
  CheckRow(row);
  const unsigned long long* heads = RowHeads();
  const unsigned int* cols = Columns();
  unsigned long long end = heads[row + 1];
  // The test protects an empty row: for heads[row] = 0 the unsigned end would wrap round to a huge
  // position and the loop would leave the array.
  if (skipLast && end > heads[row]) --end;
  double largest = 0.0;
  for (unsigned long long k = heads[row]; k < end; ++k) {
    // Values 2, -3, 10 with factors 0.5, 2, 1 give 1, 6, 10: the result is 10, or 6 with skipLast.
    largest = std::max(largest, std::abs(A[k] * D[cols[k]]));
  }
  return largest;
}

template <class T>
void VX_SparseMatrix<T>::ScaleRow(int row, const T& s, const double* D) {
  CheckRow(row);
  const unsigned long long* heads = RowHeads();
  const unsigned int* cols = Columns();
  for (unsigned long long k = heads[row]; k < heads[row + 1]; ++k) {
    A[k] = multiply(s * D[cols[k]], A[k]);
  }
}

// Undoes ScaleRow, up to rounding, when given the same s and D; no s D[column] may be zero. With s
// = 2 and D = 0.25, ScaleRow turns 8 into 4 and 4 / 0.5 gives 8 again.
template <class T>
void VX_SparseMatrix<T>::UnscaleRow(int row, const T& s, const double* D) {
  CheckRow(row);
  const unsigned long long* heads = RowHeads();
  const unsigned int* cols = Columns();
  for (unsigned long long k = heads[row]; k < heads[row + 1]; ++k) A[k] = A[k] / (s * D[cols[k]]);
}

template <class T>
VX_Matrix<T>& VX_SparseMatrix<T>::operator*=(const T& a) {
  vx_kernel::scale(A, a, static_cast<int>(size));
  return *this;
}

template <class T>
void VX_SparseMatrix<T>::Zero(int from) {
  CheckPattern();
  VX_CHECK(from >= 0);
  // The end comes from the row heads, so values stored beyond the pattern keep their content. With
  // 10 entries, from = 4 clears positions 4 to 9, and from = 10 clears nothing.
  const uint64_t entries = dimension > 0 ? RowHeads()[dimension] : 0;
  if (static_cast<uint64_t>(from) < entries) {
    vx_kernel::zero(A + from, static_cast<int>(entries - static_cast<uint64_t>(from)));
  }
}

template <class T>
void VX_SparseMatrix<T>::AddValue(int i, int j, const T& v) {
  VX_CHECK(profile);
  A[profile->Address(i, j, true)] += v;
}

template <class T>
bool VX_SparseMatrix<T>::StartProduct(const VX_Vector<T>& x, VX_Vector<T>& y, bool add) const {
  // The kernels write y while later rows still read x, so the two must be different objects.
  VX_CHECK(&x != &y);
  // Tested before CheckPattern, so a matrix without values needs no profile.
  if (size == 0) {
    if (!add) y.Zero();
    return false;
  }
  CheckPattern();
  return true;
}

template <class T>
void VX_SparseMatrix<T>::Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                  const T& factor) const {
  if (!StartProduct(x, y, add)) return;
  const int n = GetNumRows();
  const int ny = y.GetDimension();
  VX_CHECK(ny >= n);
  const auto* dx = dynamic_cast<const VX_DenseVector<T>*>(&x);
  auto* dy = dynamic_cast<VX_DenseVector<T>*>(&y);
  if (dx && dy) {
    // The rows overwrite y[0 .. n-1] themselves; only entries past them are cleared.
    if (!add) vx_kernel::zero(dy->GetData() + n, ny - n);
    vx_sparse_kernel::multiply_rows(n, RowHeads(), Columns(), A, dx->GetData(), dy->GetData(), add,
                                    factor);
  } else {
    // multiply_through_interface only adds, so here the whole of y is cleared, not just its tail.
    if (!add) y.Zero();
    multiply_through_interface(n, RowHeads(), Columns(), A, x, y, factor);
  }
}

template <class T>
void VX_SparseMatrix<T>::MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                            const T& factor) const {
  if (!StartProduct(x, y, add)) return;
  const int n = GetNumRows();
  VX_CHECK(x.GetDimension() >= n);
  const T* xv = x.GetData();
  T* yv = y.GetData();
  // Each row scatters into the columns it holds, so no row can start a y entry from 0 by itself;
  // all of y is cleared beforehand.
  if (!add) y.Zero();
  vx_sparse_kernel::multiply_transposed_rows(n, RowHeads(), Columns(), A, xv, yv, factor);
}

template <class T>
void VX_SparseMatrix<T>::AddToRow(int r, const VX_SparseVector<T>& v, const T& factor) {
  const VX_SparseVectorProfile* index = v.GetIndex();
  const int m = index ? index->NumEntries() : 0;
  if (m == 0) return;
  CheckPattern();
  VX_CHECK(r >= 0 && r < dimension);
  const unsigned long long* row = RowHeads();
  const unsigned int* cols = Columns();
  const T* values = v.Values();
  // One cursor moves forward through the row for all entries of v. In a row with columns 1, 4, 7,
  // the indices 1, 7 match at the first and third position; 7, 4 would run past the row's end and
  // fail the check, after the value for 7 was already added.
  unsigned long long j = row[r];
  for (int e = 0; e < m; ++e) {
    const unsigned int c = (*index)[e];
    while (j < row[r + 1] && cols[j] != c) ++j;
    VX_CHECK(j<row[r+1]);
    A[j] += multiply(factor, values[e]);
    ++j;
  }
}

template <class T>
void VX_SparseMatrix<T>::Write(VX_BinaryFile& f) const {
  VX_CHECK(f.Stream());
  if (size > 0) f.WriteValues(A, sizeof(T), static_cast<size_t>(size));
}

template <class T>
bool VX_SparseMatrix<T>::Read(VX_BinaryFile& f, int count) {
  VX_CHECK(f.Stream());
  VX_CHECK(count >= 0);
  // Zero stands for all stored values, so a caller cannot ask for an empty read of a matrix that
  // has some.
  const uint64_t n = count == 0 ? size : static_cast<uint64_t>(count);
  VX_CHECK(n <= size);
  if constexpr (std::is_same<T, double>::value) {
    // Straight into the values: a restored step matrix is read at every Newton
    // iteration, and a copy through chunks costs a system call per 16 KB.
    return n == 0 || std::fread(A, sizeof(double), static_cast<size_t>(n), f.Stream()) == n;
  }
  // Reached for complex values: each 8-byte number becomes a real part, and T(r) sets the
  // imaginary part to 0.
  const uint64_t got = ReadChunks<double>(f.Stream(), n, [this](uint64_t k, double r) { A[k] = T(r); });
  return got == n;
}

template <class T>
void VX_SparseMatrix<T>::ReadAndAdd(VX_BinaryFile& f, const T& factor) {
  VX_CHECK(f.Stream());
  ReadChunks<double>(f.Stream(), size,
                     [this, &factor](uint64_t k, double r) { add_real_scaled(A[k], factor, r); });
}

template <class T>
void VX_SparseMatrix<T>::Print(VX_TextFile& f) const {
  FILE* stream = f.Stream();
  VX_CHECK(stream);
  std::fprintf(stream, "%s  size=%d\n", GetName(), static_cast<int>(size));
  if (size == 0) return;
  CheckPattern();
  const unsigned long long* heads = RowHeads();
  const unsigned int* cols = Columns();
  for (int i = 0; i < profile->GetDimension(); ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      std::fprintf(stream, " ( %d  %d )  ", i, static_cast<int>(cols[k]));
      PrintValue(stream, A[k]);
      std::fputc('\n', stream);
    }
  }
}

template <class T>
T* VX_SparseMatrix<T>::GetUpperValues() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_SparseMatrix<T>::GetUpperValues() const {
  VX_UNSUPPORTED();
}

template <class T>
T VX_SparseMatrix<T>::Value(int i, int j) const {
  VX_CHECK(profile);
  return A[profile->Address(i, j, true)];
}

template <class T>
void VX_SparseMatrix<T>::CheckPattern() const {
  VX_CHECK(profile);
  VX_CHECK(profile->GetDimension() >= dimension);
  if (dimension > 0) {
    VX_CHECK(profile->RowHeadData());
    // The last row head is the entry count, so this one comparison keeps every position of the
    // rows below size.
    VX_CHECK(profile->RowHeadData()[dimension] <= size);
  }
}

template <class T>
T* VX_SparseMatrix<T>::NewValues(uint64_t n, const char* name) {
  // An empty matrix holds a null A, which is why Write tests size before passing A on.
  if (n == 0) return nullptr;
  return static_cast<T*>(named_calloc(static_cast<size_t>(n), sizeof(T), name));
}

template <class T>
void VX_SparseMatrix<T>::CheckRow(int row) const {
  CheckPattern();
  VX_CHECK(row >= 0 && row < dimension);
}

template <class T>
void VX_SparseMatrix<T>::PrintValue(FILE* stream, double v) {
  std::fprintf(stream, " %15.5e ", v);
}

template <class T>
void VX_SparseMatrix<T>::PrintValue(FILE* stream, const Complex& v) {
  std::fprintf(stream, " %15.5e  %15.5e ", v.real(), v.imag());
}

template <class T>
void VX_SparseSquareMatrix<T>::SetProfileAndValues(VX_MatrixProfile*, T*, T*) {}

// The member definitions are visible only here, so another value type needs its own instantiation
// here and a matching extern declaration in the header to link.
template class VX_SparseMatrix<double>;
template class VX_SparseMatrix<std::complex<double>>;
template class VX_SparseSquareMatrix<double>;
template class VX_SparseSquareMatrix<std::complex<double>>;
