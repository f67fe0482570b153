#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "basic/VX_LargeBlocks.h"
#include "basic/VX_OutOfMemory.h"

// A standard allocator over the run-time heap with large blocks (VX_LargeBlocks.h):
// scratch vectors of megabytes take 2 MB pages and reuse the mappings that earlier
// large blocks released, where the plain heap faults in fresh 4 KB pages one by one.
// Memory that the heap refuses stops the job naming the vector's block, as operator new
// does under the run's out-of-memory stop (VX_OutOfMemory.h).
template <class T>
struct VX_HeapAllocator {
  using value_type = T;

  VX_HeapAllocator() = default;
  template <class U>
  VX_HeapAllocator(const VX_HeapAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) {
      stop_out_of_memory("a scratch vector", static_cast<size_t>(-1));
    }
    void* block = heap_allocate(n * sizeof(T));
    if (!block && n > 0) stop_out_of_memory("a scratch vector", n * sizeof(T));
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

// VX_HeapAllocator that default-initialises the elements a vector makes without a
// value: a vector of numbers sized with resize(n) or (n) is not cleared first, for
// scratch that is written in full before it is read.
template <class T>
struct VX_HeapBufferAllocator : VX_HeapAllocator<T> {
  template <class U>
  struct rebind {
    using other = VX_HeapBufferAllocator<U>;
  };

  VX_HeapBufferAllocator() = default;
  template <class U>
  VX_HeapBufferAllocator(const VX_HeapBufferAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// A vector of scratch values over the heap with large blocks, not cleared when sized.
template <class T>
using VX_HeapBuffer = std::vector<T, VX_HeapBufferAllocator<T>>;
