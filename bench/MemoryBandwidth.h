#pragma once

// The memory bandwidth a number of processes get together: every process of the run
// streams its own arrays, far larger than the caches, at the same time (a barrier
// before and after each pass), or process 0 alone while the others wait. The figures
// are the limit a memory-bound solve on that many processes can reach.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "BenchRun.h"
#include "BenchTiming.h"
#include "basic/VX_MPI_Impl.h"

namespace vxbench {

// Bytes per second of one pass, per process and summed over the processes that ran it.
struct Bandwidth {
  double perProcess = 0.0;
  double summed = 0.0;
};

// Triad a = b + s c and read (sum of b) bandwidths of one measurement.
struct StreamFigures {
  Bandwidth triad;
  Bandwidth read;
};

namespace stream_detail {

// 2^23 doubles (64 MiB) per array: well beyond the last-level cache of the machines
// this runs on, so every pass streams from memory.
constexpr size_t stream_length = size_t{1} << 23;
constexpr int stream_passes = 10;

inline double triad_pass(std::vector<double>& a, const std::vector<double>& b,
                         const std::vector<double>& c, double s) {
  const size_t n = a.size();
  double* __restrict x = a.data();
  const double* __restrict y = b.data();
  const double* __restrict z = c.data();
  for (size_t i = 0; i < n; ++i) x[i] = y[i] + s * z[i];
  return x[n / 2];
}

// Eight partial sums in eight variables, so that the additions do not wait on one
// another and the pass is bound by the loads (an array of sums stays in memory at -O2).
inline double read_pass(const std::vector<double>& b) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
  const size_t n = b.size();
  const double* y = b.data();
  for (size_t i = 0; i + 8 <= n; i += 8) {
    s0 += y[i];
    s1 += y[i + 1];
    s2 += y[i + 2];
    s3 += y[i + 3];
    s4 += y[i + 4];
    s5 += y[i + 5];
    s6 += y[i + 6];
    s7 += y[i + 7];
  }
  return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
}

// The best of the passes: each pass starts and ends with a barrier; the summed
// figure is over the processes that take part (all, or process 0 alone).
template <class Pass>
Bandwidth concurrent(bool takesPart, double bytes, Pass pass) {
  const double participants = sum(takesPart ? 1.0 : 0.0);
  Bandwidth best;
  for (int r = 0; r < stream_passes; ++r) {
    mpi_barrier();
    const double t = takesPart ? seconds(pass) : 0.0;
    mpi_barrier();
    const double total = sum(t > 0.0 ? bytes / t : 0.0);
    if (total > best.summed) best = {total / participants, total};
  }
  return best;
}

// The triad over three arrays of `length` doubles and the read of one array of
// `readLength` doubles (b itself when that is `length`).
inline StreamFigures stream_figures(bool takesPart, size_t length, size_t readLength) {
  const size_t n = takesPart ? length : 1;
  std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
  std::vector<double> longer(takesPart && readLength != length ? readLength : 0, 1.0);
  const std::vector<double>& read = longer.empty() ? b : longer;
  volatile double keep = 0.0;
  const double bytes = static_cast<double>(length * sizeof(double));
  StreamFigures f;
  f.triad = concurrent(takesPart, 3.0 * bytes, [&] { keep = keep + triad_pass(a, b, c, 0.5); });
  f.read = concurrent(takesPart, static_cast<double>(readLength * sizeof(double)),
                      [&] { keep = keep + read_pass(read); });
  return f;
}

}  // namespace stream_detail

// The triad and read bandwidths with every process streaming at once (alone: only
// process 0). Collective. Allocates 3 x 64 MiB per process for the measurement.
inline StreamFigures stream_bandwidth(bool alone) {
  using namespace stream_detail;
  return stream_figures(!alone || mpi_rank() == 0, stream_length, stream_length);
}

// The same passes over a working set of about `bytes` bytes per process (each pass
// streams that many bytes: the triad's three arrays together, the read's one array),
// every process at once: the bandwidth the machine gives a loop that sweeps the
// working set of a solve of that size, whatever part of it the caches hold.
// Collective; allocates twice the working set per process.
inline StreamFigures stream_bandwidth_over(double bytes) {
  using namespace stream_detail;
  const size_t length =
      std::max<size_t>(1024, static_cast<size_t>(bytes / (3.0 * sizeof(double))));
  return stream_figures(true, length, 3 * length);
}

}  // namespace vxbench
