#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "basic/VX_Array.h"

// Transfer of arrays of plain records between two processes of the world
// communicator. Records travel as their in-memory byte image, in one message of n
// records of a struct datatype of one block of sizeof(T) bytes (made and freed per
// call). Counts travel as one MPI_INT with tag 1, record data with tag 2, single
// records with tag 1. A rank of -1 means no partner in that direction.
//
// A receive array is resized to the received count n: its storage is released when
// n <= 0, else it holds exactly n records (capacity n), new slots zero-filled before
// the records arrive. A count received from a peer is checked before it sizes an
// allocation: a negative one, or one whose records would not fit in the machine's
// memory, stops the job.
//
// Only trivially copyable records may travel; their padding must be explicit members
// that construction zeroes, so that the bytes on the wire are deterministic.

template <class T>
constexpr int record_bytes() {
  static_assert(std::is_trivially_copyable<T>::value, "records travel as raw bytes");
  return static_cast<int>(sizeof(T));
}

// Blocking sends and receives of the record bytes (used by the templates below).
void mpi_send_count(int count, int dest);
int mpi_receive_count(int source, int recordBytes);
void mpi_send_records(const void* records, int count, int recordBytes, int dest, int tag);
void mpi_receive_records(void* records, int count, int recordBytes, int source, int tag);
// The two halves of the pairwise exchange: barrier, counts, barrier; then records,
// barrier. Returns the received count (0 when source is -1).
int mpi_exchange_counts(int sendCount, int dest, int source, int recordBytes);
void mpi_exchange_records(const void* sendRecords, int sendCount, int dest, void* receiveRecords,
                          int receiveCount, int source, int recordBytes);
// A missing receive array with records on the way fails the "recieveArray" check.
[[noreturn]] void mpi_receive_array_missing();

// Sends to every rank of dests, as sendArray does (the count with tag 1, then, when it
// is not 0, the records with tag 2), without waiting for the receives, so that processes
// that all send before they receive cannot wait for each other whatever the message
// sizes. The sends complete in Wait (or on destruction); until then the records must
// stay untouched.
class VX_PostedArraySends {
 public:
  VX_PostedArraySends(const void* records, int count, int recordBytes,
                      const std::vector<int>& dests);
  ~VX_PostedArraySends();
  VX_PostedArraySends(const VX_PostedArraySends&) = delete;
  VX_PostedArraySends& operator=(const VX_PostedArraySends&) = delete;
  void Wait();

 private:
  struct Requests;
  int count;
  std::unique_ptr<Requests> requests;
};

template <class T>
void resize_received_array(VX_SimpleArray<T>& array, int count) {
  array.SetCapacity(count);
  array.SetCount(count);
}

// Blocking send of the count, then (when not 0) of the records; a null array sends
// count 0.
template <class T>
void sendArray(const VX_SimpleArray<T>* array, int dest) {
  const int count = array ? array->Count() : 0;
  mpi_send_count(count, dest);
  if (count != 0) mpi_send_records(array->Array(), count, record_bytes<T>(), dest, 2);
}

// Blocking receive of the count, resize, then the records. A null array is allowed
// only for a count of 0.
template <class T>
void recieveArray(VX_SimpleArray<T>* array, int source) {
  const int count = mpi_receive_count(source, record_bytes<T>());
  if (!array) {
    if (count == 0) return;
    mpi_receive_array_missing();
  }
  resize_received_array(*array, count);
  if (count > 0) mpi_receive_records(array->Array(), count, record_bytes<T>(), source, 2);
}

// Collective over the world communicator (three barriers, also on processes without
// partners): sends sendArray to dest and receives from source into receiveArray,
// which must exist when source is not -1. Pairwise: a process sending to D in a call
// is received from by D in the same call.
template <class T>
void exchangeArray(const VX_SimpleArray<T>* sendArray, int dest, VX_SimpleArray<T>* receiveArray,
                   int source) {
  const int bytes = record_bytes<T>();
  const int sendCount = dest != -1 && sendArray ? sendArray->Count() : 0;
  const int receiveCount = mpi_exchange_counts(sendCount, dest, source, bytes);
  if (source != -1) {
    VX_CHECK(receiveArray);
    resize_received_array(*receiveArray, receiveCount);
  }
  mpi_exchange_records(sendCount ? sendArray->Array() : nullptr, sendCount, dest,
                       source != -1 && receiveCount > 0 ? receiveArray->Array() : nullptr,
                       receiveCount, source, bytes);
}

// One record sent or received as one element of its record datatype, tag 1.
template <class T>
void sendRecord(const T& record, int dest) {
  mpi_send_records(&record, 1, record_bytes<T>(), dest, 1);
}
template <class T>
void recieveRecord(T& record, int source) {
  mpi_receive_records(&record, 1, record_bytes<T>(), source, 1);
}
