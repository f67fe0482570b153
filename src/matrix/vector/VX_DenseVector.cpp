/*
 * Implements vector arithmetic, norms and binary records over one contiguous array, mostly by
 * handing the raw pointer and the current dimension to shared kernels. The operators and the named
 * operations such as Copy and Add use the same kernels and differ in what they return. Storage is
 * never resized here: Load may change the dimension, but only within the capacity fixed at
 * construction. Record reading goes through ReadValues, which relies on its callers to have
 * compared the count with that capacity.
 */
#include "matrix/vector/VX_DenseVector.h"

#include <type_traits>

#include "matrix/vector/VX_DomainIndex.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

// The values of the other operand of AddScaled and ScaleAndAdd, which are read
// directly: u must be a dense vector of the given length.
template <class U>
const U* dense_values(const VX_Vector<U>& u, int dimension) {
  // The cast yields null for a vector of another family, which the next check turns into a failure
  // before any value is read.
  const auto* dense = dynamic_cast<const VX_DenseVector<U>*>(&u);
  VX_CHECK_MSG(dense, "&vu");
  const VX_DenseVector<U>& vu = *dense;
  VX_CHECK(dimension == vu.GetDimension());
  return vu.GetData();
}

}  // namespace

template <class T>
void VX_DenseVector<T>::Zero() {
  vx_kernel::zero(v, this->dimension);
}

template <class T>
void VX_DenseVector<T>::SetAll(const T& a) {
  vx_kernel::set_all(v, a, this->dimension);
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::CopyFrom(const T* p) {
  vx_kernel::copy(v, p, this->dimension);
  return *this;
}

// The number of values copied is this vector's dimension, whatever the length of u: a longer u is
// cut off, and a shorter one would be read past its end.
template <class T>
VX_Vector<T>& VX_DenseVector<T>::operator=(const VX_Vector<T>& u) {
  vx_kernel::copy(v, u.GetData(), this->dimension);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::operator+=(const VX_Vector<T>& u) {
  vx_kernel::add(v, u.GetData(), this->dimension);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::operator-=(const VX_Vector<T>& u) {
  vx_kernel::subtract(v, u.GetData(), this->dimension);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::operator*=(const T& a) {
  vx_kernel::scale(v, a, this->dimension);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::operator/=(const T& a) {
  vx_kernel::divide(v, a, this->dimension);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::AddScaled(const VX_Vector<T>& u, const T& a) {
  vx_kernel::add_scaled(v, a, dense_values(u, this->dimension), this->dimension);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::AddScaled(const VX_Vector<Other>& u, const Other& a) {
  // Only a real vector supports this mixed form; for complex T the call ends in the unsupported
  // branch. The choice is made at compile time, so the real-part kernel is never instantiated for
  // complex values.
  if constexpr (std::is_same_v<T, double>) {
    vx_kernel::add_scaled_real_part(v, a, dense_values(u, this->dimension), this->dimension);
    return *this;
  } else {
    VX_UNSUPPORTED();
  }
}

template <class T>
VX_Vector<T>& VX_DenseVector<T>::ScaleAndAdd(const T& a, const VX_Vector<T>& u) {
  vx_kernel::scale_and_add(v, a, dense_values(u, this->dimension), this->dimension);
  return *this;
}

// Writes through u.At, one virtual call per entry, so the target need not be contiguous. Real
// values are widened by the product: a = 2+i and v[i] = 3 add 6+3i.
template <class T>
VX_Vector<std::complex<double>>& VX_DenseVector<T>::AddScaledTo(VX_Vector<std::complex<double>>& u,
                                                                 const std::complex<double>& a) const {
  const int dimension = this->dimension;
  VX_CHECK(dimension == u.GetDimension());
  for (int i = 0; i < dimension; ++i) u.At(i) += vx_kernel::multiply(a, v[i]);
  return u;
}

template <class T>
VX_Vector<double>& VX_DenseVector<T>::AddScaledTo(VX_Vector<double>& u, const double& a) const {
  // A complex product cannot be added to a real entry, so the loop must be discarded at compile
  // time for complex T; an ordinary if would not compile.
  if constexpr (std::is_same_v<T, double>) {
    const int dimension = this->dimension;
    VX_CHECK(dimension == u.GetDimension());
    for (int i = 0; i < dimension; ++i) u.At(i) += a * v[i];
    return u;
  } else {
    VX_UNSUPPORTED();
  }
}

template <class T>
T VX_DenseVector<T>::Dot(const VX_Vector<T>& vu) const {
  VX_CHECK(this->dimension==vu.GetDimension());
  return vx_kernel::dot(v, vu.GetData(), this->dimension);
}

template <class T>
T VX_DenseVector<T>::Dot(const VX_Vector<T>& vu, const VX_DomainIndex& flags) const {
  const int dimension = this->dimension;
  VX_CHECK(dimension==vu.GetDimension());
  // The index may cover more entries than the vector, but not fewer, because the kernel reads one
  // flag per value.
  VX_CHECK(flags.count >= dimension);
  return vx_kernel::dot(v, vu.GetData(), flags.flags, dimension);
}

template <class T>
double VX_DenseVector<T>::SquaredNorm(const VX_DomainIndex& flags) const {
  const int dimension = this->dimension;
  VX_CHECK(flags.count >= dimension);
  return vx_kernel::squared_norm(v, flags.flags, dimension);
}

template <class T>
double VX_DenseVector<T>::SquaredNorm() const {
  return vx_kernel::squared_norm(v, this->dimension);
}

template <class T>
void VX_DenseVector<T>::ScaleBy(const double* factors) {
  vx_kernel::scale_by_factors(v, factors, this->dimension);
}

// The header line appears even when no value follows it, and the printed index i counts from 0.
template <class T>
void VX_DenseVector<T>::Print(FILE* stream) const {
  std::fprintf(stream, "VX_DenseVector  numDimensions = %d\n", this->dimension);
  for (int i = 0; i < this->dimension; ++i) {
    if (vx_kernel::is_nonzero(v[i])) vx_kernel::print_entry(stream, i, v[i]);
  }
}

// An empty vector still writes its count of 0, so that a reader finds a complete record.
template <class T>
void VX_DenseVector<T>::Write(VX_BinaryFile& file) const {
  file.WriteInt(this->dimension);
  if (this->dimension > 0) {
    std::fwrite(v, sizeof(T), static_cast<size_t>(this->dimension), file.Stream());
  }
}

// A short read returns false but leaves the values that did arrive in v, so after a failure the
// contents may be part old, part new. The caller must make sure that count fits the storage.
template <class T>
bool VX_DenseVector<T>::ReadValues(FILE* stream, int count) {
  if (count <= 0) return true;
  return std::fread(v, sizeof(T), static_cast<size_t>(count), stream) == static_cast<size_t>(count);
}

template <class T>
bool VX_DenseVector<T>::Read(VX_BinaryFile& file) {
  const int count = file.ReadInt();
  // The count must match the current dimension, which an earlier Load may have lowered: a vector
  // built with 10 values that loaded 6 now accepts only records of 6 here, while Load still takes
  // up to 10.
  if (count != this->GetDimension() || count > capacity) return false;
  return ReadValues(file.Stream(), count);
}

template <class T>
void VX_DenseVector<T>::Copy(const VX_Vector<T>& u) {
  vx_kernel::copy(v, u.GetData(), this->dimension);
}

template <class T>
void VX_DenseVector<T>::Add(const VX_Vector<T>& u) {
  vx_kernel::add(v, u.GetData(), this->dimension);
}

template <class T>
void VX_DenseVector<T>::Subtract(const VX_Vector<T>& u) {
  vx_kernel::subtract(v, u.GetData(), this->dimension);
}

template <class T>
void VX_DenseVector<T>::Multiply(const T& a) {
  vx_kernel::scale(v, a, this->dimension);
}

template <class T>
void VX_DenseVector<T>::Divide(const T& a) {
  vx_kernel::divide(v, a, this->dimension);
}

// The count is copied into a 32-bit variable so that its size in the record is fixed; bytes are
// written in the machine's own order.
template <class T>
void VX_DenseVector<T>::Save(VX_File& file) const {
  const int32_t count = this->dimension;
  std::fwrite(&count, sizeof count, 1, file.Stream());
  if (count > 0) std::fwrite(v, sizeof(T), static_cast<size_t>(count), file.Stream());
}

template <class T>
bool VX_DenseVector<T>::Load(VX_File& file) {
  int32_t count = 0;
  if (std::fread(&count, sizeof count, 1, file.Stream()) != 1) return false;
  // Checked before any value is read, so a bad count cannot overrun v. A count of 0, as Save
  // writes for an empty vector, also returns false.
  if (count <= 0 || count > capacity) return false;
  if (!ReadValues(file.Stream(), count)) return false;
  // Set last, so a failed read keeps the old dimension. The capacity stays, and a shorter record
  // does not prevent loading a longer one later.
  this->SetDimension(count);
  return true;
}

// These two instances match the extern declarations in the header; other value types have no
// definitions to link against.
template class VX_DenseVector<double>;
template class VX_DenseVector<std::complex<double>>;
