#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TransientModel.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double pi = 3.14159265358979323846;
constexpr double mu0 = 1.2566370614359173e-6;

// The slab of the transient runs magnetised by MY = b0 sin(2 pi f t), stepped through
// `periods` periods of `perPeriod` steps, with the averaging window {first, last,
// interval}, AVERAGE `average`, TIME_DIFF `timeDiff` and print Q_AVERAGE.
std::string averaged_slab(vxtest::SlabModel model, double f, int perPeriod, int periods, int first,
                          int last, int interval, int average, int timeDiff) {
  model.steps = perPeriod * periods;
  model.dt = 1.0 / (f * perPeriod);
  model.postProcessing = true;
  std::string input = model.Input();
  input = replaced(input, "\n1 " + std::to_string(model.steps) + " 1 3 0 1\n",
                   "\n" + std::to_string(first) + " " + std::to_string(last) + " " +
                       std::to_string(interval) + " " + std::to_string(timeDiff) + " 0 1\n");
  input = replaced(input, "\n2 1 1 0 0 0 0 0 0\n",
                   "\n2 1 1 0 " + std::to_string(average) + " 0 0 0 0\n");
  input = replaced(input, "\n0 0 0 0\n0 0 0 0\n", "\n1 0 0 0\n0 0 0 0\n");
  return replaced(input, "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n",
                  "1\n1 0\n0 0 0 1.0 0 0 0\n0 " + std::to_string(1.0 / f) + "\n");
}

// The totals of the period tables of "output", in order.
std::vector<double> period_totals(const std::string& output) {
  std::vector<double> totals;
  const std::string head = "        Total      ";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    totals.push_back(std::stod(output.substr(at + head.size(), 12)));
  }
  return totals;
}

// The eddy-current loss of the slab (half-thickness a = delta, faces of area A) driven
// by a sinusoidal magnetisation, averaged over its sixth period: A B0^2 / (mu0^2 sigma
// delta) (sinh 2 - sin 2) / (cosh 2 + cos 2). AVERAGE -1 gives the same from half the
// period, the second half read again with the step numbers continued.
TEST(PeriodAverageRun, EddyCurrentLossOfTheSlabOverItsSixthPeriod) {
  vxtest::SlabModel model;
  const double f = 50.0;
  const double delta = model.a;
  model.sigma = 2.0 / (2.0 * pi * f * mu0 * delta * delta);
  model.nx = 16;
  model.theta = 0.5;
  model.b0 = 0.1;
  const double A = 4.0 * model.Y * model.Z;
  const double expected = A * model.b0 * model.b0 / (mu0 * mu0 * model.sigma * delta) *
                          (std::sinh(2.0) - std::sin(2.0)) / (std::cosh(2.0) + std::cos(2.0));
  for (const int average : {1, -1}) {
    SCOPED_TRACE(average);
    RunDirectory dir;
    dir.Write("input", averaged_slab(model, f, 120, 6, 601, 720, 120, average, 2));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    EXPECT_NE(output.find("*             Average from  Step No.   601 to  Step No. 720. Period    "
                          "2.0000000000e-02 sec      *\n"),
              std::string::npos);
    const std::vector<double> totals = period_totals(output);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_NEAR(totals[0], expected, 0.02 * expected);
    if (average == 1) {
      EXPECT_NE(dir.Read("check").find("last stepNo.= 0\n"), std::string::npos);
    }
  }
}

// The windows of STEP_INTERVAL 10 from INITIAL_STEP 21 over steps 21 to 60: four
// periods, each with its banner and table, and nothing after LAST_STEP.
TEST(PeriodAverageRun, WindowsOfTheFirstOutputRange) {
  vxtest::SlabModel model;
  model.nx = 4;
  model.theta = 0.5;
  RunDirectory dir;
  dir.Write("input", averaged_slab(model, 50.0, 10, 6, 21, 60, 10, 1, 2));
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string output = dir.Read("output");
  for (const int first : {21, 31, 41, 51}) {
    char banner[120];
    std::snprintf(banner, sizeof banner, "Average from  Step No. %5d to  Step No. %d. Period ",
                  first, first + 9);
    EXPECT_NE(output.find(banner), std::string::npos) << banner;
  }
  EXPECT_EQ(output.find("Step No.    61"), std::string::npos);
  EXPECT_EQ(period_totals(output).size(), 4u);
  EXPECT_EQ(output.find("cannot be read from file_solutions"), std::string::npos);
}

// A "solution" that ends inside the first TIME_DIFF - 1 records (a run that only
// post-processes the stored steps of an earlier one) stops the job.
TEST(PeriodAverageRun, AFileShorterThanTheDifferenceLevelsStopsTheJob) {
  vxtest::SlabModel model;
  model.nx = 2;
  RunDirectory dir;
  const std::string input = averaged_slab(model, 50.0, 1, 1, 1, 1, 1, 1, 3);
  dir.Write("input", input);
  ASSERT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  const std::string solution = dir.Read("solution");
  dir.Write("solution", solution.substr(0, solution.size() / 2));
  dir.Write("input", replaced(input, "\n1 1\n1 1 0\n", "\n1 1\n0 1 0\n"));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(dir.Read("stderr"), "****  time step 1 cannot be read from file_solutions ****\n");
}

}  // namespace
