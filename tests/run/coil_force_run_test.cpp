#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "box_meshes.h"
#include "support/TestSupport.h"

// The force on a coil in the window of a pot core, from whole runs: the COIL Forces table
// against the nodal forces of the iron. The model is a quarter (x > 0, y > 0) of a pot
// core of hexahedra: a back plate (z -28 .. -22 mm) under a pole (r < 8 mm) and a shell
// (22 mm < r < 26 mm) up to z = 0, all material 1 (mu_r 1000), and a disc armature
// (material 3, mu_r 1000) at z 1 .. 7 mm across a gap of 1 mm, in air (material 2) of
// reduced potential. The coil is a loop of 1000 ampere-turns (r 12 .. 18 mm,
// z -18 .. -4 mm) whose forces are integrated over a quarter arc. The planes of the
// quarter and the box carry no condition (Ht = 0): they take forces along their normals
// only, so along z the coil's force and the bodies' balance within the mesh's error.
namespace {

using vxtest::RunDirectory;

constexpr double mm = 1e-3;

int pot_core_material(double x, double y, double z) {
  const double r = std::hypot(x, y);
  if (r < 26 * mm && z > -28 * mm && z < -22 * mm) return 1;
  if (z > -22 * mm && z < 0 && (r < 8 * mm || (r > 22 * mm && r < 26 * mm))) return 1;
  if (r < 26 * mm && z > 1 * mm && z < 7 * mm) return 3;
  return 2;
}

std::string pot_core_mesh() {
  const std::vector<double> r =
      vxtest::axis({0.0, 8 * mm, 22 * mm, 26 * mm, 50 * mm}, {4, 7, 2, 4});
  const std::vector<double> z = vxtest::axis(
      {-50 * mm, -28 * mm, -22 * mm, -18 * mm, -4 * mm, 0.0, 1 * mm, 7 * mm, 25 * mm, 50 * mm},
      {4, 3, 2, 7, 2, 1, 3, 3, 3});
  return vxtest::box_mesh(r, r, z, pot_core_material);
}

enum class Analysis { staticLinear, newton, ac, transient };

// The head cards of the analysis, up to the INPUT_MESH_FILE card.
std::string analysis_cards(Analysis analysis) {
  switch (analysis) {
    case Analysis::staticLinear:
      return "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
             "STEADY_CURRENT *\n1 0 0 0 0 0 0 0\n";
    case Analysis::newton:
      return "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
             "STEADY_CURRENT *\n1 0 0 0 0 1 0 0\n";
    case Analysis::ac:
      return "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
             "STEADY_CURRENT *\n0 0 1 0 0 0 0 0\n";
    case Analysis::transient:
      return "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
             "STEADY_CURRENT *\n0 0 0 1 0 0 0 0\n";
  }
  return {};
}

std::string step_cards(Analysis analysis) {
  if (analysis == Analysis::ac) {
    // Phases 0 and 60 degrees: the current at its crest and at half of it.
    return "* FREQUENCY *\n50.0 0 0 0\n* INITIAL_PHASE * LAST_PHSE * PHASE_INTERVAL\n0 60 60\n";
  }
  const int steps = analysis == Analysis::transient ? 2 : 1;
  std::ostringstream cards;
  cards << "* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK "
           "* TP_EEC_OPTION *\n"
        << steps << " 0.0 1.0e-3 1 0 0 0 0\n"
        << "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * "
           "CONT *\n1 "
        << steps << " 1 3 0 0\n";
  return cards.str();
}

// The coil's middle at z = coilZ (m).
std::string pot_core_input(Analysis analysis, int processes, double coilZ) {
  const int curve = analysis == Analysis::newton ? 1 : 0;
  std::ostringstream in;
  in << "* RLS_NO * STRESS *\nr9.0 0\n"
        "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n"
        "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n"
     << analysis_cards(analysis)
     << "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *\n"
        "0 0 0 0 0\n"
        "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
        "MATRIX_ASYMMETRICITY *\n0 1 0 0 0 0\n"
        "* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO\n"
        "1 1 0 0 0 0 1\n"
        "* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * "
        "THETA_NETWOEK * THETA_MOTION *\n1.0e-10 1.2 1.5 100000 2 0 0 0\n"
        "* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * "
        "CHECK_B * DELTA_A *\n1.0e-6 1.0 100 0 0 0 0 0\n"
        "* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *\n2 3 1\n"
        "* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *\n0 0 0 0\n"
     << step_cards(analysis)
     << "* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *\n2 0 "
     << processes << " 0 " << (processes > 1 ? 1 : 0) << " 0 0 0 0\n"
     << "* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
        "SUF_OPTION * POST_COORDINATE * COIL_OPTION *\n2 1 0 0 0 2 0 0 1\n"
        "* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * "
        "MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *\n0 0 0 0 0 0 0 0 0 0 0 1\n"
        "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 0 0\n"
        "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 0 0 0\n"
        "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 1 1 0\n"
        "* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n0 0 0 0\n"
        "* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES * INTEG_OPT * MESH_INPUT *\n0 0 1 0 0\n"
        "* COIL_SERIES *\n1\n"
        "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n0 0.0 0\n"
        "*COORDINATE * NO_COORDINATES *\nCOORDINATE 0\n"
        "* FAR_BOUNDARY_CONDITION\n0\n"
        "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-7\n"
        "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n* NO_A0_LINE *\n0\n"
        "* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
        "N_CYCLIC *\n0 0 0 0 0.0 0 0\n"
        "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n3 0 0\n"
        "* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *\n"
     << "1 0 " << curve << " 0.0 1000 1.0 0 0\n"
     << "2 1 0 0.0 1.0 1.0 0 0\n"
     << "3 0 " << curve
     << " 0.0 1000 1.0 0 0\n"
        "SOURCE\n"
        "* COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\n"
        "COIL 1 1 2 0 0 1\n"
     << "LOOP 1000 0.015 " << coilZ << " 0.006 0.014\n"
     << "ARC- 1000\n"
        "* X * Y * Z * RADIUS * AXIAL_W * RADIAL_W *\n0 0 "
     << coilZ << " 0.015 0.014 0.006\n"
     << "* ALPHA * BETA * PHI1 * PHI2 *\n0 0 0 90\n"
        "* NDIV * INT_X * INT_Y * INT_Z *\n2 3 3 3\n"
        "END\nEND\n"
        "* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n"
        "* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
     << (analysis == Analysis::ac ? "0 0 0 0 1.0 0 0\n* TEXP * TCYCLE *\n0 0.02\n"
                                  : "1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n");
  if (curve) {
    // Steel whose permeability falls from 4000 mu0 at the origin of its curve.
    in << "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n1 0 0\n"
          "* BH_CURVE_ID * NO_DATA * METHOD * MS *\n1 6 0 0.0\n* H_AT/M * B_T *\n"
          "0 0\n100 0.5\n300 1.0\n1000 1.4\n5000 1.8\n50000 2.2\n";
  }
  return in.str();
}

// Per output step: the coil's force summed over its divisions, the Total row of the
// nodal forces and the core's row before it, and the total energy after it (J).
struct StepForces {
  std::array<double, 3> coil{};
  std::array<double, 3> total{};
  double coreFz = 0.0;
  double energy = 0.0;
};

double number_after(const std::string& text, size_t at, size_t skip) {
  std::istringstream in(text.substr(at + skip, text.find('\n', at + 1) - at - skip));
  double value = 0.0;
  in >> value;
  return value;
}

std::vector<StepForces> step_forces(const std::string& output) {
  std::vector<StepForces> steps;
  const std::string title = "*** COIL Forces";
  for (size_t at = output.find(title); at != std::string::npos; at = output.find(title, at + 1)) {
    StepForces step;
    const size_t total = output.rfind("\n Total ", at);
    EXPECT_NE(total, std::string::npos);
    if (total == std::string::npos) break;
    std::istringstream row(output.substr(total + 8, output.find('\n', total + 1) - total - 8));
    row >> step.total[0] >> step.total[1] >> step.total[2];
    const size_t core = output.rfind("\n   MAT       1 ", at);
    if (core != std::string::npos) {
      std::istringstream values(output.substr(core + 17, 60));
      double F[3] = {};
      values >> F[0] >> F[1] >> F[2];
      step.coreFz = F[2];
    }
    const size_t energy = output.find("\n        Total ", at);
    if (energy != std::string::npos) step.energy = number_after(output, energy, 15);
    // The lines after the column titles up to the empty line: the last three numbers.
    size_t line = output.find('\n', output.find('\n', at) + 1) + 1;
    int divisions = 0;
    for (size_t end = output.find('\n', line); end != std::string::npos && end > line;
         line = end + 1, end = output.find('\n', line)) {
      std::istringstream words(output.substr(line, end - line));
      std::vector<std::string> fields;
      for (std::string w; words >> w;) fields.push_back(w);
      if (fields.size() < 4) break;
      for (int d = 0; d < 3; ++d) step.coil[d] += std::stod(fields[fields.size() - 3 + d]);
      ++divisions;
    }
    EXPECT_EQ(divisions, 2);
    steps.push_back(step);
  }
  return steps;
}

std::vector<StepForces> run_pot_core(Analysis analysis, int processes, double coilZ = -0.011) {
  RunDirectory dir;
  dir.Write("input", pot_core_input(analysis, processes, coilZ));
  dir.Write("pre_geom", pot_core_mesh());
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const vxtest::RunResult result = vxtest::run_program(dir.Dir(), processes, {}, 200);
  EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
  return step_forces(dir.Read("output"));
}

// The coil in the pot core's window is pulled along z by the iron alone (its own field
// pulls it nowhere along its axis): by the virtual work of the field, dW/dz of the energy
// table at constant current with the coil moved 0.5 mm either way (2 %), and by as much
// as the bodies are pushed the other way (the Total row's Fz, within the nodal forces'
// error, 1 % of the core's row); on 1 and 2 processes alike. The AC run gives that
// force at its crest and a quarter of it at 60 degrees (the force goes with the current
// squared), every step of a transient run without conductors the static one; with steel
// on a B-H curve (Newton) the bodies balance it as well.
TEST(CoilForceRun, TheIronPullsTheCoilAsMuchAsTheCoilPullsTheIron) {
  const std::vector<StepForces> one = run_pot_core(Analysis::staticLinear, 1);
  ASSERT_EQ(one.size(), 1u);
  const double Fz = one[0].coil[2];
  EXPECT_LT(Fz, -0.2) << "the iron's pull is missing";
  const std::vector<StepForces> up = run_pot_core(Analysis::staticLinear, 1, -0.0105);
  const std::vector<StepForces> down = run_pot_core(Analysis::staticLinear, 1, -0.0115);
  ASSERT_EQ(up.size(), 1u);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_NEAR(Fz, (up[0].energy - down[0].energy) / 1e-3, 0.02 * std::fabs(Fz));
  EXPECT_NEAR(Fz + one[0].total[2], 0.0, 0.01 * std::fabs(one[0].coreFz));
  // The quarter arc from the x axis to the y axis: its Fx and Fy are alike.
  EXPECT_NEAR(one[0].coil[0], one[0].coil[1], 1e-3 * std::hypot(one[0].coil[0], Fz));

  const std::vector<StepForces> two = run_pot_core(Analysis::staticLinear, 2);
  ASSERT_EQ(two.size(), 1u);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(two[0].coil[d], one[0].coil[d], 1e-5 * std::fabs(Fz));

  const std::vector<StepForces> ac = run_pot_core(Analysis::ac, 1);
  ASSERT_EQ(ac.size(), 2u);
  EXPECT_NEAR(ac[0].coil[2], Fz, 1e-4 * std::fabs(Fz));
  EXPECT_NEAR(ac[1].coil[2], 0.25 * Fz, 1e-4 * std::fabs(Fz));

  const std::vector<StepForces> transient = run_pot_core(Analysis::transient, 1);
  ASSERT_EQ(transient.size(), 2u);
  for (const StepForces& step : transient) EXPECT_NEAR(step.coil[2], Fz, 1e-4 * std::fabs(Fz));

  const std::vector<StepForces> newton = run_pot_core(Analysis::newton, 1);
  ASSERT_EQ(newton.size(), 1u);
  EXPECT_LT(newton[0].coil[2], -0.2);
  EXPECT_NEAR(newton[0].coil[2] + newton[0].total[2], 0.0, 0.01 * std::fabs(newton[0].coreFz));
}

}  // namespace
