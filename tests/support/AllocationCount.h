#pragma once

namespace vxtest {

// Counts the C++ allocations of the test program while it lives (one scope at a time).
class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  long Count() const;
};

}  // namespace vxtest
