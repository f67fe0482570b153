// The magnetised cube of the bundled example with about 10^6 edge unknowns, run end to
// end on one process as main runs it, in a fresh directory: prints the wall time of
// each phase and the peak memory.
//
//   magnetostatic_cube [cells]   cells per side of the cube (default 14; the air on
//                                each side gets twice as many, so the mesh has
//                                (5 cells)^3 hexahedra and about 3 (5 cells)^3 edges)

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchTiming.h"
#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_Lists.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/VX_Boundaries.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"

namespace {

// The bundled example with the division cards of `cells` cube cells and 2 cells air
// cells on each side.
std::string cube_input(int cells) {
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

}  // namespace

int main(int argc, char** argv) {
  const int cells = argc > 1 ? std::atoi(argv[1]) : 14;
  char pattern[] = "/tmp/vorix-cube-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return 1;
  {
    std::ofstream input(std::string(dir) + "/input");
    input << cube_input(cells);
  }
  run_directory = std::string(dir) + "/";
  set_up_allocator(0);
  open_run_files();
  init_bit_arrays();

  VX_Analysis* analysis = nullptr;
  const double read = vxbench::seconds([&] {
    analysis = VX_Analysis::Create(ffile_input);
    analysis->ReadInput(ffile_input);
    delete ffile_input;
    ffile_input = nullptr;
  });
  const double mesh = vxbench::seconds([&] { analysis->Preprocessing(); });
  const double matrices = vxbench::seconds([&] { analysis->MakeSystemMatrices(); });
  const double assembly = watch_seconds(watch_matrix_assembly);
  const double solve = vxbench::seconds([&] { analysis->SolveEquation(); });
  const double write = watch_seconds(watch_time_step_write);
  const double post = vxbench::seconds([&] { analysis->PostProcessing(analysis->MeshSet()); });
  const int unknowns = analysis_services.mesh_set_unknown_count(analysis->MeshSetPotentials());
  delete analysis;
  release_boundaries();
  release_integration_rules();
  close_run_files();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMB = usage.ru_maxrss / 1024.0;
  const double total = read + mesh + matrices + solve + post;
  std::printf("magnetised cube: %d cube cells per side, %d^3 hexahedra, %d edge unknowns\n",
              cells, 5 * cells, unknowns);
  std::printf("  input cards                    %8.3f s\n", read);
  std::printf("  mesh (division, pre-processing) %7.3f s\n", mesh);
  std::printf("  potentials and profile         %8.3f s\n", matrices - assembly);
  std::printf("  assembly (CPU)                 %8.3f s\n", assembly);
  std::printf("  solve                          %8.3f s\n", solve - write);
  std::printf("  solution file (CPU)            %8.3f s\n", write);
  std::printf("  output (post-processing, BMAG) %8.3f s\n", post);
  std::printf("  whole run                      %8.3f s   (goal: under 15 s at 10^6 unknowns)\n",
              total);
  std::printf("  peak memory                    %8.1f MB  (%.1f MB per 10^6 unknowns; goal 1000)\n",
              peakMB, unknowns > 0 ? peakMB * 1e6 / unknowns : 0.0);
  std::printf("  run directory: %s\n", dir);
  return 0;
}
