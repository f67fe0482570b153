// Figures of the FEMAP result writer: a current-density result (five values per
// element) of 10^6 elements written through the FEMAP post-file type, whose value store
// buffers the result until its vectors are written, next to the same result through the
// Noryx type. The goal: the FEMAP result takes at most 1.5 times the Noryx time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "io/VX_PostFileOut.h"
#include "postfile/VX_FEMAP_PostFileType.h"
#include "postfile/VX_NORYX_PostFileType.h"

namespace {

constexpr int kElements = 1000000;
constexpr int kComponents = 5;

std::vector<double> element_values() {
  std::vector<double> values(kComponents * static_cast<size_t>(kElements));
  for (int e = 0; e < kElements; ++e) {
    double* v = &values[kComponents * static_cast<size_t>(e)];
    v[0] = std::sin(0.001 * e);
    v[1] = -1.5e-3 * std::cos(0.002 * e);
    v[2] = 2.0 + 1e-7 * e;
    v[3] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[4] = 0.5 * v[3] * v[3];
  }
  return values;
}

// Seconds of one result through the type into a temporary file, with its size in MB.
double write_result(VX_PostFileType& type, const std::vector<double>& values, double* megabytes) {
  FILE* file = std::tmpfile();
  const double seconds = vxbench::seconds([&] {
    type.BeginResult(kComponents, 0);
    type.WriteStepTitle(file, 1, 1, 0.0);
    type.BeginElementResults(file, 1, 1, 0.0, "ELEMENT - JX, JY, JZ, |J|, Q", kComponents);
    for (int e = 0; e < kElements; ++e) {
      type.WriteElementValues(file, e + 1, kComponents,
                              &values[kComponents * static_cast<size_t>(e)], 8);
    }
    type.EndResultBlock(file);
    type.FlushResult(file, 1, "CURR", 10, 0, 0.0);
    std::fflush(file);
  });
  *megabytes = static_cast<double>(std::ftell(file)) / 1e6;
  std::fclose(file);
  return seconds;
}

}  // namespace

int main() {
  const std::vector<double> values = element_values();
  post_file_out.wide = 0;
  VX_FEMAP_PostFileType femap;
  VX_NORYX_PostFileType noryx;
  double femapMegabytes = 0.0;
  double noryxMegabytes = 0.0;
  // The better of three runs of each, taken in turns, so neither pays alone for the
  // first touch of its memory.
  double femapSeconds = 1e30;
  double noryxSeconds = 1e30;
  for (int run = 0; run < 3; ++run) {
    femapSeconds = std::min(femapSeconds, write_result(femap, values, &femapMegabytes));
    noryxSeconds = std::min(noryxSeconds, write_result(noryx, values, &noryxMegabytes));
  }
  std::printf("CURR of %d elements through the FEMAP type %8.1f MB in %7.3f s: %8.1f MB/s\n",
              kElements, femapMegabytes, femapSeconds, femapMegabytes / femapSeconds);
  std::printf("the same through the Noryx type        %8.1f MB in %7.3f s: %8.1f MB/s\n",
              noryxMegabytes, noryxSeconds, noryxMegabytes / noryxSeconds);
  std::printf("FEMAP time / Noryx time %5.2f (goal: at most 1.5)\n", femapSeconds / noryxSeconds);
  return 0;
}
