// The transient slab of examples/slab_transient with about N^3 edge unknowns (N^3 / 3
// hexahedra), 20 steps of a constant increment, run as main runs it in a fresh
// directory under $TMPDIR (else /tmp). Prints per step the wall times of forming the
// step matrix, of the right-hand side and of the solve (with the step's record), the
// CG iterations and the solve's share of the step, then the peak memory. At the last
// step it solves the step's system once more, as a static solve of the same size started
// from the previous step's solution (the factor kept), and sets each step against that
// solve's time per iteration times the step's iterations.
//
//   transient_steps [N]   (default 46: about 10^5 unknowns)
//
// Goals: with a constant dt every step after the first spends at least 90 % of its time
// in the CG iterations (no file is read between changes of dt, and the scaling and
// factor of the step matrix are kept while it is unchanged), and no step costs more
// than 1.2 times the static solve of its iterations.

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "BenchTiming.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/vector/VX_Vector.h"

namespace {

constexpr int steps = 20;

// The example with `cells` cells along each axis of its box, 20 steps (every one an
// output step) and no post-processing.
std::string slab_input(int cells) {
  std::ifstream example(VORIX_SOURCE_DIR "/examples/slab_transient");
  if (!example) {
    std::fprintf(stderr, "cannot read %s\n", VORIX_SOURCE_DIR "/examples/slab_transient");
    std::exit(1);
  }
  std::ostringstream out;
  std::string line, previous;
  while (std::getline(example, line)) {
    if (previous.find("DIV_AIR_LOWER") != std::string::npos) {
      line = "0 " + std::to_string(cells) + " 0";
    } else if (previous.rfind("* SOLVE_EQUATION *", 0) == 0) {
      line = "1 0 0";
    } else if (previous.rfind("* NO_STEPS *", 0) == 0) {
      line = std::to_string(steps) + " 0.0 5.0e-7 1 0 0 0 0";
    } else if (previous.rfind("* INITIAL_STEP * LAST_STEP *", 0) == 0) {
      line = "1 " + std::to_string(steps) + " 1 3 0 1";
    }
    out << line << "\n";
    previous = line;
  }
  return out.str();
}

struct StepTimes {
  double matrix = 0.0;
  double rhs = 0.0;
  double whole = 0.0;
  int iterations = 0;
};

// A vector's values with its accumulated state.
struct SavedVector {
  void Save(VX_Equation<double>& equation, const VX_Vector<double>& v) {
    if (!values) values = equation.CreateVector();
    values->Copy(v);
    accumulated = v.Accumulated();
  }
  void Restore(VX_Vector<double>& v) const {
    v.Copy(*values);
    v.SetAccumulated(accumulated);
  }
  std::unique_ptr<VX_Vector<double>> values;
  bool accumulated = false;
};

// The transient analysis with a stop-watch on each part of its steps, and the static
// solve of the last step's system from the previous step's solution.
class TimedTransient : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void SetStepMatrix() override {
    times.back().matrix +=
        vxbench::seconds([&] { VX_QuasiStaticMagneticTransientAnalysis::SetStepMatrix(); });
  }
  void SetStepRHS() override {
    times.back().rhs +=
        vxbench::seconds([&] { VX_QuasiStaticMagneticTransientAnalysis::SetStepRHS(); });
    if (LastStep()) load.Save(*equation, *equation->GetLoadVector());
  }
  void Step() override {
    times.emplace_back();
    if (LastStep()) previous.Save(*equation, *equation->GetSolutionVector());
    const int before = cg_iteration_record->totalIterations;
    times.back().whole = vxbench::seconds([&] { VX_QuasiStaticMagneticTransientAnalysis::Step(); });
    times.back().iterations = cg_iteration_record->totalIterations - before;
    if (LastStep()) StaticSolve();
  }
  // The step's system solved again from the previous solution; the step's own
  // solution is put back afterwards.
  void StaticSolve() {
    SavedVector solution;
    solution.Save(*equation, *equation->GetSolutionVector());
    previous.Restore(*equation->GetSolutionVector());
    load.Restore(*equation->GetLoadVector());
    const int before = cg_iteration_record->totalIterations;
    mpi_barrier();
    staticSeconds = vxbench::seconds([&] { equation->Solve(); });
    staticIterations = cg_iteration_record->totalIterations - before;
    solution.Restore(*equation->GetSolutionVector());
  }
  bool LastStep() const { return static_cast<int>(times.size()) == steps; }

  std::vector<StepTimes> times;
  SavedVector previous, load;
  double staticSeconds = 0.0;
  int staticIterations = 0;
};

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const int n = argc > 1 ? std::atoi(argv[1]) : 46;
  const int cells = std::max(1, static_cast<int>(std::lround(n / std::cbrt(3.0))));
  std::string storage;
  if (!vxbench::start_run("transient-bench", slab_input(cells), storage)) return 1;

  std::unique_ptr<VX_Analysis> analysis = VX_Analysis::Create(ffile_input, vxbench::bench_run().Services());
  analysis.reset();
  auto* timed = new TimedTransient();
  analysis.reset(timed);
  timed->UseServices(vxbench::bench_run().Services());
  current_analysis = timed;
  analysis->ReadInput(ffile_input);
  delete ffile_input;
  ffile_input = nullptr;
  analysis->Preprocessing();
  analysis->MakeSystemMatrices();
  analysis->SolveEquation();
  const int unknowns =
      analysis->AnalysisServices().mesh_set_unknown_count(analysis->MeshSetPotentials());
  const std::vector<StepTimes> times = timed->times;
  const double perIteration =
      timed->staticIterations > 0 ? timed->staticSeconds / timed->staticIterations : 0.0;
  const int staticIterations = timed->staticIterations;
  analysis.reset();
  vxbench::end_run();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("transient slab: %d^3 hexahedra, %d unknowns, %d steps of a constant dt\n", cells,
              unknowns, steps);
  std::printf(
      "  step  SetStepMatrix(ms)  SetStepRHS(ms)  solve(ms)  iterations  solve share  "
      "step / static solve\n");
  double worst = 1.0;
  double dearest = 0.0;
  for (size_t k = 0; k < times.size(); ++k) {
    const StepTimes& t = times[k];
    const double solve = t.whole - t.matrix - t.rhs;
    const double share = t.whole > 0.0 ? solve / t.whole : 0.0;
    const double ratio = perIteration > 0.0 && t.iterations > 0
                             ? t.whole / (perIteration * t.iterations)
                             : 0.0;
    if (k > 0 && share < worst) worst = share;
    dearest = std::max(dearest, ratio);
    std::printf("  %4zu  %17.3f  %14.3f  %9.3f  %10d  %9.1f %%  %19.2f\n", k + 1, 1e3 * t.matrix,
                1e3 * t.rhs, 1e3 * solve, t.iterations, 100.0 * share, ratio);
  }
  std::printf("  smallest solve share after the first step: %.1f %% (goal: at least 90 %%)\n",
              100.0 * worst);
  std::printf(
      "  static solve of the last step's system from the previous solution: %d iterations, "
      "%.3f ms per iteration\n",
      staticIterations, 1e3 * perIteration);
  std::printf(
      "  dearest step over the static solve of its iterations: %.2f (goal: at most 1.2; the "
      "first step forms and factorises its matrix)\n",
      dearest);
  std::printf("  peak memory %.1f MB\n", usage.ru_maxrss / 1024.0);
  std::printf("  run directory: %s\n", storage.c_str());
  mpi_finish();
  return 0;
}
