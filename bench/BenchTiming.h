#pragma once

#include <chrono>
#include <functional>

namespace vxbench {

// Wall-clock seconds of one run of the operation.
inline double seconds(const std::function<void()>& operation) {
  const auto start = std::chrono::steady_clock::now();
  operation();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

}  // namespace vxbench
