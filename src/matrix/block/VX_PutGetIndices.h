#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "basic/VX_Array.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"

class VX_MatrixProfile;

// One shared unknown (or matrix value) of an interface index list: its 0-based position
// on this process and whether the quantity changes sign between the two domains. The
// record travels between processes as its 8 raw bytes, so the layout is fixed and the
// unused bytes are always zero (value-initialised records and array slots are zeroed).
struct SIGNED_INDEX {
  int32_t index = 0;
  uint8_t positive = 0;
  uint8_t unused[3] = {0, 0, 0};
};
static_assert(sizeof(SIGNED_INDEX) == 8, "SIGNED_INDEX travels as 8 bytes");
static_assert(offsetof(SIGNED_INDEX, index) == 0, "SIGNED_INDEX keeps its index in bytes 0-3");
static_assert(offsetof(SIGNED_INDEX, positive) == 4, "SIGNED_INDEX keeps its sign in byte 4");

// A record with zeroed unused bytes.
inline SIGNED_INDEX signed_index(int32_t index, bool positive) {
  SIGNED_INDEX record;
  record.index = index;
  record.positive = positive ? 1 : 0;
  return record;
}

// The index list that one domain exchanges with one neighbour; position k of both
// domains' lists denotes the same quantity. T is int (plain unknown numbers, for the
// boundaries' node and edge lists) or SIGNED_INDEX. The domain fields are -1 until the
// builder sets them.
template <class T>
class VX_PutGetIndices : public VX_SimpleArray<T> {
 public:
  VX_PutGetIndices() = default;
  VX_PutGetIndices(const VX_PutGetIndices&) = delete;
  VX_PutGetIndices& operator=(const VX_PutGetIndices&) = delete;

  // " domain from F  to T  count=N   " and one line per element. The SIGNED_INDEX form
  // first writes the count line "VX_PutGetIndices<SIGNED_INDEX>:: n=N" to "check"
  // (when it is open). Nothing is flushed.
  void Print(VX_TextFile* file) const override;
  // A new empty list of this template instance (never a subclass) with room for
  // `capacity` zeroed elements and both domains -1; the caller owns it. This list is
  // not read.
  virtual VX_PutGetIndices* NewInstance(int capacity) const {
    auto* list = new VX_PutGetIndices();
    list->SetCapacity(capacity);
    return list;
  }

  int32_t fromDomain = -1;
  int32_t toDomain = -1;

 private:
  void PrintHeader(FILE* stream) const {
    std::fprintf(stream, " domain from %d  to %d  count=%d   \n", fromDomain, toDomain, this->Count());
  }
};

template <>
inline void VX_PutGetIndices<int>::Print(VX_TextFile* file) const {
  FILE* stream = file->Stream();
  PrintHeader(stream);
  for (int k = 0; k < Count(); ++k) std::fprintf(stream, "  %d  %d \n", k, (*this)[k]);
}

template <>
inline void VX_PutGetIndices<SIGNED_INDEX>::Print(VX_TextFile* file) const {
  if (check_stream) std::fprintf(check_stream, "VX_PutGetIndices<SIGNED_INDEX>:: n=%d\n", Count());
  FILE* stream = file->Stream();
  PrintHeader(stream);
  for (int k = 0; k < Count(); ++k) {
    std::fprintf(stream, "  %d  %d   (%d)\n", k, (*this)[k].index, (*this)[k].positive ? 1 : 0);
  }
}

// The index list of a block vector put/get profile: positions inside the sub-vector of
// the interface block.
class VX_PutGetVectorProfile : public VX_PutGetIndices<SIGNED_INDEX> {};

// The index list of a block matrix put/get profile: positions inside the value storage
// of one block of the domain matrix.
class VX_PutGetMatrixProfile : public VX_PutGetIndices<SIGNED_INDEX> {
 public:
  // Replaces this list by the couplings among the unknowns of the vector list: for
  // every pair of list positions b <= a (a ascending, then b ascending) whose unknowns
  // profile couples, the storage position of that coupling (the value in the row of
  // the larger unknown, at the column of the smaller one), positive when the two
  // unknowns have the same sign. fromDomain is taken from the vector list; an empty
  // result holds no storage. Sorts and merges, so the cost is about (list length +
  // stored values of the listed rows) x log(list length), never the square of the
  // list length.
  void Make(const VX_MatrixProfile& profile, const VX_PutGetIndices<SIGNED_INDEX>& vectorList);
};
