#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "moving_coil_inputs.h"
#include "support/TestSupport.h"

// The executable with a coil that moves (DISPLACEMENT 1): an iron cube (mu_r 1000) in
// air that is reduced-potential region 1, and a filament loop of 1000 A above the cube
// in that air, its own motion a translation along x.
namespace {

using vxtest::loop_over_iron;
using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// Per step the lines of a Noryx result file by block ("EVAL", "STRE") and id.
using StepValues = std::map<std::pair<std::string, int>, std::vector<double>>;
std::vector<StepValues> result_steps(const std::string& text) {
  std::vector<StepValues> steps;
  std::istringstream in(text);
  std::string line, block;
  while (std::getline(in, line)) {
    if (line.rfind("STEP", 0) == 0) {
      steps.emplace_back();
      block.clear();
      continue;
    }
    if (line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
      block = line.substr(0, 4);
      continue;
    }
    std::istringstream values(line);
    int id = 0;
    std::vector<double> v;
    double x = 0.0;
    if (block.empty() || steps.empty() || !(values >> id)) continue;
    while (values >> x) v.push_back(x);
    if (!v.empty()) steps.back()[{block, id}] = v;
  }
  return steps;
}

// The lines of one step against the reference's, every value to 1e-8 of the reference's
// largest value (step counts from 0).
void expect_same_step(const StepValues& run, const StepValues& reference, size_t step) {
  double scale = 0.0;
  for (const auto& [key, values] : reference) {
    for (double v : values) scale = std::max(scale, std::abs(v));
  }
  ASSERT_GT(scale, 0.0);
  ASSERT_EQ(run.size(), reference.size());
  for (const auto& [key, values] : run) {
    const auto at = reference.find(key);
    ASSERT_NE(at, reference.end()) << key.first << " " << key.second;
    ASSERT_EQ(values.size(), at->second.size());
    for (size_t k = 0; k < values.size(); ++k) {
      EXPECT_NEAR(values[k], at->second[k], 1e-8 * scale)
          << "step " << step + 1 << " " << key.first << " " << key.second;
    }
  }
}

// The static runs of the coil at each shift on the given processes: per result file
// and process, the one step's values.
using StillRuns = std::map<std::pair<std::string, int>, std::vector<StepValues>>;
StillRuns still_runs(int processes, const std::vector<double>& shifts) {
  StillRuns still;
  for (double shift : shifts) {
    RunDirectory dir;
    dir.Write("input", loop_over_iron(processes, shift, false));
    if (processes == 2) dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    for (const char* file : {"magnetic", "force"}) {
      for (int process = 0; process < processes; ++process) {
        const std::vector<StepValues> steps = result_steps(dir.Read(file, process));
        EXPECT_EQ(steps.size(), 1u) << file;
        still[{file, process}].push_back(steps.empty() ? StepValues() : steps[0]);
      }
    }
  }
  return still;
}

// Every step of the moving coil writes the flux density (elements and nodes) and the
// nodal forces on the iron of a static run with the coil placed where the step's motion
// puts it, to 1e-8 of the largest value, on one and on two processes (each process's
// lines against the static runs cut alike).
TEST(MovingCoilRun, EachStepHasTheFieldAndIronForceOfTheCoilPlacedThere) {
  const std::vector<double> shifts = {0.01, 0.02, 0.03};
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    const StillRuns still = still_runs(processes, shifts);
    RunDirectory dir;
    dir.Write("input", loop_over_iron(processes, 0.0, true));
    if (processes == 2) dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    for (const char* file : {"magnetic", "force"}) {
      for (int process = 0; process < processes; ++process) {
        SCOPED_TRACE(std::string(file) + " of process " + std::to_string(process));
        const std::vector<StepValues>& reference = still.at({file, process});
        const std::vector<StepValues> moved = result_steps(dir.Read(file, process));
        ASSERT_EQ(moved.size(), shifts.size());
        for (size_t step = 0; step < shifts.size(); ++step) {
          expect_same_step(moved[step], reference[step], step);
        }
      }
    }
    // The coil moves the field: the steps differ by far more than the tolerance.
    const std::vector<double>& first = still.at({"force", 0})[0].begin()->second;
    const std::vector<double>& last = still.at({"force", 0})[2].begin()->second;
    EXPECT_GT(std::abs(first[0] - last[0]), 0.1 * std::abs(first[2]));

    // A later run that only post-processes the stored steps takes the coil's source
    // values of each step from its record and writes the same results.
    std::string postOnly = loop_over_iron(processes, 0.0, true);
    replace_once(postOnly, "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n",
                 "* SOLVE_EQUATION * POST_PROCESSING *\n0 1 0\n");
    std::vector<std::string> solved;
    for (int process = 0; process < processes; ++process) {
      solved.push_back(dir.Read("magnetic", process) + dir.Read("force", process));
      dir.Write("input", postOnly, process);
    }
    const auto rerun = run_program(dir.Dir(), processes, {}, 120);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err << dir.Read("stderr");
    for (int process = 0; process < processes; ++process) {
      EXPECT_EQ(dir.Read("magnetic", process) + dir.Read("force", process), solved[process])
          << "process " << process;
    }
  }
}

// The meshes ride on the global motion and the coil on its own, both in the fixed frame:
// with the meshes moving along x by 0.005 t m, the coil's own x = 0.01 t m leaves it at
// x = 0.005 t m relative to the iron, and each step has the field and iron force of the
// static run with the coil placed there (the coil carried along with the meshes would
// stand at 0.015 t m).
TEST(MovingCoilRun, AGlobalMotionMovesTheMeshesUnderTheMovingCoil) {
  std::string input = loop_over_iron(1, 0.0, true);
  replace_once(input, "* NO_DATA *\n2\n", "* NO_DATA *\n3\n");
  replace_once(input, "* MOTION * NO_MOTIONS *\nMOTION 1\n1 2 0 0 0 0\n* GLOBAL_MOTION_ID *\n0\n",
               "* TIME_ID * OPTION *\n3 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
               "0 0.005 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n"
               "* MOTION * NO_MOTIONS *\nMOTION 2\n1 2 0 0 0 0\n2 3 0 0 0 0\n* GLOBAL_MOTION_ID *\n2\n");
  const StillRuns still = still_runs(1, {0.005, 0.01, 0.015});
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {}, 120);
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  for (const char* file : {"magnetic", "force"}) {
    SCOPED_TRACE(file);
    const std::vector<StepValues> moved = result_steps(dir.Read(file));
    ASSERT_EQ(moved.size(), 3u);
    for (size_t step = 0; step < 3; ++step) {
      expect_same_step(moved[step], still.at({file, 0})[step], step);
    }
  }
}

// Per result file and process ("magnetic 0", ...), the lines of every step of a run
// with the given input on the given processes.
using RunSteps = std::map<std::string, std::vector<StepValues>>;
RunSteps run_steps(const std::string& input, int processes) {
  RunSteps steps;
  RunDirectory dir;
  dir.Write("input", input);
  if (processes == 2) dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  for (const char* file : {"magnetic", "force"}) {
    for (int process = 0; process < processes; ++process) {
      steps[std::string(file) + " " + std::to_string(process)] =
          result_steps(dir.Read(file, process));
    }
  }
  return steps;
}

// Every step of run against the reference's, file by file.
void expect_same_steps(const RunSteps& run, const RunSteps& reference, size_t stepCount) {
  for (const auto& [file, referenceSteps] : reference) {
    SCOPED_TRACE(file);
    ASSERT_EQ(referenceSteps.size(), stepCount);
    ASSERT_EQ(run.at(file).size(), stepCount);
    for (size_t step = 0; step < stepCount; ++step) {
      expect_same_step(run.at(file)[step], referenceSteps[step], step);
    }
  }
}

// The moving run on the given processes as a transient run with the given THETA.
std::string transient_loop(int processes, const char* theta) {
  std::string input = loop_over_iron(processes, 0.0, true);
  replace_once(input, "\n1 0 0 0 1 0 0 0\n", "\n0 0 0 1 1 0 0 0\n");
  replace_once(input, "\n1.0e-12 1.03 1.5 100 2 0 0 0\n",
               std::string("\n1.0e-12 1.03 1.5 100 2 ") + theta + " 0 0\n");
  return input;
}

// Without conductors the transient step is theta K a(n+1) = -(1 - theta) K a(n) +
// theta b(t(n+1)) + (1 - theta) b(t(n)): with each level loaded at the coil's position
// of its time, every step (the first one has theta 1) keeps K a = b of its own time, the
// field and iron force of the static moving run. A load of one position weighted over
// both levels would leave (1 - theta)/theta of the last move in the field from the
// second step on. On one and on two processes, each process's lines against the static
// run cut alike (which the test above ties to the coil at rest).
TEST(MovingCoilRun, ATransientRunWithoutConductorsFollowsTheCoilAsTheStaticRunDoes) {
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    const RunSteps reference = run_steps(loop_over_iron(processes, 0.0, true), processes);
    for (const char* theta : {"1.0", "0.6666666666666667"}) {
      SCOPED_TRACE(theta);
      expect_same_steps(run_steps(transient_loop(processes, theta), processes), reference, 3);
    }
  }
}

// A run that starts later (INITIAL_TIME 1 s) takes the coil's load of its start time
// through the regularisation the run has set up, as every step does: the transient
// steps from t = 2 s on (the second one with theta 2/3 and the load of the first one's
// position as its old level) keep the field and iron force of the static moving run
// from the same start.
TEST(MovingCoilRun, ATransientRunFromALaterStartFollowsTheCoil) {
  const auto later = [](std::string input) {
    replace_once(input, "\n3 0.0 1.0 1 0 0 0 0\n", "\n3 1.0 1.0 1 0 0 0 0\n");
    return input;
  };
  const RunSteps reference = run_steps(later(loop_over_iron(1, 0.0, true)), 1);
  expect_same_steps(run_steps(later(transient_loop(1, "0.6666666666666667")), 1), reference, 3);
}

}  // namespace
