#pragma once

#include <complex>
#include <cstdio>
#include <memory>

#include "matrix/vector/VX_Vector.h"
#include "matrix/vector/VX_VectorProfile.h"

// A vector of `dimension` entries that stores values only for the indices of its
// sparse profile: value k belongs to index k of the profile's list. Sparse vectors are
// the blocks of block vectors whose profile lists only some unknowns of a block (the
// load vectors of sources touch few unknowns).
//
// The profile is not owned (a block vector profile owns it) and may be shared by
// several vectors; the operations between two sparse vectors run over the value arrays
// position by position and therefore demand the very same profile object. The values
// come from the named allocator ("VX_SparseVector<T>::v"), zero at creation, one per
// entry of the profile at that time. Operations the family does not support assert
// "false" (in this file, or in VX_Vector for the interface defaults).
template <class T>
class VX_SparseVector : public VX_Vector<T> {
 public:
  using typename VX_Vector<T>::Other;
  using VX_Vector<T>::Dot;
  using VX_Vector<T>::SquaredNorm;
  using VX_Vector<T>::Print;

  // Position of an index that is not in the profile's list.
  static constexpr int INVALID_INDEX = -1;

  // A vector of n entries over the profile, which must outlive every use of the vector
  // (the vector may be destroyed after it).
  VX_SparseVector(int n, VX_SparseVectorProfile* profile);
  ~VX_SparseVector() override;
  VX_SparseVector(const VX_SparseVector&) = delete;
  VX_SparseVector& operator=(const VX_SparseVector&) = delete;

  VX_SparseVectorProfile* GetIndex() const { return index; }
  // The stored values in the order of the profile's list (value k belongs to index k),
  // for operations that walk the list themselves.
  const T* Values() const { return v; }
  T* Values() { return v; }

  // Value of entry i: zero when i is not stored. Linear search of the list.
  T Get(int i) const override;
  // The stored entry i; asserts "ad!=INVALID_INDEX" when i is not stored.
  T& At(int i) override;

  void Zero() override;
  // u must be a sparse vector over the same profile object.
  VX_Vector<T>& operator+=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator-=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator*=(const T& a) override;
  VX_Vector<T>& operator/=(const T& a) override;
  // u must be a sparse vector over the same profile object; the mixed form (real
  // vector += Re(a u), u complex) asserts for complex vectors.
  VX_Vector<T>& AddScaled(const VX_Vector<T>& u, const T& a) override;
  VX_Vector<T>& AddScaled(const VX_Vector<Other>& u, const Other& a) override;
  // y.At(index k) += a v[k]; every listed index must be an entry of y. Returns y. The
  // real y form asserts for complex vectors.
  VX_Vector<std::complex<double>>& AddScaledTo(VX_Vector<std::complex<double>>& y,
                                               const std::complex<double>& a) const override;
  VX_Vector<double>& AddScaledTo(VX_Vector<double>& y, const double& a) const override;
  // Sum of v[k] u.Get(index k), unconjugated; u of any family whose Get accepts the
  // listed indices.
  T Dot(const VX_Vector<T>& u) const override;
  double SquaredNorm() const override;

  // Drops the zero values (a NaN is kept), moving the rest down with their indices in
  // the given profile, which must be this vector's own. Returns null, changing
  // nothing, when every value is zero (the caller then deletes the vector and the
  // profile), and this vector otherwise. Asserts when the profile would change while
  // other vectors are built over it, since their values follow the same list.
  VX_Vector<T>* Compress(VX_VectorProfile& profile) override;

  // "VX_SparseVector", then index and value of every stored entry, zeros included.
  void Print(FILE* stream) const override;

  // Not supported: a sparse vector cannot take values from, or combine with, a vector
  // that does not share its profile.
  void Copy(const VX_Vector<T>& u) override;
  void Add(const VX_Vector<T>& u) override;
  void Subtract(const VX_Vector<T>& u) override;
  void Multiply(const T& a) override;
  void Divide(const T& a) override;

 private:
  template <class U>
  friend class VX_SparseVector;

  // Number of stored values (the profile's entries).
  int NumValues() const { return index->Count(); }
  // Position of index i in the list, or INVALID_INDEX.
  int Position(int i) const;

  T* v = nullptr;
  VX_SparseVectorProfile* index;
  std::shared_ptr<const char> profileToken;
};

extern template class VX_SparseVector<double>;
extern template class VX_SparseVector<std::complex<double>>;
