// The coil-driven actuator of bench/CoilActuatorModel.h (a C-core and an armature of iron
// driven by a RECT coil in reduced air), generated and run as main runs it, one process,
// each run in its own child process and a fresh directory under $TMPDIR (else /tmp).
//
//   coil_actuator [cells [mode]]   cells per 20 mm (default 10: about 10^6 unknowns)
//     mode tables (default): the linear static run without tables, then the
//          post-processing of its stored solution with the energy table alone and with
//          the nodal forces alone; prints the CPU time of the solve, of each table (the
//          post-processing less that of the run without tables) and the tables' share
//          of the solve (goal: 0.15 or less), and the tables' figures
//     mode newton: the run with iron by a B-H curve (3000 At, Newton) without tables;
//          prints the system time as a share of the CPU time (goal: 1 % or less), of
//          the whole run and of the Newton iterations (the solve phase) alone
//     mode scaling: the linear run without tables at 4, 7, 10 and 14 cells (about
//          1.2e5 to 2e6 unknowns); prints the CPU time of one CG iteration per unknown
//          (its CPU time by the CG stop-watch; goal: the same at every size)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchRun.h"
#include "CoilActuatorModel.h"
#include "analysis/VX_Analysis.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "matrix/solver/VX_SolveStats.h"

namespace {

using vxbench::ActuatorRun;

// What one run measured, sent from its child process.
struct Figures {
  bool ok = false;
  double unknowns = 0.0;
  double solveCpu = 0.0;        // the SolveEquation phase (s)
  double postCpu = 0.0;         // the PostProcessing phase (s)
  double iterations = 0.0;      // CG iterations of the solve phase
  double cgCpu = 0.0;           // CPU time of those iterations (the CG stop-watch, s)
  double user = 0.0;            // the whole child (s)
  double system = 0.0;
  double solveUser = 0.0;       // the SolveEquation phase by the process's rusage (s)
  double solveSystem = 0.0;
};

double timeval_seconds(const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; }

// The process's user and system CPU time so far (s).
void process_times(double& user, double& system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  user = timeval_seconds(usage.ru_utime);
  system = timeval_seconds(usage.ru_stime);
}

// The phases of one run in directory dir (input and mesh written there), as main runs
// them.
Figures run_phases(const std::string& dir) {
  Figures f;
  run_directory = dir + "/";
  set_up_allocator(0);
  open_run_files();
  init_bit_arrays();
  std::unique_ptr<VX_Analysis> analysis = vxbench::read_analysis();
  analysis->Preprocessing();
  analysis->MakeSystemMatrices();
  const VX_SolveStats before = solve_stats();
  const double cgBefore = stop_watch_at(watch_cg_method)->total;
  double userBefore = 0.0, systemBefore = 0.0;
  process_times(userBefore, systemBefore);
  double start = cpu_seconds();
  analysis->SolveEquation();
  f.solveCpu = cpu_seconds() - start;
  process_times(f.solveUser, f.solveSystem);
  f.solveUser -= userBefore;
  f.solveSystem -= systemBefore;
  const VX_SolveStats after = solve_stats();
  f.iterations = static_cast<double>(after.iterations - before.iterations);
  f.cgCpu = stop_watch_at(watch_cg_method)->total - cgBefore;
  f.unknowns = static_cast<double>(after.rows);
  start = cpu_seconds();
  analysis->PostProcessing(analysis->MeshSet());
  f.postCpu = cpu_seconds() - start;
  analysis.reset();
  vxbench::end_run();
  process_times(f.user, f.system);
  f.ok = true;
  return f;
}

// One run in a child process (the program's state is global: each run starts fresh).
Figures run_child(const std::string& dir, const ActuatorRun& run) {
  std::ofstream(dir + "/input") << vxbench::actuator_input(run);
  std::fflush(stdout);
  int channel[2];
  if (pipe(channel) != 0) return Figures();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    int argc = 1;
    char name[] = "coil_actuator";
    char* args[] = {name, nullptr};
    char** argv = args;
    mpi_start(&argc, &argv);
    process_count = mpi_size();
    process_rank = mpi_rank();
    const Figures f = run_phases(dir);
    mpi_finish();
    const ssize_t written = write(channel[1], &f, sizeof f);
    _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
  }
  close(channel[1]);
  Figures f;
  const ssize_t got = child > 0 ? read(channel[0], &f, sizeof f) : 0;
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof f) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run in %s failed (see its files stderr and check)\n", dir.c_str());
    return Figures();
  }
  return f;
}

// A fresh run directory holding the mesh of `cells`.
std::string model_directory(int cells, const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorix-" + name + "-XXXXXX";
  if (!mkdtemp(&path[0])) {
    std::fprintf(stderr, "cannot create a run directory from %s\n", path.c_str());
    std::exit(1);
  }
  std::ofstream(path + "/pre_geom") << vxbench::actuator_mesh(cells);
  return path;
}

// The lines of "output" from the first one that starts with title to the empty line.
std::string table(const std::string& dir, const char* title) {
  std::ifstream in(dir + "/output");
  std::string line, text;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.find(title) != std::string::npos) inside = true;
    if (!inside) continue;
    if (line.empty()) break;
    text += line + "\n";
  }
  return text;
}

int tables(int cells) {
  const std::string dir = model_directory(cells, "coil-actuator");
  ActuatorRun run;
  const Figures solved = run_child(dir, run);
  run.solve = false;
  const Figures none = run_child(dir, run);
  run.energy = true;
  const Figures energy = run_child(dir, run);
  const std::string energyTable = table(dir, "Total magnetic energy in regions");
  run.energy = false;
  run.forces = true;
  const Figures forces = run_child(dir, run);
  const std::string forceTable = table(dir, "Total NODAL Forces");
  if (!solved.ok || !none.ok || !energy.ok || !forces.ok) return 1;
  const double energyCpu = energy.postCpu - none.postCpu;
  const double forceCpu = forces.postCpu - none.postCpu;
  std::printf("coil actuator: %d cells per 20 mm, %.0f unknowns, linear static, 1 process\n",
              cells, solved.unknowns);
  std::printf("  solve (CPU)                      %8.3f s, %.0f CG iterations\n",
              solved.solveCpu, solved.iterations);
  std::printf("  post-processing without tables   %8.3f s\n", none.postCpu);
  std::printf("  energy table (CPU)               %8.3f s\n", energyCpu);
  std::printf("  nodal forces (CPU)               %8.3f s\n", forceCpu);
  std::printf("  tables / solve                   %8.3f (goal: 0.15 or less)\n",
              solved.solveCpu > 0.0 ? (energyCpu + forceCpu) / solved.solveCpu : 0.0);
  std::printf("%s%s", energyTable.c_str(), forceTable.c_str());
  std::printf("  run directory: %s\n", dir.c_str());
  return 0;
}

int newton(int cells) {
  const std::string dir = model_directory(cells, "coil-actuator-newton");
  ActuatorRun run;
  run.newton = true;
  run.ampereTurns = 3000.0;
  const Figures f = run_child(dir, run);
  if (!f.ok) return 1;
  const double cpu = f.user + f.system;
  std::printf("coil actuator: %d cells per 20 mm, %.0f unknowns, Newton (3000 At), 1 process\n",
              cells, f.unknowns);
  std::printf("  CPU time                         %8.3f s (user %.3f s, system %.3f s)\n", cpu,
              f.user, f.system);
  std::printf("  system time / CPU time           %8.3f %% (goal: 1 %% or less)\n",
              cpu > 0.0 ? 100.0 * f.system / cpu : 0.0);
  const double solveCpu = f.solveUser + f.solveSystem;
  std::printf("  Newton iterations (solve phase)  %8.3f s (user %.3f s, system %.3f s, %.3f %%)\n",
              solveCpu, f.solveUser, f.solveSystem,
              solveCpu > 0.0 ? 100.0 * f.solveSystem / solveCpu : 0.0);
  std::printf("  the rest (setup, files)          %8.3f s (system %.3f s)\n", cpu - solveCpu,
              f.system - f.solveSystem);
  std::printf("  run directory: %s\n", dir.c_str());
  return 0;
}

int scaling() {
  std::printf("coil actuator, linear static, 1 process: one CG iteration per unknown\n");
  std::printf("  cells   unknowns  iterations   CG CPU (s)   per iteration and unknown (ns)\n");
  for (const int cells : {4, 7, 10, 14}) {
    const std::string dir = model_directory(cells, "coil-actuator-scaling");
    const Figures f = run_child(dir, ActuatorRun());
    if (!f.ok) return 1;
    std::printf("  %5d %10.0f %11.0f %12.3f %12.2f\n", cells, f.unknowns, f.iterations, f.cgCpu,
                f.iterations > 0 ? 1e9 * f.cgCpu / (f.iterations * f.unknowns) : 0.0);
    std::fflush(stdout);
    const std::string remove = dir + "/";
    for (const char* file : {"pre_geom", "input", "output", "check", "stderr", "alloc_out",
                             "solution", "mesh_data", "system_matrices", "system_t_matrix",
                             "t_matrix", "load_vector"}) {
      std::remove((remove + file).c_str());
    }
    rmdir(dir.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int cells = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string mode = argc > 2 ? argv[2] : "tables";
  if (cells < 2 || cells > 20 || (mode != "tables" && mode != "newton" && mode != "scaling")) {
    std::fprintf(stderr, "usage: coil_actuator [cells 2..20 [tables|newton|scaling]]\n");
    return 1;
  }
  if (mode == "newton") return newton(cells);
  if (mode == "scaling") return scaling();
  return tables(cells);
}
