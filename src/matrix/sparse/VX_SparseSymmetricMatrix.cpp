/*
 * Keeps a symmetric matrix as its lower triangle and runs products, scalings and permuted copies
 * on the value array behind Alower, while the pattern (row heads and columns) comes from the
 * profile. Alower follows the base class's array A through construction, Allocate and Free, and
 * SetProfileAndValues can point it elsewhere. Both products first pass through
 * StartSymmetricProduct, then visit each stored entry once and use it for its own row and for the
 * mirrored one. Loops over the pattern rely on each row ending with its diagonal.
 */
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_MatrixScaler.h"
#include "matrix/sparse/VX_SparseMatrixKernels.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

using vx_kernel::multiply;

// The masked symmetric product of rows first .. n-1 (see MultiplyMasked).
template <class T>
void multiply_masked(int first, int n, const unsigned long long* heads, const unsigned int* cols,
                     const T* a, const T* x, T* y, const VX_ProductMask& mask, const T& factor) {
  const unsigned char* fl = mask.flags;
  const int m = mask.value;
  for (int i = first; i < n; ++i) {
    const T t = multiply(x[i], factor);
    // The diagonal is the row's last entry, so a row may not be empty: for an empty row 0 this
    // unsigned subtraction would wrap around.
    const unsigned long long diagonal = heads[i + 1] - 1;
    const int fi = fl[i];
    T s = T(0);
    for (unsigned long long k = heads[i]; k < diagonal; ++k) {
      const unsigned int c = cols[k];
      const int fc = fl[c];
      // With mask value 2, flags (1, 1) drop the coupling, while (1, 3), (2, 1) and (2, 2) keep
      // it. The test is symmetric in both flags, so the entry and its mirror are kept or dropped
      // together.
      if (fi == m || fc == m || fi != fc) {
        y[c] += multiply(a[k], t);
        s += multiply(x[c], a[k]);
      }
    }
    // Flag 0 drops only the diagonal term; the couplings gathered in s still count. The factor is
    // applied to s once here, whereas t already carries it.
    if (fi != 0) {
      y[i] += multiply(a[diagonal], t) + multiply(s, factor);
    } else {
      y[i] += multiply(s, factor);
    }
  }
}

}  // namespace

// Alower's nullptr initializer runs after the base constructor, and virtual calls made in that
// constructor don't reach the overrides here, so the alias to A has to be set in this body.
template <class T>
VX_SparseSymmetricMatrix<T>::VX_SparseSymmetricMatrix(VX_MatrixProfile* p)
    : VX_SparseSquareMatrix<T>(p) {
  VX_MatrixProfile* profile = this->profile;
  VX_CHECK(profile->IsSymmetric());
  Alower = this->A;
}

template <class T>
VX_SparseSymmetricMatrix<T>& VX_SparseSymmetricMatrix<T>::operator=(
    const VX_SparseSymmetricMatrix& other) {
  VX_SparseMatrix<T>::operator=(other);
  return *this;
}

// The base call may change A, so Alower is taken again afterwards; an array set earlier by
// SetProfileAndValues is dropped from use.
template <class T>
void VX_SparseSymmetricMatrix<T>::Allocate(uint64_t n) {
  VX_SparseMatrix<T>::Allocate(n);
  Alower = this->A;
}

template <class T>
void VX_SparseSymmetricMatrix<T>::Free() {
  VX_SparseMatrix<T>::Free();
  Alower = nullptr;
}

template <class T>
bool VX_SparseSymmetricMatrix<T>::StartSymmetricProduct(const VX_Vector<T>& x,
                                                        VX_Vector<T>& y) const {
  VX_CHECK(&x != &y);
  const int n = this->dimension;
  const int first = this->firstRow;
  VX_CHECK(first >= 0);
  VX_CHECK(x.GetDimension() >= n && y.GetDimension() >= n);
  // With no rows left, the product ends before the data pointers are checked, so an empty matrix
  // accepts vectors without storage.
  if (first >= n) return false;
  VX_CHECK(x.GetData() && y.GetData());
  this->CheckPattern();
  return true;
}

template <class T>
void VX_SparseSymmetricMatrix<T>::MultiplyMasked(const VX_Vector<T>& x, VX_Vector<T>& y,
                                                 const VX_ProductMask& mask, bool add,
                                                 const T& factor) const {
  VX_CHECK(mask.flags);
  if (!StartSymmetricProduct(x, y)) return;
  // Clearing comes before the kernel, which only adds. Entries of y below firstRow are not
  // cleared, so contributions from later rows land on top of what they held.
  if (!add) vx_kernel::zero(y.GetData() + this->firstRow, this->dimension - this->firstRow);
  multiply_masked(this->firstRow, this->dimension, this->RowHeads(), this->Columns(), Alower,
                  x.GetData(), y.GetData(), mask, factor);
}

// Values are matched by storage position, not by (i, j), so the result is meaningful only if both
// matrices order their entries alike. A longer source is accepted and its tail ignored.
template <class T>
void VX_SparseSymmetricMatrix<T>::CopyValues(const VX_SparseMatrix<T>& other) {
  VX_CHECK(other.GetSize() >= this->GetSize());
  vx_kernel::copy(Alower, other.GetValues(), static_cast<int>(this->GetSize()));
}

template <class T>
void VX_SparseSymmetricMatrix<T>::SeekBack(VX_BinaryFile& f) {
  VX_CHECK(f.Stream());
  const off_t distance = static_cast<off_t>(2 * this->size * sizeof(T));
  fseeko(f.Stream(), -distance, SEEK_CUR);
}

// Only the two pointers change, so the new array must outlive its use here and hold at least size
// values: MultiplyValues and Write still count by size, while Zero and the products count by the
// new profile's row heads. The third argument is ignored, as there is no separate upper triangle.
template <class T>
void VX_SparseSymmetricMatrix<T>::SetProfileAndValues(VX_MatrixProfile* p, T* lower, T*) {
  this->profile = p;
  Alower = lower;
}

template <class T>
void VX_SparseSymmetricMatrix<T>::FixRows(const char* flags) {
  this->CheckPattern();
  vx_sparse_kernel::fix_rows<T>(this->dimension, this->RowHeads(), flags, Alower, nullptr);
}

template <class T>
VX_SparseSymmetricMatrix<T>& VX_SparseSymmetricMatrix<T>::MultiplyValues(const T& a) {
  vx_kernel::scale(Alower, a, static_cast<int>(this->size));
  return *this;
}

template <class T>
T* VX_SparseSymmetricMatrix<T>::ValueAddress(int i, int j) {
  VX_CHECK(this->profile);
  return Alower + this->profile->Address(i, j, true);
}

template <class T>
VX_Matrix<T>& VX_SparseSymmetricMatrix<T>::operator*=(const T& a) {
  MultiplyValues(a);
  return *this;
}

// The argument is a position in the value array, not a row number. With 10 entries, from = 4
// clears positions 4 to 9, and from = 10 or more clears nothing.
template <class T>
void VX_SparseSymmetricMatrix<T>::Zero(int from) {
  this->CheckPattern();
  VX_CHECK(from >= 0);
  const int n = this->dimension;
  const uint64_t entries = n > 0 ? this->RowHeads()[n] : 0;
  if (static_cast<uint64_t>(from) < entries) {
    vx_kernel::zero(Alower + from, static_cast<int>(entries - static_cast<uint64_t>(from)));
  }
}

template <class T>
void VX_SparseSymmetricMatrix<T>::Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                           const T& factor) const {
  if (!StartSymmetricProduct(x, y)) return;
  vx_sparse_kernel::multiply_symmetric(this->firstRow, this->dimension, this->RowHeads(),
                                       this->Columns(), Alower, x.GetData(), y.GetData(), add,
                                       factor);
}

template <class T>
void VX_SparseSymmetricMatrix<T>::MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y,
                                                     bool add, const T& factor) const {
  Multiply(x, y, add, factor);
}

template <class T>
void VX_SparseSymmetricMatrix<T>::ScaleSymmetric(VX_MatrixScaler<T>& scaler) {
  double* D = scaler.GetD();
  VX_CHECK(D);
  this->CheckPattern();
  // The kernel fills D and scales Alower in the same pass; a row number of 0 or more reports a row
  // it could not scale.
  const int row = vx_sparse_kernel::scale_symmetric<T>(this->dimension, this->RowHeads(),
                                                       this->Columns(), D, Alower, nullptr);
  if (row >= 0) vx_sparse_kernel::unscalable_row("VX_SparseSymmetricMatrix", row);
}

// D must still hold the factors that ScaleSymmetric produced, since they are only read here.
template <class T>
void VX_SparseSymmetricMatrix<T>::Unscale(VX_MatrixScaler<T>& scaler, int fromRow) {
  const double* D = scaler.GetD();
  VX_CHECK(D);
  VX_CHECK(fromRow >= 0);
  this->CheckPattern();
  vx_sparse_kernel::unscale_symmetric<T>(fromRow, this->dimension, this->RowHeads(), this->Columns(),
                                         D, Alower, nullptr);
}

template <class T>
void VX_SparseSymmetricMatrix<T>::SetValue(int i, int j, const T& v) {
  // A pair is skipped only when both indices lie below firstRow; a coupling between such a column
  // and a later row is still stored. The test precedes the profile lookup, so skipped pairs need
  // not exist in the pattern.
  if (i < this->firstRow && j < this->firstRow) return;
  VX_CHECK(this->profile);
  Alower[this->profile->Address(i, j, true)] = v;
}

// The entries of perm are 1-based. With perm = {3, 1, 2}, the stored entry (1, 0) goes to (0, 2),
// which is above the diagonal, so dest must accept either index order. Each coupling is passed
// once, without its mirror.
template <class T>
void VX_SparseSymmetricMatrix<T>::CopyPermutedTo(VX_Matrix<T>& dest, const int* perm) const {
  this->CheckPattern();
  const unsigned long long* heads = this->RowHeads();
  const unsigned int* cols = this->Columns();
  for (int i = 0; i < this->dimension; ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      dest.SetValue(perm[i] - 1, perm[cols[k]] - 1, Alower[k]);
    }
  }
}

// Uses perm in the same direction as CopyPermutedTo, with source and destination exchanged. Each
// stored value is overwritten, and src may be asked for positions above its diagonal.
template <class T>
void VX_SparseSymmetricMatrix<T>::CopyPermutedFrom(const VX_Matrix<T>& src, const int* perm) {
  this->CheckPattern();
  const unsigned long long* heads = this->RowHeads();
  const unsigned int* cols = this->Columns();
  for (int i = 0; i < this->dimension; ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      Alower[k] = src(perm[i] - 1, perm[cols[k]] - 1);
    }
  }
}

// Copies a prefix in storage order without comparing the patterns; values from count onward keep
// their contents.
template <class T>
void VX_SparseSymmetricMatrix<T>::CopyValuesFrom(const VX_Matrix<T>& src, int count) {
  VX_CHECK(count >= 0);
  VX_CHECK(static_cast<uint64_t>(count) <= this->size && static_cast<uint64_t>(count) <= src.GetSize());
  vx_kernel::copy(Alower, src.GetValues(), count);
}

template <class T>
void VX_SparseSymmetricMatrix<T>::Write(VX_BinaryFile& f) const {
  VX_CHECK(f.Stream());
  if (this->size > 0) f.WriteValues(Alower, sizeof(T), static_cast<size_t>(this->size));
}

template <class T>
T* VX_SparseSymmetricMatrix<T>::GetUpperValues() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_SparseSymmetricMatrix<T>::GetUpperValues() const {
  VX_UNSUPPORTED();
}

// The member definitions live in this source file and the header declares these instances extern,
// so another value type needs its own line here to link.
template class VX_SparseSymmetricMatrix<double>;
template class VX_SparseSymmetricMatrix<std::complex<double>>;
