#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/PostGeometry.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

// The "Total" value of every Joule-heat table of "output", in print order.
std::vector<double> joule_heat_totals(const std::string& output) {
  std::vector<double> totals;
  const std::string head = "*** Total Joule heatin loss in regions";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    const size_t total = output.find("        Total", at);
    if (total == std::string::npos) break;
    totals.push_back(std::stod(output.substr(total + 13, 20)));
  }
  return totals;
}

// examples/induction_heating: a 1000 At coil at 10 kHz over a stainless plate. The AC
// solution is a phasor, so the Joule heat of the phase-0 and phase-90 samples has the
// time average as their mean (the double-frequency part cancels): 140.0 W on the
// example's mesh. Under the coil's side the eddy current falls by exp(-d / delta) with
// the depth d, delta = 1/sqrt(pi f mu0 sigma) = 4.25 mm.
TEST(WorkedExamples, InductionHeatingGivesItsMeanHeatAndSkinDepth) {
  RunDirectory dir;
  dir.Write("input", vxtest::read_file(vxtest::source_path("examples/induction_heating/input")));
  const auto result = run_program(dir.Dir(), 1, {}, 300);
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::vector<double> heat = joule_heat_totals(dir.Read("output"));
  ASSERT_EQ(heat.size(), 2u);
  EXPECT_NEAR(0.5 * (heat[0] + heat[1]), 140.0, 0.1);

  // |J| of the phasor at the element centres of the column of plate cells nearest to
  // (35 mm, 0), under the middle of the coil's straight side, from the top face down.
  const auto centres = vxtest::element_centres(dir.Read("post_geom"));
  const auto lines = vxtest::noryx_block_lines(dir.Read("current"), "EVAL");
  ASSERT_EQ(lines.size() % 2, 0u);
  const size_t half = lines.size() / 2;
  std::map<int, double> magnitude;
  for (size_t n = 0; n < half; ++n) {
    ASSERT_EQ(lines[n].first, lines[n + half].first);
    double sum = 0.0;
    for (size_t k = 0; k < 3; ++k) {
      sum += lines[n].second[k] * lines[n].second[k] +
             lines[n + half].second[k] * lines[n + half].second[k];
    }
    magnitude[lines[n].first] = std::sqrt(sum);
  }
  std::vector<std::pair<double, double>> column;  // (depth below the top face, |J|)
  for (const auto& [id, j] : magnitude) {
    const auto& c = centres.at(id);
    if (std::fabs(c[0] - 0.0375) < 1e-6 && std::fabs(c[1] - 0.0025) < 1e-6) {
      column.push_back({0.005 - c[2], j});
    }
  }
  std::sort(column.begin(), column.end());
  ASSERT_EQ(column.size(), 10u);
  const double delta = 1.0 / std::sqrt(M_PI * 1.0e4 * 4.0e-7 * M_PI * 1.4e6);
  const double depth = column[4].first - column[0].first;  // 4 mm
  EXPECT_NEAR(column[4].second / column[0].second, std::exp(-depth / delta), 0.05);
  for (size_t k = 1; k < column.size(); ++k) EXPECT_LT(column[k].second, column[k - 1].second);
}

// examples/rotor_sector: the rotor turns 7.5 degrees a step over a tooth pitch. Its
// torque is zero where the tooth is centred on a pole or between two (steps 3, 6, 9
// and 12), repeats every 45 degrees (6 steps) and is largest, 1.30992e-2 N m per
// 90-degree sector, with opposite signs on the two sides of a zero.
TEST(WorkedExamples, RotorSectorTorqueOverTheSteps) {
  RunDirectory dir;
  for (const char* name : {"input", "pre_geom", "rotor_mesh"}) {
    dir.Write(name, vxtest::read_file(vxtest::source_path(std::string("examples/rotor_sector/") +
                                                          name)));
  }
  dir.PrepareSiblings(2, {"input", "rotor_mesh"});
  const auto result = run_program(dir.Dir(), 2, {}, 300);
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  std::string output = dir.Read("output");
  std::vector<double> torque;
  const std::string head = "***   Total NODAL Forces and Torques";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    const std::vector<double> rotor = vxtest::table_row(output.substr(at), " Rotor");
    ASSERT_EQ(rotor.size(), 6u);
    torque.push_back(rotor[5]);
  }
  ASSERT_EQ(torque.size(), 12u);
  const double peak = 1.30992e-2;
  for (int step : {3, 6, 9, 12}) EXPECT_NEAR(torque[step - 1], 0.0, 1e-8 * peak) << step;
  for (int step = 1; step <= 6; ++step) {
    EXPECT_NEAR(torque[step + 5], torque[step - 1], 1e-8 * peak) << step;
  }
  EXPECT_NEAR(torque[0], -peak, 1e-6);
  EXPECT_NEAR(torque[3], peak, 1e-6);
}

}  // namespace
