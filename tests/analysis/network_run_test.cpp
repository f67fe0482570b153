#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ModelRun.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "source/circuit/VX_Network.h"
#include "source/core/VX_FieldSources.h"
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

// Two coaxial one-turn loops in the air (reduced region) of the example's box, R = 0.1 m,
// 0.1 m apart, 5 mm square sections, CALC_IND 1 (series 5 and 6; a coarse mesh, since
// the coils' J . A integrals do not depend on it), fed by `driver`, the cards after the
// coils in the SOURCE block; TIME_ID 1 is 1, TIME_ID 2 is 0.5.
std::string two_loops_input(const std::string& driver) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = vxtest::replaced(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  input = vxtest::replaced(input, "\n1 1 0 0 0 0 1\n", "\n1 1 0 0 1 0 1\n");
  std::string coils;
  for (const auto& [series, z] : {std::pair{"5", "-0.05"}, std::pair{"6", "0.05"}}) {
    const std::string loop = std::string("1 0.1 ") + z + " 0.005 0.005\n";
    coils += std::string("COIL ") + series + " 0 2 0 0 1\nLOOP " + loop + "LOOP- " + loop +
             "1 4 4 2\nEND\n";
  }
  input = vxtest::replaced(
      input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n", coils + driver);
  for (const char* axis : {"X", "Y", "Z"}) {
    const std::string title = std::string("*  ") + axis + "DIV_AIR_LOWER * " + axis +
                              "DIV_MAT  * " + axis + "DIV_AIR_UPPER *\n";
    input = vxtest::replaced(input, title + "6 4 6\n", title + "2 2 2\n");
  }
  input = vxtest::replaced(input, "* NO_DATA *\n1\n", "* NO_DATA *\n2\n");
  return input + "* TIME_ID * OPTION *\n2 0\n0.5 0 0 0 0 0 0\n0 0\n";
}

// The inductance matrix of the two coils after the load-vector phase, and the J . A
// table of CALC_IND in "output" (0 where a line is missing).
struct CoilInductances {
  double matrix[3] = {0.0, 0.0, 0.0};  // (1, 1), (2, 1), (2, 2)
  double table[3] = {0.0, 0.0, 0.0};
};

CoilInductances coil_inductances(const std::string& driver) {
  vxtest::RunDirectory dir;
  vxtest::run_model(dir.Dir(), two_loops_input(driver), nullptr, [&](VX_Analysis& analysis) {
    const auto& L = *analysis.fieldSources->inductance;
    std::ofstream out(dir.File("inductances"));
    out.precision(17);
    out << L(0, 0) << " " << L(1, 0) << " " << L(1, 1) << "\n";
  });
  CoilInductances result;
  std::istringstream in(dir.Read("inductances"));
  in >> result.matrix[0] >> result.matrix[1] >> result.matrix[2];
  const std::string output = dir.Read("output");
  const size_t table = output.find("\n ************ Inductance between COIL series");
  const char* const lines[3] = {"Series No. 1 -- No. 1 :", "Series No. 2 -- No. 1 :",
                                "Series No. 2 -- No. 2 :"};
  for (int k = 0; k < 3 && table != std::string::npos; ++k) {
    const size_t at = output.find(lines[k], table);
    if (at != std::string::npos)
      result.table[k] = std::atof(output.c_str() + at + std::strlen(lines[k]));
  }
  return result;
}

// Coils named by FEM elements of a NETWORK get what CALC_IND makes for the coils of a
// CIRCUIT: the J . A table in "output", which holds the analytic self inductance
// mu0 R (ln(8R/GMD) - 2) and Maxwell's mutual inductance of the loops, and the inductance
// matrix of the two loops fed by a circuit.
TEST(NetworkRun, CoilsOfFemElementsGetTheInductancesOfCircuitCoils) {
  const CoilInductances circuit =
      coil_inductances("CIRCUIT\n2 2 0 2 2 1\n5 6\n1 0 1 0.0\n2 0 2 0.0\nEND\n");
  const CoilInductances network =
      coil_inductances("NETWORK 0\nCPS 1 1 2 1\nFEM 2 2 1 5\nCPS 3 3 4 2\nFEM 4 4 3 6\nEND\n");
  const double L = 4e-7 * pi * 0.1 * (std::log(8.0 * 0.1 / (0.44705 * 0.005)) - 2.0);
  const double M = 4.9408e-8;
  const double analytic[3] = {L, M, L};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(network.table[k], analytic[k], 1e-3 * analytic[k]);
    EXPECT_EQ(network.table[k], circuit.table[k]);
    EXPECT_GT(network.matrix[k], 0.5 * analytic[k]);
    EXPECT_NEAR(network.matrix[k], circuit.matrix[k], 1e-12 * circuit.matrix[k]);
  }
}

}  // namespace
