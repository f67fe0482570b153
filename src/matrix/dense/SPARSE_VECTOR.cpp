/*
 * Compresses dense arrays of doubles to their non-zero entries and moves such records to and from
 * a binary file. Creating and reading take their arrays through one allocation helper, so a record
 * is owned the same way however it arose. The writer and the reader must keep the same field
 * order, since the record holds no tags.
 */
#include "matrix/dense/SPARSE_VECTOR.h"

#include <cstdio>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"

namespace {

// An entry takes 4 + 8 = 12 bytes. The 64-bit type widens the product with a stored count, so the
// size test cannot overflow.
constexpr int64_t entry_bytes = sizeof(int32_t) + sizeof(double);

// Takes the two arrays of a record of the given count (none for count 0).
void allocate_entries(SPARSE_VECTOR* v, int count) {
  v->count = count;
  if (count == 0) return;
  v->index = allocate_ints(static_cast<size_t>(count), "v->index");
  v->values = allocate_doubles(static_cast<size_t>(count), "v->values");
}

}  // namespace

SPARSE_VECTOR::~SPARSE_VECTOR() {
  named_free(index, "SPARSE_VECTOR:index");
  named_free(values, "SPARSE_VECTOR:values");
}

SPARSE_VECTOR* create_sparse_vector(int n, const double* values) {
  VX_CHECK(n >= 0);
  // Count first, so that both arrays get their exact length; the filling pass must use the same
  // test. For 0, 5, 0, 7 the count is 2, index becomes 1, 3 and values 5, 7.
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (values[i] != 0.0) ++count;
  }
  auto* v = new SPARSE_VECTOR;
  allocate_entries(v, count);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (values[i] != 0.0) {
      v->index[k] = i;
      v->values[k] = values[i];
      ++k;
    }
  }
  return v;
}

void write_sparse_vector(const SPARSE_VECTOR* v, VX_BinaryFile* file) {
  FILE* stream = file->Stream();
  VX_CHECK(stream != nullptr);
  file->WriteInt(v->count);
  if (v->count == 0) return;
  const size_t count = static_cast<size_t>(v->count);
  std::fwrite(v->index, sizeof(int32_t), count, stream);
  std::fwrite(v->values, sizeof(double), count, stream);
}

SPARSE_VECTOR* read_sparse_vector(VX_BinaryFile* file) {
  VX_CHECK(file->Stream() != nullptr);
  const int32_t count = file->ReadInt();
  const int64_t left = file->BytesLeft();
  // With 30 bytes left a count of 2 (24 bytes) passes and 3 (36 bytes) is refused; a negative left
  // skips the size test.
  if (count < 0 || (left >= 0 && count * entry_bytes > left)) {
    stop_runf(1, StopLog::errors, "*** Bad sparse vector record in file %s: %d entries do not fit the file ***\n",
                 file->Name().c_str(), count);
  }
  auto* v = new SPARSE_VECTOR;
  allocate_entries(v, count);
  file->ReadInts(count, v->index);
  file->ReadDoubles(count, v->values);
  return v;
}
