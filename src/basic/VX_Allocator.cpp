#include "basic/VX_Allocator.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_LargeBlocks.h"
#include "basic/VX_OutOfMemory.h"
#include "basic/VX_Process.h"

namespace {

// count * size as a signed 64-bit byte count; false when it does not fit.
bool byte_count(size_t count, size_t size, long long& bytes) {
  unsigned long long product = 0;
  if (__builtin_mul_overflow(static_cast<unsigned long long>(count),
                             static_cast<unsigned long long>(size), &product) ||
      product > static_cast<unsigned long long>(LLONG_MAX)) {
    return false;
  }
  bytes = static_cast<long long>(product);
  return true;
}

// The byte count for a failure message: the largest value when it does not fit.
long long reported_bytes(size_t count, size_t size) {
  long long bytes = 0;
  return byte_count(count, size, bytes) ? bytes : LLONG_MAX;
}

long long address_of(const void* block) {
  return static_cast<long long>(reinterpret_cast<intptr_t>(block));
}

// The errno of the first flush of the trace that the system refused, 0 while none was.
int trace_error = 0;

// Every event is flushed as it is traced, so the errno of a refused write is at hand.
void flush_trace(FILE* trace) {
  if (std::fflush(trace) != 0 && trace_error == 0) trace_error = errno != 0 ? errno : EIO;
}

void write_allocation(FILE* trace, long long address, long long bytes, const char* name) {
  std::fprintf(trace, "A %20lld %20lld %-10s\n", address, bytes, name);
}

// A release on the run-time heap leaves the size column empty.
void write_heap_release(FILE* trace, long long address, const char* name) {
  std::fprintf(trace, "F %20lld                      %-10s\n", address, name);
}

void write_pool_release(FILE* trace, long long address, long long bytes, const char* name) {
  std::fprintf(trace, "F %20lld %20lld %-10s\n", address, bytes, name);
}

struct AllocatorState {
  void* (*calloc)(size_t, size_t, const char*);
  void* (*realloc)(void*, size_t, const char*);
  void (*free)(void*, const char*);
  // Open from the first set_up_allocator to close_allocation_trace; null before, so
  // that the run-time back-end works untraced in programs that never set it up.
  FILE* trace;
  bool traceCreated;
};

void* traced_calloc(size_t count, size_t size, const char* name);
void* traced_realloc(void* block, size_t size, const char* name);
void traced_free(void* block, const char* name);

AllocatorState allocator = {traced_calloc, traced_realloc, traced_free, nullptr, false};
std::optional<VX_MemoryPool> run_pool;

void* traced_calloc(size_t count, size_t size, const char* name) {
  if (count == 0) return nullptr;
  long long bytes = 0;
  if (!byte_count(count, size, bytes)) return nullptr;
  void* block = heap_allocate_zeroed(count, size);
  if (allocator.trace) {
    if (bytes != 0) write_allocation(allocator.trace, address_of(block), bytes, name);
    flush_trace(allocator.trace);
  }
  return block;
}

void* traced_realloc(void* block, size_t size, const char* name) {
  const long long oldAddress = address_of(block);
  void* result = nullptr;
  if (size == 0) {
    heap_release(block);
  } else {
    if (size > static_cast<size_t>(LLONG_MAX)) return nullptr;
    result = heap_reallocate(block, size);
    if (!result) return nullptr;
  }
  if (allocator.trace) {
    write_heap_release(allocator.trace, oldAddress, name);
    if (size != 0) write_allocation(allocator.trace, address_of(result), static_cast<long long>(size), name);
    flush_trace(allocator.trace);
  }
  return result;
}

void traced_free(void* block, const char* name) {
  if (!block) return;
  if (allocator.trace) {
    write_heap_release(allocator.trace, address_of(block), name);
    flush_trace(allocator.trace);
  }
  heap_release(block);
}

void* pool_calloc(size_t count, size_t size, const char* name) {
  return run_pool->Calloc(count, size, name);
}

void* pool_realloc(void* block, size_t size, const char* name) {
  return run_pool->Realloc(block, size, name);
}

void pool_free(void* block, const char* name) { run_pool->Free(block, name); }

// Takes the pool of n million bytes, zeroed. A size beyond the machine's physical
// memory is refused at once rather than attempted (it could only fail or swap).
void create_memory_pool(int megabytes) {
  const long long n = megabytes;
  const long long words = n * 125000;  // eight-byte words; n < 2^31 keeps this in range
  const long long bytes = words * 8;
  const long long pages = sysconf(_SC_PHYS_PAGES);
  const long long pageSize = sysconf(_SC_PAGE_SIZE);
  const bool possible = pages <= 0 || pageSize <= 0 || bytes / pageSize <= pages;
  void* block = nullptr;
  for (int attempt = 0; possible && attempt < 10 && !block; ++attempt) {
    block = heap_allocate_zeroed(static_cast<size_t>(words), 8);
  }
  if (!block) {
    std::printf("!!!!! Memory %lld Mbyte cannot be allocated!!!!!!!!!\n", n);
    std::fflush(stdout);
    stop_runf(1, StopLog::errors, "!!!!! Memory %lld Mbyte cannot be allocated!!!!!!!!!\n", n);
  }
  run_pool.emplace(block, static_cast<size_t>(bytes));
}

// A request that the heap or the pool refused: the stop says that memory ran out, in
// which phase and how many bytes were asked for.
[[noreturn]] void request_refused(long long bytes) {
  stop_out_of_memory(run_pool ? "a block of the memory pool that -a sets" : "a block",
                     static_cast<size_t>(bytes));
}

}  // namespace

void* named_calloc(size_t count, size_t size, const char* name) {
  void* block = allocator.calloc(count, size, name);
  if (count != 0 && !block) {
    request_refused(reported_bytes(count, size));
  }
  return block;
}

void* named_realloc(void* block, size_t size, const char* name) {
  void* result = allocator.realloc(block, size, name);
  if (size != 0 && !result) {
    request_refused(reported_bytes(size, 1));
  }
  return result;
}

void named_free(void* block, const char* name) {
  if (block) allocator.free(block, name);
}

void set_up_allocator(int pool_megabytes) {
  if (pool_megabytes > 0) {
    create_memory_pool(pool_megabytes);
    allocator.calloc = pool_calloc;
    allocator.realloc = pool_realloc;
    allocator.free = pool_free;
  } else {
    allocator.calloc = traced_calloc;
    allocator.realloc = traced_realloc;
    allocator.free = traced_free;
  }
  if (!allocator.traceCreated) {
    const std::string path = run_directory + "alloc_out";
    allocator.trace = std::fopen(path.c_str(), "w+");
    if (!allocator.trace) {
      stop_runf(1, StopLog::errors, "****  file alloc_out cannot be opened: %s **** \n",
                std::strerror(errno));
    }
    allocator.traceCreated = true;
  }
  if (run_pool) run_pool->SetTrace(allocator.trace);
}

int allocation_trace_error() {
  if (allocator.trace) flush_trace(allocator.trace);
  return trace_error;
}

void close_allocation_trace() {
  if (!allocator.trace) return;
  std::fclose(allocator.trace);
  allocator.trace = nullptr;
  if (run_pool) run_pool->SetTrace(nullptr);
}

long long used_region_peak() {
  if (!allocator.trace) return 0;
  const long long peak = peak_memory_from_trace(allocator.trace);
  // Later events append to the trace.
  std::fseek(allocator.trace, 0, SEEK_END);
  return peak;
}

long long peak_memory_from_trace(FILE* trace) {
  std::fflush(trace);
  std::rewind(trace);
  std::map<long long, long long> live;  // address -> bytes
  long long total = 0;
  long long peak = 0;
  char* line = nullptr;
  size_t lineCapacity = 0;
  bool failed = false;
  try {
    while (getline(&line, &lineCapacity, trace) != -1) {
      long long address = 0;
      long long bytes = 0;
      if (line[0] == 'A') {
        if (std::sscanf(line + 1, "%lld %lld", &address, &bytes) != 2) continue;
        if (!live.emplace(address, bytes).second) continue;
        total += bytes;
        if (total > peak) peak = total;
      } else if (line[0] == 'F') {
        if (std::sscanf(line + 1, "%lld", &address) != 1) continue;
        const auto found = live.find(address);
        if (found == live.end()) continue;
        total -= found->second;
        live.erase(found);
      }
    }
    failed = !std::feof(trace);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  std::free(line);
  if (failed) {
    stop_run(1, StopLog::errors, "Error adding node. aborting\n");
  }
  return peak;
}

VX_MemoryPool::VX_MemoryPool(void* base, size_t bytes) : start(static_cast<char*>(base)) {
  VX_CHECK(reinterpret_cast<uintptr_t>(base) % 8 == 0 && bytes % 16 == 0 && bytes >= 32);
  Header* sentinel = reinterpret_cast<Header*>(start + bytes - sizeof(Header));
  sentinel->inUse = 1;
  sentinel->next = nullptr;
  first = reinterpret_cast<Header*>(start);
  first->inUse = 0;
  first->next = sentinel;
}

VX_MemoryPool::Header* VX_MemoryPool::FirstFit(unsigned long long need) const {
  for (Header* h = first; h; h = h->next) {
    if (h->inUse) continue;
    const long long distance = reinterpret_cast<char*>(h->next) - reinterpret_cast<char*>(h);
    const long long capacity = distance / 16 * 16 - 16;
    if (capacity >= 0 && static_cast<unsigned long long>(capacity) >= need) return h;
  }
  return nullptr;
}

void VX_MemoryPool::Split(Header* h, unsigned long long need) {
  char* end = Data(h) + need;
  if (reinterpret_cast<char*>(h->next) - end < static_cast<long long>(sizeof(Header))) return;
  Header* rest = reinterpret_cast<Header*>(end);
  rest->inUse = 0;
  rest->next = h->next;
  h->next = rest;
}

void* VX_MemoryPool::Calloc(size_t count, size_t size, const char* name) {
  if (count == 0) return nullptr;
  long long bytes = 0;
  if (!byte_count(count, size, bytes)) return nullptr;
  const unsigned long long need = (static_cast<unsigned long long>(bytes) + 7) / 8 * 8;
  Header* h = FirstFit(need);
  if (!h) return nullptr;
  Split(h, need);
  h->inUse = 1;
  char* data = Data(h);
  std::memset(data, 0, need);
  if (trace && bytes != 0) {
    write_allocation(trace, address_of(data), bytes, name);
    flush_trace(trace);
  }
  return data;
}

long long VX_MemoryPool::Release(void* block, const char* name) {
  Header* previous = nullptr;
  Header* h = first;
  // The sentinel (the header without a next) is never a block of its own.
  while (h->next && Data(h) != block) {
    previous = h;
    h = h->next;
  }
  if (!h->next) {
    if (check_stream) {
      std::fprintf(check_stream, "Free private memory not allocated :%s adress = %20lld\n", name,
                   address_of(block));
      std::fflush(check_stream);
    }
    return -1;
  }
  if (!h->inUse) {
    if (check_stream) {
      std::fprintf(check_stream, "Freed private memory not allocated :%s\n", name);
      std::fflush(check_stream);
    }
    return -1;
  }
  const long long size = reinterpret_cast<char*>(h->next) - Data(h);
  h->inUse = 0;
  Header* survivor = h;
  if (previous && !previous->inUse) {
    previous->next = h->next;
    survivor = previous;
  }
  if (!survivor->next->inUse) survivor->next = survivor->next->next;
  if (trace) {
    write_pool_release(trace, address_of(block), size, name);
    flush_trace(trace);
  }
  return size;
}

void VX_MemoryPool::Free(void* block, const char* name) {
  if (block) Release(block, name);
}

void* VX_MemoryPool::Realloc(void* block, size_t size, const char* name) {
  long long oldSize = 0;
  if (block) {
    oldSize = Release(block, name);
    // A block the pool does not hold has no contents to keep.
    if (oldSize < 0) oldSize = 0;
  }
  if (size == 0) return nullptr;
  long long bytes = 0;
  if (!byte_count(size, 1, bytes)) return nullptr;
  const unsigned long long need = (static_cast<unsigned long long>(bytes) + 7) / 8 * 8;
  Header* h = FirstFit(need);
  if (!h) return nullptr;
  char* data = Data(h);
  const unsigned long long kept =
      static_cast<unsigned long long>(oldSize) < size ? static_cast<unsigned long long>(oldSize) : size;
  // The contents move before the split header is written: the new block may overlap
  // the old one, and the split header may fall inside the old contents.
  if (kept != 0 && data != block) std::memmove(data, block, kept);
  Split(h, need);
  h->inUse = 1;
  std::memset(data + kept, 0, need - kept);
  if (trace) {
    write_allocation(trace, address_of(data), bytes, name);
    flush_trace(trace);
  }
  return data;
}
