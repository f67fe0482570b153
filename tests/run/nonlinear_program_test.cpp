#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// The executable on static B-H runs driven through several steps.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

// A copper bar (1 A) through a B-H air box of 3 x 3 x 1 elements around it, one layer
// thick, Bn = 0 outside: a static analysis of three steps at -1, 0 and +1 ms driven by
// 927.051 sin(2 pi t / 20 ms) A through a current-driven circuit, so the middle step's
// current is exactly 0. Newton tolerance 1e-9; the error is the relative residual with
// DELTA_A 0 and the relative change of the iterate with DELTA_A 1.
std::string sine_driven_bar(int matPoints, int deltaA) {
  std::string input = R"(* A copper bar in a B-H air box.
*
* RLS_NO * STRESS *
r9.0 0
* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *
1 1
* SOLVE_EQUATION * POST_PROCESSING *
1 1 0
* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * STEADY_CURRENT *
1 1 0 0 0 1 0 0
* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *
0 0 0 0 0
* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * MATRIX_ASYMMETRICITY *
0 0 0 0 0 0
* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO
1 1 0 0 0 0 1
* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * THETA_NETWOEK * THETA_MOTION *
1e-12 1.0 1.5 100000 2 0.5 0.5 0
* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * CHECK_B * DELTA_A *
1.0e-9 1.0 60 0 1.0e-6 0 DELTAA 0
* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *
2 3 MATPOINTS
* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *
0 0 0 0
* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * TP_EEC_OPTION *
3 -0.002 0.001 1 0 0 0 0
* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *
1 3 1 2 0 1
* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *
0 0 1 0 0 0 0 0 0
* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * SUF_OPTION * POST_COORDINATE * COIL_OPTION *
2 1 1 0 0 2 0 0 0
* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *
1 0 1 0 0 0 0 0 0 0 0 0
* MESH * A * V * B * B_INTEG * J_Q *
0 0 0 0 0 0
* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *
0 0 0 0
* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *
0 0 0 0
* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *
0 0.0 0
*COORDINATE * NO_COORDINATES *
COORDINATE 0
* FAR_BOUNDARY_CONDITION
0
* DISTANCE_JUDGE(m) * Distance for judgement (m)
1.0e-6
* NO_BN0_PLANES *
0
* NO_HT0_PLANES *
0
* NO_A0_LINE *
0
* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * N_CYCLIC *
0 0 0 0 0.0 0 0
* ELEMENT_TYPE * DIVISION_TYPE * RATIO_TYPE * HYBRID * MESH_NX   *  MESH_NY  * MESH_NZ * DIVIDE *
0 0 0 0 1 1 1 0
* X_AIR_LOWER  * X_MAT_LOWER * X_MAT_UPPER * X_AIR_UPPER *
-0.08 -0.02 0.02 0.08
* Y_AIR_LOWER  * Y_MAT_LOWER * Y_MAT_UPPER * Y_AIR_UPPER *
-0.08 -0.02 0.02 0.08
* Z_AIR_LOWER  * Z_MAT_LOWER * Z_MAT_UPPER * YZAIR_UPPER *
-0.02 -0.02 0.02 0.02
*  XDIV_AIR_LOWER * XDIV_MAT  * XDIV_AIR_UPPER *
3 2 3
*  YDIV_AIR_LOWER * YDIV_MAT  * YDIV_AIR_UPPER *
3 2 3
*  ZDIV_AIR_LOWER * ZDIV_MAT  * ZDIV_AIR_UPPER *
0 1 0
* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS
2 0 0
* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *
1 0 0 0.0 1.0 1.0 0 0
2 0 1 0 1.0 1.0 0 0
*SOURCE *
SOURCE
ELMCUR 1 1 0 0
1 1 2 1.0 58000000
CIRCUIT
1 1 0 2 2 1
1
1 0 1 0
END
END
* NO_DATA *
1
1 0
0 0 0 927.051 0 0 0
0 0.02
* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *
1 0 0
1 6 0 0.0
0 0
100 0.5
300 1.0
1000 1.4
5000 1.8
50000 2.2
)";
  input = replaced(input, "MATPOINTS", std::to_string(matPoints));
  return replaced(input, "DELTAA", std::to_string(deltaA));
}

// The flux column of every "Sources" table of an "output" file, in step order.
std::vector<double> source_fluxes(const std::string& output) {
  std::vector<double> fluxes;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("***  Sources   ***") == std::string::npos) continue;
    std::getline(in, line);  // the column titles
    std::getline(in, line);
    std::istringstream row(line);
    int id = 0;
    double current = 0.0, voltage = 0.0, flux = 0.0;
    if (row >> id >> current >> voltage >> flux) fluxes.push_back(flux);
  }
  return fluxes;
}

// A step whose source is exactly zero, after a step that left a field, is solved by the
// zero field at once (every Newton error 0, no warning of the iteration limit) with
// either evaluation of the materials and either error measure; the field of the next step, at the opposite
// current of the first, is the first one's negative (the curve is single-valued and
// odd, both steps start from the zero field).
TEST(NonlinearProgram, AZeroSourceAfterAFieldGivesTheZeroFieldAtOnce) {
  const struct {
    int matPoints, deltaA;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("MAT_POINTS " + std::to_string(c.matPoints) + " DELTA_A " +
                 std::to_string(c.deltaA));
    RunDirectory dir;
    dir.Write("input", sine_driven_bar(c.matPoints, c.deltaA));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    const std::vector<double> flux = source_fluxes(output);
    ASSERT_EQ(flux.size(), 3u);
    ASSERT_LT(flux[0], -1e-3);
    EXPECT_EQ(flux[1], 0.0);
    EXPECT_NEAR(flux[2], -flux[0], 1e-8 * std::fabs(flux[0]));
    const size_t from = output.find("----- Time step     2 ");
    const size_t to = output.find("----- Time step     3 ");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string zeroStep = output.substr(from, to - from);
    for (const char* line : {"Non_linear iteration No.    1   error =   0.00000e+00 \n",
                             "Non_linear iteration No.    2   error =   0.00000e+00 \n"}) {
      EXPECT_NE(zeroStep.find(line), std::string::npos) << zeroStep;
    }
    EXPECT_EQ(zeroStep.find("Non_linear iteration No.    3"), std::string::npos) << zeroStep;
    EXPECT_EQ(dir.Read("check").find("ended at its limit"), std::string::npos);
  }
}

// With the material evaluated at every integration point, the discrete problem is convex:
// the field reached through steps (at 5 ms from the zero field, at 6 ms from the 5 ms
// field) equals the field of one step at 6 ms from the zero field.
TEST(NonlinearProgram, PerPointMaterialsGiveTheOneStepFieldAfterSteps) {
  std::string stepped = sine_driven_bar(1, 0);
  stepped = replaced(stepped, "3 -0.002 0.001", "2 0.004 0.001");
  stepped = replaced(stepped, "1 3 1 2 0 1", "1 2 1 2 0 1");
  std::string oneStep = replaced(stepped, "2 0.004 0.001", "1 0.005 0.001");
  oneStep = replaced(oneStep, "1 2 1 2 0 1", "1 1 1 2 0 1");
  std::vector<double> fluxes[2];
  int k = 0;
  for (const std::string* input : {&stepped, &oneStep}) {
    RunDirectory dir;
    dir.Write("input", *input);
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    fluxes[k++] = source_fluxes(dir.Read("output"));
  }
  ASSERT_EQ(fluxes[0].size(), 2u);
  ASSERT_EQ(fluxes[1].size(), 1u);
  ASSERT_GT(fluxes[1][0], 1e-3);
  EXPECT_GT(std::fabs(fluxes[1][0] - fluxes[0][0]), 1e-4 * fluxes[1][0]);
  EXPECT_NEAR(fluxes[0][1], fluxes[1][0], 1e-7 * fluxes[1][0]);
}

// Nothing conducts in the bar's model, so as a transient run (a Newton equation per
// step, THETA 1/2 or 2/3) each step solves the static field of its current: through two
// periods of 20 steps, crossing zero four times, every step's flux is that of the static
// step run. Carrying (1 - theta) times the start-of-step residual, which the Newton
// iteration leaves (step 2 ends at its iteration limit), it drifted up to 15 % away.
TEST(NonlinearProgram, ATransientRunWithoutConductorsFollowsTheStaticSteps) {
  std::string input = sine_driven_bar(0, 0);
  input = replaced(input, "\n3 -0.002 0.001 1 0 0 0 0\n", "\n40 0.0 0.001 1 0 0 0 0\n");
  input = replaced(input, "\n1 3 1 2 0 1\n", "\n1 40 1 2 0 1\n");
  const std::string transient = replaced(input, "\n1 1 0 0 0 1 0 0\n", "\n0 0 0 1 0 1 0 0\n");
  std::vector<double> fluxes[3];
  const std::string runs[] = {
      input, transient,
      replaced(transient, "\n1e-12 1.0 1.5 100000 2 0.5 0.5 0\n",
               "\n1e-12 1.0 1.5 100000 2 0 0.5 0\n")};
  for (int k = 0; k < 3; ++k) {
    RunDirectory dir;
    dir.Write("input", runs[k]);
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    fluxes[k] = source_fluxes(dir.Read("output"));
    ASSERT_EQ(fluxes[k].size(), 40u);
  }
  double largest = 0.0;
  for (double f : fluxes[0]) largest = std::max(largest, std::fabs(f));
  ASSERT_GT(largest, 1e-3);
  for (int k = 1; k < 3; ++k) {
    SCOPED_TRACE(k == 1 ? "THETA 1/2" : "THETA 2/3");
    for (size_t step = 0; step < 40; ++step)
      EXPECT_NEAR(fluxes[k][step], fluxes[0][step], 1e-9 * largest) << "step " << step + 1;
  }
}

// The section of "output" from the heading of step `step` to the next heading.
std::string step_section(const std::string& output, int step) {
  char heading[32];
  std::snprintf(heading, sizeof heading, "----- Time step %5d ", step);
  const size_t from = output.find(heading);
  if (from == std::string::npos) return "";
  const size_t to = output.find("----- Time step ", from + 1);
  return output.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The bar with NO_ITERATIONS 2 and a Newton tolerance no iteration reaches: steps 1 and
// 3 end at the limit (step 2, whose current is zero, is solved at once), the run still
// ends with code 0, and each of those steps says so on the terminal, in "stderr" and in
// "output" inside the step's own section, with the error of its last iteration as
// printed there, the tolerance it missed and the settings to change.
TEST(NonlinearProgram, AStepThatEndsAtTheIterationLimitSaysSoWhereTheUserReads) {
  RunDirectory dir;
  dir.Write("input", replaced(sine_driven_bar(0, 0), "\n1.0e-9 1.0 60 0 1.0e-6 0 0 0\n",
                              "\n1.0e-14 1.0 2 0 1.0e-6 0 0 0\n"));
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string output = dir.Read("output");
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::string section = step_section(output, step);
    ASSERT_NE(section, "");
    char limit[96];
    std::snprintf(limit, sizeof limit,
                  "Newton iteration of step %d ended at its limit of 2 iterations", step);
    const bool atLimit = step != 2;
    for (const std::string& text : {section, result.err, dir.Read("stderr")}) {
      EXPECT_EQ(text.find(limit) != std::string::npos, atLimit) << text;
    }
    if (!atLimit) continue;
    const size_t last = section.find("Non_linear iteration No.    2   error = ");
    ASSERT_NE(last, std::string::npos) << section;
    const std::string error = section.substr(last + 40, 13);
    char reached[160];
    std::snprintf(reached, sizeof reached,
                  "The results of step %d are those of its last iterate: the error of its last "
                  "iteration is %s, NON_LINERAR_CONV asks below 1.00000e-14.",
                  step, error.c_str() + error.find_first_not_of(' '));
    for (const std::string& text : {section, result.err}) {
      EXPECT_NE(text.find(reached), std::string::npos) << text;
      for (const char* setting : {"MAT_POINTS 1", "RELAXATION", "LINE_SERACH 1", "NO_ITERATIONS"})
        EXPECT_NE(text.find(setting), std::string::npos) << setting;
    }
  }
}

}  // namespace
