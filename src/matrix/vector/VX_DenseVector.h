#pragma once

#include <complex>
#include <cstdio>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "matrix/vector/VX_Vector.h"

class VX_File;

// A vector of `dimension` contiguous values. It either owns its values (taken from the
// named allocator as "VX_DenseVector::v", zero at creation) or is a view over an array
// that someone else keeps (the view never frees it).
//
// The arithmetic operations run in one pass over the contiguous arrays and allocate
// nothing. Operations that read another vector's values (=, +=, -=, Copy, Add,
// Subtract, both Dot forms) take them from u.GetData(), so u must have contiguous
// values; AddScaled and ScaleAndAdd require u to be a dense vector; AddScaledTo writes
// y through y.At and so accepts any family. Lengths are checked where noted; elsewhere
// the caller guarantees that the other operand holds at least `dimension` values.
template <class T>
class VX_DenseVector : public VX_Vector<T> {
 public:
  using typename VX_Vector<T>::Other;
  using VX_Vector<T>::Print;
  using VX_Vector<T>::ScaleBy;

  // n zero values owned by the vector (no storage for n = 0).
  explicit VX_DenseVector(int n) : VX_Vector<T>(n), capacity(n) {
    VX_CHECK(n >= 0);
    if (n > 0) {
      v = static_cast<T*>(named_calloc(static_cast<size_t>(n), sizeof(T), "VX_DenseVector::v"));
      owns = true;
    }
  }
  // A view over n values of an array owned elsewhere, which must outlive the vector.
  VX_DenseVector(int n, T* values) : VX_Vector<T>(n), v(values), capacity(n) { VX_CHECK(n >= 0); }
  ~VX_DenseVector() override {
    if (owns) named_free(v, "VX_DenseVector::v");
    v = nullptr;
  }
  VX_DenseVector(const VX_DenseVector&) = delete;
  // Copies the values (as operator=(const VX_Vector<T>&)); the storage stays.
  VX_DenseVector& operator=(const VX_DenseVector& u) {
    CopyFrom(u.GetData());
    return *this;
  }

  T* GetData() override { return v; }
  const T* GetData() const override { return v; }
  // Neither checks the index.
  T Get(int i) const override { return v[i]; }
  T& At(int i) override { return v[i]; }

  void Zero() override;
  void SetAll(const T& a) override;
  VX_Vector<T>& CopyFrom(const T* p) override;
  VX_Vector<T>& operator=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator+=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator-=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator*=(const T& a) override;
  // Division follows T's quotient; a zero divisor is not checked.
  VX_Vector<T>& operator/=(const T& a) override;

  // Check the lengths ("dimension == vu.GetDimension()") and that u is dense.
  VX_Vector<T>& AddScaled(const VX_Vector<T>& u, const T& a) override;
  VX_Vector<T>& AddScaled(const VX_Vector<Other>& u, const Other& a) override;
  VX_Vector<T>& ScaleAndAdd(const T& a, const VX_Vector<T>& u) override;
  // Check y's length; return y.
  VX_Vector<std::complex<double>>& AddScaledTo(VX_Vector<std::complex<double>>& y, const std::complex<double>& a) const override;
  VX_Vector<double>& AddScaledTo(VX_Vector<double>& y, const double& a) const override;

  // Dot checks the lengths. The flagged forms read flags.flags[0 .. dimension-1].
  T Dot(const VX_Vector<T>& u) const override;
  T Dot(const VX_Vector<T>& u, const VX_DomainIndex& flags) const override;
  double SquaredNorm(const VX_DomainIndex& flags) const override;
  double SquaredNorm() const override;

  // v[i] *= factors[i] for the `dimension` real factors of a diagonal scaling (both
  // parts of a complex value); the array must hold at least `dimension` factors.
  void ScaleBy(const double* factors);
  // The factors of a diagonal scaler (at least `dimension` of them); a void scaler
  // leaves the values as they are. Defined with the scalers.
  void ScaleBy(const VX_MatrixScaler<T>& s) override;

  // One line per value that is not exactly zero (NaN values are printed) after the
  // header "VX_DenseVector  numDimensions = n".
  void Print(FILE* stream) const override;
  // Record: 4-byte count (the dimension), then the values (complex: real part first).
  void Write(VX_BinaryFile& file) const override;
  // Reads a record of this vector's length. Returns false, with the values unchanged
  // and the count consumed, when the stored count differs from the dimension or
  // exceeds the storage; returns false also when the values cannot all be read.
  bool Read(VX_BinaryFile& file) override;

  void Copy(const VX_Vector<T>& u) override;
  void Add(const VX_Vector<T>& u) override;
  void Subtract(const VX_Vector<T>& u) override;
  void Multiply(const T& a) override;
  void Divide(const T& a) override;

  // The same record as Write and Read, moved through the file's stream. Load takes
  // the stored count as the new dimension; it returns false (dimension unchanged) when
  // the count cannot be read, is not positive, exceeds the values the storage holds,
  // or when the values cannot all be read.
  virtual void Save(VX_File& file) const;
  virtual bool Load(VX_File& file);

 protected:
  T* v = nullptr;
  bool owns = false;
  // Number of values the storage holds: the length at construction.
  int capacity = 0;

 private:
  // Reads count values into v; false when fewer arrive.
  bool ReadValues(FILE* stream, int count);
};

extern template class VX_DenseVector<double>;
extern template class VX_DenseVector<std::complex<double>>;
