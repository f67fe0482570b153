/*
 * Carries out the products, scaling, file transfer and printing of small dense matrices. Each
 * product pairs one of two kernels, plain or transposed, with a row visitor that knows the storage
 * layout, so the arithmetic is written once and another layout needs only its visitor. The kernels
 * work on raw arrays when both vectors are dense and otherwise go through the vector interface,
 * adding the terms in the same order.
 */
#include "matrix/dense/VX_DenseMatrix.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

using vx_kernel::multiply;

// The contiguous values of a dense vector, or null for other families (which are then
// reached entry by entry). The exact dense type is recognised without a cast search.
template <class T>
T* dense_values(const VX_Vector<T>& v) {
  using Dense = VX_DenseVector<T>;
  // The qualified call skips virtual dispatch, which is right only for the exact type; a derived
  // vector takes the cast below and its own GetData. Constness is dropped so that one helper
  // serves both x, which is only read, and y, which is written.
  if (typeid(v) == typeid(Dense)) return const_cast<T*>(static_cast<const Dense&>(v).Dense::GetData());
  const auto* d = dynamic_cast<const Dense*>(&v);
  return d ? const_cast<T*>(d->GetData()) : nullptr;
}

// Whether n values at x and m values at y share memory.
template <class T>
bool overlap(const T* x, int n, const T* y, int m) {
  // Both ranges are half-open, so arrays that merely touch do not overlap: with x at 0 .. 2 and y
  // starting at 3, y < x + 3 is false.
  return x < y + m && y < x + n;
}

// y = factor A x or y += factor A x for a rows x columns matrix; row(i, visit) calls
// visit(j, a(i, j)) for j = 0 .. columns - 1 in order. Every term is added as
// y_i = (factor a(i, j)) x_j + y_i; when x and y share memory each x_j is read when
// its term is added, as the entry-by-entry rule reads it.
template <class T, class Row>
void multiply_kernel(int rows, int columns, Row row, const VX_Vector<T>& x, VX_Vector<T>& y,
                     bool add, const T& factor) {
  VX_CHECK(x.GetDimension() >= columns && y.GetDimension() >= rows);
  const T* xv = dense_values(x);
  T* yv = dense_values(y);
  // This path keeps y_i in a local sum until its row is done. If x shared memory with y, later
  // terms of the row would miss the partial sums, hence the overlap test.
  if (xv && yv && !overlap(xv, columns, yv, rows)) {
    for (int i = 0; i < rows; ++i) {
      T s = add ? yv[i] : T(0);
      row(i, [&s, xv, &factor](int j, const T& a) { s = multiply(multiply(factor, a), xv[j]) + s; });
      yv[i] = s;
    }
    return;
  }
  for (int i = 0; i < rows; ++i) {
    // Cleared row by row, not all at once: when y is also x, earlier rows must still read the
    // entries that later rows will clear.
    if (!add) y.At(i) = T(0);
    row(i, [&x, &y, i, &factor](int j, const T& a) {
      y.At(i) = multiply(multiply(factor, a), x.Get(j)) + y.At(i);
    });
  }
}

// y = factor A^T x or y += factor A^T x; y is cleared entirely first unless add. Per
// row i: t = factor x_i, y_j = a(i, j) t + y_j.
template <class T, class Row>
void multiply_transposed_kernel(int rows, int columns, Row row, const VX_Vector<T>& x,
                                VX_Vector<T>& y, bool add, const T& factor) {
  VX_CHECK(x.GetDimension() >= rows && y.GetDimension() >= columns);
  if (!add) y.Zero();
  const T* xv = dense_values(x);
  T* yv = dense_values(y);
  // No overlap test is needed here, because each term is stored at once and x_i is read at the
  // start of its row, exactly as in the loop below.
  if (xv && yv) {
    for (int i = 0; i < rows; ++i) {
      const T t = multiply(factor, xv[i]);
      row(i, [yv, &t](int j, const T& a) { yv[j] = multiply(a, t) + yv[j]; });
    }
    return;
  }
  for (int i = 0; i < rows; ++i) {
    const T t = multiply(factor, x.Get(i));
    row(i, [&y, &t](int j, const T& a) { y.At(j) = multiply(a, t) + y.At(j); });
  }
}

// Row visitors of the three storage kinds.
template <class T>
auto row_major_rows(const T* a, int columns) {
  // The visitor captures the pointer, not the values, so it must not outlive the matrix.
  return [a, columns](int i, auto&& visit) {
    const T* r = a + static_cast<size_t>(i) * columns;
    for (int j = 0; j < columns; ++j) visit(j, r[j]);
  };
}
// Packed lower triangle: row i is a(i, 0 .. i) contiguous, then a(j, i) for j > i at
// j (j + 1) / 2 + i.
template <class T>
auto packed_rows(const T* a, int n) {
  return [a, n](int i, auto&& visit) {
    const T* r = a + static_cast<size_t>(i) * (i + 1) / 2;
    for (int j = 0; j <= i; ++j) visit(j, r[j]);
    // Start at a(i + 1, i) and step down column i; going from row j to row j + 1 skips j + 1
    // values. For n = 4, i = 1 the row part reads positions 1 and 2, then p is 4 for a(2, 1) and 4
    // + 3 = 7 for a(3, 1).
    size_t p = static_cast<size_t>(i + 1) * (i + 2) / 2 + i;
    for (int j = i + 1; j < n; ++j) {
      visit(j, a[p]);
      p += static_cast<size_t>(j) + 1;
    }
  };
}
template <class T>
auto diagonal_rows(const T* d, int n) {
  return [d, n](int i, auto&& visit) {
    const T zero(0);
    // The zeros are visited too, since the kernels expect every j in order; a product therefore
    // costs n * n terms.
    for (int j = 0; j < n; ++j) visit(j, j == i ? d[i] : zero);
  };
}

// Overloads chosen by the entry type, so Print needs no case for complex values.
void print_value(FILE* stream, double v) { std::fprintf(stream, "%12.5e  ", v); }
void print_value(FILE* stream, const std::complex<double>& v) {
  std::fprintf(stream, "%12.5e  %12.5e  ", v.real(), v.imag());
}

}  // namespace

// The null storage makes the values owned, and they arrive uncleared, hence the Zero.
template <class T>
VX_DenseMatrix<T>::VX_DenseMatrix(int rows, int columns)
    : VX_DenseMatrix(rows, columns, rows * columns, nullptr) {
  Zero();
}

template <class T>
VX_DenseMatrix<T>::VX_DenseMatrix(int rows, int columns, int count, T* storage)
    : values(storage),
      size(count),
      allocated(count),
      rows(rows),
      columns(columns),
      ownsValues(storage == nullptr) {
  VX_CHECK(rows >= 0 && columns >= 0 && count >= 0);
  // A count of 0 leaves values null while still owned; the destructor's delete[] accepts that.
  if (ownsValues) values = count > 0 ? new T[static_cast<size_t>(count)] : nullptr;
}

template <class T>
VX_DenseMatrix<T>::~VX_DenseMatrix() {
  if (ownsValues) delete[] values;
}

template <class T>
VX_DenseMatrix<T>& VX_DenseMatrix<T>::Scale(const T& factor) {
  vx_kernel::scale(values, factor, size);
  return *this;
}

template <class T>
void VX_DenseMatrix<T>::Zero(int) {
  vx_kernel::zero(values, size);
}

template <class T>
void VX_DenseMatrix<T>::Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                 const T& factor) const {
  multiply_kernel(rows, columns, row_major_rows(values, columns), x, y, add, factor);
}

template <class T>
void VX_DenseMatrix<T>::MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                           const T& factor) const {
  multiply_transposed_kernel(rows, columns, row_major_rows(values, columns), x, y, add, factor);
}

template <class T>
void VX_DenseMatrix<T>::Write(VX_BinaryFile& f) const {
  FILE* stream = f.Stream();
  VX_CHECK(stream != nullptr);
  const int32_t stored = size;
  std::fwrite(&stored, sizeof stored, 1, stream);
  if (size > 0) std::fwrite(values, sizeof(T), static_cast<size_t>(size), stream);
}

template <class T>
bool VX_DenseMatrix<T>::Read(VX_BinaryFile& f, int) {
  FILE* stream = f.Stream();
  VX_CHECK(stream != nullptr);
  int32_t stored = 0;
  if (std::fread(&stored, sizeof stored, 1, stream) != 1) return false;
  // Compared with the allocated length, not with size, which an earlier shorter record may have
  // lowered: after reading 4 values into room for 6, a record of 6 still fits.
  if (stored < 0 || stored > allocated) return false;
  // From here on Scale, Zero and Write cover only this many values.
  size = stored;
  if (size == 0) return false;
  return std::fread(values, sizeof(T), static_cast<size_t>(size), stream) > 0;
}

template <class T>
void VX_DenseMatrix<T>::Print(VX_TextFile& f) const {
  FILE* stream = f.Stream();
  VX_CHECK(stream != nullptr);
  std::fputs("Matrix::\n", stream);
  for (int i = 0; i < rows; ++i) {
    // Value is virtual, so the packed and diagonal kinds print as full squares.
    for (int j = 0; j < columns; ++j) print_value(stream, this->Value(i, j));
    std::fputs("\n", stream);
  }
}

template <class T>
VX_DenseSymmetricMatrix<T>::VX_DenseSymmetricMatrix(int n)
    : VX_DenseMatrix<T>(n, n, n * (n + 1) / 2, nullptr) {}

template <class T>
void VX_DenseSymmetricMatrix<T>::Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                          const T& factor) const {
  multiply_kernel(this->rows, this->columns, packed_rows(this->values, this->rows), x, y, add,
                  factor);
}

// The matrix equals its transpose, yet this is not the same computation as Multiply: y is built up
// column by column from factor x_i, so the last digits may differ.
template <class T>
void VX_DenseSymmetricMatrix<T>::MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y,
                                                    bool add, const T& factor) const {
  multiply_transposed_kernel(this->rows, this->columns, packed_rows(this->values, this->rows), x,
                             y, add, factor);
}

template <class T>
VX_DenseDiagonalMatrix<T>::VX_DenseDiagonalMatrix(int n) : VX_DenseMatrix<T>(n, n, n, nullptr) {}

template <class T>
void VX_DenseDiagonalMatrix<T>::Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                         const T& factor) const {
  multiply_kernel(this->rows, this->columns, diagonal_rows(this->values, this->rows), x, y, add,
                  factor);
}

template <class T>
void VX_DenseDiagonalMatrix<T>::MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y,
                                                   bool add, const T& factor) const {
  multiply_transposed_kernel(this->rows, this->columns, diagonal_rows(this->values, this->rows),
                             x, y, add, factor);
}

// The base is bound to this object's own array, not to that of m. Only the address is used before
// the member exists; the values follow in the body.
VX_3dMatrix::VX_3dMatrix(const VX_3dMatrix& m)
    : VX_Matrix<double>(m), VX_DenseMatrix<double>(3, 3, 9, storage), VX_SquareMatrix<double>() {
  std::memcpy(storage, m.values, sizeof storage);
}

VX_3dMatrix& VX_3dMatrix::operator=(const VX_3dMatrix& m) {
  // Only the nine values are copied, so values keeps pointing at this object's storage; memmove
  // also allows self-assignment.
  std::memmove(storage, m.values, sizeof storage);
  return *this;
}

void VX_3dMatrix::Write(VX_BinaryFile& f) const {
  FILE* stream = f.Stream();
  VX_CHECK(stream != nullptr);
  std::fputs("VX_3dMatrix\n", stream);
  for (int i = 0; i < 3; ++i) {
    std::fprintf(stream, "  %15.5e  %15.5e %15.5e\n", values[3 * i], values[3 * i + 1],
                 values[3 * i + 2]);
  }
}

// The member definitions are visible only here, so another entry type needs its own line; the
// diagonal kind exists for double alone.
template class VX_DenseMatrix<double>;
template class VX_DenseMatrix<std::complex<double>>;
template class VX_DenseSymmetricMatrix<double>;
template class VX_DenseSymmetricMatrix<std::complex<double>>;
template class VX_DenseDiagonalMatrix<double>;
