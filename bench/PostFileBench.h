#pragma once

// One large element result written through a post-file type, for the benchmarks of the
// result writers: a current-density result (five values per element) of 10^6 elements.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchRun.h"
#include "BenchTiming.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "postfile/types/VX_NORYX_PostFileType.h"

namespace vxbench {

constexpr int kPostElements = 1000000;
constexpr int kPostComponents = 5;

inline std::vector<double> post_element_values() {
  std::vector<double> values(kPostComponents * static_cast<size_t>(kPostElements));
  for (int e = 0; e < kPostElements; ++e) {
    double* v = &values[kPostComponents * static_cast<size_t>(e)];
    v[0] = std::sin(0.001 * e);
    v[1] = -1.5e-3 * std::cos(0.002 * e);
    v[2] = 2.0 + 1e-7 * e;
    v[3] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[4] = 0.5 * v[3] * v[3];
  }
  return values;
}

// Seconds of one result through the type into a temporary file, with its size in MB.
inline double write_post_result(VX_PostFileType& type, const std::vector<double>& values,
                                double* megabytes) {
  FILE* file = std::tmpfile();
  const double seconds = vxbench::seconds([&] {
    type.BeginResult(kPostComponents, 0);
    type.ResetRecordCount();
    type.WriteStepTitle(file, 1, 1, 0.0);
    type.BeginElementResults(file, 1, 1, 0.0, "ELEMENT - JX, JY, JZ, |J|, Q", kPostComponents);
    for (int e = 0; e < kPostElements; ++e) {
      type.WriteElementValues(file, e + 1, kPostComponents,
                              &values[kPostComponents * static_cast<size_t>(e)], 8);
    }
    type.EndResultBlock(file);
    type.FlushResult(file, 1, "CURR", 10, 0, 0.0);
    std::fflush(file);
  });
  *megabytes = static_cast<double>(std::ftell(file)) / 1e6;
  std::fclose(file);
  return seconds;
}

// Writes the result through the type and through the Noryx type (WIDE 0), the better of
// three runs of each taken in turns, so neither pays alone for the first touch of its
// memory, and prints MB/s of both and the ratio of the times against the goal of 1.5.
inline void compare_with_noryx(VX_PostFileType& type, const char* name) {
  const std::vector<double> values = post_element_values();
  vxbench::bench_run().Settings().postFileOut.wide = 0;
  VX_NORYX_PostFileType noryx(vxbench::bench_run().Settings().postFileOut);
  double megabytes = 0.0;
  double noryxMegabytes = 0.0;
  double seconds = 1e30;
  double noryxSeconds = 1e30;
  for (int run = 0; run < 3; ++run) {
    seconds = std::min(seconds, write_post_result(type, values, &megabytes));
    noryxSeconds = std::min(noryxSeconds, write_post_result(noryx, values, &noryxMegabytes));
  }
  std::printf("CURR of %d elements through the %s type %8.1f MB in %7.3f s: %8.1f MB/s\n",
              kPostElements, name, megabytes, seconds, megabytes / seconds);
  std::printf("the same through the Noryx type %8.1f MB in %7.3f s: %8.1f MB/s\n",
              noryxMegabytes, noryxSeconds, noryxMegabytes / noryxSeconds);
  std::printf("%s time / Noryx time %5.2f (goal: at most 1.5)\n", name, seconds / noryxSeconds);
}

}  // namespace vxbench
