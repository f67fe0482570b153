// Reading the stored steps back, as the period averaging does: 100 records of 10^6
// unknowns written to "solution", then read with one record read per step into
// buffers made once. Prints the read rate in MB/s.
//
// Usage: stored_steps_read [unknowns, default 1000000] [records, default 100]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTiming.h"
#include "analysis/VX_Analysis.h"
#include "analysis/VX_Settings.h"
#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"

int main(int argc, char** argv) {
  const int unknowns = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int records = argc > 2 ? std::atoi(argv[2]) : 100;
  if (unknowns < 1 || records < 1) return 1;
  char pattern[] = "/tmp/vxbench-steps-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  run_directory = std::string(pattern) + "/";

  VX_DenseVector<double> x(unknowns);
  double* values = x.GetData();
  for (int i = 0; i < unknowns; ++i) values[i] = 1e-3 * (i % 997);
  // The run's services; a static run without moving coils or sliding sets writes and
  // reads nothing but its records.
  VX_Settings settings;
  VX_RunAnalysisServices services(settings);
  VX_BinaryFile file("solution");
  const double write = vxbench::seconds([&] {
    file.Open("w");
    for (int s = 1; s <= records; ++s)
      write_solution_record(services, settings.analysisType, &file, s, 1e-4 * s, x);
    file.Close();
  });
  VX_DenseVector<double> buffers[3] = {VX_DenseVector<double>(unknowns),
                                       VX_DenseVector<double>(unknowns),
                                       VX_DenseVector<double>(unknowns)};
  int read = 0;
  const double seconds = vxbench::seconds([&] {
    file.Open("r");
    int step = 0;
    double time = 0.0;
    while (read_solution_record(services, settings.analysisType, &file, &step, &time,
                                buffers[read % 3]))
      ++read;
    file.Close();
  });
  const double megabytes = 1e-6 * read * (12.0 + 4.0 + 8.0 * unknowns);
  std::printf("stored steps: %d records of %d unknowns written in %.3f s, read in %.3f s: %.1f MB/s\n",
              read, unknowns, write, seconds, megabytes / seconds);
  std::filesystem::remove_all(pattern);
  return read == records ? 0 : 1;
}
