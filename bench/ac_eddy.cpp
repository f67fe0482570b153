// The complex solver of the AC eddy-current analysis on the magnetised cube of the bundled
// example made of aluminium (sigma = 3.526e7 S/m: skin depth 12 mm at 50 Hz against the
// 40 mm cube), magnetised by a phasor at 50 Hz, run end to end as main runs it, each
// process in a fresh directory under $TMPDIR (else /tmp). Beside the complex solve it
// solves a real system on the same matrix pattern (M + omega C, the same load) with the
// same solver, so the cost of a complex iteration and of the complex storage can be
// compared with the real ones. Under mpiexec -n P the box division cuts the model into P
// blocks, one domain per process; times are then the largest over the processes and the
// memory the sum of their peaks.
//
//   ac_eddy [N] [key=value ...]   about N^3 hexahedra (default 40)
//   mpiexec.mpich -n 4 ac_eddy [N] [key=value ...]
//
// The defaults are the input's choices that take the complex solve fewest iterations on
// one and on four processes (bench/ac_table.sh): the A-phi formulation, whose node
// unknowns in the conductor take the gradients that the A formulation leaves to the
// small j omega sigma term, an unshifted factorisation, no renumbering, and slabs for
// the domains. Slabs leave every interface unknown in two domains; the even cut of four
// processes (2 x 2 x 1) puts the edges along the axis where four blocks meet in four,
// and the additive-Schwarz preconditioner, which adds the corrections of every domain
// that holds an unknown, needs more iterations the more domains share one. The keys
// change them, so the iterations can be set against each choice the input offers:
//   accel=F        ACCEL_FACTOR (default 1.0)
//   scaling=S      SCALING, 0 (diagonal scaling) or -1 (none) (default 0)
//   renumbering=R  RENUMBERING, 0 or -1 (default -1)
//   hz=F           FREQUENCY in Hz (default 50)
//   potential=P    POTENTIAL of the analysis: 0 edge unknowns only (A), 2 edge and node
//                  unknowns in the conductor (A-phi) (default 2)
//   division=D     blocks (one box-division block per process) or metis (default blocks)
//   blocks=B       the box-division blocks: slabs (P x 1 x 1, one slab per process),
//                  even (the process count cut as evenly as possible over x, y and z) or
//                  AxBxC with A B C processes (default slabs)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/VX_Boundaries.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/calculate_load_vector.h"

namespace {

using vxbench::block_counts;
using vxbench::largest;
using vxbench::phase_seconds;
using vxbench::sum;

// The input choices of the complex solve that the command line can change.
struct SolveChoices {
  std::string accel = "1.0";
  std::string scaling = "0";
  std::string renumbering = "-1";
  std::string hz = "50";
  std::string potential = "2";
  std::string division = "blocks";
  std::string blocks = "slabs";
};

// Reads the key=value arguments after N; an unknown key stops the benchmark.
SolveChoices solve_choices(int argc, char** argv) {
  SolveChoices choices;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    std::string* target = key == "accel"         ? &choices.accel
                          : key == "scaling"     ? &choices.scaling
                          : key == "renumbering" ? &choices.renumbering
                          : key == "hz"          ? &choices.hz
                          : key == "potential"   ? &choices.potential
                          : key == "division"    ? &choices.division
                          : key == "blocks"      ? &choices.blocks
                                                 : nullptr;
    if (!target || value.empty()) {
      std::fprintf(stderr,
                   "unknown argument %s (accel=, scaling=, renumbering=, hz=, potential=, "
                   "division=, blocks=)\n",
                   arg.c_str());
      std::exit(2);
    }
    *target = value;
  }
  return choices;
}

// The box-division blocks along x, y and z of a layout: "slabs", "even" or "AxBxC". A
// layout whose product is not the process count stops the benchmark.
void block_layout(int processes, const std::string& layout, int blocks[3]) {
  if (layout == "even") {
    block_counts(processes, blocks);
    return;
  }
  if (layout == "slabs") {
    blocks[0] = processes;
    blocks[1] = blocks[2] = 1;
    return;
  }
  if (std::sscanf(layout.c_str(), "%dx%dx%d", &blocks[0], &blocks[1], &blocks[2]) != 3 ||
      blocks[0] < 1 || blocks[1] < 1 || blocks[2] < 1 ||
      blocks[0] * blocks[1] * blocks[2] != processes) {
    std::fprintf(stderr, "blocks=%s is not slabs, even or AxBxC with A B C = %d\n",
                 layout.c_str(), processes);
    std::exit(2);
  }
}

// The bundled example made an AC run of an aluminium cube: about n^3 hexahedra (n / 5
// cube cells per side, twice as many air cells on each side), ICCG_CONV 1e-8.
std::string ac_cube_input(int n, int processes, const SolveChoices& choices) {
  std::ifstream example(VORIX_SOURCE_DIR "/examples/input");
  if (!example) {
    std::fprintf(stderr, "cannot read %s\n", VORIX_SOURCE_DIR "/examples/input");
    std::exit(1);
  }
  const int cells = std::max(1, n / 5);
  std::ostringstream out;
  std::string line;
  std::string previous;
  while (std::getline(example, line)) {
    if (previous.find("DIV_AIR_LOWER") != std::string::npos) {
      line =
          std::to_string(2 * cells) + " " + std::to_string(cells) + " " + std::to_string(2 * cells);
    } else if (previous.rfind("* SOLVE_EQUATION *", 0) == 0) {
      line = "1 0 0";
    } else if (previous.rfind("* STATIC *", 0) == 0) {
      line = "0 0 1 0 0 0 0 0";
    } else if (previous.rfind("* ICCG_CONV *", 0) == 0) {
      line = "1.0e-8 " + choices.accel + " 1.5 100000 2 0 0 0";
    } else if (previous.rfind("* TREE_GAUGE *", 0) == 0) {
      line = "0 0 " + choices.renumbering + " " + choices.scaling + " 0 0";
    } else if (previous.rfind("* POTENTIAL *", 0) == 0) {
      line = choices.potential + " 0 0 0 0";
    } else if (previous.rfind("* INITIAL_STEP *", 0) == 0 && line == "0 0 0 0") {
      out << line << "\n* FREQUENCY *\n" << choices.hz << " 0 0 0\n* INITIAL_PHASE * LAST_PHSE * PHASE_INTERVAL\n"
          << "0 0 30\n";
      previous = "";
      // The time-table and output-step cards of the static run are dropped.
      std::getline(example, line);
      std::getline(example, line);
      std::getline(example, line);
      std::getline(example, line);
      continue;
    } else if (processes > 1 && previous.rfind("* INPUT_MESH_FILE *", 0) == 0) {
      line = "0 0 " + std::to_string(processes) + (choices.division == "metis" ? " 0 1" : " 0 0") +
             " 0 0 0 0";
    } else if (previous.rfind("* ELEMENT_TYPE *", 0) == 0 && processes > 1 &&
               choices.division != "metis") {
      int blocks[3];
      block_layout(processes, choices.blocks, blocks);
      line = "0 0 0 0 " + std::to_string(blocks[0]) + " " + std::to_string(blocks[1]) + " " +
             std::to_string(blocks[2]) + " 1";
    } else if (line == "1 0 0 0.0 1.0 1.0 0 0") {
      line = "1 0 0 3.526e7 1.0 1.0 0 0";
    } else if (previous.rfind("* TIME_ID * OPTION *", 0) == 0) {
      out << "1 2\n* AMPLITUDE * TCYCLE(s) * PHASE(deg) *\n1.0 " << 1.0 / std::atof(choices.hz.c_str())
          << " 0\n";
      break;
    }
    out << line << "\n";
    previous = line;
  }
  return out.str();
}

double peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

struct SolveFigures {
  int iterations = 0;
  double residual = 0.0;
  double seconds = 0.0;
  double peak = 0.0;  // MB, this process, after the solve
};

// The AC analysis that first solves the real system M + omega C on the same pattern with
// the same load (the real part of the phasors), then runs its own complex solve.
class BenchAnalysis : public VX_QuasiStaticMagneticAC_Analysis {
 public:
  void TimeLoop() override {
    RealSolve();
    const int before = cg_iteration_record->totalIterations;
    mpi_barrier();
    complex.seconds = vxbench::seconds([&] { VX_QuasiStaticMagneticAC_Analysis::TimeLoop(); });
    complex.iterations = cg_iteration_record->totalIterations - before;
    complex.residual = cg_iteration_record->finalError;
    complex.peak = peak_mb();
  }

  void RealSolve() {
    VX_AnalysisServices& services = AnalysisServices();
    ffile_system_matrices->Open("r");
    matrixProfile = services.read_domain_matrix_profile(ffile_system_matrices);
    services.set_domain_matrix_profiles(globalPotentials.get(), matrixProfile.get());
    std::unique_ptr<VX_Matrix<double>> matrix =
        services.new_domain_matrices(matrixProfile.get(), 0);
    auto* K = dynamic_cast<VX_DomainSymmetricMatrices<double>*>(matrix.get());
    K->Read(*ffile_system_matrices);
    K->ReadAndAdd(*ffile_system_matrices, Settings().analysis.ac.AngularFrequency());
    K->SetFlag(false);
    std::unique_ptr<VX_Equation<double>> real =
        services.new_domain_equations(cg_iteration_record, K, MeshSetPotentials());
    VX_Vector<double>* load = real->GetLoadVector();
    load->SetAccumulated(false);
    load->Zero();
    if (fieldSources) calculate_load_vector(*fieldSources, 0.0, *load);
    real->GetSolutionVector()->Zero();
    real->GetSolutionVector()->SetAccumulated(true);
    const int before = cg_iteration_record->totalIterations;
    mpi_barrier();
    realSolve.seconds = vxbench::seconds([&] { real->Solve(); });
    realSolve.iterations = cg_iteration_record->totalIterations - before;
    realSolve.residual = cg_iteration_record->finalError;
    realSolve.peak = peak_mb();
    real.reset();
    matrix.reset();
    ffile_system_matrices->Close();
    services.set_domain_matrix_profiles(globalPotentials.get(), nullptr);
    matrixProfile.reset();
  }

  SolveFigures realSolve, complex;
};

void print_solve(const char* name, const SolveFigures& f) {
  const double seconds = largest(f.seconds);
  const double peak = sum(f.peak);
  if (process_rank != 0) return;
  std::printf(
      "  %-7s solve: %6d iterations, final relative residual %12.5e, %8.3f s, "
      "%8.3f ms per iteration, peak memory %8.1f MB\n",
      name, f.iterations, f.residual, seconds,
      f.iterations > 0 ? 1e3 * seconds / f.iterations : 0.0, peak);
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const int n = argc > 1 ? std::atoi(argv[1]) : 40;
  const SolveChoices choices = solve_choices(argc, argv);
  std::string storage;
  const char* dir =
      vxbench::start_run("ac-bench", ac_cube_input(n, process_count, choices), storage);
  if (!dir) return 1;

  std::unique_ptr<VX_Analysis> analysis;
  const double read = phase_seconds([&] {
    analysis = VX_Analysis::Create(ffile_input, vxbench::bench_run().Services());
    analysis.reset();
    analysis = std::make_unique<BenchAnalysis>();
    analysis->UseServices(vxbench::bench_run().Services());
    current_analysis = analysis.get();
    analysis->ReadInput(ffile_input);
    delete ffile_input;
    ffile_input = nullptr;
  });
  const double mesh = phase_seconds([&] { analysis->Preprocessing(); });
  const double matrices = phase_seconds([&] { analysis->MakeSystemMatrices(); });
  const double assembly = stop_watch_at(watch_matrix_assembly)->total;
  const double solve = phase_seconds([&] { analysis->SolveEquation(); });
  const int unknowns =
      analysis->AnalysisServices().mesh_set_unknown_count(analysis->MeshSetPotentials());
  const SolveFigures realSolve = dynamic_cast<BenchAnalysis&>(*analysis).realSolve;
  const SolveFigures complex = dynamic_cast<BenchAnalysis&>(*analysis).complex;
  analysis.reset();
  vxbench::end_run();

  const double phases[] = {largest(read), largest(mesh), largest(matrices), largest(assembly),
                           largest(solve - realSolve.seconds)};
  const double peak = sum(peak_mb());
  if (process_rank == 0) {
    int blocks[3];
    block_layout(process_count, choices.blocks, blocks);
    std::printf("aluminium cube at %s Hz: %d^3 hexahedra, %d complex unknowns\n",
                choices.hz.c_str(), 5 * std::max(1, n / 5), unknowns);
    std::printf("  POTENTIAL %s, ACCEL_FACTOR %s, SCALING %s, RENUMBERING %s\n",
                choices.potential.c_str(), choices.accel.c_str(), choices.scaling.c_str(),
                choices.renumbering.c_str());
    std::printf("  %d process(es), %d x %d x %d blocks; times are the largest over the processes\n",
                process_count, blocks[0], blocks[1], blocks[2]);
    std::printf("  input cards                     %8.3f s\n", phases[0]);
    std::printf("  mesh (division, pre-processing) %8.3f s\n", phases[1]);
    std::printf("  system matrices (M and C)       %8.3f s (assembly %.3f s CPU)\n", phases[2],
                phases[3]);
    std::printf("  AC solve phase (K, load, solve) %8.3f s\n", phases[4]);
    std::printf(
        "  whole AC run                    %8.3f s   (goal at 3.3e5 unknowns: under 90 s "
        "on 1 process, under 40 s on 4)\n",
        phases[0] + phases[1] + phases[2] + phases[4]);
  }
  print_solve("real", realSolve);
  print_solve("complex", complex);
  if (process_rank == 0) {
    std::printf(
        "  complex / real: %.2f per iteration (goal at most 2.5), peak memory %.1f MB "
        "in all\n",
        realSolve.iterations > 0 && complex.iterations > 0
            ? (complex.seconds / complex.iterations) / (realSolve.seconds / realSolve.iterations)
            : 0.0,
        peak);
    std::printf("  run directory of process 0: %s\n", dir);
  }
  mpi_finish();
  return 0;
}
