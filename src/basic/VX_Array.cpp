#include "basic/VX_Array.h"


#include "basic/VX_Error.h"
#include "basic/VX_LargeBlocks.h"
#include "basic/VX_OutOfMemory.h"

void* untracked_malloc(size_t bytes) { return heap_allocate(bytes); }

void* untracked_realloc(void* block, size_t bytes) { return heap_reallocate(block, bytes); }

void untracked_free(void* block) { heap_release(block); }

void array_growth_failed(const char* elementType, long long elements) {
  release_memory_reserve();
  stop_runf(1, StopLog::errors, "*** Array growth error: %s, elements:%lld\n", elementType, elements);
}
