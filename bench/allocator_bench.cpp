// Figures of the named allocator: traced events per second on the run-time heap,
// first-fit requests per second in a fragmented pool, and trace lines replayed per
// second by the peak replay.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Process.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  char directory[] = "/tmp/vx-allocator-bench-XXXXXX";
  if (!mkdtemp(directory)) return 1;
  run_directory = std::string(directory) + "/";
  set_up_allocator(0);

  const int pairs = 200000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pairs; ++i) named_free(named_calloc(1000, 8, "VX_DenseVector::v"), "VX_DenseVector::v");
  const double traced = seconds_since(start);
  std::printf("traced heap events      %10.0f per second (%d events)\n", 2 * pairs / traced, 2 * pairs);

  start = std::chrono::steady_clock::now();
  const long long peak = used_region_peak();
  const double replay = seconds_since(start);
  std::printf("peak replay             %10.0f lines per second (peak %lld bytes)\n", 2 * pairs / replay, peak);

  const size_t poolBytes = 64 * 1000000;
  std::vector<unsigned long long> memory(poolBytes / 8);
  VX_MemoryPool pool(memory.data(), poolBytes);
  const int blocks = 20000;
  std::vector<void*> held(blocks);
  for (int i = 0; i < blocks; ++i) held[static_cast<size_t>(i)] = pool.Calloc(1, 1024, "block");
  for (int i = 0; i < blocks; i += 2) pool.Free(held[static_cast<size_t>(i)], "block");
  // Every request is larger than the released holes, so each walks the whole chain.
  const int requests = 1000;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < requests; ++i) pool.Calloc(1, 2048, "wide");
  const double firstFit = seconds_since(start);
  std::printf("pool first fit          %10.0f requests per second over %d blocks\n", requests / firstFit,
              blocks);

  close_allocation_trace();
  unlink((run_directory + "alloc_out").c_str());
  rmdir(directory);
  return 0;
}
