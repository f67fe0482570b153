#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

// The executable on transient inputs: the bundled example made a transient run.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example as a transient run: STATIC 0, TRANSIENT 1, the magnetised cube
// conducting (1e6 S/m), five steps of 10 us (THETA 1) from the magnet switched on at
// t = 0, all of them output steps.
std::string transient_example() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n5 0.0 1.0e-5 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n", "\n1 5 1 3 0 1\n");
  input = replaced(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-8 1.2 1.5 100 2 1.0 0 0\n");
  return replaced(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n");
}

// B_z of the node at the origin (2457) after each "STEP" line of a "magnetic" result: 0
// when the step writes no line for it (a zero field is left out).
std::vector<double> centre_fields(const std::string& magnetic) {
  std::vector<double> fields;
  std::istringstream in(magnetic);
  std::string line;
  bool nodes = false;
  while (std::getline(in, line)) {
    if (line.rfind("STRE", 0) == 0) nodes = true;
    if (line.rfind("EVAL", 0) == 0) nodes = false;
    if (line.rfind("STEP", 0) == 0) {
      nodes = false;
      fields.push_back(0.0);
    }
    std::istringstream fieldsOf(line);
    int id = 0;
    double B[3];
    if (nodes && fieldsOf >> id >> B[0] >> B[1] >> B[2] && id == 2457) fields.back() = B[2];
  }
  return fields;
}

// The bundled example with its print switch off (the magnet in air, nothing conducts),
// and B_z at the centre of its static run (0 when that run fails).
std::pair<std::string, double> static_magnet_in_air() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = replaced(input, "\n0 0 1 0\n", "\n0 0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::vector<double> centre = centre_fields(dir.Read("magnetic"));
  EXPECT_EQ(centre.size(), 1u);
  return {input, centre.size() == 1 ? centre[0] : 0.0};
}

// Those cards as a transient run of `steps` steps of 1 s, all of them output steps, with
// THETA `theta`.
std::string magnet_in_air_transient(const std::string& input, int steps, const std::string& theta) {
  const std::string n = std::to_string(steps);
  std::string cards = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  cards = replaced(cards, "\n1 0.0 1.0 1 0 0 0 0\n", "\n" + n + " 0.0 1.0 1 0 0 0 0\n");
  cards = replaced(cards, "\n1 1 1 3 0 1\n", "\n1 " + n + " 1 3 0 1\n");
  return replaced(cards, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                  "\n1.0e-8 1.03 1.5 100 2 " + theta + " 0 0\n");
}

// The field of the magnet diffuses into the conducting cube: B at its centre (just
// below zero at first, where the eddy currents of the outer element layer overshield
// it) rises from step to step and stays below the field of the static run; every step
// writes its results.
TEST(TransientProgram, TheConductingCubeOfTheExampleRunsThroughEveryPhase) {
  RunDirectory dir;
  dir.Write("input", transient_example());
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find("----- Time step     5  Time   5.00000e-05 ------- \n"), std::string::npos);
  EXPECT_EQ(output.find("cannot be read from file_solutions"), std::string::npos);
  EXPECT_TRUE(dir.Exists("t_matrix"));
  EXPECT_TRUE(dir.Exists("r_matrix"));
  const std::vector<double> centre = centre_fields(dir.Read("magnetic"));
  ASSERT_EQ(centre.size(), 5u);
  EXPECT_GT(centre.back(), 0.0);
  for (size_t k = 1; k < centre.size(); ++k) EXPECT_GT(centre[k], centre[k - 1]);
  RunDirectory staticDir;
  staticDir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  ASSERT_EQ(run_program(staticDir.Dir(), 1, {}).exitCode, 0);
  const std::vector<double> settled = centre_fields(staticDir.Read("magnetic"));
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_LT(centre.back(), 0.98 * settled[0]);
}

// THETA below 1/2 makes the time steps unstable: the run warns once on the terminal and
// in "stderr" and still runs to its end; from 1/2 on it says nothing.
TEST(TransientProgram, AThetaBelowOneHalfIsWarnedAndTheRunGoesOn) {
  const std::string warning =
      "**** Warning: THETA 0.1 is below 1/2: the time steps of the transient run are unstable "
      "and its field may grow without bound. ****\n";
  for (const char* theta : {"0.1", "0.5"}) {
    SCOPED_TRACE(theta);
    RunDirectory dir;
    dir.Write("input", replaced(transient_example(), "\n1.0e-8 1.2 1.5 100 2 1.0 0 0\n",
                                std::string("\n1.0e-8 1.2 1.5 100 2 ") + theta + " 0 0\n"));
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const bool warned = theta[2] == '1';
    EXPECT_EQ(dir.Read("stderr"), warned ? warning : "");
    EXPECT_EQ(vxtest::count_of(result.err, warning), warned ? 1 : 0) << result.err;
    EXPECT_EQ(centre_fields(dir.Read("magnetic")).size(), 5u);
  }
}

// A coax: the example's box (16 x 16 cm, 4 cm deep, Bn = 0 on its faces) with a
// stranded conductor along z in its middle (ELMCUR, material 1, 4 elements of 1 A)
// and nothing conducting, fed by a current-driven supply (CIRCUIT TYPE 0) whose current
// is the constant 1 A. Transient with four steps of dt, THETA theta, TIME_DIFF
// timeDiff, every step an output step; static: the same model as a static run.
std::string coax_supply(bool statics, const std::string& dt, const std::string& theta,
                        int timeDiff) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  if (!statics) input = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  input = replaced(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                   "\n1e-12 1.0 1.5 100000 2 " + theta + " 0.5 0\n");
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n4 0.0 " + dt + " 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n", "\n1 4 1 " + std::to_string(timeDiff) + " 0 1\n");
  input = replaced(input, "\n0 0 1 0\n", "\n0 0 0 0\n");
  // The box's x, y and z lines and divisions, in this order.
  for (const char* line :
       {"\n-0.08 -0.02 0.02 0.08\n", "\n-0.08 -0.02 0.02 0.08\n", "\n-0.02 -0.02 0.02 0.02\n"}) {
    input = replaced(input, "\n-0.16 -0.02 0.02 0.16\n", line);
  }
  for (const char* line : {"\n3 2 3\n", "\n3 2 3\n", "\n0 1 0\n"}) {
    input = replaced(input, "\n6 4 6\n", line);
  }
  const size_t magnet = input.find("*MAGNET *");
  const size_t end = input.find("*END of SOURCE *\n");
  input.replace(magnet, end + 17 - magnet,
                "ELMCUR 1 1 0 0\n1 1 2 1.0 58000000\nCIRCUIT\n1 1 0 2 2 1\n1\n1 0 1 0\nEND\n");
  return input;
}

// The voltage column of supply 1 in every "Power Sources" table of "output", in order.
std::vector<double> supply_voltages(const std::string& output) {
  std::vector<double> voltages;
  for (const vxtest::SupplyLine& line : vxtest::supply_lines(output))
    voltages.push_back(line.voltage);
  return voltages;
}

// The coax's flux linkage is the static one at every step of the constant current, so
// the supply voltage is R I at every output step, the first one included. The run
// starts from the zero field with the current already on: a difference over that start
// would add L I / (2 dt) at step 1 (L I / dt with TIME_DIFF 2), 15 times R I at 1 ms
// and growing as the step shrinks.
TEST(TransientProgram, TheFirstStepOfACurrentSwitchedOnAtTheStartHasTheVoltageRI) {
  RunDirectory staticRun;
  staticRun.Write("input", coax_supply(true, "1.0", "0", 3));
  const auto reference = run_program(staticRun.Dir(), 1, {});
  ASSERT_EQ(reference.exitCode, 0) << reference.err << staticRun.Read("stderr");
  const std::vector<double> ri = supply_voltages(staticRun.Read("output"));
  ASSERT_FALSE(ri.empty());
  EXPECT_NEAR(ri[0], 0.04 / (5.8e7 * 1e-4), 1e-3 * ri[0]);
  struct Case {
    const char* dt;
    const char* theta;
    int timeDiff;
  };
  for (const Case& c :
       {Case{"1.0e-3", "0.5", 3}, Case{"5.0e-4", "0.5", 3}, Case{"2.5e-4", "0.5", 3},
        Case{"2.5e-4", "0.5", 2}, Case{"2.5e-4", "1.0", 3}}) {
    SCOPED_TRACE(std::string(c.dt) + " THETA " + c.theta + " TIME_DIFF " +
                 std::to_string(c.timeDiff));
    RunDirectory dir;
    dir.Write("input", coax_supply(false, c.dt, c.theta, c.timeDiff));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<double> voltages = supply_voltages(dir.Read("output"));
    ASSERT_EQ(voltages.size(), 4u) << dir.Read("output");
    for (double v : voltages) EXPECT_NEAR(v, ri[0], 1e-6 * ri[0]);
  }
}

// A linear surface impedance (TYPE 1) adds nothing to a transient system: the run goes
// on and says so once in "check" and "stderr", naming the surface material.
// The magnet of the example switched on at t = 0 in air (nothing conducts) as a
// transient run of four steps: every step's field is the static field of the magnet,
// whatever THETA, from the first output step on. A theta step from the zero start would
// carry (1 - theta) of the inconsistent start into every step (THETA 0.5: twice the
// field, then none, alternately).
TEST(TransientProgram, EveryThetaGivesTheStaticFieldOfAMagnetInAirFromTheFirstStep) {
  const auto [input, centre] = static_magnet_in_air();
  ASSERT_NEAR(centre, 2.0 / 3.0, 0.01);
  for (const char* theta : {"0.5", "0.6666667", "1.0"}) {
    SCOPED_TRACE(theta);
    RunDirectory dir;
    dir.Write("input", magnet_in_air_transient(input, 4, theta));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<double> steps = centre_fields(dir.Read("magnetic"));
    ASSERT_EQ(steps.size(), 4u);
    for (double b : steps) EXPECT_NEAR(b, centre, 1e-6 * centre);
  }
}

// The same magnet in air following cos(2 pi t / 20 s) (time function OPTION 0, C4 = 1,
// TCYCLE 20) for six steps of 1 s: every step's field is the static field times the
// cosine. At step 5 the source is cos(pi/2) = 6e-17, and a theta step's load there is
// (1 - theta) times the residual that step 4's solve left: within the tolerance of the
// loads solved before, it gives the zero field and the run ends normally, whatever
// THETA (0: the default 2/3).
TEST(TransientProgram, AMagnetInAirPassingThroughZeroGivesItsFieldAtEveryStep) {
  const auto [input, centre] = static_magnet_in_air();
  ASSERT_GT(centre, 0.0);
  const std::string cosine = replaced(input, "\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n",
                                      "\n0 0 0 0 1.0 0 0\n* TEXP * TCYCLE *\n0 20\n");
  for (const char* theta : {"0.5", "0", "1.0"}) {
    SCOPED_TRACE(theta);
    RunDirectory dir;
    dir.Write("input", magnet_in_air_transient(cosine, 6, theta));
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    EXPECT_EQ(dir.Read("stderr"), "");
    const std::vector<double> steps = centre_fields(dir.Read("magnetic"));
    ASSERT_EQ(steps.size(), 6u);
    for (size_t k = 0; k < steps.size(); ++k) {
      const double factor = std::cos(2.0 * 3.141592653589793 * static_cast<double>(k + 1) / 20.0);
      // Both fields are read with the result file's six digits.
      EXPECT_NEAR(steps[k], centre * factor, 2e-6 * centre) << "step " << k + 1;
    }
  }
}

TEST(TransientProgram, ALinearSurfaceImpedanceIsNamedInOneWarning) {
  std::string input = replaced(transient_example(), "\n2 0 0\n", "\n2 0 1\n");
  input =
      replaced(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0 1.0 1.0 0 0\n7 1 1.0e6 1.0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
  const std::string line =
      "**** Warning: SMAT_ID 7 is a surface impedance of TYPE 1, which adds nothing to a "
      "transient analysis: its conductor is left out (TYPE 11 is the transient form). ****\n";
  EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), line), 1) << dir.Read("stderr");
  EXPECT_EQ(vxtest::count_of(dir.Read("check"), line), 1);
}

}  // namespace
