#pragma once

// One large element result written through a post-file type, for the benchmarks of the
// result writers: a current-density result (five values per element) of 10^6 elements.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// Wall and CPU seconds of one result through the type into a temporary file, and its
// size in bytes.
struct PostResultRun {
  double seconds;
  double cpuSeconds;
  double bytes;
};

inline double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

inline PostResultRun write_post_result(VX_PostFileType& type, const std::vector<double>& values) {
  FILE* file = std::tmpfile();
  const double cpuStart = process_cpu_seconds();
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
  const double cpuSeconds = process_cpu_seconds() - cpuStart;
  const double bytes = static_cast<double>(std::ftell(file));
  std::fclose(file);
  return {seconds, cpuSeconds, bytes};
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Writes the result through the type and through the Noryx type (WIDE 0), nine runs of
// each taken in turns, so neither pays alone for the first touch of its memory or for
// a busy moment of a shared machine, and prints the medians of the wall-clock and CPU
// times of both (the type's first run apart: it alone allocates the type's value
// stores), the ratio of the times against the goal of 1.5, and how much of it is the
// larger amount of text: the ratio of the times per byte, and the share of the gap
// that the extra bytes would cost at the Noryx type's speed.
inline void compare_with_noryx(VX_PostFileType& type, const char* name) {
  constexpr int runs = 9;
  const std::vector<double> values = post_element_values();
  vxbench::bench_run().Settings().postFileOut.wide = 0;
  VX_NORYX_PostFileType noryx(vxbench::bench_run().Settings().postFileOut);
  double load[3] = {};
  if (getloadavg(load, 3) < 1) load[0] = -1.0;
  std::vector<double> seconds, cpuSeconds, noryxSeconds, noryxCpuSeconds;
  PostResultRun first{};
  PostResultRun run{};
  PostResultRun noryxRun{};
  for (int k = 0; k < runs; ++k) {
    run = write_post_result(type, values);
    if (k == 0) first = run;
    noryxRun = write_post_result(noryx, values);
    seconds.push_back(run.seconds);
    cpuSeconds.push_back(run.cpuSeconds);
    noryxSeconds.push_back(noryxRun.seconds);
    noryxCpuSeconds.push_back(noryxRun.cpuSeconds);
  }
  const double wall = median(seconds);
  const double cpu = median(cpuSeconds);
  const double noryxWall = median(noryxSeconds);
  const double noryxCpu = median(noryxCpuSeconds);
  const double megabytes = run.bytes / 1e6;
  const double noryxMegabytes = noryxRun.bytes / 1e6;
  std::printf("load average %.2f at the start; medians of %d runs in turns\n", load[0], runs);
  std::printf(
      "CURR of %d elements (%d values each) through the %s type: %8.1f MB, %5.1f bytes "
      "per element, %7.3f s wall, %7.3f s CPU (first run %7.3f s wall), %8.1f MB/s\n",
      kPostElements, kPostComponents, name, megabytes, run.bytes / kPostElements, wall, cpu,
      first.seconds, megabytes / wall);
  std::printf(
      "the same through the Noryx type: %8.1f MB, %5.1f bytes per element, %7.3f s "
      "wall, %7.3f s CPU, %8.1f MB/s\n",
      noryxMegabytes, noryxRun.bytes / kPostElements, noryxWall, noryxCpu,
      noryxMegabytes / noryxWall);
  const double ratio = wall / noryxWall;
  const double byteRatio = run.bytes / noryxRun.bytes;
  std::printf("%s time / Noryx time %5.2f wall, %5.2f CPU (goal: at most 1.5)\n", name, ratio,
              cpu / noryxCpu);
  std::printf(
      "%s bytes / Noryx bytes %5.2f; time per byte / Noryx's %5.2f; the extra bytes "
      "make %3.0f%% of the extra time\n",
      name, byteRatio, ratio / byteRatio,
      ratio > 1.0 ? 100.0 * std::min(1.0, (byteRatio - 1.0) / (ratio - 1.0)) : 100.0);
}

}  // namespace vxbench
