#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "basic/VX_LargeBlocks.h"

// A standard allocator over the run-time heap with large blocks (VX_LargeBlocks.h):
// scratch vectors of megabytes take 2 MB pages and reuse the mappings that earlier
// large blocks released, where the plain heap faults in fresh 4 KB pages one by one.
// Throws std::bad_alloc when the memory is refused, as the default allocator does.
template <class T>
struct VX_HeapAllocator {
  using value_type = T;

  VX_HeapAllocator() = default;
  template <class U>
  VX_HeapAllocator(const VX_HeapAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = heap_allocate(n * sizeof(T));
    if (!block && n > 0) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) noexcept { heap_release(block); }

  template <class U>
  bool operator==(const VX_HeapAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const VX_HeapAllocator<U>&) const noexcept {
    return false;
  }
};

// A vector whose storage comes from the heap with large blocks.
template <class T>
using VX_HeapVector = std::vector<T, VX_HeapAllocator<T>>;
