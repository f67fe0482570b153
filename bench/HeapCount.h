#pragma once

// Counts the heap allocations of a benchmark program. Include it in exactly one source
// file of the program: it replaces the program's allocation functions.

#include <atomic>
#include <cstdlib>
#include <new>

namespace vxbench {
inline std::atomic<long long> heap_allocations{0};
}

void* operator new(std::size_t n) {
  ++vxbench::heap_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The non-throwing forms too, so that every block the deletes below free came from malloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++vxbench::heap_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
