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
// block is owned by the caller and released with named_free. A request whose byte
// count does not fit in 64 bits is a failed request.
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

// Installs the allocator entries; with pool_megabytes > 0 creates the pool (a pool
// the machine cannot give stops the job). Opens the allocation trace on the first call.
void set_up_allocator(int pool_megabytes);
// Closes the allocation trace and releases its file object (safe to call twice).
void close_allocation_trace();
// The errno of the first write of the trace that the system refused (a full disk), 0
// while every line went out; pending lines are written out first.
int allocation_trace_error();
// Peak of live tracked bytes replayed from the trace (0 without a trace).
long long used_region_peak();

// Replays an allocation trace from its start: an "A" line adds a block (an address
// already live is ignored), an "F" line removes a live block (unknown addresses are
// ignored). Returns the peak of the live bytes. Lines may be of any length.
long long peak_memory_from_trace(FILE* trace);

// The memory pool behind "-a": one caller-owned block handed out first fit. The block
// is a singly linked chain of 16-byte headers {in-use flag, next header}; a block's
// data follow its header and end at the next header. The last 16 bytes hold an in-use
// sentinel header. Requests are rounded up to 8 bytes, a chosen block is split when
// room for a header remains, and a released block merges with free neighbours.
// Every event writes one trace line to the trace stream (when set) and flushes it;
// releases of unknown or already released blocks are reported in "check" only.
class VX_MemoryPool {
 public:
  // Lays the chain over the bytes at base (8-byte aligned; bytes a multiple of 16 and
  // at least 32). The memory stays the caller's and must outlive the pool.
  VX_MemoryPool(void* base, size_t bytes);
  VX_MemoryPool(const VX_MemoryPool&) = delete;
  VX_MemoryPool& operator=(const VX_MemoryPool&) = delete;

  void SetTrace(FILE* stream) { trace = stream; }
  // First-fit block of count * size zero bytes; null for count 0 or no room.
  void* Calloc(size_t count, size_t size, const char* name);
  // Releases the block and takes a new one of size bytes first fit (it may overlap the
  // old one); the contents move up to the lesser size and the rest is zeroed. An
  // unknown block contributes no contents. Size 0 gives null.
  void* Realloc(void* block, size_t size, const char* name);
  // Releases a block; null is ignored.
  void Free(void* block, const char* name);
  char* Start() const { return start; }

 private:
  struct Header {
    int32_t inUse;
    Header* next;
  };
  static_assert(sizeof(Header) == 16, "pool headers are 16 bytes");

  static char* Data(Header* h) { return reinterpret_cast<char*>(h) + sizeof(Header); }
  Header* FirstFit(unsigned long long need) const;
  static void Split(Header* h, unsigned long long need);
  // Releases the block as Free does; returns its size in the pool, or -1 when the
  // pool does not hold it in use (the message is written).
  long long Release(void* block, const char* name);

  char* start;
  Header* first;
  FILE* trace = nullptr;
};
