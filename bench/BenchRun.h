#pragma once

// What the whole-run benchmark programs share: the cut of the process count into
// blocks, figures combined over the processes, phases timed together, and the start and
// end of a run in a fresh directory as main runs it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "analysis/VX_Analysis.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"

namespace vxbench {

// The process count as a product of three block counts, as even as possible.
inline void block_counts(int processes, int blocks[3]) {
  blocks[0] = blocks[1] = blocks[2] = 1;
  int n = processes;
  for (int p = 2; n > 1;) {
    if (n % p != 0) {
      ++p;
      continue;
    }
    n /= p;
    int smallest = 0;
    for (int k = 1; k < 3; ++k) {
      if (blocks[k] < blocks[smallest]) smallest = k;
    }
    blocks[smallest] *= p;
  }
}

// The value of every process, on every process; their largest; their sum.
inline std::vector<double> over_processes(double value) {
  std::vector<double> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&value, static_cast<int>(sizeof value), all.data());
  return all;
}
inline double largest(double value) {
  double m = value;
  for (double v : over_processes(value)) m = v > m ? v : m;
  return m;
}
inline double sum(double value) {
  double s = 0.0;
  for (double v : over_processes(value)) s += v;
  return s;
}

// Wall seconds of one phase, started together on all processes.
template <class Phase>
double phase_seconds(Phase phase) {
  mpi_barrier();
  return seconds(phase);
}

// The run of the benchmark process, built by start_run.
inline VX_Run& bench_run() {
  static VX_Run run;
  return run;
}

// A fresh run directory under $TMPDIR (else /tmp) named after name, holding input, with
// the run's wiring, allocator and run files opened in it as main opens them. Null after
// a message when the directory cannot be made.
inline const char* start_run(const char* name, const std::string& input, std::string& storage) {
  const char* tmp = std::getenv("TMPDIR");
  storage = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorix-" + name + "-XXXXXX";
  const char* dir = mkdtemp(&storage[0]);
  if (!dir) {
    std::fprintf(stderr, "cannot create a run directory from %s\n", storage.c_str());
    return nullptr;
  }
  std::ofstream(std::string(dir) + "/input") << input;
  bench_run();
  run_directory = std::string(dir) + "/";
  set_up_allocator(0);
  open_run_files();
  init_bit_arrays();
  return dir;
}

// The analysis of the run's input with the services (the run's unless given), read as
// main reads it (the input file is closed after).
inline std::unique_ptr<VX_Analysis> read_analysis(
    const VX_RunServices& services = bench_run().Services()) {
  std::unique_ptr<VX_Analysis> analysis = VX_Analysis::Create(ffile_input, services);
  analysis->ReadInput(ffile_input);
  delete ffile_input;
  ffile_input = nullptr;
  return analysis;
}

// The run's input read into analysis (owned by the result; made by the caller, for
// instance an analysis of the input's kind with timed steps) as main reads it, with
// analysis as the current one and its stop-watches the run's (the analysis that the
// head cards made took them over and released them); the input file is closed after.
inline std::unique_ptr<VX_Analysis> read_input_into(VX_Analysis* analysis) {
  std::unique_ptr<VX_Analysis> made = VX_Analysis::Create(ffile_input, bench_run().Services());
  made.reset(analysis);
  analysis->UseServices(bench_run().Services());
  current_analysis = analysis;
  analysis->CreateStopWatches();
  analysis->ReadInput(ffile_input);
  delete ffile_input;
  ffile_input = nullptr;
  return made;
}

// Releases what the run left and closes its files.
inline void end_run() {
  release_boundaries();
  release_integration_rules();
  close_run_files();
}

}  // namespace vxbench
