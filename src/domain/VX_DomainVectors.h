#pragma once

#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

#include "domain/VX_DomainPutGetProfiles.h"
#include "domain/VX_PutGet.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "matrix/vector/VX_Vector.h"

// Sums of one value per process, formed alike on every process: the values are
// all-gathered and added from process 0 upwards, so every process obtains bitwise the
// same total. Collective.
int global_sum(int value);
double global_sum(double value);
std::complex<double> global_sum(const std::complex<double>& value);

// The distributed vector of the system: one block vector per domain, of which only
// this process's domain (its rank) is held, grouped into blocks as the domain vector
// profile groups the domain's unknowns.
//
// An interface unknown is held by every process whose domain shares it. In the
// distributed state each of them holds its own contribution (the true value is their
// sum); in the accumulated state each holds the full value. Accumulate moves from the
// first to the second through the put/gets. The global reductions count a shared
// unknown once: with both factors accumulated through the owner flags of the
// interface blocks (block 0 is always counted in full), with one factor distributed
// by pairing it with the accumulated one.
//
// The profile, the put/gets and the owner flags are borrowed and must outlive the
// vector; the vector owns its block vector. Collective: GetDimension, Dot,
// SquaredNorm, ScaledSquaredNorm and Accumulate (with put/gets); every process calls
// them in the same order. Everything else is local. The state checks end the job.
template <class T>
class VX_DomainVectors : public VX_Vector<T> {
 public:
  using typename VX_Vector<T>::Other;
  using VX_Vector<T>::Dot;
  using VX_Vector<T>::SquaredNorm;
  using VX_Vector<T>::Print;

  // Zero values, distributed.
  explicit VX_DomainVectors(VX_DomainVectorProfile* profile, VX_PutGets<T>* putGets = nullptr,
                            VX_VariableDependences* dependences = nullptr);
  ~VX_DomainVectors() override = default;
  VX_DomainVectors(const VX_DomainVectors&) = delete;

  VX_VectorProfile* GetProfile() override { return profile; }
  T* GetData() override;
  const T* GetData() const override;
  T Get(int i) const override;
  T& At(int i) override;

  void SetAccumulated(bool state) override { accumulated = state; }
  bool Accumulated() const override { return accumulated; }
  // Sums the interface values over the sharing domains, once: an accumulated vector
  // is left as it is. Without put/gets it only sets the state.
  void Accumulate() override;

  void Zero() override;
  void SetAll(const T& a) override;
  VX_Vector<T>& CopyFrom(const T* p) override;
  // Values and state of u.
  VX_Vector<T>& operator=(const VX_Vector<T>& u) override;
  VX_DomainVectors& operator=(const VX_DomainVectors& u) {
    CopyWithState(u);
    return *this;
  }
  // Needs both in the same state.
  VX_Vector<T>& operator+=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator-=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator*=(const T& a) override;
  VX_Vector<T>& operator/=(const T& factor) override;
  // The next four need this and u (or y) in the same state.
  VX_Vector<T>& AddScaled(const VX_Vector<T>& u, const T& a) override;
  VX_Vector<T>& AddScaled(const VX_Vector<Other>& u, const Other& a) override;
  VX_Vector<T>& ScaleAndAdd(const T& a, const VX_Vector<T>& u) override;
  VX_Vector<std::complex<double>>& AddScaledTo(VX_Vector<std::complex<double>>& y,
                                              const std::complex<double>& a) const override;
  VX_Vector<double>& AddScaledTo(VX_Vector<double>& y, const double& a) const override;

  // Global unconjugated inner product; this or u accumulated. Collective, ends with a
  // barrier.
  T Dot(const VX_Vector<T>& u) const override;
  // Global sum of squared moduli; this accumulated. Collective.
  double SquaredNorm() const override;
  // work = this (accumulated), the scaler scales work, returns work's global squared
  // norm. Collective.
  double ScaledSquaredNorm(const VX_MatrixScaler<T>& s, VX_Vector<T>& work) const override;

  // "VX_DomainVectors  numDomains = N", then the own domain's block vector.
  void Print(FILE* stream) const override;
  // The domain count, then the own block vector's record. Read returns false, reading
  // nothing more, when the stored domain count differs, and false when the own block
  // vector's record does not fit (a short file); the state is kept.
  void Write(VX_BinaryFile& file) const override;
  bool Read(VX_BinaryFile& file) override;

  // The arithmetic without state checks; u must be a domain vector of this type.
  void Copy(const VX_Vector<T>& u) override;
  void Add(const VX_Vector<T>& u) override;
  void Subtract(const VX_Vector<T>& u) override;
  void Multiply(const T& a) override;
  void Divide(const T& a) override;

  // Null for a domain outside the table (the own domain of a process without one).
  VX_BlockVector<T>* GetDomainVector(int d) override {
    return d >= 0 && static_cast<size_t>(d) < domainVectors.size()
               ? domainVectors[static_cast<size_t>(d)].get()
               : nullptr;
  }
  const VX_BlockVector<T>* GetDomainVector(int d) const override {
    return const_cast<VX_DomainVectors*>(this)->GetDomainVector(d);
  }
  // The owner flags of block b, or null.
  VX_VariableDependence* FindBlockOwnerFlags(int block) override;
  VX_VariableDependence* FindBlockOwnerFlags(int block) const;

  // The number of unknowns summed over the processes: an unknown shared by k domains
  // counts k times. Collective.
  int GetDimension() const override;

  // Values of u block by block (where u holds the block), then u's state.
  void CopyWithState(const VX_DomainVectors& u);

  int NumDomains() const { return numDomains; }
  // This process's block vector, or null.
  VX_BlockVector<T>* Own() const;
  // Whether accumulating may exchange anything (the vector has put/gets).
  bool HasPutGets() const;

 private:
  // u as a domain vector of this type; ends the job ("da") when it is not one.
  static const VX_DomainVectors& Cast(const VX_Vector<T>& u);
  // op(own block i, u's block i) for every block both hold.
  template <class Op>
  void ForEachBlock(const VX_DomainVectors& u, Op op);

  VX_DomainVectorProfile* profile;
  VX_PutGets<T>* putGets;
  int numDomains;
  std::vector<std::unique_ptr<VX_BlockVector<T>>> domainVectors;
  bool accumulated = false;
  VX_VariableDependences* dependences;
};

extern template class VX_DomainVectors<double>;
extern template class VX_DomainVectors<std::complex<double>>;
