/*
 * Does the arithmetic of a distributed vector on the block vector of the own domain, and forms its
 * inner products and norms as sums over the processes. A process without a block vector skips the
 * arithmetic but still enters the reductions with a zero, because the gather needs a call from
 * every process. The accumulated flag ties the methods together: Accumulate exchanges the
 * interface values and sets it, the norms demand it, and Dot chooses by it how shared unknowns are
 * counted. Copying with state carries the flag along, while the plain block operations at the end
 * of the code leave it alone.
 */
#include "domain/VX_DomainVectors.h"

#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_MatrixScaler.h"

namespace {

// The gathered values of all processes, process 0 first, summed in that order on every
// process so that all get the same total. The buffer is kept for the next call: the
// reductions run in every iteration of the solvers, which allocate nothing per iteration.
template <class V>
const std::vector<V>& all_gather(const V& value) {
  // There is one buffer per value type, and the next call for that type overwrites it, so the
  // returned reference must be used up before then, as the two sums below do.
  static std::vector<V> values;
  values.assign(static_cast<size_t>(mpi_size()), V());
  mpi_allgather_records(&value, static_cast<int>(sizeof(V)), values.data());
  return values;
}

// The two overloads let operator/= test its factor for either value type. Negative zero counts as
// zero, a NaN does not.
bool is_zero(double a) { return a == 0.; }
bool is_zero(const std::complex<double>& a) { return a.real() == 0. && a.imag() == 0.; }

}  // namespace

// A process with nothing to count must still call this with 0: the values 5, 0 and 7 give 12 on
// all three.
int global_sum(int value) {
  std::vector<int> values(static_cast<size_t>(mpi_size()), 0);
  mpi_allgather_int(value, values.data());
  int total = 0;
  for (int v : values) total += v;
  return total;
}

// Rounding makes the total depend on the order: 1e16, 1, -1e16 added in rank order give 0, whereas
// 1e16, -1e16, 1 would give 1. Solver decisions based on the total therefore agree on all
// processes only because the order is fixed.
double global_sum(double value) {
  double total = 0.;
  for (double v : all_gather(value)) total += v;
  return total;
}

std::complex<double> global_sum(const std::complex<double>& value) {
  static_assert(sizeof(std::complex<double>) == 16, "a complex value travels as 16 bytes");
  double re = 0.;
  double im = 0.;
  for (const auto& v : all_gather(value)) {
    re += v.real();
    im += v.imag();
  }
  return {re, im};
}

// The table gets one slot per domain, but only the slot of this rank is filled, and none when the
// profile has no own block profile. The table size reads the member numDomains, so that member
// must stay declared before domainVectors.
template <class T>
VX_DomainVectors<T>::VX_DomainVectors(VX_DomainVectorProfile* profile, VX_PutGets<T>* putGets,
                                      VX_VariableDependences* dependences)
    : profile(profile), putGets(putGets), numDomains(profile->NumDomains()),
      domainVectors(static_cast<size_t>(numDomains)), dependences(dependences) {
  if (VX_BlockVectorProfile* own = profile->OwnProfile()) {
    domainVectors[static_cast<size_t>(process_rank)] = std::make_unique<VX_BlockVector<T>>(own);
  }
}

// With 3 domains on 4 processes, rank 3 lies outside the table and gets null, so callers have to
// test the result.
template <class T>
VX_BlockVector<T>* VX_DomainVectors<T>::Own() const {
  if (process_rank < 0 || process_rank >= numDomains) return nullptr;
  return domainVectors[static_cast<size_t>(process_rank)].get();
}

template <class T>
const VX_DomainVectors<T>& VX_DomainVectors<T>::Cast(const VX_Vector<T>& u) {
  // The pointer form of dynamic_cast gives null for another vector type instead of throwing, so
  // the check can end the job before the operand is used.
  const auto* da = dynamic_cast<const VX_DomainVectors<T>*>(&u);
  VX_CHECK(da);
  return *da;
}

// No single array or global index covers the unknowns, which are split over processes and blocks,
// so the element-level access below is refused. These bodies have no return statement and rely on
// the macro not coming back.
template <class T>
T* VX_DomainVectors<T>::GetData() {
  VX_UNSUPPORTED();
}
template <class T>
const T* VX_DomainVectors<T>::GetData() const {
  VX_UNSUPPORTED();
}
template <class T>
T VX_DomainVectors<T>::Get(int) const {
  VX_UNSUPPORTED();
}
template <class T>
T& VX_DomainVectors<T>::At(int) {
  VX_UNSUPPORTED();
}
template <class T>
void VX_DomainVectors<T>::SetAll(const T&) {
  VX_UNSUPPORTED();
}
template <class T>
VX_Vector<T>& VX_DomainVectors<T>::CopyFrom(const T*) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_DomainVectors<T>::Accumulate() {
  // Exchanging twice would count contributions again: shares 1 and 2 become 3 on both sides, and a
  // second exchange would make them 6.
  if (accumulated) return;
  if (putGets) {
    VX_BlockVector<T>* own = Own();
    for (int k = 0; k < putGets->Count(); ++k) {
      // The check sits inside the loop so that a process without a block vector passes when its
      // list is empty.
      VX_CHECK(own);
      (*putGets)[k]->Exchange(*own);
    }
  }
  accumulated = true;
}

template <class T>
bool VX_DomainVectors<T>::HasPutGets() const {
  return putGets && putGets->Count() > 0;
}

// The state flag stays as it was, since zeros are valid both as contributions and as full values.
template <class T>
void VX_DomainVectors<T>::Zero() {
  if (VX_BlockVector<T>* own = Own()) own->Zero();
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::operator=(const VX_Vector<T>& u) {
  CopyWithState(Cast(u));
  return *this;
}

// Copy moves values only, so the flag has to follow separately; without it a later Accumulate
// could skip a needed exchange or repeat one. The put/gets and owner flags of this vector are not
// replaced.
template <class T>
void VX_DomainVectors<T>::CopyWithState(const VX_DomainVectors& u) {
  Copy(u);
  SetAccumulated(u.Accumulated());
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::operator+=(const VX_Vector<T>& u) {
  const auto* du = dynamic_cast<const VX_DomainVectors<T>*>(&u);
  VX_CHECK(du);
  // Mixed states would add up to neither form. With shares 1 and 2 here and the full value 4 in
  // both copies of the other vector, the results 5 and 6 are not the true sum 7, nor do they add
  // up to it.
  VX_CHECK(Accumulated()==du->Accumulated());
  Add(*du);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::operator-=(const VX_Vector<T>& u) {
  const auto* du = dynamic_cast<const VX_DomainVectors<T>*>(&u);
  VX_CHECK(du);
  Subtract(*du);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::operator*=(const T& a) {
  Multiply(a);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::operator/=(const T& factor) {
  VX_CHECK_MSG(!is_zero(factor), "factor !=0.");
  Divide(factor);
  return *this;
}

// A linear combination of two vectors in the same state keeps that state, so no exchange is needed
// here.
template <class T>
VX_Vector<T>& VX_DomainVectors<T>::AddScaled(const VX_Vector<T>& u, const T& a) {
  const auto* du = dynamic_cast<const VX_DomainVectors<T>*>(&u);
  VX_CHECK(du);
  VX_CHECK(Accumulated() == du->Accumulated());
  StopWatch* watch = start_watch_at(watch_axpy);
  VX_BlockVector<T>* own = Own();
  const VX_BlockVector<T>* theirs = du->Own();
  if (own && theirs) own->AddScaled(*theirs, a);
  stop_watch(watch);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::AddScaled(const VX_Vector<Other>& u, const Other& a) {
  const auto* du = dynamic_cast<const VX_DomainVectors<Other>*>(&u);
  VX_CHECK(du);
  VX_CHECK(Accumulated() == du->Accumulated());
  VX_BlockVector<T>* own = Own();
  const VX_BlockVector<Other>* theirs = du->Own();
  if (own && theirs) own->AddScaled(*theirs, a);
  return *this;
}

template <class T>
VX_Vector<T>& VX_DomainVectors<T>::ScaleAndAdd(const T& a, const VX_Vector<T>& u) {
  const auto* du = dynamic_cast<const VX_DomainVectors<T>*>(&u);
  VX_CHECK(du);
  VX_CHECK(Accumulated() == du->Accumulated());
  VX_BlockVector<T>* own = Own();
  const VX_BlockVector<T>* theirs = du->Own();
  if (own && theirs) own->ScaleAndAdd(a, *theirs);
  return *this;
}

// This vector is the constant operand and y is the one changed, hence the cast of y to a non-const
// domain vector. The value type of y may differ from T.
template <class T>
VX_Vector<std::complex<double>>& VX_DomainVectors<T>::AddScaledTo(VX_Vector<std::complex<double>>& y,
                                                                 const std::complex<double>& a) const {
  auto* du = dynamic_cast<VX_DomainVectors<std::complex<double>>*>(&y);
  VX_CHECK(du);
  VX_CHECK(Accumulated() == du->Accumulated());
  const VX_BlockVector<T>* own = Own();
  VX_BlockVector<std::complex<double>>* theirs = du->Own();
  if (own && theirs) own->AddScaledTo(*theirs, a);
  return y;
}

template <class T>
VX_Vector<double>& VX_DomainVectors<T>::AddScaledTo(VX_Vector<double>& y, const double& a) const {
  auto* du = dynamic_cast<VX_DomainVectors<double>*>(&y);
  VX_CHECK(du);
  VX_CHECK(Accumulated() == du->Accumulated());
  const VX_BlockVector<T>* own = Own();
  VX_BlockVector<double>* theirs = du->Own();
  if (own && theirs) own->AddScaledTo(*theirs, a);
  return y;
}

// The first entry for the block wins. Null, for want of a list or of an entry, makes the
// reductions count the block in full.
template <class T>
VX_VariableDependence* VX_DomainVectors<T>::FindBlockOwnerFlags(int block) const {
  if (!dependences) return nullptr;
  for (int k = 0; k < dependences->Count(); ++k) {
    VX_VariableDependence* d = (*dependences)[k];
    if (d && d->Block() == block) return d;
  }
  return nullptr;
}

template <class T>
VX_VariableDependence* VX_DomainVectors<T>::FindBlockOwnerFlags(int block) {
  // The cast to const selects the other overload; without it the method would call itself.
  return static_cast<const VX_DomainVectors&>(*this).FindBlockOwnerFlags(block);
}

// Take a shared unknown with full values 3 and 4 on two domains. If both vectors are accumulated,
// each process holds 3 and 4, and the owner flags let the product 12 count once. If the first is
// distributed as 1 and 2, then 1*4 + 2*4 = 12 comes out without flags. Two distributed vectors are
// refused, since products of shares miss the cross terms.
template <class T>
T VX_DomainVectors<T>::Dot(const VX_Vector<T>& u) const {
  const auto* du = dynamic_cast<const VX_DomainVectors<T>*>(&u);
  VX_CHECK(du);
  VX_CHECK(Accumulated() || du->Accumulated());
  StopWatch* watch = start_watch_at(watch_inner_product);
  T s = T();
  const VX_BlockVector<T>* v = Own();
  const VX_BlockVector<T>* v2 = du->Own();
  if (v && v2) {
    const int dimension = v->NumBlocks();
    if (Accumulated() && du->Accumulated()) {
      VX_CHECK(dimension == v2->NumBlocks());
      for (int i = 0; i < dimension; ++i) {
        const VX_Vector<T>* a = v->GetBlock(i);
        const VX_Vector<T>* b = v2->GetBlock(i);
        if (!a || !b) continue;
        const VX_VariableDependence* f = i > 0 ? FindBlockOwnerFlags(i) : nullptr;
        const VX_DomainIndex* flags = f ? f->GetDomainIndex(process_rank) : nullptr;
        s += flags ? a->Dot(*b, *flags) : a->Dot(*b);
      }
    } else {
      // In this branch the other vector may have more blocks than this one; the surplus blocks do
      // not enter the product.
      VX_CHECK(dimension <= v2->NumBlocks());
      for (int i = 0; i < dimension; ++i) {
        const VX_Vector<T>* a = v->GetBlock(i);
        const VX_Vector<T>* b = v2->GetBlock(i);
        if (a && b) s += a->Dot(*b);
      }
    }
  }
  // This stands outside the test for a block vector because every process has to join the gather.
  const T total = global_sum(s);
  stop_watch(watch);
  // The watch is already stopped, so waiting at the barrier is not charged to the inner product.
  mpi_barrier();
  return total;
}

template <class T>
double VX_DomainVectors<T>::SquaredNorm() const {
  // Squares of shares do not add up to the square of the value: 1 and 2 give 1 + 4 = 5, but the
  // full value 3 gives 9.
  VX_CHECK(accumulated);
  double s = 0.;
  if (const VX_BlockVector<T>* v = Own()) {
    for (int i = 0; i < v->NumBlocks(); ++i) {
      const VX_Vector<T>* a = v->GetBlock(i);
      if (!a) continue;
      const VX_VariableDependence* f = i > 0 ? FindBlockOwnerFlags(i) : nullptr;
      const VX_DomainIndex* flags = f ? f->GetDomainIndex(process_rank) : nullptr;
      s += flags ? a->SquaredNorm(*flags) : a->SquaredNorm();
    }
  }
  return global_sum(s);
}

template <class T>
double VX_DomainVectors<T>::ScaledSquaredNorm(const VX_MatrixScaler<T>& s, VX_Vector<T>& work) const {
  VX_CHECK(accumulated);
  // The assignment is virtual and, for a domain vector, also copies the accumulated state, which
  // the SquaredNorm call below requires. Scaling the copy leaves this vector unchanged.
  work = *this;
  // Scaling a vector leaves the scaler as it is; the scaler's interface is not const.
  const_cast<VX_MatrixScaler<T>&>(s).ScaleVector(work);
  return work.SquaredNorm();
}

template <class T>
void VX_DomainVectors<T>::Print(FILE* stream) const {
  std::fprintf(stream, "VX_DomainVectors  numDomains = %d\n", numDomains);
  if (const VX_BlockVector<T>* own = Own()) {
    std::fprintf(stream, "   Domain %d\n", process_rank);
    own->Print(stream);
  }
}

template <class T>
void VX_DomainVectors<T>::Write(VX_BinaryFile& file) const {
  file.WriteInt(numDomains);
  if (const VX_BlockVector<T>* own = Own()) own->Write(file);
}

// A process without a block vector succeeds once the domain count matches. The record does not
// hold the accumulated state, so the caller must know which state the values were written in.
template <class T>
bool VX_DomainVectors<T>::Read(VX_BinaryFile& file) {
  if (file.ReadInt() != numDomains) return false;
  VX_BlockVector<T>* own = Own();
  return !own || own->Read(file);
}

// Blocks beyond the shorter of the two vectors, or missing on either side, are passed over: with 3
// blocks here and 2 in u, the third keeps its values.
template <class T>
template <class Op>
void VX_DomainVectors<T>::ForEachBlock(const VX_DomainVectors& u, Op op) {
  VX_BlockVector<T>* own = Own();
  const VX_BlockVector<T>* theirs = u.Own();
  if (!own || !theirs) return;
  for (int i = 0; i < own->NumBlocks() && i < theirs->NumBlocks(); ++i) {
    VX_Vector<T>* v = own->GetBlock(i);
    const VX_Vector<T>* w = theirs->GetBlock(i);
    if (v && w) op(*v, *w);
  }
}

// Unlike ForEachBlock, a block that u holds within the common range but this vector lacks stops
// the job, so its values are not dropped silently. Blocks missing in u keep their old values here.
template <class T>
void VX_DomainVectors<T>::Copy(const VX_Vector<T>& u) {
  const VX_DomainVectors& du = Cast(u);
  VX_BlockVector<T>* own = Own();
  const VX_BlockVector<T>* theirs = du.Own();
  if (!own || !theirs) return;
  for (int i = 0; i < own->NumBlocks() && i < theirs->NumBlocks(); ++i) {
    const VX_Vector<T>* from = theirs->GetBlock(i);
    if (!from) continue;
    VX_Vector<T>* v = own->GetBlock(i);
    VX_CHECK(v);
    v->Copy(*from);
  }
}

template <class T>
void VX_DomainVectors<T>::Add(const VX_Vector<T>& u) {
  ForEachBlock(Cast(u), [](VX_Vector<T>& v, const VX_Vector<T>& w) { v.Add(w); });
}

template <class T>
void VX_DomainVectors<T>::Subtract(const VX_Vector<T>& u) {
  ForEachBlock(Cast(u), [](VX_Vector<T>& v, const VX_Vector<T>& w) { v.Subtract(w); });
}

template <class T>
void VX_DomainVectors<T>::Multiply(const T& a) {
  if (VX_BlockVector<T>* own = Own()) {
    for (int i = 0; i < own->NumBlocks(); ++i) {
      if (VX_Vector<T>* v = own->GetBlock(i)) v->Multiply(a);
    }
  }
}

// The zero test is made in operator/=, so a direct caller must pass a nonzero divisor itself.
template <class T>
void VX_DomainVectors<T>::Divide(const T& a) {
  if (VX_BlockVector<T>* own = Own()) {
    for (int i = 0; i < own->NumBlocks(); ++i) {
      if (VX_Vector<T>* v = own->GetBlock(i)) v->Divide(a);
    }
  }
}

// The count comes from the profile, not from the stored blocks, and a process without an own
// profile adds 0.
template <class T>
int VX_DomainVectors<T>::GetDimension() const {
  const VX_BlockVectorProfile* own = profile->OwnProfile();
  return global_sum(own ? own->GetDimension() : 0);
}

// The header declares these two instantiations extern, so the member definitions above reach other
// code only through them.
template class VX_DomainVectors<double>;
template class VX_DomainVectors<std::complex<double>>;
