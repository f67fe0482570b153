#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ModelRun.h"
#include "TransientModel.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_Equation.h"
#include "postfile/results/VX_IronLoss.h"
#include "support/SolutionRecords.h"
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

// examples/slab_transient (100 steps of 0.5 us) with the output range {first, last,
// interval}, TIME_DIFF timeDiff, AVERAGE average and the print switches Q_AVERAGE and
// HEAT of the card "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *".
std::string slab_example(int first, int last, int interval, int timeDiff, int average,
                         const std::string& heatPrints) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/slab_transient"));
  input = replaced(input, "\n50 100 50 3 0 1\n",
                   "\n" + std::to_string(first) + " " + std::to_string(last) + " " +
                       std::to_string(interval) + " " + std::to_string(timeDiff) + " 0 1\n");
  input = replaced(input, "\n2 1 1 0 0 0 0 0 0\n",
                   "\n2 1 1 0 " + std::to_string(average) + " 0 0 0 0\n");
  return replaced(input, "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 0 0 0\n",
                  "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n" + heatPrints + " 0 0\n");
}

// The window of slab_transient that ends at its last stored step (51 to 100) is
// averaged with either difference: one banner and one table, no missing step, and the
// average is the mean of the heats that the per-step output of the same steps prints
// with the same derivatives (equal steps), the last step's included.
TEST(PeriodAverageRun, AWindowEndingAtTheLastStoredStepIsAveraged) {
  for (const int timeDiff : {2, 3}) {
    SCOPED_TRACE(timeDiff);
    RunDirectory averaged;
    averaged.Write("input", slab_example(51, 100, 50, timeDiff, 1, "1 0"));
    auto result = run_program(averaged.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << averaged.Read("stderr");
    const std::string output = averaged.Read("output");
    EXPECT_EQ(vxtest::count_of(output, "Average from  Step No.    51 to  Step No. 100. Period "), 1)
        << output;
    EXPECT_EQ(output.find("cannot be read from file_solutions"), std::string::npos);
    const std::vector<double> average = period_totals(output);
    ASSERT_EQ(average.size(), 1u);

    RunDirectory stepped;
    stepped.Write("input", slab_example(51, 100, 1, timeDiff, 0, "0 1"));
    result = run_program(stepped.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << stepped.Read("stderr");
    const std::vector<double> heats = period_totals(stepped.Read("output"));
    ASSERT_EQ(heats.size(), 50u);
    double mean = 0.0;
    for (double q : heats) mean += q / 50.0;
    EXPECT_GT(mean, 0.0);
    EXPECT_NEAR(average[0], mean, 2e-4 * mean);
  }
}

// A "solution" that ends inside the first TIME_DIFF - 1 records, sealed again (a run
// that only post-processes the stored steps of an earlier one) stops the job before any
// result, naming the file and the steps missing.
TEST(PeriodAverageRun, AFileShorterThanTheDifferenceLevelsStopsTheJob) {
  vxtest::SlabModel model;
  model.nx = 2;
  RunDirectory dir;
  const std::string input = averaged_slab(model, 50.0, 1, 1, 1, 1, 1, 1, 3);
  dir.Write("input", input);
  ASSERT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  const std::string solution = vxtest::without_seal(dir.Read("solution"));
  const size_t records = vxtest::stored_records(solution).size();
  dir.Write("solution", vxtest::resealed(solution.substr(0, solution.size() - records / 2)));
  dir.Write("input", replaced(input, "\n1 1\n1 1 0\n", "\n1 1\n0 1 0\n"));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(dir.Read("stderr"),
            "**** The stored solution in file solution cannot be post-processed by this run: "
            "its whole records end at step 0 of the 1 step of its time table (the rest is "
            "missing or cut short). A run with SOLVE_EQUATION 0 post-processes the solution "
            "that an earlier run solved for the same model: solve it again (SOLVE_EQUATION 1). "
            "Job stops. ****\n");
}

// A stepped magnetostatic analysis that keeps the element fields of every step.
class StepCapture : public VX_MagneticStaticAnalysis {
 public:
  void EndStep() override {
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    ASSERT_TRUE(x && x->Accumulated());
    VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
    if (own) steps.push_back(vxtest::element_fields(*own, *x->GetDomainVector(process_rank)));
  }
  std::vector<std::vector<vxtest::ElementField>> steps;
};

// The eddy and hysteresis totals of the iron-loss tables of "output", in order.
std::vector<std::pair<double, double>> iron_loss_totals(const std::string& output) {
  std::vector<std::pair<double, double>> totals;
  const std::string table = "***      Total iron loss  in regions";
  const std::string head = "        Total      ";
  for (size_t at = output.find(table); at != std::string::npos; at = output.find(table, at + 1)) {
    const size_t row = output.find(head, at);
    if (row == std::string::npos) break;
    double eddy = 0.0, hysteresis = 0.0;
    std::sscanf(output.c_str() + row + head.size(), "%lf %lf", &eddy, &hysteresis);
    totals.emplace_back(eddy, hysteresis);
  }
  return totals;
}

// The bundled cube made of a linear iron (mu_r 1000) with a loss record, magnetised by
// a magnet whose time function is sin(2 pi t), stepped through one period of 20 steps
// and averaged (STEP_INTERVAL 20, AVERAGE 1, print IRON_LOSS 2): the table holds the
// losses of the tracking called directly on the element fields of the same steps.
TEST(PeriodAverageRun, IronLossOfAMagnetisedCubeOverOnePeriod) {
  constexpr int N = 20;
  constexpr double rho = 7650.0, ke = 2.0e-4, kh = 3.0e-2;
  vxtest::CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.steps = N;
  model.dt = 1.0 / N;
  model.postProcessing = true;
  model.timeFunctions = "1\n1 0\n0 0 0 1.0 0 0 0\n0 1.0\n";
  std::string input = model.Input();
  input = replaced(input, "\n1 20 1 3 0 1\n", "\n1 20 20 3 0 1\n");
  input = replaced(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 1 0 0 0 0\n");
  input = replaced(input, "\n0 0 1 0\n", "\n0 0 0 2\n");
  input = replaced(input, "\n1 0 0 0.0 1.0 1.0 0 0\n",
                   "\n1 0 0 0.0 1000.0 1.0 0 1\n0 7650 2.0e-4 3.0e-2\n");
  RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), input, [] { return new StepCapture; },
      [&](VX_Analysis& analysis) {
        auto& capture = dynamic_cast<StepCapture&>(analysis);
        ASSERT_EQ(capture.steps.size(), static_cast<size_t>(N));
        const size_t n = capture.steps[0].size();
        IronLossTracker tracker(static_cast<int>(n), false);
        for (int s = 1; s <= N; ++s) {
          for (size_t k = 0; k < n; ++k) {
            tracker.Track(static_cast<int>(k), capture.steps[static_cast<size_t>(s - 1)][k].B,
                          model.dt, s, false);
          }
        }
        VX_IronLossSettings settings;
        settings.method = 2;
        const double cell = 2.0 * model.half / model.cube;
        double eddy = 0.0, hysteresis = 0.0;
        for (size_t k = 0; k < n; ++k) {
          const VX_3dPoint& c = capture.steps[0][k].center;
          if (std::fabs(c.x) > model.half || std::fabs(c.y) > model.half ||
              std::fabs(c.z) > model.half) {
            continue;
          }
          double e = 0.0, h = 0.0;
          tracker.Densities(static_cast<int>(k), settings, 1.0, N, ke, kh, 0, nullptr, &e, &h);
          eddy += e * rho * cell * cell * cell;
          hysteresis += h * rho * cell * cell * cell;
        }
        FILE* out = std::fopen(dir.File("direct").c_str(), "w");
        std::fprintf(out, "%.17g %.17g\n", eddy, hysteresis);
        std::fclose(out);
      });
  const auto totals = iron_loss_totals(dir.Read("output"));
  ASSERT_EQ(totals.size(), 1u) << dir.Read("output");
  double eddy = 0.0, hysteresis = 0.0;
  ASSERT_EQ(std::sscanf(dir.Read("direct").c_str(), "%lf %lf", &eddy, &hysteresis), 2);
  EXPECT_GT(eddy, 0.0);
  EXPECT_GT(hysteresis, 0.0);
  EXPECT_NEAR(totals[0].first, eddy, 1e-4 * eddy);
  EXPECT_NEAR(totals[0].second, hysteresis, 1e-4 * hysteresis);
  EXPECT_NE(dir.Read("output").find("Average from  Step No.     1 to  Step No. 20. Period "),
            std::string::npos);
}

}  // namespace
