#pragma once

// Repeated timing and arguments shared by the matrix benchmark programs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"

namespace vxbench {

// Results are added here so that the compiler keeps the timed work.
inline volatile double sink = 0.0;

// The shortest of `repetitions` runs of the operation, in seconds (wall clock).
template <class Operation>
double best_seconds(int repetitions, Operation operation) {
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) best = std::min(best, seconds(operation));
  return best;
}

// The grid edge given as the first argument (fallback without one), or 0 after a
// message when it lies outside [low, high].
inline int grid_edge_argument(int argc, char** argv, int fallback, int low, int high) {
  const int n = argc > 1 ? std::atoi(argv[1]) : fallback;
  if (n < low || n > high) {
    std::fprintf(stderr, "grid edge must be %d to %d\n", low, high);
    return 0;
  }
  return n;
}

}  // namespace vxbench
