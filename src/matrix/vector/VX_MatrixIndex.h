#pragma once

#include <cstring>

#include "basic/VX_Array.h"
#include "basic/VX_Check.h"

// Index arrays of the compressed-row storage: dynamic arrays of plain unsigned values
// (untracked storage, growth rule of ON_ClassArray).

// Column indices of a sparse pattern, row after row (also the index list of a sparse
// vector profile). Positions into it are below 2^31 because the count is an int.
template <class T>
class VX_ColumnIndices : public VX_SimpleArray<T> {
 public:
  int Size() const { return this->count; }

  // Copies n values to positions dest_start .. dest_start + n - 1, which must lie
  // inside the used part of the array.
  void CopyIn(long long dest_start, const T* source, long long n) {
    VX_CHECK(dest_start >= 0 && n >= 0);
    VX_CHECK(dest_start+n<=Size());
    if (n > 0) std::memcpy(this->elements + dest_start, source, static_cast<size_t>(n) * sizeof(T));
  }
};

// Row-head offsets of a compressed-row pattern: one more entry than rows; entry i is
// the position of row i's first column.
template <class T>
class VX_RowHeadPointers : public VX_SimpleArray<T> {
 public:
  int Size() const { return this->count; }
};

// Cumulative block offsets: entry b is the first index of block b, the last entry the
// total.
template <class T>
class VX_ShiftSum : public VX_SimpleArray<T> {
 public:
  int Size() const { return this->count; }
};
