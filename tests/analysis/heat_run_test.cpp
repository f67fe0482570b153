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

}  // namespace
