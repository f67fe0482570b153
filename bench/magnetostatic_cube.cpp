// The magnetised cube of the bundled example with about 10^6 edge unknowns, run end to
// end as main runs it, each process in a fresh directory under $TMPDIR (else /tmp):
// prints the wall time of each phase and the peak memory. Under mpiexec -n P the box
// division cuts the same cube into P blocks, one domain per process; the phase times
// are then the largest over the processes and the memory the sum of their peaks.
//
//   magnetostatic_cube [cells]   cells per side of the cube (default 14; the air on
//                                each side gets twice as many, so the mesh has
//                                (5 cells)^3 hexahedra and about 3 (5 cells)^3 edges)
//   mpiexec.mpich -n 4 magnetostatic_cube [cells]

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "BenchTiming.h"
#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"

namespace {

// The process count as a product of three block counts, as even as possible.
void block_counts(int processes, int blocks[3]) {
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

// The bundled example with the division cards of `cells` cube cells and 2 cells air
// cells on each side, cut into one block per process.
std::string cube_input(int cells, int processes) {
  std::ifstream example(VORIX_SOURCE_DIR "/examples/input");
  if (!example) {
    std::fprintf(stderr, "cannot read %s\n", VORIX_SOURCE_DIR "/examples/input");
    std::exit(1);
  }
  std::ostringstream out;
  std::string line;
  std::string previous;
  while (std::getline(example, line)) {
    if (previous.find("DIV_AIR_LOWER") != std::string::npos) {
      line = std::to_string(2 * cells) + " " + std::to_string(cells) + " " +
             std::to_string(2 * cells);
    } else if (processes > 1 && previous.rfind("* INPUT_MESH_FILE *", 0) == 0) {
      line = "0 0 " + std::to_string(processes) + " 0 0 0 0 0 0";
    } else if (processes > 1 && previous.rfind("* ELEMENT_TYPE *", 0) == 0) {
      int blocks[3];
      block_counts(processes, blocks);
      line = "0 0 0 0 " + std::to_string(blocks[0]) + " " + std::to_string(blocks[1]) + " " +
             std::to_string(blocks[2]) + " 1";
    }
    out << line << "\n";
    previous = line;
  }
  return out.str();
}

double watch_seconds(int position) {
  const StopWatch* watch = stop_watch_at(position);
  return watch ? watch->total : 0.0;
}

// The value of every process, on every process.
std::vector<double> over_processes(double value) {
  std::vector<double> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&value, static_cast<int>(sizeof value), all.data());
  return all;
}
double largest(double value) {
  double m = value;
  for (double v : over_processes(value)) m = v > m ? v : m;
  return m;
}
double sum(double value) {
  double s = 0.0;
  for (double v : over_processes(value)) s += v;
  return s;
}

// Wall seconds of one phase, started together on all processes.
template <class Phase>
double phase_seconds(Phase phase) {
  mpi_barrier();
  return vxbench::seconds(phase);
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const int cells = argc > 1 ? std::atoi(argv[1]) : 14;
  const std::string dir =
      vxbench::run_directory_with_input("vorix-cube-bench", cube_input(cells, process_count));
  if (dir.empty()) return 1;
  vxbench::open_run(dir);

  std::unique_ptr<VX_Analysis> analysis;
  const double read = phase_seconds([&] {
    analysis = VX_Analysis::Create(ffile_input);
    analysis->ReadInput(ffile_input);
    delete ffile_input;
    ffile_input = nullptr;
  });
  const double mesh = phase_seconds([&] { analysis->Preprocessing(); });
  const double matrices = phase_seconds([&] { analysis->MakeSystemMatrices(); });
  const double assembly = watch_seconds(watch_matrix_assembly);
  const double solve = phase_seconds([&] { analysis->SolveEquation(); });
  const double write = watch_seconds(watch_time_step_write);
  const double post = phase_seconds([&] { analysis->PostProcessing(analysis->MeshSet()); });
  const int unknowns = analysis_services.mesh_set_unknown_count(analysis->MeshSetPotentials());
  analysis.reset();
  vxbench::close_run();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMB = sum(usage.ru_maxrss / 1024.0);
  const double phases[] = {largest(read),
                           largest(mesh),
                           largest(matrices - assembly),
                           largest(assembly),
                           largest(solve - write),
                           largest(write),
                           largest(post),
                           largest(read + mesh + matrices + solve + post)};
  if (process_rank == 0) {
    int blocks[3];
    block_counts(process_count, blocks);
    std::printf("magnetised cube: %d cube cells per side, %d^3 hexahedra, %d edge unknowns\n",
                cells, 5 * cells, unknowns);
    std::printf("  %d process(es), %d x %d x %d blocks; times are the largest over the processes\n",
                process_count, blocks[0], blocks[1], blocks[2]);
    std::printf("  input cards                    %8.3f s\n", phases[0]);
    std::printf("  mesh (division, pre-processing) %7.3f s\n", phases[1]);
    std::printf("  potentials and profile         %8.3f s\n", phases[2]);
    std::printf("  assembly (CPU)                 %8.3f s\n", phases[3]);
    std::printf("  solve                          %8.3f s\n", phases[4]);
    std::printf("  solution file (CPU)            %8.3f s\n", phases[5]);
    std::printf("  output (post-processing, BMAG) %8.3f s\n", phases[6]);
    std::printf(
        "  whole run                      %8.3f s   (goal at 10^6 unknowns: under 15 s on "
        "1 process, under 5 s and 3 times faster on 4)\n",
        phases[7]);
    std::printf(
        "  peak memory (sum)              %8.1f MB  (%.1f MB per 10^6 unknowns; goal 1000 on "
        "1 process, 1500 summed on several)\n",
        peakMB, unknowns > 0 ? peakMB * 1e6 / unknowns : 0.0);
    std::printf("  run directory of process 0: %s\n", dir.c_str());
  }
  mpi_finish();
  return 0;
}
