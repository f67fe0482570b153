// A stator/rotor model (an eight-pole stator magnet over a salient iron rotor, each a
// 90-degree sector of N cells in the angle, N / 4 across and 3 N / 4 in z; N = 44 gives
// about 10^5 unknowns, N = 96 about 10^6) turned by 1.5 divisions of the sliding surface
// per step through 10 steps, run as main runs it in a fresh directory under $TMPDIR (else
// /tmp) on the processes it is started on (2: stator and rotor; 4: two domains each).
// Prints per step the wall times (largest over the processes) of the shift of the sliding
// links, the rebuild of the slide profiles and the equation, the restore of the step
// matrix with its sliding terms, the right-hand side and the solve (with the step's
// record), and the share of the step outside the solve. With "transient" the run is a
// transient eddy-current run (the rotor's teeth conducting, 1 MS/m) whose step also takes
// the gap terms times the step's solution for the next right-hand side ("carry"); the
// renewal of the slide (shift and rebuild) is then printed as its share of the step.
//
//   mpiexec -n 2 rotor_steps [N] [transient]   (default 32)
//
// Goal: every part but the solve under 10 % of the step: the linear field matrix is
// copied back from memory (the magnetostatic run) or read from "t_matrix" (the transient
// one), only the slide block and its couplings are renumbered, the chain and the
// gathered surfaces are built once.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "BenchTiming.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_RunServices.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"
#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "support/StatorRotorModel.h"

namespace {

constexpr int steps = 10;

struct StepTimes {
  double shift = 0.0;
  double rebuild = 0.0;
  double matrix = 0.0;
  double rhs = 0.0;
  double carry = 0.0;
  double whole = 0.0;
};

std::vector<StepTimes> times;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double shiftEnd = 0.0;  // wall clock at the end of the step's shift (seconds)

// The run's services with the shift of the sliding links timed; the rebuild runs from
// its end to the restore.
class TimedShift : public VX_RunAnalysisServices {
 public:
  using VX_RunAnalysisServices::VX_RunAnalysisServices;
  bool sliding_profiles_outdated(double time) override {
    bool result = false;
    times.back().shift +=
        vxbench::seconds([&] { result = VX_RunAnalysisServices::sliding_profiles_outdated(time); });
    shiftEnd = now();
    return result;
  }
};

// The step of the analysis Base with its parts timed.
template <class Base>
class TimedSteps : public Base {
 public:
  void SetStepMatrix() override {
    times.back().rebuild = now() - shiftEnd;
    times.back().matrix += vxbench::seconds([&] { Base::SetStepMatrix(); });
  }
  void SetStepRHS() override {
    times.back().rhs += vxbench::seconds([&] { Base::SetStepRHS(); });
  }
  void EndStep() override {
    times.back().carry += vxbench::seconds([&] { Base::EndStep(); });
  }
  void Step() override {
    times.emplace_back();
    times.back().whole = vxbench::seconds([&] { Base::Step(); });
  }
};

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const int n = std::max(4, argc > 1 ? std::atoi(argv[1]) : 32);
  const bool transient = argc > 2 && std::strcmp(argv[2], "transient") == 0;
  vxtest::StatorRotorRun run;
  run.processes = process_count;
  run.cells = n;
  run.radial = std::max(1, n / 4);
  run.layers = std::max(1, 3 * n / 4);
  run.division = n;
  run.salient = true;
  run.rotorMu = 1000.0;
  run.magnet = "MAGNET 1 1 1 2\n1 8 0\n1 1.0\n2 1 1.0 0 0\n";
  run.steps = steps;
  run.angle = 1.5 * 90.0 / n;
  if (transient) {
    // Ten steps of 1 ms; the teeth non-magnetic and conducting.
    run.transient = true;
    run.rotorMu = 1.0;
    run.conductivity = 1e6;
    run.tolerance = 1e-8;
    run.dt = 1e-3;
    run.angle /= run.dt;
  }
  std::string storage;
  const char* dir = vxbench::start_run("rotor-steps", vxtest::stator_rotor_input(run), storage);
  if (!dir) return 1;
  std::ofstream(std::string(dir) + "/pre_geom") << vxtest::sector_mesh(run, false);
  std::ofstream(std::string(dir) + "/rotor_mesh") << vxtest::sector_mesh(run, true);

  TimedShift timedShift(vxbench::bench_run().Settings());
  VX_RunServices services = vxbench::bench_run().Services();
  services.analysis = &timedShift;
  VX_Analysis* timed = nullptr;
  if (transient) {
    timed = new TimedSteps<VX_QuasiStaticMagneticTransientAnalysis>();
  } else {
    timed = new TimedSteps<VX_MagneticStaticAnalysis>();
  }
  std::unique_ptr<VX_Analysis> analysis = vxbench::read_input_into(timed);
  analysis->UseServices(services);
  analysis->Preprocessing();
  analysis->MakeSystemMatrices();
  analysis->SolveEquation();
  const int unknowns =
      analysis->AnalysisServices().mesh_set_unknown_count(analysis->MeshSetPotentials());
  analysis.reset();
  vxbench::end_run();

  if (process_rank == 0) {
    std::printf(
        "rotor steps: 2 sectors of %d x %d x %d hexahedra, %d unknowns, %d processes, "
        "%d steps of %.4g degrees%s\n",
        run.radial, n, run.layers, unknowns, process_count, steps, run.angle * run.dt,
        transient ? ", transient" : "");
    std::printf("  step  shift(ms)  rebuild(ms)  matrix(ms)  rhs(ms)  carry(ms)  solve(ms)  "
                "outside solve  renewal\n");
  }
  double worst = 0.0;
  double total = 0.0;
  double renewal = 0.0;
  for (size_t k = 0; k < times.size(); ++k) {
    const StepTimes& t = times[k];
    const double shift = vxbench::largest(t.shift);
    const double rebuild = vxbench::largest(t.rebuild);
    const double matrix = vxbench::largest(t.matrix);
    const double rhs = vxbench::largest(t.rhs);
    const double carry = vxbench::largest(t.carry);
    const double whole = vxbench::largest(t.whole);
    const double solve = whole - shift - rebuild - matrix - rhs - carry;
    const double outside = whole > 0.0 ? (whole - solve) / whole : 0.0;
    const double renewed = whole > 0.0 ? (shift + rebuild) / whole : 0.0;
    worst = std::max(worst, outside);
    total += whole;
    renewal += shift + rebuild;
    if (process_rank == 0) {
      std::printf("  %4zu  %9.2f  %11.2f  %10.2f  %7.2f  %9.2f  %9.2f  %11.1f %%  %5.1f %%\n",
                  k + 1, 1e3 * shift, 1e3 * rebuild, 1e3 * matrix, 1e3 * rhs, 1e3 * carry,
                  1e3 * solve, 100.0 * outside, 100.0 * renewed);
    }
  }
  if (process_rank == 0) {
    const double count = times.empty() ? 1.0 : static_cast<double>(times.size());
    std::printf("  time per step: %.2f ms, of it renewing the slide: %.1f %%\n",
                1e3 * total / count, total > 0.0 ? 100.0 * renewal / total : 0.0);
    std::printf("  largest share outside the solve: %.1f %% (goal: under 10 %%)\n", 100.0 * worst);
    std::printf("  run directory: %s\n", storage.c_str());
  }
  mpi_finish();
  return 0;
}
