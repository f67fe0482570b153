#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The named allocator: large, long-lived blocks are taken and released with a name
// (a literal such as "VX_DenseVector::v"); every event is written to the allocation
// trace "alloc_out". With a pool (-a n) all tracked blocks come from one block of
// n million bytes, first fit. A failed request stops the job naming the block.
// Before set_up_allocator runs (unit tests) the run-time heap is used, untraced.

// Checked allocation of count * size zero bytes; count 0 gives null. The returned
// block is owned by the caller and released with named_free.
void* named_calloc(size_t count, size_t size, const char* name);
// Checked reallocation to size bytes; size 0 releases and gives null.
void* named_realloc(void* block, size_t size, const char* name);
// Releases a tracked block; null is ignored.
void named_free(void* block, const char* name);
inline int32_t* allocate_ints(size_t n, const char* name) {
  return static_cast<int32_t*>(named_calloc(n, 4, name));
}
inline double* allocate_doubles(size_t n, const char* name) {
  return static_cast<double*>(named_calloc(n, 8, name));
}

// Installs the allocator entries; with pool_megabytes > 0 creates the pool. Opens
// the allocation trace on the first call.
void set_up_allocator(int pool_megabytes);
// Closes the allocation trace and releases its file object (safe to call twice).
void close_allocation_trace();
// Peak of live tracked bytes replayed from the trace (0 without a trace).
long long used_region_peak();
