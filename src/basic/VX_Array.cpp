/*
 * Passes untracked heap requests to the heap layer and turns a failed array growth into the
 * out-of-memory stop.
 */
#include "basic/VX_Array.h"

#include <climits>
#include <cstdint>
#include <string>

#include "basic/VX_Error.h"
#include "basic/VX_LargeBlocks.h"
#include "basic/VX_OutOfMemory.h"

void* untracked_malloc(size_t bytes) { return heap_allocate(bytes); }

void* untracked_realloc(void* block, size_t bytes) { return heap_reallocate(block, bytes); }

void untracked_free(void* block) { heap_release(block); }

void array_growth_failed(size_t elementSize, long long elements) {
  // A product beyond size_t, or a count of zero or less, is reported as LLONG_MAX bytes; 3 entries
  // of 8 bytes give 24.
  const std::string what = "a list of " + std::to_string(elements) + " entries";
  const long long bytes = elements > 0 && static_cast<unsigned long long>(elements) <=
                                              SIZE_MAX / elementSize
                              ? elements * static_cast<long long>(elementSize)
                              : LLONG_MAX;
  stop_out_of_memory(what.c_str(), static_cast<size_t>(bytes));
}
