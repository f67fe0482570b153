#include "basic/VX_Array.h"

#include <cstdlib>

#include "basic/VX_Error.h"

void* untracked_malloc(size_t bytes) { return bytes == 0 ? nullptr : std::malloc(bytes); }

void* untracked_realloc(void* block, size_t bytes) {
  if (!block) return untracked_malloc(bytes);
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, bytes);
}

void untracked_free(void* block) {
  if (block) std::free(block);
}

void array_growth_failed(const char* elementType, long long elements) {
  stop_runf(1, StopLog::errors, "*** Array growth error: %s, elements:%lld\n", elementType, elements);
}
