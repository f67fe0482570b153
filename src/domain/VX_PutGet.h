#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "basic/VX_Array.h"
#include "basic/VX_MPI_Exchange.h"
#include "matrix/block/VX_BlockPutGetProfile.h"

template <class T>
class VX_BlockVector;
template <class T>
class VX_BlockMatrix;
class VX_VectorPutGetProfiles;
class VX_MatrixPutGetProfiles;

// The exchange state of one (own domain, neighbour) pair: the pair's index list (not
// owned: it belongs to the block put/get profile) and the values sent and received,
// one per list position.
template <class T>
struct PUT_GET_ENTRY {
  const VX_PutGetIndices<SIGNED_INDEX>* indices = nullptr;
  VX_SimpleArray<T> sendBuffer;
  VX_SimpleArray<T> receiveBuffer;
  // The largest index of the list (-1 for an empty list), checked once per exchange
  // against the length of the block it addresses.
  int maxIndex = -1;
};

// Moves the interface values of one interface block between this process's domain and
// its neighbours, so that a distributed vector (or matrix) block becomes accumulated:
// afterwards every sharing process holds, for each shared unknown (or shared matrix
// value), the sum of the contributions of all domains that share it. A quantity whose
// list entry is not positive is negated when it is sent and when a received value is
// added (both parts of a complex value).
//
// The exchange works on the own domain's block vector and block matrix directly: the
// distributed vectors and matrices hand theirs to it. All buffers are made at
// construction; an exchange allocates nothing. The profile is borrowed and must outlive
// the put/get.
//
// Exchange is collective between neighbours: every process that shares an index list
// with another must call Exchange on the matching put/gets in the same order. Each
// process sends to and receives from all its neighbours at once (one message each way
// per neighbour, tag 0, posted in ascending domain order) and goes on when all are
// done, so no cycle of waiting processes can form.
//
// In this base every operation is unsupported (check "false"); the vector put/get
// supports the vector forms, the matrix put/get the matrix forms.
template <class T>
class VX_PutGet {
 public:
  explicit VX_PutGet(const VX_BlockPutGetProfile& profile);
  virtual ~VX_PutGet();
  VX_PutGet(const VX_PutGet&) = delete;
  VX_PutGet& operator=(const VX_PutGet&) = delete;

  // Put, one send-receive with every neighbour, Add.
  virtual void Exchange(VX_BlockMatrix<T>& matrix);
  virtual void Exchange(VX_BlockVector<T>& vector);
  // Fills the send buffers from the argument's interface block.
  virtual void Put(const VX_BlockMatrix<T>& matrix);
  virtual void Put(const VX_BlockVector<T>& vector);
  // Adds the receive buffers into the argument's interface block.
  virtual void Add(VX_BlockMatrix<T>& matrix);
  virtual void Add(VX_BlockVector<T>& vector);

  const VX_BlockPutGetProfile& Profile() const { return *profile; }
  int NumDomains() const { return numDomains; }
  // The neighbour domains, ascending.
  const std::vector<int>& Neighbours() const { return neighbours; }
  // The entry towards domain j, or null when the own domain has no list for j.
  const PUT_GET_ENTRY<T>* Entry(int j) const { return entries[static_cast<size_t>(j)].get(); }

 protected:
  // The signed gather and scatter-add over the values of one interface block.
  // `length` is the block's length, checked against every list's largest index.
  void PutValues(const T* values, int length);
  void AddValues(T* values, int length);
  // One message each way per neighbour, all under way together.
  void SendReceive();

 private:
  int numDomains;
  const VX_BlockPutGetProfile* profile;
  // The own domain's row of the (domain, neighbour) table: entry j is the pair with
  // domain j, null when there is no list for it.
  std::vector<std::unique_ptr<PUT_GET_ENTRY<T>>> entries;
  std::vector<int> neighbours;
  // The send-receives of the exchange, one per neighbour in `neighbours` order.
  std::vector<VX_SendReceive> transfers;
};

// The put/get of a vector put/get profile: Put, Add and Exchange on the block
// RowBlockNo() of a block vector, which must be stored with contiguous values.
// Exchange times Put and Add with the standard watch "Put,Add" and the send-receives
// with "Sendrecv".
template <class T>
class VX_VectorPutGet : public VX_PutGet<T> {
 public:
  using VX_PutGet<T>::VX_PutGet;
  using VX_PutGet<T>::Exchange;
  using VX_PutGet<T>::Put;
  using VX_PutGet<T>::Add;
  void Exchange(VX_BlockVector<T>& vector) override;
  void Put(const VX_BlockVector<T>& vector) override;
  void Add(VX_BlockVector<T>& vector) override;
};

// The put/get of a matrix put/get profile: Put, Add and Exchange on the stored values
// of block (RowBlockNo(), ColumnBlockNo()) of a block matrix, which must store it.
// The matrix exchange is not timed.
template <class T>
class VX_MatrixPutGet : public VX_PutGet<T> {
 public:
  using VX_PutGet<T>::VX_PutGet;
  using VX_PutGet<T>::Exchange;
  using VX_PutGet<T>::Put;
  using VX_PutGet<T>::Add;
  void Exchange(VX_BlockMatrix<T>& matrix) override;
  void Put(const VX_BlockMatrix<T>& matrix) override;
  void Add(VX_BlockMatrix<T>& matrix) override;
};

// The put/gets of a distributed vector or matrix, one per non-null profile of the
// list, in list order; the list owns them. The profiles must outlive the list.
template <class T>
class VX_PutGets : public VX_PointerArray<VX_PutGet<T>> {
 public:
  explicit VX_PutGets(const VX_VectorPutGetProfiles& profiles);
  explicit VX_PutGets(const VX_MatrixPutGetProfiles& profiles);
  // Print of the block put/get profile of each put/get in list order (nothing of the
  // buffers).
  void Print(VX_TextFile* file) const override;
};

extern template class VX_PutGet<double>;
extern template class VX_PutGet<std::complex<double>>;
extern template class VX_VectorPutGet<double>;
extern template class VX_VectorPutGet<std::complex<double>>;
extern template class VX_MatrixPutGet<double>;
extern template class VX_MatrixPutGet<std::complex<double>>;
extern template class VX_PutGets<double>;
extern template class VX_PutGets<std::complex<double>>;
