#pragma once

#include <cstdint>

class VX_BinaryFile;

// The non-zero entries of a dense array of doubles, as kept by the field sources for
// their load vectors. Both arrays come from the named allocator ("v->index",
// "v->values") and are owned by the record; a record of count 0 holds no arrays.
//
// File record (binary run file, machine byte order, no header, no padding): count as a
// 4-byte int, then count 4-byte positions, then count 8-byte values.
struct SPARSE_VECTOR {
  SPARSE_VECTOR() = default;
  SPARSE_VECTOR(const SPARSE_VECTOR&) = delete;
  SPARSE_VECTOR& operator=(const SPARSE_VECTOR&) = delete;
  // Releases both arrays.
  virtual ~SPARSE_VECTOR();

  int count = 0;
  int32_t* index = nullptr;  // 0-based positions in the dense array, ascending
  double* values = nullptr;
};

// A new record (owned by the caller, released with delete) of the entries of the n
// values that are not equal to 0, in position order: -0 counts as zero, a value that
// is not a number as non-zero.
SPARSE_VECTOR* create_sparse_vector(int n, const double* values);

// Writes the file record of v at the current position of the open file.
void write_sparse_vector(const SPARSE_VECTOR* v, VX_BinaryFile* file);

// Reads one file record from the current position of the open file into a new record
// owned by the caller. A stored count that is negative or larger than the rest of the
// file can hold is reported in "stderr" with the file's name and stops the job with
// code 1, before anything is allocated; a file that ends before the count reads as an
// empty record.
SPARSE_VECTOR* read_sparse_vector(VX_BinaryFile* file);
