#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ModelRun.h"
#include "source/VX_FieldSources.h"
#include "source/VX_Network.h"
#include "support/TestSupport.h"

// Magnetostatic runs whose element-current bar is driven through a lumped network: the
// network decides the bar's current at every step, and the field is that of the bar at
// that current.
namespace {

constexpr double pi = 3.141592653589793;

// A bar of element current along z through the box (1 A per element at amplitude 1),
// small enough for quick runs.
vxtest::CubeModel bar_model(const std::string& sourceCards) {
  vxtest::CubeModel model;
  model.bar = true;
  model.cube = 2;
  model.air = 3;
  model.zCells = 4;
  model.iccgConvergence = 1e-11;
  model.sourceCards = sourceCards;
  return model;
}

const char* const bar_source = "ELMCUR 1 1 0 0\n1 1 2 1.0 3.0e7\n";

struct NetworkRun {
  std::vector<vxtest::ElementField> fields;
  double current = 0.0;     // of the FEM element
  double resistance = 0.0;  // of the bar's source
};

// Runs the model; the FEM element is the network's element `fem` (0-based).
NetworkRun run_network(const vxtest::CubeModel& model, int fem) {
  vxtest::RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new vxtest::FieldCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_fields(dir.File("fields"),
                             dynamic_cast<vxtest::FieldCapture&>(analysis).fields);
        const VX_FieldSources& sources = *analysis.fieldSources;
        std::ofstream out(dir.File("network"));
        out.precision(17);
        out << (sources.network ? sources.network->elements[static_cast<size_t>(fem)]->current
                                : 0.0)
            << " " << (*sources.resistance)(0, 0) << "\n";
      });
  NetworkRun run;
  run.fields = vxtest::read_fields(dir.File("fields"));
  std::istringstream in(dir.Read("network"));
  in >> run.current >> run.resistance;
  return run;
}

TEST(NetworkRun, TheSourceTakesOhmsCurrentAndGivesTheFieldOfTheBarAtThatCurrent) {
  // 0.1 mV over 50 micro-ohm in series with the bar.
  vxtest::CubeModel model = bar_model(std::string(bar_source) +
                                      "NETWORK 0\nVPS 1 1 2 2\nR 2 2 3 5.0e-5\nFEM 3 3 1 1\nEND\n");
  model.timeFunctions = "2\n1 0\n1.0 0 0 0 0 0 0\n0 0\n2 0\n1.0e-4 0 0 0 0 0 0\n0 0\n";
  const NetworkRun driven = run_network(model, 2);
  ASSERT_GT(driven.resistance, 0.0);
  const double expected = 1.0e-4 / (5.0e-5 + driven.resistance);
  EXPECT_NEAR(std::fabs(driven.current), expected, 1e-12 * expected);

  std::ostringstream plain;
  plain.precision(17);
  plain << "ELMCUR 1 1 0 0\n1 1 2 " << driven.current << " 3.0e7\n";
  const NetworkRun reference = run_network(bar_model(plain.str()), 0);
  ASSERT_EQ(driven.fields.size(), reference.fields.size());
  ASSERT_FALSE(reference.fields.empty());
  double largest = 0.0;
  for (const auto& f : reference.fields) {
    for (double b : f.B) largest = std::max(largest, std::fabs(b));
  }
  ASSERT_GT(largest, 0.0);
  for (size_t e = 0; e < reference.fields.size(); ++e) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(driven.fields[e].B[k], reference.fields[e].B[k], 1e-12 * largest) << e;
    }
  }
}

// The current of the bar in the source table of each output step.
std::vector<double> printed_currents(const std::string& output) {
  std::vector<double> currents;
  const std::string head = "       ID No.      Amplitude(Current)    Voltage              Flux \n";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    int id = 0;
    double current = 0.0;
    if (std::sscanf(output.c_str() + at + head.size(), "%d %lf", &id, &current) == 2 && id == 1)
      currents.push_back(current);
  }
  return currents;
}

TEST(NetworkRun, ASineSweepConductsThroughASeriesDiodeInTheForwardHalfOnly) {
  vxtest::CubeModel model =
      bar_model(std::string(bar_source) +
                "NETWORK 0\nVPS 1 1 2 2\nR 2 2 3 1.0\nD2 3 3 4 0.025 1e-12\nFEM 4 4 1 1\nEND\n");
  model.steps = 8;
  model.dt = 0.125;
  model.postProcessing = true;
  // 1 V sin(2 pi t).
  model.timeFunctions = "2\n1 0\n1.0 0 0 0 0 0 0\n0 0\n2 0\n0 0 0 1.0 0 0 0\n0 1.0\n";
  vxtest::RunDirectory dir;
  vxtest::run_model(dir.Dir(), model.Input(), nullptr, [&](VX_Analysis& analysis) {
    std::ofstream out(dir.File("resistance"));
    out.precision(17);
    out << (*analysis.fieldSources->resistance)(0, 0) << "\n";
  });
  const double resistance = 1.0 + std::stod(dir.Read("resistance"));
  const std::vector<double> currents = printed_currents(dir.Read("output"));
  ASSERT_EQ(currents.size(), 8u);
  const std::string check = dir.Read("check");
  EXPECT_NE(check.find("*DIODE  * ID * NODE1 * NODE2 *  V0   *   I0  *\n"), std::string::npos);
  for (int k = 1; k <= 8; ++k) {
    const double v = std::sin(2.0 * pi * 0.125 * k);
    const double I = currents[static_cast<size_t>(k - 1)];
    SCOPED_TRACE(k);
    if (v > 0.1) {
      // The root of 0.025 ln(1 + I/I0) + (R + R_bar) I = v.
      double low = 0.0, high = 1.0;
      for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        (0.025 * std::log1p(mid / 1e-12) + resistance * mid < v ? low : high) = mid;
      }
      EXPECT_NEAR(I, low, 1e-5 * low);
    } else {
      // Blocked: no more than about the saturation current.
      EXPECT_LT(std::fabs(I), 1e-11);
    }
  }
}

}  // namespace
