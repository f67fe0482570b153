#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "analysis_inputs.h"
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
  vxtest::write_rotor_sector(dir);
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

// The number that follows label on its line of output's last table named head (NaN: none).
double number_after(const std::string& output, const std::string& head, const std::string& label) {
  const size_t table = output.rfind(head);
  if (table == std::string::npos) return NAN;
  const size_t line = output.find(label, table);
  return line == std::string::npos ? NAN : std::atof(output.c_str() + line + label.size());
}

// examples/electromagnet: a U core and its armature (mu_r 1000) with a gap g = 0.5 mm on
// each pole of A = 20 x 20 mm, driven by N I = 1000 At round one limb. The magnetic
// circuit of mean iron path l = 220 mm gives B = mu0 N I / (2 g + l / mu_r), the pull
// F = B^2 A / mu0 and L = N^2 mu0 A / (2 g + l / mu_r). The run's pull is within 3 % of
// F (the fringe flux at the pole edges adds a little), the gaps' energy within 1 % of
// B^2 / (2 mu0) times their volume, and the coil's inductance, its flux linkage at 1 A
// and 2W/I^2 of the energy table agree; L lies 30 to 42 % above the closed form, which
// leaves out the coil's field in the air and the leakage across the window. The same
// model cut into two domains by METIS prints the same figures.
TEST(WorkedExamples, ElectromagnetPullInductanceAndEnergyAgainstTheMagneticCircuit) {
  const double mu0 = 4e-7 * M_PI, ni = 1000.0, g = 0.5e-3, area = 4e-4;
  const double reluctanceLength = 2 * g + 0.220 / 1000.0;
  const double b = mu0 * ni / reluctanceLength;
  const double pull = b * b * area / mu0;
  const double inductance = ni * ni * mu0 * area / reluctanceLength;
  const double gapEnergy = b * b / (2 * mu0) * 2 * area * g;

  // The example on one process, on two, and on one with the gaps' air reduced too: the
  // core and the armature are then two iron bodies in reduced air, whose coil source
  // potentials fall into one part per body's surface, which is no mesh in pieces.
  std::vector<double> printed[3];
  for (int variant : {0, 1, 2}) {
    const int processes = variant == 1 ? 2 : 1;
    SCOPED_TRACE(variant);
    RunDirectory dir;
    std::string input = vxtest::read_file(vxtest::source_path("examples/electromagnet/input"));
    if (variant == 2) vxtest::replace_once(input, "\n4 0 0 0.0 1.0", "\n4 1 0 0.0 1.0");
    // The manual's recipe: NO_MESH 2 and METIS 1; PARALLEL_NO stays 1.
    if (processes == 2)
      vxtest::replace_once(input, "\n2 0 1 0 0 0 0 0 0\n", "\n2 0 2 0 1 0 0 0 0\n");
    dir.Write("input", input);
    for (const char* name : {"pre_geom2D", "2D_to_3D"}) {
      dir.Write(name, vxtest::read_file(
                          vxtest::source_path(std::string("examples/electromagnet/") + name)));
    }
    if (processes == 2) dir.PrepareSiblings(2, {"input", "2D_to_3D"});
    const auto result = run_program(dir.Dir(), processes, {}, 300);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    EXPECT_EQ(dir.Read("stderr"), "");
    const std::string output = dir.Read("output");
    const size_t forces = output.rfind("***   Total NODAL Forces and Torques");
    ASSERT_NE(forces, std::string::npos);
    const std::vector<double> armature = vxtest::table_row(output.substr(forces), "   MAT       3");
    ASSERT_EQ(armature.size(), 6u);
    const double energyTable =
        number_after(output, "*** Total magnetic energy in regions", "        Total ");
    const double gaps =
        number_after(output, "*** Total magnetic energy in regions", "\n            4 ");
    const double coil =
        number_after(output, "COIL inductances in the solved field", "\n           1 ");
    // The coil's line of the Sources table: its amplitude (1 A), voltage and flux linkage.
    double amplitude = 0, voltage = 0, fluxLinkage = 0;
    const size_t sources = output.rfind("***  Sources");
    ASSERT_NE(sources, std::string::npos);
    ASSERT_EQ(std::sscanf(output.c_str() + output.find("\n           1 ", sources),
                          "%*d %lf %lf %lf", &amplitude, &voltage, &fluxLinkage),
              3);
    EXPECT_EQ(amplitude, 1.0);

    EXPECT_NEAR(-armature[2] / pull, 1.0, 0.03) << armature[2];
    EXPECT_NEAR(armature[1], 0.0, 1e-3 * pull);
    EXPECT_NEAR(gaps / gapEnergy, 1.0, 0.01) << gaps;
    EXPECT_NEAR(fluxLinkage, coil, 1e-5 * coil);
    EXPECT_NEAR(2 * energyTable, coil, 5e-3 * coil);
    EXPECT_GT(coil / inductance, 1.30) << coil;
    EXPECT_LT(coil / inductance, 1.42) << coil;
    printed[variant] = {armature[2], coil, energyTable, gaps};
  }
  for (int variant : {1, 2}) {
    for (size_t k = 0; k < printed[0].size(); ++k) {
      EXPECT_NEAR(printed[variant][k], printed[0][k], 1e-5 * std::fabs(printed[0][k]))
          << variant << " " << k;
    }
  }
}

}  // namespace
