#include "support/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
long allocations = 0;

}  // namespace

// The program's allocation functions, replaced so that a scope can count the calls.
// They live alone in this file: no new-expression sees their bodies.
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
// The non-throwing form is replaced too: left to a library that allocates it its own
// way (as the address sanitizer does), its blocks would reach the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace vxtest {

AllocationCount::AllocationCount() {
  allocations = 0;
  counting = true;
}
AllocationCount::~AllocationCount() { counting = false; }
long AllocationCount::Count() const { return allocations; }

}  // namespace vxtest
