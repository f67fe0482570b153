// The mesh phase (box division and pre-processing) of the magnetised-cube benchmark
// alone: reads the same input, runs the pre-processing once in a fresh directory under
// $TMPDIR (else /tmp) and prints its wall, CPU and system time, the page faults it
// takes (fresh memory) and the CPU time of its stop-watches.
//
//   cube_mesh [cells]   cells per side of the cube (default 14; (5 cells)^3 hexahedra)
//   mpiexec.mpich -n 4 cube_mesh [cells]

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchRun.h"
#include "CubeInput.h"
#include "analysis/VX_Analysis.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"

namespace {

using vxbench::largest;

struct Usage {
  double user = 0.0;
  double system = 0.0;
  long faults = 0;
};

Usage usage_now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_minflt};
}

double watch_seconds(int position) {
  const StopWatch* watch = stop_watch_at(position);
  return largest(watch ? watch->total : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const int cells = argc > 1 ? std::atoi(argv[1]) : 14;
  if (cells < 1) {
    if (process_rank == 0) std::fprintf(stderr, "usage: cube_mesh [cells]\n");
    mpi_finish();
    return 1;
  }
  std::string storage;
  const char* dir =
      vxbench::start_run("cube-mesh", vxbench::cube_input(cells, process_count, ""), storage);
  if (!dir) return 1;

  std::unique_ptr<VX_Analysis> analysis = vxbench::read_analysis();
  const Usage before = usage_now();
  const double wall = vxbench::phase_seconds([&] { analysis->Preprocessing(); });
  const Usage after = usage_now();
  const double user = largest(after.user - before.user);
  const double system = largest(after.system - before.system);
  const double faults = largest(static_cast<double>(after.faults - before.faults));
  const struct {
    const char* title;
    double seconds;
  } watches[] = {{"division", watch_seconds(watch_mesh_generation)},
                 {"checks", watch_seconds(watch_mesh_generate_1)},
                 {"volumes, edges, faces", watch_seconds(watch_mesh_define_1)},
                 {"faces", watch_seconds(watch_faces_1)},
                 {"boundary faces", watch_seconds(watch_faces_2)},
                 {"marks and tree", watch_seconds(watch_mesh_define_2)},
                 {"mesh_data write and read", watch_seconds(watch_rw_mesh_data)},
                 {"post_geom", watch_seconds(watch_output_geom)}};
  const double whole = largest(wall);
  analysis.reset();
  vxbench::end_run();

  if (process_rank == 0) {
    std::printf("mesh phase of the magnetised cube: %d cube cells per side, %d^3 hexahedra, "
                "%d process(es)\n",
                cells, 5 * cells, process_count);
    std::printf("  wall %8.3f s   user %.3f s   system %.3f s   minor faults %.0f "
                "(largest over the processes)\n",
                whole, user, system, faults);
    for (const auto& watch : watches) {
      std::printf("  %-26s %8.3f s (CPU)\n", watch.title, watch.seconds);
    }
    std::printf("  run directory of process 0: %s\n", dir);
  }
  mpi_finish();
  return 0;
}
