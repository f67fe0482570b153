#pragma once

#include <cstddef>
#include <cstdint>

#include "basic/VX_Array.h"

// One shared unknown (or matrix value) of an interface index list: its 0-based position
// on this process and whether the quantity changes sign between the two domains. The
// record travels between processes as its 8 raw bytes, so the layout is fixed.
struct SIGNED_INDEX {
  int32_t index;
  uint8_t positive;
  uint8_t unused[3];
};
static_assert(sizeof(SIGNED_INDEX) == 8, "SIGNED_INDEX travels as 8 bytes");
static_assert(offsetof(SIGNED_INDEX, positive) == 4, "SIGNED_INDEX keeps its sign in byte 4");

// The index list that one domain exchanges with one neighbour; position k of both
// domains' lists denotes the same quantity. The domain fields are -1 until the builder
// sets them.
template <class T>
class VX_PutGetIndices : public VX_SimpleArray<T> {
 public:
  VX_PutGetIndices() = default;
  VX_PutGetIndices(const VX_PutGetIndices&) = delete;
  VX_PutGetIndices& operator=(const VX_PutGetIndices&) = delete;

  int32_t fromDomain = -1;
  int32_t toDomain = -1;
};
