#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AcModel.h"
#include "ModelRun.h"
#include "support/TestSupport.h"

namespace {

using vxtest::AcModel;
using vxtest::RunDirectory;

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4.0e-7 * pi;

// The totals of the Joule-heat tables of "output", in step order.
std::vector<double> heat_totals(const std::string& output) {
  std::vector<double> totals;
  const std::string head = "        Total      ";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    totals.push_back(std::stod(output.substr(at + head.size(), 12)));
  }
  return totals;
}

// The eddy-current loss of the AC slab (faces at B0 = mu0 M, half-thickness a, face area
// A = 4 a^2), the mean of the heats of the 0 and 90 degree samples: A B0^2 / (mu0^2 sigma
// delta) (sinh 2 alpha - sin 2 alpha) / (cosh 2 alpha + cos 2 alpha), alpha = a / delta.
TEST(HeatRuns, EddyCurrentLossOfTheAcSlab) {
  for (const double alpha : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(alpha);
    RunDirectory dir;
    AcModel model;
    model.shape = AcModel::Shape::slab;
    model.nx = alpha > 2.0 ? 48 : 16;
    const double delta = model.a / alpha;
    const double omega = 2.0 * pi * model.frequency;
    model.sigma = 2.0 / (omega * mu0 * delta * delta);
    model.magnetisation[0] = 0.0, model.magnetisation[1] = 1.0, model.magnetisation[2] = 0.0;
    model.amplitude = 0.5;
    model.iccgConvergence = 1e-12;
    model.postProcessing = true;
    model.phases[0] = 0.0, model.phases[1] = 90.0, model.phases[2] = 90.0;
    model.printHeat = 1;
    vxtest::run_model(dir.Dir(), model.Input(), nullptr, nullptr);
    const std::vector<double> totals = heat_totals(dir.Read("output"));
    ASSERT_EQ(totals.size(), 2u) << dir.Read("output");
    const double B0 = model.amplitude, x = 2.0 * alpha, A = 4.0 * model.a * model.a;
    const double expected = A * B0 * B0 / (mu0 * mu0 * model.sigma * delta) *
                            (std::sinh(x) - std::sin(x)) / (std::cosh(x) + std::cos(x));
    EXPECT_NEAR(0.5 * (totals[0] + totals[1]), expected, 0.02 * expected);
  }
}

// The Joule heat of the slab of examples/slab_transient at t: the field diffuses in
// from the faces (B = b0 there) by the modes cos(k_n x) e^(-(2n+1)^2 t / tau), whose E
// integrates to 4 Y Z a b0^2 16 / (pi^2 mu0 tau) sum_n e^(-2 (2n+1)^2 t / tau).
double slab_heat(double t) {
  const double a = 0.01, Y = 0.005, Z = 0.005, b0 = 1.0, sigma = 1.0e6;
  const double tau = 4.0 * a * a * mu0 * sigma / (pi * pi);
  double sum = 0.0;
  for (int n = 0; n < 50; ++n) sum += std::exp(-2.0 * (2 * n + 1) * (2 * n + 1) * t / tau);
  return 4.0 * Y * Z * a * b0 * b0 * 16.0 / (pi * pi * mu0 * tau) * sum;
}

// examples/slab_transient with `steps` steps, output at steps 98 to 100 and the
// per-step heat printed.
std::string slab_heat_input(int steps) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/slab_transient"));
  input = vxtest::replaced(input, "\n100 0.0 5.0e-7 1 0 0 0 0\n",
                           "\n" + std::to_string(steps) + " 0.0 5.0e-7 1 0 0 0 0\n");
  input = vxtest::replaced(input, "\n50 100 50 3 0 1\n", "\n98 100 1 3 0 1\n");
  return vxtest::replaced(input, "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 0 0 0\n",
                          "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 1 0 0\n");
}

// The heats of the last three output steps of slab_transient (98 to 100, t = 49 to 50
// us). Step 100 is the last stored step: its derivative, second order over steps 98 to
// 100, gives the heat that the central difference gives when the run goes on to step
// 101, as at the steps inside the file; a one-step difference would be 1 % off. All
// three are the diffusion's closed form to 1e-3.
TEST(HeatRuns, JouleHeatAtTheLastStoredStepOfTheDiffusingSlab) {
  std::vector<double> heats[2];
  for (const int steps : {100, 101}) {
    RunDirectory dir;
    dir.Write("input", slab_heat_input(steps));
    const auto result = vxtest::run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    EXPECT_EQ(output.find("cannot be read from file_solutions"), std::string::npos);
    heats[steps - 100] = heat_totals(output);
    ASSERT_EQ(heats[steps - 100].size(), 3u) << output;
  }
  EXPECT_EQ(heats[0][0], heats[1][0]);
  EXPECT_EQ(heats[0][1], heats[1][1]);
  EXPECT_NEAR(heats[0][2], heats[1][2], 5e-4 * heats[1][2]);
  for (int k = 0; k < 3; ++k) {
    const double exact = slab_heat((98 + k) * 5.0e-7);
    EXPECT_NEAR(heats[0][static_cast<size_t>(k)], exact, 1e-3 * exact) << k;
  }
}

}  // namespace
