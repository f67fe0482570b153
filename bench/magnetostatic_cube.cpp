// The magnetised cube of the bundled example with about 10^6 edge unknowns, run end to
// end as main runs it, each process in a fresh directory under $TMPDIR (else /tmp):
// prints the wall time of each phase, the CPU and system time and the peak memory, and
// for the solve its iterations, the bytes one iteration streams (the model of
// VX_SolveStats.h) and the bandwidth that reaches, beside the triad and read bandwidth
// the same number of processes get together, measured in the same run after the
// solve. Under mpiexec -n P the box division cuts the same cube into P blocks, one
// domain per process; the phase times are then the largest over the processes and the
// memory the sum of their peaks, and the bench prints where the solve's time goes:
// global sums, neighbour exchanges, the waiting in them and the growth of the
// iterations against one process (a one-process run of the same model and factor
// leaves its figures in $TMPDIR for that).
//
// For the growth of the time per iteration with the model it prints the iteration's
// figures per unknown, the pattern that sets the cache use of the passes (the lower
// bandwidth after the renumbering, the stored entries per row) and the bandwidth that
// a stream over a working set of the iteration's bytes gets on this machine, measured
// after the run: when the solve's bandwidth follows that of the stream from one size to
// the next, the growth is the machine's (cache and memory), not the solver's. For the
// system time it prints the page faults and system time of the phases, the bytes of
// the work files, and what the same amount of fresh memory and of file writes costs
// this machine at that moment (bench/cg_scaling.sh runs the sizes side by side).
//
//   magnetostatic_cube [cells [accel]]   cells per side of the cube (default 14; the
//                                air on each side gets twice as many, so the mesh has
//                                (5 cells)^3 hexahedra and about 3 (5 cells)^3 edges);
//                                accel replaces the example's ACCEL_FACTOR
//   mpiexec.mpich -n 4 magnetostatic_cube [cells [accel]]

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "CubeInput.h"
#include "MemoryBandwidth.h"
#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/VX_Boundaries.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_CG_Kernels.h"
#include "matrix/solver/VX_SolveStats.h"

namespace {

using vxbench::block_counts;
using vxbench::cube_input;
using vxbench::largest;
using vxbench::phase_seconds;
using vxbench::sum;

double watch_seconds(int position) {
  const StopWatch* watch = stop_watch_at(position);
  return watch ? watch->total : 0.0;
}

double timeval_seconds(const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; }

// The system time and minor page faults of the process between two readings.
struct Kernel {
  double system = 0.0;
  double faults = 0.0;
};
Kernel kernel_now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {timeval_seconds(usage.ru_stime), static_cast<double>(usage.ru_minflt)};
}
Kernel kernel_since(const Kernel& before) {
  const Kernel now = kernel_now();
  return {now.system - before.system, now.faults - before.faults};
}

// The bytes of the regular files directly in the directory.
double directory_bytes(const std::string& path) {
  double bytes = 0.0;
  DIR* dir = opendir(path.c_str());
  if (!dir) return 0.0;
  while (const dirent* entry = readdir(dir)) {
    struct stat info {};
    const std::string file = path + "/" + entry->d_name;
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) bytes += info.st_size;
  }
  closedir(dir);
  return bytes;
}

// What fresh memory and file writes cost the machine now, in system seconds: `memory`
// bytes of a fresh mapping written once (in 2 MB pages where the kernel grants them,
// as the run's large blocks are), and `file` bytes written to a new file in `dir` in
// 1 MB writes, then removed. A run's system time is mostly these two costs.
struct FreshCost {
  double memorySystem = 0.0;
  double fileSystem = 0.0;
};
FreshCost fresh_cost(double memory, double file, const std::string& dir) {
  FreshCost cost;
  const size_t length = (static_cast<size_t>(memory) + (size_t{2} << 20) - 1) & ~((size_t{2} << 20) - 1);
  if (length > 0) {
    const Kernel before = kernel_now();
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED) {
      madvise(block, length, MADV_HUGEPAGE);
      char* bytes = static_cast<char*>(block);
      for (size_t k = 0; k < length; k += 4096) bytes[k] = 1;
      munmap(block, length);
    }
    cost.memorySystem = kernel_since(before).system;
  }
  const std::string path = dir + "/fresh-cost-probe";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    std::vector<char> chunk(size_t{1} << 20, 1);
    const Kernel before = kernel_now();
    for (double written = 0.0; written < file; written += static_cast<double>(chunk.size())) {
      if (write(fd, chunk.data(), chunk.size()) < 0) break;
    }
    cost.fileSystem = kernel_since(before).system;
    close(fd);
    unlink(path.c_str());
  }
  return cost;
}

// The seconds per row of the solver's fused direction-and-product pass over a
// synthetic lower-triangle pattern of `rows` rows with `entries` stored entries each
// (the diagonal included): half of the off-diagonal columns just behind the row, half
// `bandwidth` rows back, the two places a row of a level-ordered pattern reaches. With
// the same rows and entries, the ratio of the time at the run's bandwidth to that at a
// narrow band is what the band alone costs on this machine: the entries of p and q
// the pass reads again `bandwidth` rows later must come back from a cache that the
// streamed matrix has swept through meanwhile. Best of three passes.
double band_pass_seconds(int rows, int entries, int bandwidth) {
  const int off = std::max(2, entries - 1);
  const int reach = std::max(bandwidth, off);
  std::vector<unsigned long long> heads(static_cast<size_t>(rows) + 1, 0);
  for (int i = 0; i < rows; ++i) heads[i + 1] = heads[i] + 1 + std::min(i, off);
  std::vector<unsigned int> cols(heads[rows]);
  for (int i = 0; i < rows; ++i) {
    unsigned long long k = heads[i];
    const int count = std::min(i, off);
    const int far = count / 2;
    // Far columns from i - reach on (clamped to the row's own range), then near ones
    // ending just before the diagonal; ascending and distinct.
    int low = std::max(0, i - reach);
    for (int c = 0; c < far; ++c) cols[k++] = static_cast<unsigned int>(std::min(low + c, i - count + c));
    for (int c = count - far; c > 0; --c) cols[k++] = static_cast<unsigned int>(i - c);
    cols[k] = static_cast<unsigned int>(i);
  }
  std::vector<double> a(heads[rows], 0.25), z(static_cast<size_t>(rows), 1.0),
      p(static_cast<size_t>(rows), 0.0), q(static_cast<size_t>(rows), 0.0);
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    best = std::min(best, vxbench::seconds([&] {
                      vx_cg_kernel::direction_and_product(rows, heads.data(), cols.data(), a.data(),
                                                          z.data(), p.data(), q.data(), r > 0, 0.5);
                    }));
  }
  return rows > 0 ? best / rows : 0.0;
}

bool is_number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(value);
}

// The file in $TMPDIR (else /tmp) where a one-process run of this model and factor
// leaves its iterations and time per iteration for runs on several processes.
std::string one_process_file(int cells, const std::string& accel) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/vorix-cube-bench-one-process-" +
         std::to_string(cells) + "-" + (accel.empty() ? "example" : accel);
}

struct OneProcessRun {
  long long iterations = 0;
  double perIteration = 0.0;
};

OneProcessRun read_one_process_run(const std::string& path) {
  OneProcessRun run;
  std::ifstream in(path);
  if (!(in >> run.iterations >> run.perIteration)) run = OneProcessRun();
  return run;
}

double gb(double bytes) { return bytes * 1e-9; }

// One kind of call between processes: calls, the bytes of all processes and the
// seconds in them, largest and smallest over the processes.
void print_calls(const char* title, const VX_CallTime& kind) {
  const double calls = largest(static_cast<double>(kind.calls));
  const double bytes = sum(kind.bytes);
  const double most = largest(kind.seconds);
  const double least = -largest(-kind.seconds);
  if (process_rank != 0) return;
  std::printf("    %-26s %9.0f calls %10.1f MB  %8.3f / %.3f s\n", title, calls, bytes * 1e-6, most,
              least);
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  // The process's memory before the run: the program, its libraries and MPI's shared
  // segments, the same for a run of any size.
  rusage atStart{};
  getrusage(RUSAGE_SELF, &atStart);
  const int cells = argc > 1 ? std::atoi(argv[1]) : 14;
  const std::string accel = argc > 2 ? argv[2] : "";
  if (cells < 1 || (!accel.empty() && !is_number(accel))) {
    if (process_rank == 0) std::fprintf(stderr, "usage: magnetostatic_cube [cells [accel]]\n");
    mpi_finish();
    return 1;
  }
  std::string storage;
  const char* dir =
      vxbench::start_run("cube-bench", cube_input(cells, process_count, accel), storage);
  if (!dir) return 1;

  std::unique_ptr<VX_Analysis> analysis;
  const Kernel runStart = kernel_now();
  const double read = phase_seconds([&] { analysis = vxbench::read_analysis(); });
  Kernel meshKernel;
  const double mesh = phase_seconds([&] {
    const Kernel before = kernel_now();
    analysis->Preprocessing();
    meshKernel = kernel_since(before);
  });
  Kernel matricesKernel;
  const double matrices = phase_seconds([&] {
    const Kernel before = kernel_now();
    analysis->MakeSystemMatrices();
    matricesKernel = kernel_since(before);
  });
  const double matricesSystem = matricesKernel.system;
  const double assembly = watch_seconds(watch_matrix_assembly);
  const double matricesCpu = watch_seconds(watch_make_system_matrices);
  Kernel solveKernel;
  const double solve = phase_seconds([&] {
    const Kernel before = kernel_now();
    analysis->SolveEquation();
    solveKernel = kernel_since(before);
  });
  const double write = watch_seconds(watch_time_step_write);
  rusage beforePost{};
  rusage afterPost{};
  const double post = phase_seconds([&] {
    getrusage(RUSAGE_SELF, &beforePost);
    analysis->PostProcessing(analysis->MeshSet());
    getrusage(RUSAGE_SELF, &afterPost);
  });
  const int unknowns =
      analysis->AnalysisServices().mesh_set_unknown_count(analysis->MeshSetPotentials());
  const double productCpu = watch_seconds(watch_cg_product);
  const double preconditionerCpu = watch_seconds(watch_cg_substitution);
  analysis.reset();
  vxbench::end_run();
  const Kernel runKernel = kernel_since(runStart);
  const double fileBytes = directory_bytes(run_directory);

  // The run's figures are taken before the bandwidth measurement adds its own.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMB = sum(usage.ru_maxrss / 1024.0);
  const double startMB = sum(atStart.ru_maxrss / 1024.0);
  const double user[2] = {largest(timeval_seconds(usage.ru_utime)),
                          sum(timeval_seconds(usage.ru_utime))};
  const double system[2] = {largest(timeval_seconds(usage.ru_stime)),
                            sum(timeval_seconds(usage.ru_stime))};
  const VX_SolveStats stats = solve_stats();
  const double phases[] = {largest(read),
                           largest(mesh),
                           largest(matrices - assembly),
                           largest(assembly),
                           largest(solve - write),
                           largest(write),
                           largest(post),
                           largest(read + mesh + matrices + solve + post)};

  const double postUser =
      largest(timeval_seconds(afterPost.ru_utime) - timeval_seconds(beforePost.ru_utime));
  const double postSystem =
      largest(timeval_seconds(afterPost.ru_stime) - timeval_seconds(beforePost.ru_stime));
  const double postFaults = largest(static_cast<double>(afterPost.ru_minflt - beforePost.ru_minflt));
  const double matricesCpuLargest = largest(matricesCpu - assembly);
  const double matricesSystemLargest = largest(matricesSystem);
  const double iterations = largest(static_cast<double>(stats.iterations));
  const double cgSeconds = largest(stats.seconds);
  const double perIteration = iterations > 0 ? cgSeconds / iterations : 0.0;
  const double bytesLargest = largest(stats.BytesPerIteration());
  const double bytes = sum(stats.BytesPerIteration());
  const double productBytes = sum(stats.productBytes);
  const double preconditionerBytes = sum(stats.preconditionerBytes);
  const double vectorBytes = sum(stats.vectorBytes);
  const double productSeconds = largest(productCpu);
  const double preconditionerSeconds = largest(preconditionerCpu);
  const double localWork = stats.seconds - stats.calls.Seconds();
  const double localMost = largest(localWork);
  const double localLeast = -largest(-localWork);
  const double inCallsMost = largest(stats.calls.Seconds());
  const double inCallsLeast = -largest(-stats.calls.Seconds());

  const vxbench::StreamFigures one = vxbench::stream_bandwidth(true);
  const vxbench::StreamFigures all = process_count > 1 ? vxbench::stream_bandwidth(false) : one;
  const vxbench::StreamFigures workingSet = vxbench::stream_bandwidth_over(stats.BytesPerIteration());
  // The memory the run added (peak over the start) and its work files, made afresh.
  const FreshCost fresh = fresh_cost((usage.ru_maxrss - atStart.ru_maxrss) * 1024.0, fileBytes,
                                     std::string(dir));
  const double freshMemorySystem = largest(fresh.memorySystem);
  const double freshFileSystem = largest(fresh.fileSystem);
  const double runFaults = largest(runKernel.faults);
  const double runSystem = largest(runKernel.system);
  const double phaseKernel[3][2] = {{largest(meshKernel.system), largest(meshKernel.faults)},
                                    {largest(matricesKernel.system), largest(matricesKernel.faults)},
                                    {largest(solveKernel.system), largest(solveKernel.faults)}};
  const double files = sum(fileBytes);
  const double bandwidthRows = largest(static_cast<double>(stats.bandwidth));
  const double rowsAll = sum(static_cast<double>(stats.rows));
  // Stored entries of the local matrices from their bytes (a value and a 4-byte column
  // index per entry, an 8-byte head per row).
  const double entries = sum(stats.rows > 0 ? (stats.productBytes - (stats.rows + 1.0) * 8.0) / 12.0 : 0.0);
  // The pass at the run's bandwidth against a band of 64 rows, with this process's rows
  // and entries per row.
  const int localRows = static_cast<int>(stats.rows);
  const int localEntries =
      stats.rows > 0
          ? static_cast<int>(std::lround((stats.productBytes - (stats.rows + 1.0) * 8.0) / 12.0 /
                                         stats.rows))
          : 0;
  const double bandPass = band_pass_seconds(localRows, localEntries, static_cast<int>(stats.bandwidth));
  const double narrowPass = band_pass_seconds(localRows, localEntries, 64);
  const double bandCost = largest(narrowPass > 0 ? bandPass / narrowPass : 0.0);
  const double workingSetTriad = sum(workingSet.triad.perProcess);
  const double workingSetRead = sum(workingSet.read.perProcess);

  const std::string record = one_process_file(cells, accel);
  OneProcessRun single;
  if (process_rank == 0) {
    if (process_count == 1) {
      std::ofstream(record) << stats.iterations << " " << perIteration << "\n";
    } else {
      single = read_one_process_run(record);
    }
  }

  // Time per iteration if every process streamed its bytes at its share of the triad
  // bandwidth of all processes together.
  const double modelPerIteration =
      all.triad.perProcess > 0.0 ? bytesLargest / all.triad.perProcess : 0.0;
  if (process_rank == 0) {
    int blocks[3];
    block_counts(process_count, blocks);
    std::printf(
        "magnetised cube: %d cube cells per side, %d^3 hexahedra, %d edge unknowns, "
        "ACCEL_FACTOR %s\n",
        cells, 5 * cells, unknowns, accel.empty() ? "of the example" : accel.c_str());
    std::printf("  %d process(es), %d x %d x %d blocks; times are the largest over the processes\n",
                process_count, blocks[0], blocks[1], blocks[2]);
    std::printf("  input cards                    %8.3f s\n", phases[0]);
    std::printf("  mesh (division, pre-processing) %7.3f s\n", phases[1]);
    std::printf(
        "  potentials and profile         %8.3f s   (goal under 0.5 s at 10^6 unknowns "
        "on 1 process, linear in the unknowns)\n",
        phases[2]);
    std::printf(
        "  potentials and profile (CPU)   %8.3f s   (system time of the phase with the "
        "assembly %.3f s)\n",
        matricesCpuLargest, matricesSystemLargest);
    std::printf("  assembly (CPU)                 %8.3f s   (goal under 0.8 s)\n", phases[3]);
    std::printf(
        "  solve                          %8.3f s   (CG iterations %.3f s, set-up and "
        "factorisation %.3f s)\n",
        phases[4], cgSeconds, phases[4] - cgSeconds);
    std::printf("  solution file (CPU)            %8.3f s\n", phases[5]);
    std::printf("  output (post-processing, BMAG) %8.3f s   (goal under 0.4 s)\n", phases[6]);
    std::printf(
        "  output (CPU)                   %8.3f s   (system time %.3f s, %.0f minor page "
        "faults)\n",
        postUser, postSystem, postFaults);
    std::printf(
        "  whole run                      %8.3f s   (goal at 10^6 unknowns: under 7 s on "
        "1 process; 8 processes never slower than 4)\n",
        phases[7]);
    std::printf("  CPU time (user)                %8.3f s   (summed over the processes %.3f s)\n",
                user[0], user[1]);
    std::printf(
        "  system time                    %8.3f s   (summed %.3f s; goal under 0.5 s on "
        "1 process)\n",
        system[0], system[1]);
    std::printf(
        "  system time of the run         %8.3f s   (%.1f %% of the whole run; goal under 10 "
        "%%), %.0f minor page faults\n",
        runSystem, phases[7] > 0 ? 100.0 * runSystem / phases[7] : 0.0, runFaults);
    std::printf(
        "    mesh %.3f s, %.0f faults; matrices %.3f s, %.0f faults; solve %.3f s, %.0f "
        "faults; output %.3f s, %.0f faults\n",
        phaseKernel[0][0], phaseKernel[0][1], phaseKernel[1][0], phaseKernel[1][1],
        phaseKernel[2][0], phaseKernel[2][1], postSystem, postFaults);
    std::printf(
        "    work files %.1f MB; the machine now: %.3f s system for the run's memory made "
        "afresh, %.3f s for writing its files (together %.2f of the run's system time)\n",
        files * 1e-6, freshMemorySystem, freshFileSystem,
        runSystem > 0 ? (freshMemorySystem + freshFileSystem) / runSystem : 0.0);
    std::printf(
        "  peak memory (sum)              %8.1f MB  (%.1f MB per 10^6 unknowns; goal under 600)\n",
        peakMB, unknowns > 0 ? peakMB * 1e6 / unknowns : 0.0);
    std::printf(
        "    of which the processes at start %5.1f MB  (program, libraries, MPI); the run "
        "added %.1f MB per 10^6 unknowns\n",
        startMB, unknowns > 0 ? (peakMB - startMB) * 1e6 / unknowns : 0.0);
    std::printf("  CG iterations                  %8.0f\n", iterations);
    std::printf("  time per iteration             %8.3f ms\n", perIteration * 1e3);
    std::printf(
        "  per 10^6 unknowns              %8.3f ms per iteration, %.1f MB streamed per "
        "iteration\n",
        unknowns > 0 ? perIteration * 1e9 / unknowns : 0.0,
        unknowns > 0 ? bytes / unknowns : 0.0);
    std::printf(
        "  pattern after the renumbering  %8.0f rows lower bandwidth (largest process; "
        "%.2f x N^(2/3)), %.2f stored entries per row of the lower triangle\n",
        bandwidthRows, unknowns > 0 ? bandwidthRows / std::cbrt(1.0 * unknowns * unknowns) : 0.0,
        rowsAll > 0 ? entries / rowsAll : 0.0);
    std::printf(
        "  band window                    %8.2f MB  (two vectors over the bandwidth, which "
        "the product keeps in cache; the L2 cache of a core is the size to set it against)\n",
        2.0 * bandwidthRows * sizeof(double) * 1e-6);
    std::printf(
        "  the band on this machine       %8.2f  (the fused product's pass over a pattern "
        "of these rows and entries: time at this bandwidth / at 64 rows)\n",
        bandCost);
    std::printf(
        "  bytes per iteration            %8.1f MB  (summed over the processes: "
        "matrix %.1f, preconditioner %.1f, vectors %.1f; largest process %.1f)\n",
        bytes * 1e-6, productBytes * 1e-6, preconditionerBytes * 1e-6, vectorBytes * 1e-6,
        bytesLargest * 1e-6);
    std::printf(
        "  solve bandwidth                %8.2f GB/s (bytes per iteration x iterations / "
        "CG time)\n",
        cgSeconds > 0 ? gb(bytes * iterations / cgSeconds) : 0.0);
    std::printf(
        "  stream over the working set    %8.2f GB/s triad, %.2f GB/s read (every process "
        "over its bytes per iteration); solve / triad %.2f\n",
        gb(workingSetTriad), gb(workingSetRead),
        cgSeconds > 0 && workingSetTriad > 0 ? bytes * iterations / cgSeconds / workingSetTriad
                                             : 0.0);
    std::printf("  triad, %d process(es) at once  %8.2f GB/s summed, %.2f GB/s per process\n",
                process_count, gb(all.triad.summed), gb(all.triad.perProcess));
    std::printf("  read, %d process(es) at once   %8.2f GB/s summed, %.2f GB/s per process\n",
                process_count, gb(all.read.summed), gb(all.read.perProcess));
    std::printf(
        "  iteration at triad bandwidth   %8.3f ms; time per iteration / that %.2f (goal at "
        "most 1.25)\n",
        modelPerIteration * 1e3, modelPerIteration > 0 ? perIteration / modelPerIteration : 0.0);
    const double productRate =
        productSeconds > 0 ? productBytes * iterations / productSeconds : 0.0;
    std::printf(
        "  symmetric product (CPU)        %8.3f s   %.2f GB/s, %.2f of the read bandwidth "
        "(goal at least 0.8)%s\n",
        productSeconds, gb(productRate), all.read.summed > 0 ? productRate / all.read.summed : 0.0,
        process_count > 1 ? "; with its global sum and barrier" : "");
    std::printf("  preconditioner (CPU)           %8.3f s   %.2f GB/s\n", preconditionerSeconds,
                preconditionerSeconds > 0
                    ? gb(preconditionerBytes * iterations / preconditionerSeconds)
                    : 0.0);
  }
  if (process_count > 1) {
    if (process_rank == 0) {
      std::printf("  where the CG time goes (seconds: largest / smallest over the processes)\n");
    }
    print_calls("global sums (gathers)", stats.calls.sums);
    print_calls("decisions (broadcasts)", stats.calls.decisions);
    print_calls("barriers", stats.calls.barriers);
    print_calls("neighbour exchanges", stats.calls.exchanges);
    if (process_rank == 0) {
      std::printf("    %-26s %41.3f / %.3f s\n", "all calls between processes", inCallsMost,
                  inCallsLeast);
      std::printf("    %-26s %41.3f / %.3f s\n", "local work (CG time - calls)", localMost,
                  localLeast);
      std::printf(
          "    the time in the calls is mostly waiting: a process waits there for the "
          "slowest one's local work\n");
      if (single.iterations > 0) {
        const double speedup = perIteration > 0 ? single.perIteration / perIteration : 0.0;
        const double triadRatio = one.triad.summed > 0 ? all.triad.summed / one.triad.summed : 0.0;
        std::printf("    iterations %.0f against %lld on one process: growth %.2f\n", iterations,
                    single.iterations, iterations / static_cast<double>(single.iterations));
        std::printf(
            "    time per iteration on one process / here %.2f; triad %d processes / one "
            "(this run) %.2f; %.2f of it (goal at least 0.8)\n",
            speedup, process_count, triadRatio, triadRatio > 0 ? speedup / triadRatio : 0.0);
      } else {
        std::printf(
            "    (run the same cells and factor on 1 process first for the growth of the "
            "iterations: %s)\n",
            record.c_str());
      }
      std::printf("  triad, process 0 alone         %8.2f GB/s; read %.2f GB/s\n",
                  gb(one.triad.summed), gb(one.read.summed));
    }
  }
  if (process_rank == 0) std::printf("  run directory of process 0: %s\n", dir);
  mpi_finish();
  return 0;
}
