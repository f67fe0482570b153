#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example (a magnetised cube in air, its magnet driven by TIME_ID 1 at the
// one step time t = 1 s) with one text replaced.
std::string example_with(const std::string& what, const std::string& by) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, what, by);
  return input;
}

// The example's time function: the constant 1.
const char* const constant_function =
    "1 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n"
    "* TEXP * TCYCLE *\n0 0";

// The result of the example as bundled, run once for the tests that compare with it.
const std::string& example_result() {
  static const std::string result = [] {
    RunDirectory dir;
    dir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
    const auto run = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return dir.Read("magnetic");
  }();
  return result;
}

// Time functions that give the magnet amplitude 1 at t = 1 s in other ways: a table
// that switches on at 0.5 s and holds (a jump at its last point) and the table of the
// outside circuit simulator's result file. Each gives the example's field exactly.
TEST(SourceRun, TimeFunctionsOfAmplitudeOneGiveTheExampleField) {
  const struct {
    const char* name;
    const char* function;
    const char* psimOut;
  } cases[] = {
      {"a table that jumps at its end", "1 1\n3 0\n0 0\n0.5 0\n0.5 1", nullptr},
      {"the circuit simulator's table", "1 4\n1 0", "1 0 2\n0 1\n2 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    dir.Write("input", example_with(constant_function, c.function));
    if (c.psimOut) dir.Write("PSIMout", c.psimOut);
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.Read("stderr"), "");
    EXPECT_EQ(dir.Read("magnetic"), example_result());
  }
}

// A source that cannot be evaluated never gives a field: an amplitude that overflows,
// and a simulator-driven function without its result file, stop the run naming them.
TEST(SourceRun, AnAmplitudeThatIsNotFiniteOrAMissingTableStopsTheRun) {
  const struct {
    const char* function;
    const char* message;
  } cases[] = {
      {"1 0\n1e308 1e308 0 0 0 0 0\n0 0",
       "**** The amplitude of field source ID 1 (TIME_ID 1) at time 1 s is not finite (inf); "
       "the job stops. ****\n"},
      {"1 4\n1 0", "PSIMout cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    RunDirectory dir;
    dir.Write("input", example_with(constant_function, c.function));
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("stderr").find(c.message), std::string::npos) << dir.Read("stderr");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// The same overflow on two processes, the box cut into two blocks: every process
// evaluates the amplitude alike, and the job ends with the message instead of a field.
TEST(SourceRun, AnAmplitudeThatIsNotFiniteStopsEveryProcess) {
  std::string input = example_with(constant_function, "1 0\n1e308 1e308 0 0 0 0 0\n0 0");
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
  replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
  RunDirectory dir;
  dir.Write("input", input);
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_NE(result.exitCode, 0) << result.err;
  EXPECT_NE(result.exitCode, -1) << "the job did not end";
  // The terminal line can be lost when the launcher ends the other process first; the
  // error log of the process that stopped always has it.
  const std::string message = "amplitude of field source ID 1 (TIME_ID 1) at time 1 s is not finite";
  const std::string logs = dir.Read("stderr", 0) + dir.Read("stderr", 1);
  EXPECT_NE(logs.find(message), std::string::npos) << result.err;
}

// A solve that ends without convergence (a tolerance below rounding) is reported in
// "stderr" and on the terminal as well as in "check"; the run writes its files and, on
// one process and cut in two, ends with code 1 and a last line naming the step.
TEST(SourceRun, ASolveThatDoesNotConvergeEndsTheRunWithCodeOneAfterItsFiles) {
  const std::string last =
      "**** The equation did not converge at step 1: the result files hold its best "
      "iterates. Job ends with code 1. ****\n";
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    std::string input =
        example_with("\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-30 1.2 1.5 5 2 0 0 0\n");
    RunDirectory dir;
    if (processes == 2) {
      replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
      replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
    }
    dir.Write("input", input);
    if (processes == 2) dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string report = "*** ICCG doesn't converge ***\n";
    EXPECT_NE(dir.Read("stderr").find(report), std::string::npos);
    EXPECT_NE(dir.Read("check").find(report), std::string::npos);
    EXPECT_TRUE(vxtest::ends_with(dir.Read("stderr"), last)) << dir.Read("stderr");
    EXPECT_TRUE(vxtest::ends_with(result.err, last)) << result.err;
    for (int p = 0; p < processes; ++p) {
      EXPECT_NE(dir.Read("magnetic", p).find("STRE"), std::string::npos) << p;
      EXPECT_NE(dir.Read("output", p).find("End  Time"), std::string::npos) << p;
    }
  }
}

// The example's box with a material layer of no thickness along x, so that the magnet's
// only material has no element and the source no field: on one process and cut in two,
// the run stops once on the terminal and in "stderr", naming the source and the
// material. (A source of several materials of which only some are meshed, a sector of
// a model, runs with a warning: the periodic program tests run such magnets.)
TEST(SourceRun, ASourceWhoseMaterialHasNoElementStops) {
  const std::string message =
      "**** Field source SERIES_NO 1 has no element in the mesh (MAT_ID 1): the source would "
      "give no field. Job stops. ****\n";
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    std::string input = example_with("X_AIR_UPPER *\n-0.16 -0.02 0.02 0.16\n",
                                     "X_AIR_UPPER *\n-0.16 0 0 0.16\n");
    replace_once(input, "XDIV_AIR_UPPER *\n6 4 6\n", "XDIV_AIR_UPPER *\n6 0 6\n");
    if (processes == 2) {
      replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
      replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 1 2 1 1\n");
    }
    RunDirectory dir;
    dir.Write("input", input);
    if (processes == 2) dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(vxtest::count_of(result.err, message), 1) << result.err;
    EXPECT_EQ(dir.Read("stderr"), message);
  }
}

// The magnet inside a steel box (the air of material 2 given an Akima curve whose
// measured tail flattens and steepens again), with METHOD 0 and 1: the Akima curve is
// extended to saturation and each Newton run ends with a finite field.
TEST(SourceRun, AMagnetInSteelOfAnAkimaCurveRunsToAFiniteField) {
  const std::string points =
      "0 0\n40 0.447\n60 0.622\n80 0.759\n100 0.867\n120 0.953\n150 1.05\n190 1.142\n"
      "250 1.234\n340 1.319\n480 1.398\n700 1.472\n1000 1.538\n1500 1.613\n2300 1.699\n"
      "3500 1.784\n6020 1.894\n15520 2.0\n27010 2.026\n69050 2.149\n";
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    std::string input = example_with("\n1 0 0 0 0 0 0 0\n", "\n1 0 0 0 0 1 0 0\n");
    replace_once(input, "\n1.0e-3 1.0 20 0 0 0 0 0\n", "\n1.0e-4 1.0 30 0 0 0 0 0\n");
    replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 1 0.0 1.0 1.0 0 0\n");
    input += "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n1 0 0\n1 20 " +
             std::to_string(method) + " 0.0\n" + points;
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.Read("stderr"), "");
    const std::string magnetic = dir.Read("magnetic");
    const size_t nodes = magnetic.find("STRE");
    ASSERT_NE(nodes, std::string::npos);
    EXPECT_EQ(magnetic.find("nan"), std::string::npos);
    EXPECT_EQ(magnetic.find("inf"), std::string::npos);
    EXPECT_GT(magnetic.size() - nodes, 1000u);
  }
}

// The magnet card of the example and its magnetisation as three user-defined functions of
// (x, y, z): MX = MY = 0 and MZ as given.
std::string example_with_magnet_functions(const std::string& mz) {
  return example_with("MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
                      "MAGNET 1 1 1 3\n* FUNCTION MX *\nf(x,y,z) = 0;;\nf(x,y,z) =\n0*x;;\n"
                      "f(x,y,z) = " +
                          mz + ";;\n* MAT_ID * COORD_ID *\n1 0\n");
}

// A time function defined by the user (OPTION 11) drives the magnet as its twin of the
// OPTION 0 card does, C3 = 100 and TCYCLE = 0.02 s, at the step time 2.5 ms.
TEST(SourceRun, AUserDefinedTimeFunctionDrivesTheSourceAsItsCardTwinDoes) {
  const char* const steps = "\n1 0.0 1.0 1 0 0 0 0\n";
  const char* const early = "\n1 0.0 0.0025 1 0 0 0 0\n";
  std::string twin = example_with(constant_function, "1 0\n0 0 0 100 0 0 0\n0 0.02");
  replace_once(twin, steps, early);
  std::string user =
      example_with(constant_function, "1 11\n* FUNCTION f(t) *\nf(t) = 100*sin(2*PI*50*t)\n;;");
  replace_once(user, steps, early);
  std::string fields[2];
  for (int k = 0; k < 2; ++k) {
    RunDirectory dir;
    dir.Write("input", k == 0 ? twin : user);
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.Read("stderr"), "");
    fields[k] = dir.Read("magnetic");
    if (k == 1) {
      EXPECT_NE(dir.Read("check").find("f(t) = 100*sin(2*PI*50*t);;\n"), std::string::npos);
    }
  }
  EXPECT_NE(fields[0].find("STRE"), std::string::npos);
  EXPECT_EQ(fields[1], fields[0]);
}

// Magnetisation functions that are constant give the field of the constant card.
TEST(SourceRun, MagnetisationFunctionsGiveTheFieldOfTheirConstants) {
  RunDirectory constant;
  constant.Write("input", example_with("\n1 0 0 0 1.0\n", "\n1 0 0 0 1.2\n"));
  ASSERT_EQ(run_program(constant.Dir(), 1, {}).exitCode, 0);
  RunDirectory functions;
  functions.Write("input", example_with_magnet_functions("1.2"));
  const auto result = run_program(functions.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(functions.Read("stderr"), "");
  EXPECT_EQ(functions.Read("magnetic"), constant.Read("magnetic"));
}

// A magnetisation that is undefined at the element centres of one of two processes ends
// the whole job with the message naming the point.
TEST(SourceRun, AnUndefinedMagnetisationStopsEveryProcess) {
  std::string input = example_with_magnet_functions("1.2 + 1/floor(x*50)");
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
  replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
  RunDirectory dir;
  dir.Write("input", input);
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_NE(result.exitCode, 0) << result.err;
  EXPECT_NE(result.exitCode, -1) << "the job did not end";
  const std::string logs = dir.Read("stderr", 0) + dir.Read("stderr", 1);
  EXPECT_NE(logs.find("\n*** Parser error: Evaluation error for function 'f' :\n Undefined result "
                      "in point: x=0.005000 "),
            std::string::npos)
      << logs;
}

// The example's cube made a copper bar from face to face of the box along z, driven by
// an element current of 1 A per element (4 x 4 elements across, 8 along): the run ends
// with a field, and the source table shows the bar's current.
std::string element_current_bar(const std::string& moreSourceCards) {
  std::string input = example_with("\n1 0 0 0 1.0\n", "\n1 1 2 1.0 5.8e7\n" + moreSourceCards);
  replace_once(input, "\nMAGNET 1 1 1 0\n", "\nELMCUR 1 1 0 0\n");
  replace_once(input, "YZAIR_UPPER *\n-0.16 -0.02 0.02 0.16\n",
               "YZAIR_UPPER *\n-0.16 -0.16 0.16 0.16\n");
  replace_once(input, "ZDIV_AIR_UPPER *\n6 4 6\n", "ZDIV_AIR_UPPER *\n0 8 0\n");
  return input;
}

// A copper slab |x| < 0.02 m through an air box one cell high, z from 0 to 0.01 m, with
// Bn = 0 planes at z = 0, z = 0.01 and x = +-0.05, carrying the element current 1e6 A/m^2
// along z: the current has no divergence, and every node of the slab lies on the planes
// that hold the regularisation at zero, so its system has no unknown and nothing to
// solve. The regularised run is converged without a warning and gives the field of the
// run without the regularisation.
TEST(SourceRun, TheRegularisationOfADivergenceFreeElementCurrentIsConvergedAndChangesNothing) {
  std::string input = example_with("\n0 0 1 0 0 0 0 0 0\n", "\n2 0 1 0 0 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  input.erase(from, input.find("* NO_MAT_IDS") - from);
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               "ELMCUR 1 1 1 0\n1 1 2 1.0e6 5.8e7\n");
  replace_once(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-12 1.2 1.5 100000 2 0 0 0\n");
  replace_once(input, "* FAR_BOUNDARY_CONDITION\n0\n", "* FAR_BOUNDARY_CONDITION\n1\n");
  replace_once(input, "* NO_BN0_PLANES *\n0\n",
               "* NO_BN0_PLANES *\n4\n1 0 0 -0.05\n1 0 0 0.05\n0 0 1 0\n0 0 1 0.01\n");
  const std::string mesh =
      vxtest::box_mesh(vxtest::axis({-0.05, 0.05}, {10}), {0.0, 0.01}, {0.0, 0.01},
                       [](double x, double, double) { return std::abs(x) < 0.02 ? 1 : 2; });
  std::string magnetic[2];
  for (int regularization : {0, 1}) {
    SCOPED_TRACE(regularization);
    RunDirectory dir;
    dir.Write("input", vxtest::replaced(input, "MATRIX_ASYMMETRICITY *\n0 0 0 0 0 0\n",
                                        "MATRIX_ASYMMETRICITY *\n0 " +
                                            std::to_string(regularization) + " 0 0 0 0\n"));
    dir.Write("pre_geom", mesh);
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.Read("stderr"), "");
    EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
    EXPECT_EQ(dir.Read("check").find("Current regularisation of field source SERIES_NO 1: 0 "
                                     "iterations, error  0.00000e+00\n") != std::string::npos,
              regularization == 1);
    magnetic[regularization] = dir.Read("magnetic");
  }
  ASSERT_NE(magnetic[0].find("STRE"), std::string::npos);
  EXPECT_EQ(magnetic[1], magnetic[0]);
}

// Outside a circuit the bar's line holds its current, 16 columns of 1 cm x 1 cm x 32 cm
// of 5.8e7 S/m carrying 1 A each, and its voltage at rest, R I with R the resistance of
// the 16 columns side by side (0.32 m / (5.8e7 S/m x 16 cm2)).
TEST(SourceRun, AnElementCurrentBarRunsAndReportsItsCurrent) {
  RunDirectory dir;
  dir.Write("input", element_current_bar(""));
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  char line[128];
  std::snprintf(line, sizeof line, "Flux \n           1         1.60000e+01      %13.5e",
                0.32 / (5.8e7 * 16e-4) * 16);
  EXPECT_NE(dir.Read("output").find(std::string("       ID No.      Amplitude(Current)    "
                                                "Voltage              ") +
                                    line),
            std::string::npos)
      << dir.Read("output");
  EXPECT_NE(dir.Read("check").find("*ELMCUR  *SERIES_NO *NO_REGIONS *CURRENT_OP * IN_ROTOR *\n"),
            std::string::npos);
  const std::string magnetic = dir.Read("magnetic");
  EXPECT_NE(magnetic.find("STRE"), std::string::npos);
  EXPECT_EQ(magnetic.find("nan"), std::string::npos);
}

// The same bar as the series of a circuit: a 1 V supply (TIME_ID 1) with 3 ohm outside
// drives it; the run ends with the supply's current V / (3 + R) in the "Power Sources"
// block.
TEST(SourceRun, AnElementCurrentBarOnAVoltageDrivenCircuitRunsAtOhmsCurrent) {
  RunDirectory dir;
  dir.Write("input", element_current_bar("CIRCUIT\n1 1 0 2 1 1\n1\n3.0\n1 1 1 0.0\nEND\n"));
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  // 16 elements of 1 cm x 1 cm side by side, each carrying 1 A over 32 cm at amplitude
  // 1: the bar's resistance is 16 x 0.32 / (5.8e7 x 1e-4).
  const double r = 16 * 0.32 / (5.8e7 * 0.01 * 0.01);
  char line[128];
  std::snprintf(line, sizeof line, "       %5d       %13.5e      %13.5e\n", 1, 1.0 / (3.0 + r),
                1.0);
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find(std::string("***  Power Sources   *************************************"
                                    "**************\n       ID No.         Current            "
                                    "Voltage  \n") +
                        line),
            std::string::npos)
      << output;
  EXPECT_NE(dir.Read("check").find("*CIRCUIT *\nCIRCUIT\n"), std::string::npos);
}

// The same bar driven through a network: 2 V over 1 ohm in series with the bar, whose
// 16 columns of 1 cm x 1 cm x 32 cm of 5.8e7 S/m carrying 1 A each make 0.883 milliohm.
// The run prints the network's structure and the bar's current in every source table.
TEST(SourceRun, AnElementCurrentBarDrivenThroughANetworkRunsAtOhmsCurrent) {
  std::string input =
      element_current_bar("NETWORK 0\nVPS 1 1 2 2\nR 2 2 3 1.0\nFEM 3 3 1 1\nEND\n");
  replace_once(input, "* NO_DATA *\n1\n", "* NO_DATA *\n2\n");
  replace_once(input, constant_function,
               std::string(constant_function) + "\n2 0\n2.0 0 0 0 0 0 0\n0 0");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find("******* Network structure *****"), std::string::npos);
  EXPECT_NE(output.find("Number of independent elements = 1\n"), std::string::npos);
  const double bar = 16 * 0.32 / (5.8e7 * 1e-4);
  char line[80];
  std::snprintf(line, sizeof line, "\n           1       %13.5e", 2.0 / (1.0 + bar));
  EXPECT_NE(output.find(line), std::string::npos) << line;
}

}  // namespace
