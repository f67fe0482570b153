#pragma once

#include <complex>
#include <cstdio>

class VX_TextFile;
class VX_BinaryFile;
class VX_VectorProfile;
class VX_DomainIndex;
class VX_VariableDependence;
template <class T>
class VX_MatrixScaler;
template <class T>
class VX_BlockVector;

// The scalar type paired with T in the mixed real/complex operations.
template <class T>
struct VX_OtherScalar;
template <>
struct VX_OtherScalar<double> {
  using type = std::complex<double>;
};
template <>
struct VX_OtherScalar<std::complex<double>> {
  using type = double;
};

// The abstract vector of the linear algebra, over T = double or std::complex<double>.
// Complex systems are complex symmetric: no operation conjugates.
//
// The interface is wide: callers hold a VX_Vector<T>* and call what they need, and
// each family (dense, sparse, block, distributed) implements what makes sense for it.
// An operation a family does not support fails the consistency check "false" and
// ends the job; that marks a programming error, never an input error. The defaults
// below assert in this file unless noted.
//
// Vectors are single-process objects (no operation here communicates); the
// distributed family gives Accumulate, the flagged sums and the norms their
// collective meaning.
template <class T>
class VX_Vector {
 public:
  using Other = typename VX_OtherScalar<T>::type;

  virtual ~VX_Vector() = default;

  // The profile describing the vector's entries (block and distributed vectors).
  virtual VX_VectorProfile* GetProfile();
  // The contiguous values (dense vectors); owned by the vector.
  virtual T* GetData();
  virtual const T* GetData() const;
  // Value of entry i, and the entry itself.
  virtual T Get(int i) const;
  virtual T& At(int i);

  // Accumulated state of distributed vectors. SetAccumulated does nothing here, so a
  // plain vector accepts it; Accumulated and Accumulate assert.
  virtual void SetAccumulated(bool accumulated);
  virtual bool Accumulated() const;
  virtual void Accumulate();

  virtual void Zero();
  virtual void SetAll(const T& a);
  // Values from a plain array of GetDimension() values.
  virtual VX_Vector<T>& CopyFrom(const T* p);
  // Values from u (same length; the caller guarantees it).
  virtual VX_Vector<T>& operator=(const VX_Vector<T>& u);
  virtual VX_Vector<T>& operator+=(const VX_Vector<T>& u) = 0;
  virtual VX_Vector<T>& operator-=(const VX_Vector<T>& u) = 0;
  virtual VX_Vector<T>& operator*=(const T& a) = 0;
  virtual VX_Vector<T>& operator/=(const T& a) = 0;

  // this += a u.
  virtual VX_Vector<T>& AddScaled(const VX_Vector<T>& u, const T& a) = 0;
  // Mixed form: a real vector adds the real part of a u, with u and a complex. The
  // complex vectors assert.
  virtual VX_Vector<T>& AddScaled(const VX_Vector<Other>& u, const Other& a) = 0;
  // this = a this + u.
  virtual VX_Vector<T>& ScaleAndAdd(const T& a, const VX_Vector<T>& u);
  // y += a this, entry by entry through y.At; returns y. The real y form asserts for
  // complex vectors.
  virtual VX_Vector<std::complex<double>>& AddScaledTo(VX_Vector<std::complex<double>>& y, const std::complex<double>& a) const = 0;
  virtual VX_Vector<double>& AddScaledTo(VX_Vector<double>& y, const double& a) const = 0;

  // Sum of this[i] u[i], unconjugated (the bilinear form of complex symmetric systems).
  virtual T Dot(const VX_Vector<T>& u) const = 0;
  // The same sum over the entries whose owner flag is non-zero (one flag byte per
  // entry), so that an interface unknown enters a global sum once.
  virtual T Dot(const VX_Vector<T>& u, const VX_DomainIndex& flags) const;
  // Sum of squared moduli over the flagged entries; real.
  virtual double SquaredNorm(const VX_DomainIndex& flags) const;
  // Sum of squared moduli (re^2 + im^2 for complex values); real.
  virtual double SquaredNorm() const = 0;

  // Distributed vectors only: block b of this process's block vector takes the values
  // of block b of domain entry 0.
  virtual void AssignBlock(int block);
  // Multiplies the vector by the scaler's real factors.
  virtual void ScaleBy(const VX_MatrixScaler<T>& s);
  // Distributed vectors only: work = this, s scales work, returns work.SquaredNorm().
  virtual double ScaledSquaredNorm(const VX_MatrixScaler<T>& s, VX_Vector<T>& work) const;
  // Drops zero entries, shrinking the given profile (the vector's own). Returns the
  // vector, or null when every entry is zero (the caller then deletes the vector).
  virtual VX_Vector<T>* Compress(VX_VectorProfile& profile);

  // Prints to an open run file: hands its stream to Print(FILE*).
  virtual void Print(VX_TextFile& file) const;
  virtual void Print(FILE* stream) const;
  // Binary record in the machine's byte order; Read fills the existing vector and
  // returns false when the stored record does not fit it.
  virtual void Write(VX_BinaryFile& file) const;
  virtual bool Read(VX_BinaryFile& file);

  // The arithmetic of the operators without the state checks of distributed vectors.
  virtual void Copy(const VX_Vector<T>& u) = 0;
  virtual void Add(const VX_Vector<T>& u) = 0;
  virtual void Subtract(const VX_Vector<T>& u) = 0;
  virtual void Multiply(const T& a) = 0;
  virtual void Divide(const T& a) = 0;

  // Distributed vectors only: the block vector of domain d (null when not held here),
  // and the owner flags of an interface block (null when there are none).
  virtual VX_BlockVector<T>* GetDomainVector(int d);
  virtual const VX_BlockVector<T>* GetDomainVector(int d) const;
  virtual VX_VariableDependence* FindBlockOwnerFlags(int block);

  // Number of entries. SetDimension only overwrites the count; it never resizes
  // storage.
  virtual void SetDimension(int n) { dimension = n; }
  virtual int GetDimension() const { return dimension; }

 protected:
  VX_Vector() = default;
  explicit VX_Vector(int n) : dimension(n) {}
  VX_Vector(const VX_Vector&) = default;

  int dimension = 0;
};

extern template class VX_Vector<double>;
extern template class VX_Vector<std::complex<double>>;
