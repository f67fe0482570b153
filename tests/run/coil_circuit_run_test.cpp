#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "team7_run.h"

namespace {

using vxtest::Team7Model;

// The coarse TEAM 7 model with the given source cards, regularised, on 1 or more
// processes.
vxtest::Team7Run run_model(const std::string& sources, double c0, int processes = 1) {
  const Team7Model model(1);
  std::string input = vxtest::team7_input(vxtest::read_file(vxtest::source_path("examples/input")),
                                          sources, processes, c0);
  input.replace(input.find("MATRIX_ASYMMETRICITY *\n0 0 "), 28, "MATRIX_ASYMMETRICITY *\n0 1 ");
  return vxtest::run_team7(model, input, processes);
}

const char* const one_coil_circuit = "CIRCUIT\n1 1 0 2 2 1\n1\n1 0 1 0.0\nEND\n";

// A coil as the series of a current-driven supply of 3 A (its time function) carries the
// field of the same coil driven by a time function of value 3.
TEST(CoilCircuitRun, ACurrentDrivenSupplyDrivesItsCoilAsATimeFunctionDoes) {
  const vxtest::Team7Run direct = run_model(Team7Model::CoilBlock(), 3.0);
  const vxtest::Team7Run circuit = run_model(Team7Model::CoilBlock() + one_coil_circuit, 3.0);
  ASSERT_FALSE(direct.B.empty());
  ASSERT_EQ(circuit.B.size(), direct.B.size());
  double largest = 0.0;
  for (const auto& entry : direct.B)
    largest = std::fmax(largest, std::hypot(entry.second[0], entry.second[1], entry.second[2]));
  for (const auto& entry : direct.B) {
    const std::vector<double>& b = circuit.B.at(entry.first);
    for (int m = 0; m < 3; ++m)
      ASSERT_NEAR(b[m], entry.second[m], 1e-12 * largest) << "element " << entry.first;
  }
}

// Two coils of the same potential number in a circuit: the correction of the inductance
// matrix is bilinear in the coils' load vectors and unit source values, so a second coil
// of the same shape with twice the ampere-turns gives the entries L, 2 L and 4 L; and the
// products are global: three processes give the one-process matrix.
TEST(CoilCircuitRun, TheInductanceCorrectionOfTwoCoilsIsBilinearAndGlobal) {
  const std::string second =
      "COIL 2 1 1 0 0 1\nRECT 5484 0\n"
      "0.194 0.1 0.099 0.05 0.05 0.0375 0.025 0.1\nEND\n";
  const std::string cards =
      Team7Model::CoilBlock() + second + "CIRCUIT\n2 1 0 2 2 0\n1 2\n1\n1\n1 0 1 0.0\nEND\n";
  std::vector<double> one;
  for (int processes : {1, 3}) {
    SCOPED_TRACE(processes);
    const std::vector<double> L =
        vxtest::load_vector_block(run_model(cards, 1.0, processes).loadVector, 2, 1);
    ASSERT_EQ(L.size(), 3u);
    EXPECT_NE(L[0], 0.0);
    EXPECT_NEAR(L[1], 2.0 * L[0], 1e-12 * std::fabs(L[0]));
    EXPECT_NEAR(L[2], 4.0 * L[0], 1e-12 * std::fabs(L[0]));
    if (processes == 1) one = L;
    for (size_t k = 0; k < L.size(); ++k) EXPECT_NEAR(L[k], one[k], 1e-12 * std::fabs(one[2]));
  }
}

}  // namespace
