#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "post_blocks.h"
#include "support/TestSupport.h"

// The executable on transient runs whose drive passes through zero, in both
// formulations of the conductors.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

struct ZeroCrossingRun {
  const char* name;
  const char* phase;  // of the drive cos(w t + phase): -90 a sine, 0 a cosine
  const char* theta;  // THETA of the solver card (0: 2/3)
  const char* mu;     // of the conducting billet
  int processes;      // above 1: cut by METIS
  const char* tolerance = "1.0e-10";  // ICCG_CONV
  int steps = 12;                     // of 1/16 period
};

// tests/run/meshes/billet_slice: a slice of a steel billet (r 10 mm, 5e6 S/m) in a long
// solenoid whose air is a reduced-potential region, driven by cos(2 pi 1.266 Hz t +
// phase) (radius / skin depth 0.5 at mu_r 100), steps of 1/16 period, in formulation
// `potential`, with the flux density per element in nine digits.
std::string billet_input(const ZeroCrossingRun& run, int potential) {
  std::string input =
      vxtest::read_file(vxtest::source_path("tests/run/meshes/billet_slice/input"));
  const std::string edits[][2] = {
      {"\n2 0 0 0 0\n", "\n" + std::to_string(potential) + " 0 0 0 0\n"},
      {"\n1.0e-9 1.2 1.5 100000 2 0.5 0 0\n",
       std::string("\n") + run.tolerance + " 1.2 1.5 100000 2 " + run.theta + " 0 0\n"},
      {"\n32 0.0 0.0493680884676 1 0 0 0 0\n",
       "\n" + std::to_string(run.steps) + " 0.0 0.0493680884676 1 0 0 0 0\n"},
      {"\n17 32 1 3 0 1\n", "\n1 " + std::to_string(run.steps) + " 1 3 0 1\n"},
      {"\n2 0 1 0 0 0 0 0 0\n",
       "\n2 0 " + std::to_string(run.processes) + (run.processes == 1 ? " 0 0" : " 0 1") +
           " 0 0 0 0\n"},
      {"\n1 0 0 5e+06 100 1.0 0 0\n", std::string("\n1 0 0 5e+06 ") + run.mu + " 1.0 0 0\n"},
      {"\n1.0 0.789889415482 -90\n", std::string("\n1.0 0.789889415482 ") + run.phase + "\n"}};
  for (const auto& edit : edits) input = replaced(input, edit[0], edit[1]);
  return input;
}

// Per step, B of every element of "magnetic" of each process, by process and element
// (an element whose field is zero is left out by the file).
using StepFields = std::map<std::pair<int, int>, std::vector<double>>;

std::vector<StepFields> element_fields(const RunDirectory& dir, int processes) {
  std::vector<StepFields> steps;
  for (int k = 0; k < processes; ++k) {
    const auto blocks = vxtest::element_blocks(dir.Read("magnetic", k));
    steps.resize(std::max(steps.size(), blocks.size()));
    for (size_t step = 0; step < blocks.size(); ++step) {
      for (const auto& [element, values] : blocks[step]) steps[step][{k, element}] = values;
    }
  }
  return steps;
}

// The billet driven through the zeros of its coil current (steps 8 and 16 of the sine,
// steps 4 and 12 of the cosine) in formulation POTENTIAL 2, where each step starts from
// the field of the step before and the load of a zero-crossing step is little more than
// the history term of the conductor: every run ends with code 0 and nothing in "stderr",
// and every element's B at every step equals that of the same run in POTENTIAL 0 to 1e-8
// of the largest B, or to 100 times ICCG_CONV where that is larger (at 1e-7 POTENTIAL 0
// alone differs from its own solve to 1e-10 by 3.8e-6). Measured against its small load
// alone, such a step's solve met the share of the last step's residual that its load
// carries, wandered and stopped as not progressing at THETA below 1. At 1e-7 the
// residual that the rows without conductivity drop was left unbalanced at the nodes of
// the billet's surface, outside the range of the step matrix, and the solves of steps
// 19 to 21 stalled above the tolerance.
TEST(CurrentZeroRun, PotentialTwoSolvesEveryStepOfADriveThroughZeroAsPotentialZeroDoes) {
  const ZeroCrossingRun runs[] = {
      {"sine, THETA 1/2, mu_r 100", "-90", "0.5", "100", 1},
      {"cosine, THETA 2/3, mu_r 1, 2 processes", "0", "0", "1", 2},
      {"sine, THETA 1, mu_r 1", "-90", "1.0", "1", 1},
      {"sine, THETA 1/2, mu_r 100, ICCG_CONV 1e-7", "-90", "0.5", "100", 1, "1.0e-7", 21},
  };
  for (const ZeroCrossingRun& run : runs) {
    SCOPED_TRACE(run.name);
    std::vector<StepFields> fields[2];
    for (const int potential : {0, 2}) {
      RunDirectory dir;
      dir.Write("input", billet_input(run, potential));
      for (const char* mesh : {"pre_geom2D", "2D_to_3D"}) {
        dir.Write(mesh, vxtest::read_file(
                            vxtest::source_path(std::string("tests/run/meshes/billet_slice/") + mesh)));
      }
      dir.PrepareSiblings(run.processes, {"input", "pre_geom2D", "2D_to_3D"});
      const auto result = run_program(dir.Dir(), run.processes, {}, 120);
      EXPECT_EQ(result.exitCode, 0) << "POTENTIAL " << potential << result.err;
      EXPECT_EQ(dir.Read("stderr"), "") << "POTENTIAL " << potential;
      fields[potential / 2] = element_fields(dir, run.processes);
    }
    const size_t steps = static_cast<size_t>(run.steps);
    ASSERT_EQ(fields[0].size(), steps);
    ASSERT_EQ(fields[1].size(), steps);
    double largest = 0.0;
    for (const StepFields& step : fields[0]) {
      for (const auto& element : step) {
        for (int i = 0; i < 3; ++i) largest = std::max(largest, std::fabs(element.second[i]));
      }
    }
    ASSERT_GT(largest, 1e-3);
    const double bound = std::max(1e-8, 100.0 * std::stod(run.tolerance));
    for (size_t k = 0; k < steps; ++k) {
      double worst = 0.0;
      for (int side = 0; side < 2; ++side) {
        const StepFields& other = fields[1 - side][k];
        for (const auto& [element, B] : fields[side][k]) {
          const auto found = other.find(element);
          for (int i = 0; i < 3; ++i) {
            const double b = found == other.end() ? 0.0 : found->second[i];
            worst = std::max(worst, std::fabs(B[i] - b));
          }
        }
      }
      EXPECT_LE(worst, bound * largest) << "step " << k + 1;
    }
  }
}

}  // namespace
