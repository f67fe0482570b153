#pragma once

#include <type_traits>

#include "basic/VX_Twin.h"

// Second-order material tensors in three dimensions (conductivity, permittivity,
// linear permeability). The material code constructs them in place and calls them
// per integration point, so they hold their values inline and allocate nothing.
// Vectors are three values of T.
template <class T>
class VX_3dTensor {
 public:
  virtual ~VX_3dTensor() = default;
  virtual void SetZero() = 0;
  // Sets the entry (i, j); a kind that cannot hold the entry fails a check.
  virtual void Set(T value, int i, int j) = 0;
  // 1 when the tensor is a multiple of the identity.
  virtual int IsIsotropic() const { return 1; }
  virtual T Get(int i, int j) const = 0;
  // out = tensor v; out may be v.
  virtual void Multiply(T* out, const T* v) const = 0;
  // out = tensor^-1 v, without a zero test (a zero value gives infinities or NaN).
  virtual void Divide(T* out, const T* v) const = 0;
  // Divide for each of `count` vectors stored one after another; out must not overlap
  // v. The same values as count calls of Divide, in one call.
  virtual void DivideEach(T* out, const T* v, int count) const {
    for (int k = 0; k < count; ++k) Divide(out + 3 * k, v + 3 * k);
  }
};

// t times the identity.
template <class T>
class VX_3dScalarTensor final : public VX_3dTensor<T> {
 public:
  explicit VX_3dScalarTensor(T value = T()) : t(value) {}
  void SetZero() override { t = T(); }
  // Only (0, 0) may be set.
  void Set(T value, int i, int j) override;
  T Get(int i, int j) const override { return i == j ? t : T(); }
  void Multiply(T* out, const T* v) const override {
    out[0] = t * v[0];
    out[1] = t * v[1];
    out[2] = t * v[2];
  }
  void Divide(T* out, const T* v) const override {
    out[0] = v[0] / t;
    out[1] = v[1] / t;
    out[2] = v[2] / t;
  }
  void DivideEach(T* out, const T* v, int count) const override {
    int k = 0;
    if constexpr (std::is_same_v<T, double>) {
      // Two quotients per division instruction: the same correctly rounded quotients.
      const VX_Twin t2 = {t, t};
      for (; k + 1 < 3 * count; k += 2) store_twin(out + k, load_twin(v + k) / t2);
    }
    for (; k < 3 * count; ++k) out[k] = v[k] / t;
  }

  T t;
};

// diag(t0, t1, t2).
template <class T>
class VX_3dDiagonalTensor final : public VX_3dTensor<T> {
 public:
  VX_3dDiagonalTensor(T t0 = T(), T t1 = T(), T t2 = T()) : t{t0, t1, t2} {}
  void SetZero() override { t[0] = t[1] = t[2] = T(); }
  // Only diagonal entries may be set.
  void Set(T value, int i, int j) override;
  int IsIsotropic() const override { return 0; }
  T Get(int i, int j) const override { return i == j ? t[i] : T(); }
  void Multiply(T* out, const T* v) const override {
    out[0] = t[0] * v[0];
    out[1] = t[1] * v[1];
    out[2] = t[2] * v[2];
  }
  void Divide(T* out, const T* v) const override {
    out[0] = v[0] / t[0];
    out[1] = v[1] / t[1];
    out[2] = v[2] / t[2];
  }
  void DivideEach(T* out, const T* v, int count) const override {
    for (int k = 0; k < count; ++k) Divide(out + 3 * k, v + 3 * k);
  }

  T t[3];
};

extern template class VX_3dTensor<double>;
extern template class VX_3dScalarTensor<double>;
extern template class VX_3dDiagonalTensor<double>;
