// Figures of the Noryx result writer: one EVAL result of 10^6 elements with four values
// each (three components and the norm), written through the post-file type into a
// temporary file, in the short and the long number layout, with the printf line of the
// same layout as the reference.
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchRun.h"
#include "BenchTiming.h"
#include "io/VX_PostFileOut.h"
#include "postfile/types/VX_NORYX_PostFileType.h"

namespace {

constexpr int kElements = 1000000;

std::vector<double> element_values() {
  std::vector<double> values(4 * static_cast<size_t>(kElements));
  for (int e = 0; e < kElements; ++e) {
    double* v = &values[4 * static_cast<size_t>(e)];
    v[0] = std::sin(0.001 * e);
    v[1] = -1.5e-3 * std::cos(0.002 * e);
    v[2] = 2.0 + 1e-7 * e;
    v[3] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return values;
}

void report(const char* what, FILE* file, double seconds) {
  const double megabytes = static_cast<double>(std::ftell(file)) / 1e6;
  std::printf("%-34s %8.1f MB in %7.3f s: %8.1f MB/s\n", what, megabytes, seconds,
              megabytes / seconds);
}

}  // namespace

int main() {
  const std::vector<double> values = element_values();
  VX_NORYX_PostFileType type(vxbench::bench_run().Settings().postFileOut);
  for (int wide = 0; wide <= 1; ++wide) {
    vxbench::bench_run().Settings().postFileOut.wide = wide;
    FILE* file = std::tmpfile();
    const double seconds = vxbench::seconds([&] {
      type.BeginResult(4, 0);
      type.WriteStepTitle(file, 1, 3, 0.0);
      type.BeginElementResults(file, 1, 3, 0.0, "ELEMENT - BX, BY, BZ, |B|", 4);
      for (int e = 0; e < kElements; ++e)
        type.WriteElementValues(file, e + 1, 4, &values[4 * static_cast<size_t>(e)], 8);
      type.EndResultBlock(file);
      type.FlushResult(file, 1, "BMAG", 1, 0, 0.0);
      std::fflush(file);
    });
    report(
        wide == 0 ? "EVAL through the Noryx type, WIDE 0" : "EVAL through the Noryx type, WIDE 1",
        file, seconds);
    std::fclose(file);

    file = std::tmpfile();
    const char* format =
        wide == 0 ? "%8d%14.5e%14.5e%14.5e%14.5e\n" : "%8d%17.8e%17.8e%17.8e%17.8e\n";
    const double reference = vxbench::seconds([&] {
      for (int e = 0; e < kElements; ++e) {
        const double* v = &values[4 * static_cast<size_t>(e)];
        std::fprintf(file, format, e + 1, v[0], v[1], v[2], v[3]);
      }
      std::fflush(file);
    });
    report("the same lines by fprintf", file, reference);
    std::fclose(file);
  }
  return 0;
}
