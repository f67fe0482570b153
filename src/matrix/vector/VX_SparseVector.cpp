/*
 * Implements a vector whose value array runs parallel to the index list of a shared profile.
 * Access to a single entry searches that list. Operations between two sparse vectors check that
 * both use the same profile object and then work on the bare arrays, while operations with other
 * vectors walk the list and go through Get or At. The number of values is read from the profile at
 * each call, so list and array must stay in step; Compress is the one operation here that shortens
 * the list.
 */
#include "matrix/vector/VX_SparseVector.h"

#include <type_traits>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

const char* const values_name = "VX_SparseVector<T>::v";

// The other operand of the operations between sparse vectors.
template <class U>
const VX_SparseVector<U>* sparse_operand(const VX_Vector<U>& u) {
  // The cast gives null for a vector of another family, which the check then stops. U is separate
  // from T so that a real vector can also take a complex operand.
  const auto* uu = dynamic_cast<const VX_SparseVector<U>*>(&u);
  VX_CHECK(uu);
  return uu;
}

}  // namespace

template <class T>
VX_SparseVector<T>::VX_SparseVector(int n, VX_SparseVectorProfile* profile)
    : VX_Vector<T>(n), index(profile) {
  // Has to precede the two lines below, which read the profile. NumValues also goes through index,
  // which the initializer list has set by then.
  VX_CHECK(profile != nullptr);
  // The vector shares ownership of the token, so it stays valid even if the profile is destroyed
  // first.
  profileToken = profile->vectorToken;
  v = static_cast<T*>(named_calloc(static_cast<size_t>(NumValues()), sizeof(T), values_name));
}

template <class T>
VX_SparseVector<T>::~VX_SparseVector() {
  // Does not touch index, since the profile may already be gone.
  named_free(v, values_name);
}

// Needs no order in the list, and the first match wins. Example: with the list 2, 5, 9, index 5
// gives position 1 and index 4 gives INVALID_INDEX. A negative i becomes a very large unsigned
// number.
template <class T>
int VX_SparseVector<T>::Position(int i) const {
  const unsigned int wanted = static_cast<unsigned int>(i);
  const unsigned int* list = index->Array();
  const int n = NumValues();
  for (int k = 0; k < n; ++k) {
    if (list[k] == wanted) return k;
  }
  return INVALID_INDEX;
}

template <class T>
T VX_SparseVector<T>::Get(int i) const {
  const int ad = Position(i);
  // An index beyond the dimension also reads as zero, because nothing compares i with the
  // dimension.
  return ad == INVALID_INDEX ? T(0) : v[ad];
}

template <class T>
T& VX_SparseVector<T>::At(int i) {
  const int ad = Position(i);
  // No entry is ever inserted, as that would change the list under the other vectors of the
  // profile.
  VX_CHECK(ad!=INVALID_INDEX);
  return v[ad];
}

template <class T>
void VX_SparseVector<T>::Zero() {
  vx_kernel::zero(v, NumValues());
}

template <class T>
VX_Vector<T>& VX_SparseVector<T>::operator+=(const VX_Vector<T>& u) {
  const VX_SparseVector<T>* uu = sparse_operand(u);
  // Equal length would not be enough: with the lists 1, 4 and 1, 5 the value of entry 5 would be
  // added to entry 4.
  VX_CHECK(uu->index==index);
  vx_kernel::add(v, uu->v, NumValues());
  return *this;
}

template <class T>
VX_Vector<T>& VX_SparseVector<T>::operator-=(const VX_Vector<T>& u) {
  const VX_SparseVector<T>* uu = sparse_operand(u);
  VX_CHECK(uu->index==index);
  vx_kernel::subtract(v, uu->v, NumValues());
  return *this;
}

template <class T>
VX_Vector<T>& VX_SparseVector<T>::operator*=(const T& a) {
  vx_kernel::scale(v, a, NumValues());
  return *this;
}

template <class T>
VX_Vector<T>& VX_SparseVector<T>::operator/=(const T& a) {
  vx_kernel::divide(v, a, NumValues());
  return *this;
}

template <class T>
VX_Vector<T>& VX_SparseVector<T>::AddScaled(const VX_Vector<T>& u, const T& a) {
  const VX_SparseVector<T>* uu = sparse_operand(u);
  VX_CHECK(uu->GetIndex() == index);
  vx_kernel::add_scaled(v, a, uu->v, NumValues());
  return *this;
}

template <class T>
VX_Vector<T>& VX_SparseVector<T>::AddScaled(const VX_Vector<Other>& u, const Other& a) {
  // The branch is left out of the complex instantiation, so its types need to fit only for T =
  // double.
  if constexpr (std::is_same_v<T, double>) {
    const VX_SparseVector<std::complex<double>>* uu = sparse_operand(u);
    VX_CHECK(uu->GetIndex() == index);
    // Example: a = 1 + 2i and a value 3 + 4i add 1*3 - 2*4 = -5.
    vx_kernel::add_scaled_real_part(v, a, uu->v, NumValues());
    return *this;
  } else {
    VX_UNSUPPORTED();
  }
}

template <class T>
VX_Vector<std::complex<double>>& VX_SparseVector<T>::AddScaledTo(VX_Vector<std::complex<double>>& y,
                                                                  const std::complex<double>& a) const {
  const unsigned int* list = index->Array();
  const int n = NumValues();
  // If y is itself sparse, it may have another profile, but At then fails for a listed index that
  // y does not store, and each At is a search of y's list.
  for (int k = 0; k < n; ++k) y.At(static_cast<int>(list[k])) += vx_kernel::multiply(a, v[k]);
  return y;
}

template <class T>
VX_Vector<double>& VX_SparseVector<T>::AddScaledTo(VX_Vector<double>& y, const double& a) const {
  // For complex T the product a * v[k] would be complex and could not be added to a real entry.
  if constexpr (std::is_same_v<T, double>) {
    const unsigned int* list = index->Array();
    const int n = NumValues();
    for (int k = 0; k < n; ++k) y.At(static_cast<int>(list[k])) += a * v[k];
    return y;
  } else {
    VX_UNSUPPORTED();
  }
}

// Entries outside the list are zero and add nothing, so u need not share the profile. Example:
// indices 2 and 5 with values 3 and 4, and u holding 10 and 0.5 there, give 30 + 2 = 32.
template <class T>
T VX_SparseVector<T>::Dot(const VX_Vector<T>& u) const {
  const unsigned int* list = index->Array();
  const int n = NumValues();
  T sum = T(0);
  for (int k = 0; k < n; ++k) sum += vx_kernel::multiply(v[k], u.Get(static_cast<int>(list[k])));
  return sum;
}

template <class T>
double VX_SparseVector<T>::SquaredNorm() const {
  return vx_kernel::squared_norm(v, NumValues());
}

template <class T>
VX_Vector<T>* VX_SparseVector<T>::Compress(VX_VectorProfile& profile) {
  VX_CHECK(&profile==index);
  const int n = NumValues();
  int z = 0;
  // Counting comes first so that every early exit leaves values and list untouched.
  for (int k = 0; k < n; ++k) z += vx_kernel::is_nonzero(v[k]) ? 1 : 0;
  // With nothing to drop, sharing the profile does not matter. An empty vector has z = n = 0 and
  // goes on to the null return.
  if (z != 0 && z == n) return this;
  // Other vectors over the profile index their values with the same list: dropping
  // entries (or, for z = 0, the caller deleting the profile) would corrupt them.
  VX_CHECK(index->NumVectors() == 1);
  if (z == 0) return nullptr;
  unsigned int* list = index->Array();
  int kept = 0;
  // kept never passes k, so moving down in place overwrites no value still to be read. Example:
  // values 0, 7, 0, 3 with indices 2, 5, 6, 9 become 7, 3 with indices 5, 9.
  for (int k = 0; k < n; ++k) {
    if (!vx_kernel::is_nonzero(v[k])) continue;
    v[kept] = v[k];
    list[kept] = list[k];
    ++kept;
  }
  // Must follow the loop, which uses the list pointer fetched before it. The value array keeps its
  // allocated length, with leftovers behind the first z values.
  index->SetCapacity(z);
  return this;
}

template <class T>
void VX_SparseVector<T>::Print(FILE* stream) const {
  std::fprintf(stream, "VX_SparseVector\n");
  const unsigned int* list = index->Array();
  const int n = NumValues();
  for (int k = 0; k < n; ++k) vx_kernel::print_entry(stream, static_cast<int>(list[k]), v[k]);
}

// Fails even when u shares the profile, unlike operator+= and operator-=.
template <class T>
void VX_SparseVector<T>::Copy(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_SparseVector<T>::Add(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_SparseVector<T>::Subtract(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

// Scaling is available only through operator*= and operator/=; this form and Divide fail.
template <class T>
void VX_SparseVector<T>::Multiply(const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_SparseVector<T>::Divide(const T&) {
  VX_UNSUPPORTED();
}

template class VX_SparseVector<double>;
template class VX_SparseVector<std::complex<double>>;
