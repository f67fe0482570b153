#include "basic/VX_Allocator.h"

#include <cstdlib>

void* named_calloc(size_t count, size_t size, const char*) {
  return count == 0 ? nullptr : std::calloc(count, size);
}

void* named_realloc(void* block, size_t size, const char*) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

void named_free(void* block, const char*) { std::free(block); }

void set_up_allocator(int) {}

void close_allocation_trace() {}

long long used_region_peak() { return 0; }
