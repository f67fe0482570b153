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
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace vxtest {

AllocationCount::AllocationCount() {
  allocations = 0;
  counting = true;
}
AllocationCount::~AllocationCount() { counting = false; }
long AllocationCount::Count() const { return allocations; }

}  // namespace vxtest
