#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

constexpr double kPi = 3.14159265358979323846;

// An infinitely long shell a < r < b magnetised along x (mu0 M = 1 T), mu_r 1
// everywhere, air 0 < r < a and b < r < R, Bn = 0 on r = R and on the planes z = 0 and
// z = h, one layer of height h. Either the quarter 0 .. 90 degrees with Ht = 0 on x = 0,
// or the full turn, whose wedges at the axis may share an apex moved off the axis by
// `apex` along the angle apexAngle. Cells of `sector` degrees, radial cells of 2 mm.
struct ShellModel {
  static constexpr double a = 0.03, b = 0.05, R = 0.12, h = 0.01, cell = 0.002;
  bool fullTurn = false;
  double sector = 30.0;  // degrees
  double apex = 0.0;     // metres
  double apexAngle = 10.0;

  // phi = (A r + B / r) cos(theta) in each region: A0 r in the bore, B2 (r / R^2 + 1 / r)
  // outside, with A0 = M (b^2 - a^2) / (2 R^2), B2 = M (b^2 - a^2) / 2. The air energy
  // is mu0 h / 2 times the angle / 2 times the radial integrals of 2 A^2 r + 2 B^2 / r^3.
  double AirEnergy() const {
    const double mu0 = 4e-7 * kPi, M = 1.0 / mu0;
    const double A0 = M * (b * b - a * a) / (2 * R * R), B2 = M * (b * b - a * a) / 2;
    const double A2 = B2 / (R * R);
    const double angle = fullTurn ? 2 * kPi : kPi / 2;
    return mu0 / 2 * h * angle / 2 *
           (A0 * A0 * a * a + A2 * A2 * (R * R - b * b) + B2 * B2 * (1 / (b * b) - 1 / (R * R)));
  }

  std::string Mesh() const {
    std::vector<double> radii;
    std::vector<int> material;
    const double bounds[4] = {0.0, a, b, R};
    for (int region = 0; region < 3; ++region) {
      const int cells = static_cast<int>(std::lround((bounds[region + 1] - bounds[region]) / cell));
      for (int k = radii.empty() ? 0 : 1; k <= cells; ++k)
        radii.push_back(bounds[region] + (bounds[region + 1] - bounds[region]) * k / cells);
      material.insert(material.end(), static_cast<size_t>(cells), region + 1);
    }
    const int sectors = static_cast<int>(std::lround((fullTurn ? 360.0 : 90.0) / sector));
    const int rays = fullTurn ? sectors : sectors + 1;
    const int n = static_cast<int>(radii.size()) - 1;  // nodes per ray off the axis
    const auto node = [&](int i, int j, int k) {
      if (i == 0) return 1 + k;
      return 3 + (i - 1) + n * (j % rays) + n * rays * k;
    };
    char line[200];
    std::string text = "GRID\n";
    for (int k = 0; k < 2; ++k) {
      const double t = apexAngle * kPi / 180;
      std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", node(0, 0, k),
                    apex * std::cos(t), apex * std::sin(t), h * k);
      text += line;
    }
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < rays; ++j) {
        const double t = j * sector * kPi / 180;
        for (int i = 1; i <= n; ++i) {
          std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", node(i, j, k),
                        radii[i] * std::cos(t), radii[i] * std::sin(t), h * k);
          text += line;
        }
      }
    }
    text += "      -1\nCONC\n";
    int id = 0;
    for (int j = 0; j < sectors; ++j) {
      std::snprintf(line, sizeof line, "%d 306 %d %d %d %d %d %d %d\n", ++id, material[0],
                    node(0, j, 0), node(1, j, 0), node(1, j + 1, 0), node(0, j, 1),
                    node(1, j, 1), node(1, j + 1, 1));
      text += line;
      for (int i = 1; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n", ++id,
                      material[static_cast<size_t>(i)], node(i, j, 0), node(i + 1, j, 0),
                      node(i + 1, j + 1, 0), node(i, j + 1, 0), node(i, j, 1),
                      node(i + 1, j, 1), node(i + 1, j + 1, 1), node(i, j + 1, 1));
        text += line;
      }
    }
    return text + "      -1\n";
  }
};

// The cards of the shell: magnetostatic, the energy table, METRIC_MOD and the element
// orders as given, REFINE passes, METIS domains when processes > 1.
std::string shell_input(const ShellModel& model, int metric, int nodeOrder, int edgeOrder,
                        int refine, int processes) {
  char card[200];
  std::string text =
      "* RLS_NO * STRESS *\nr9.0 0\n"
      "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n"
      "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n"
      "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
      "STEADY_CURRENT *\n1 0 0 0 0 0 0 0\n"
      "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *\n"
      "0 0 0 0 0\n"
      "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
      "MATRIX_ASYMMETRICITY *\n0 0 0 0 0 0\n"
      "* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO\n";
  std::snprintf(card, sizeof card, "%d %d %d 0 0 0 1\n", nodeOrder, edgeOrder, metric);
  text += card;
  text +=
      "* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * "
      "THETA_NETWOEK * THETA_MOTION *\n1.0e-10 1.03 1.5 1000 2 0 0 0\n"
      "* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * "
      "CHECK_B * DELTA_A *\n1.0e-3 1.0 20 0 0 0 0 0\n"
      "* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *\n2 3 1\n"
      "* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *\n0 0 0 0\n"
      "* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * "
      "TP_EEC_OPTION *\n1 0.0 1.0 1 0 0 0 0\n"
      "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *\n"
      "1 1 1 3 0 1\n"
      "* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *\n";
  std::snprintf(card, sizeof card, "2 0 %d 0 %d %d 0 0 0\n", processes, processes > 1 ? 1 : 0,
                refine);
  text += card;
  text +=
      "* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
      "SUF_OPTION * POST_COORDINATE * COIL_OPTION *\n2 1 1 0 0 2 0 0 0\n"
      "* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * "
      "MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *\n1 0 0 0 0 0 0 0 0 0 0 0\n"
      "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 0 0\n"
      "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 0 0 0\n"
      "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n"
      "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n0 0.0 0\n"
      "*COORDINATE * NO_COORDINATES *\nCOORDINATE 0\n"
      "* FAR_BOUNDARY_CONDITION\n0\n"
      "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-6\n"
      "* NO_BN0_PLANES *\n0\n";
  text += model.fullTurn ? "* NO_HT0_PLANES *\n0\n"
                         : "* NO_HT0_PLANES *\n1\n* CX * CY * CZ * C(m) *\n1.0 0.0 0.0 0.0\n";
  text +=
      "* NO_A0_LINE *\n0\n"
      "* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
      "N_CYCLIC *\n0 0 0 0 0.0 0 0\n"
      "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n3 0 0\n"
      "* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *\n"
      "1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n3 0 0 0.0 1.0 1.0 0 0\n"
      "*SOURCE *\nSOURCE\nMAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n2 0 1.0 0 0\n"
      "*END of SOURCE *\nEND\n"
      "* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n"
      "* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n";
  return text;
}

struct ShellCase {
  const char* what;
  ShellModel model;
  int metric, nodeOrder, edgeOrder, refine, processes;
};

// The air energy (materials 1 and 3 of the energy table) of a run; NaN when it failed.
double run_air_energy(const ShellCase& c) {
  RunDirectory dir;
  dir.Write("input", shell_input(c.model, c.metric, c.nodeOrder, c.edgeOrder, c.refine,
                                 c.processes));
  dir.Write("pre_geom", c.model.Mesh());
  if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), c.processes, {});
  EXPECT_EQ(result.exitCode, 0) << c.what << "\n" << dir.Read("stderr");
  const std::string output = dir.Read("output");
  const size_t table = output.find("*** Total magnetic energy in regions");
  double energy[4] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
  if (result.exitCode != 0 || table == std::string::npos) return std::nan("");
  for (int mat = 1; mat <= 3; ++mat) {
    char row[40];
    std::snprintf(row, sizeof row, "\n            %d ", mat);
    const size_t at = output.find(row, table);
    if (at != std::string::npos) energy[mat] = std::stod(output.substr(at + std::string(row).size()));
  }
  return energy[1] + energy[3];
}

// The closed-form shell with METRIC_MOD 1. Cells of 30 degrees give -0.35 % (METRIC_MOD 0:
// -5.2 %); refined once and twice the cells stay the model's curved cells, so the error
// falls about fourfold per pass (-0.085 %, -0.021 %) where new nodes on the chords made it
// worse; twenty-node cells with first-order edges are the same curved cells and give the
// first-order energy, with second-order edges +0.002 %. Wedges whose shared apex lies
// 20 um or 0.5 mm off the axis (DISTANCE_JUDGE 1e-6) solve as the wedges on the axis do.
// Two METIS domains give the one-domain energies.
TEST(CurvedCellRun, RefinedSecondOrderAndNearAxisCurvedCellsKeepTheShellsClosedForm) {
  ShellModel quarter;
  ShellModel offAxis;
  offAxis.fullTurn = true;
  offAxis.apex = 2e-5;
  ShellModel farOffAxis = offAxis;
  farOffAxis.apex = 5e-4;
  const ShellCase cases[] = {
      {"straight cells", quarter, 0, 1, 1, 0, 1},
      {"curved cells", quarter, 1, 1, 1, 0, 1},
      {"curved cells refined once", quarter, 1, 1, 1, 1, 1},
      {"curved cells refined twice", quarter, 1, 1, 1, 2, 1},
      {"curved cells of second order", quarter, 1, 2, 1, 0, 1},
      {"curved cells of second order with second-order edges", quarter, 1, 2, 2, 0, 1},
      {"curved cells refined once on two domains", quarter, 1, 1, 1, 1, 2},
      {"curved second-order cells on two domains", quarter, 1, 2, 2, 0, 2},
      {"apex 20 um off the axis", offAxis, 1, 1, 1, 0, 1},
      {"apex 20 um off the axis on two domains", offAxis, 1, 1, 1, 0, 2},
      {"apex 0.5 mm off the axis", farOffAxis, 1, 1, 1, 0, 1},
      {"apex 0.5 mm off the axis refined once", farOffAxis, 1, 1, 1, 1, 1},
  };
  std::map<std::string, double> error;
  for (const ShellCase& c : cases) {
    const double exact = c.model.AirEnergy();
    error[c.what] = (run_air_energy(c) - exact) / exact;
  }
  const double straight = std::fabs(error["straight cells"]);
  const double curved = std::fabs(error["curved cells"]);
  EXPECT_GT(straight, 0.05);
  EXPECT_LT(curved, 4e-3);
  const double once = std::fabs(error["curved cells refined once"]);
  const double twice = std::fabs(error["curved cells refined twice"]);
  EXPECT_LT(once, curved / 3);
  EXPECT_LT(twice, once / 3);
  EXPECT_NEAR(error["curved cells of second order"], error["curved cells"], 2e-5);
  EXPECT_LT(std::fabs(error["curved cells of second order with second-order edges"]), curved / 10);
  EXPECT_NEAR(error["curved cells refined once on two domains"], error["curved cells refined once"],
              2e-5);
  EXPECT_NEAR(error["curved second-order cells on two domains"],
              error["curved cells of second order with second-order edges"], 2e-5);
  for (const char* nearAxis : {"apex 20 um off the axis", "apex 20 um off the axis on two domains",
                               "apex 0.5 mm off the axis"}) {
    EXPECT_NEAR(error[nearAxis], error["curved cells"], 2e-4) << nearAxis;
  }
  EXPECT_LT(std::fabs(error["apex 0.5 mm off the axis refined once"]), curved / 3);
}

}  // namespace
