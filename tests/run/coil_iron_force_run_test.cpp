#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "box_meshes.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

// The force on an iron armature that a coil in reduced-potential air pulls across two
// air gaps, from whole runs. The actuator is a slab of a two-dimensional model, extruded
// along z by d and bounded by Bn = 0 on every face: a C-core (material 1) whose yoke lies
// at 0 < x < 10 mm and whose two legs of width w = 10 mm (at 20 mm < |y| < 30 mm, against
// the walls y = +-30 mm) end at x = 30 mm, and an armature (material 3) across the whole
// width at 30.5 mm < x < 40.5 mm, so g = 0.5 mm. The coil is a pair of infinite lines
// along z: 1000 A up through the window at (20 mm, 0) and back behind the yoke at
// (-15 mm, 0), whose field is that of the slab's two-dimensional model. The air
// (material 2) is a reduced-potential region driven by the coil.
namespace {

using vxtest::RunDirectory;

constexpr double pi = 3.14159265358979323846;
constexpr double mu0 = 4e-7 * pi;
constexpr double current = 1000.0;  // A
constexpr double mm = 1e-3;
constexpr double w = 10 * mm, g = 0.5 * mm, depth = 10 * mm;
constexpr double mur = 1e5;

// The armature's pull (N, along -x): each gap carries half the ampere-turns over g,
// B0 = mu0 I / (2 g), and pulls with B0^2 / (2 mu0) over its face d w. Of the pole
// edges only the one on the window's side fringes (the other lies on a Bn = 0 wall,
// whose mirror image continues the gap); the exact field of a pole edge facing a plane
// across a deep slot (a Schwarz-Christoffel map) widens the pull's face by 2 g / pi.
// The iron's own reluctance, a path of about 160 mm at mu_r 1e5, takes 0.3 % off: 129.3 N,
// where an independent finite-element solution of the same section (virtual work on a
// triangle mesh of 0.02 mm in the gaps) gives 129.2 N.
double closed_form_pull() {
  const double B0 = mu0 * current / (2 * g);
  const double iron = 1.0 / (1.0 + 0.16 / mur / (2 * g));
  return 2 * B0 * B0 / (2 * mu0) * depth * (w + 2 * g / pi) * iron * iron;
}

int material_at(double x, double y) {
  if (x > 0 && x < 10 * mm) return 1;
  if (x > 10 * mm && x < 30 * mm && std::fabs(y) > 20 * mm) return 1;
  if (x > 30.5 * mm && x < 40.5 * mm) return 3;
  return 2;
}

// Where the model stands: its points p go to turn (scale (p + (0, shift, 0))), turn a
// quarter turn about z or none.
struct Placement {
  bool turn = false;
  double scale = 1.0;
  double shift = 0.0;  // m, along y before the scale

  std::array<double, 3> Point(double x, double y, double z) const {
    const double X = scale * x, Y = scale * (y + shift), Z = scale * z;
    if (turn) return {-Y, X, Z};
    return {X, Y, Z};
  }
  std::array<double, 3> Vector(const std::array<double, 3>& v) const {
    if (turn) return {-v[1], v[0], v[2]};
    return v;
  }
};

// The hexahedral mesh of the actuator, refined r times, placed.
std::string actuator_mesh(int r, const Placement& at) {
  const std::vector<double> x = vxtest::axis(
      {-30 * mm, -10 * mm, 0.0, 10 * mm, 28 * mm, 30 * mm, 30.5 * mm, 32.5 * mm, 40.5 * mm,
       60 * mm},
      {2 * r, 2 * r, 3 * r, 3 * r, 2 * r, 2 * r, 2 * r, 2 * r, 2 * r});
  const std::vector<double> y =
      vxtest::axis({-30 * mm, -20 * mm, -18 * mm, -6 * mm, 6 * mm, 18 * mm, 20 * mm, 30 * mm},
                   {4 * r, 2 * r, 3 * r, 2 * r, 3 * r, 2 * r, 4 * r});
  const std::string mesh = vxtest::box_mesh(
      x, y, {0.0, depth}, [](double px, double py, double) { return material_at(px, py); });
  // The grid lines "id x y z" between GRID and the first -1, placed.
  std::istringstream in(mesh);
  std::ostringstream out;
  out.precision(17);
  std::string line;
  bool grid = false;
  while (std::getline(in, line)) {
    if (line == "GRID") {
      grid = true;
    } else if (grid && line.find("-1") != std::string::npos) {
      grid = false;
    } else if (grid) {
      std::istringstream fields(line);
      int id = 0;
      double px = 0, py = 0, pz = 0;
      fields >> id >> px >> py >> pz;
      const std::array<double, 3> p = at.Point(px, py, pz);
      out << id << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
      continue;
    }
    out << line << '\n';
  }
  return out.str();
}

// The cards of a conductor through the point p along z (direction +1) or -z (-1): an
// infinite line, or a bar of section 0.2 x 0.2 mm from z = -1 m to 1 m.
std::string conductor(const std::array<double, 3>& p, double direction, bool bar) {
  std::ostringstream in;
  in.precision(17);
  in << (bar ? "GCE " : "LINE ") << current << "\n";
  if (bar) {
    in << p[0] << ' ' << p[1] << ' ' << -direction << ' ' << p[0] << ' ' << p[1] << ' '
       << direction << "\n1e-4 0.0 0.0 0.0 1e-4 0.0\n";
  } else {
    in << p[0] << ' ' << p[1] << " 0.0 0.0 0.0 " << direction << "\n";
  }
  return in.str();
}

// The up line at (20 mm, windowY) in the window; with bars the two conductors are bars
// (GCE) of section 0.2 x 0.2 mm from z = -1 m to 1 m instead of infinite lines.
std::string actuator_input(int processes, bool extendTotal, const Placement& at,
                           double windowY = 0.0, bool bars = false) {
  const std::array<double, 3> up = at.Point(20 * mm, windowY, 0.0);
  const std::array<double, 3> back = at.Point(-15 * mm, 0.0, 0.0);
  std::ostringstream mu;
  mu << mur;
  std::ostringstream in;
  in.precision(17);
  in << "* RLS_NO * STRESS *\nr9.0 0\n"
        "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n"
        "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n"
        "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
        "STEADY_CURRENT *\n1 0 0 0 0 0 0 0\n"
        "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *\n"
        "0 0 0 0 0\n"
        "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
        "MATRIX_ASYMMETRICITY *\n0 1 0 0 0 0\n"
        "* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO\n"
        "1 1 0 0 0 0 1\n"
        "* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * "
        "THETA_NETWOEK * THETA_MOTION *\n1.0e-10 1.1 10.0 5000 2 0 0 0\n"
        "* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * "
        "CHECK_B * DELTA_A *\n1.0e-3 1.0 20 0 0 0 0 0\n"
        "* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *\n2 4 1\n"
        "* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *\n0 0 0 0\n"
        "* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * "
        "TP_EEC_OPTION *\n1 0.0 1.0 1 0 0 0 0\n"
        "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *\n"
        "1 1 1 3 0 0\n"
        "* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *\n"
     << "2 0 " << processes << " 0 " << (processes > 1 ? 1 : 0) << " 0 0 0 0\n"
     << "* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
        "SUF_OPTION * POST_COORDINATE * COIL_OPTION *\n2 1 1 0 0 2 0 0 0\n"
        "* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * "
        "MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *\n0 0 0 0 1 0 0 0 0 0 0 0\n"
        "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 0 0\n"
        "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 0 0 0\n"
        "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 2 0 0\n"
        "* NO_FORCE_REGIONS *\n2\n* NO_MAT_IDS *\n1\n* MAT_IDS *\n3\n"
        "* NO_MAT_IDS *\n1\n* MAT_IDS *\n1\n"
        "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n0 0.0 0\n"
        "*COORDINATE * NO_COORDINATES *\nCOORDINATE 0\n"
        "* FAR_BOUNDARY_CONDITION\n0\n"
        "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-7\n"
        "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n* NO_A0_LINE *\n0\n"
        "* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
        "N_CYCLIC *\n0 0 0 0 0.0 0 0\n"
        "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n"
     << "3 " << (extendTotal ? 1 : 0) << " 0\n"
     << "* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *\n"
     << "1 0 0 0.0 " << mu.str() << " 1.0 0 0\n"
     << "2 1 0 0.0 1.0 1.0 0 0\n"
     << "3 0 0 0.0 " << mu.str() << " 1.0 0 0\n"
     << "SOURCE\n"
        "*COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\n"
        "COIL 1 1 2 0 0 1\n"
     << conductor(up, 1.0, bars) << conductor(back, -1.0, bars)
     << "END\nEND\n"
        "* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n"
        "* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n";
  return in.str();
}

struct ActuatorRun {
  int exitCode = -1;
  std::string stderrText;
  std::string output;  // process 0's "output"
  std::string force;   // process 0's "force"
};

ActuatorRun run_actuator(int processes, bool extendTotal, const Placement& at,
                         double windowY = 0.0, bool bars = false) {
  RunDirectory dir;
  dir.Write("input", actuator_input(processes, extendTotal, at, windowY, bars));
  dir.Write("pre_geom", actuator_mesh(1, at));
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const vxtest::RunResult result = vxtest::run_program(dir.Dir(), processes, {}, 120);
  return {result.exitCode, dir.Read("stderr"), dir.Read("output"), dir.Read("force")};
}

std::vector<double> row(const std::string& output, const std::string& label) {
  return vxtest::table_row(output, label);
}

// Expects the six values of a row (force, torque) within tolerance x scale of each.
void expect_row_near(const std::vector<double>& got, const std::vector<double>& want,
                     double tolerance, double forceScale, double torqueScale,
                     const std::string& what) {
  ASSERT_EQ(got.size(), 6u) << what;
  ASSERT_EQ(want.size(), 6u) << what;
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(got[k], want[k], tolerance * (k < 3 ? forceScale : torqueScale))
        << what << " column " << k;
  }
}

// A coil's force on an iron armature in reduced-potential air, on 1 and 2 processes,
// turned a quarter turn about z, scaled and shifted: the armature's MAT row and its
// force region carry the closed-form pull (2 %) toward the core, along the model's
// turned x axis, and agree with the run whose air layer along the iron is moved into the
// total-potential region (EXTEND_TOTAL 1) within 2 %; the core takes the opposite
// force, the Total row is their sum (the lines' own force, nearly nothing, is not in
// it), and the torques about the origin are those of the pull at the armature's middle
// (z = d / 2, y = the shift): (0, z F, -y F) turned.
TEST(CoilIronForceRun, ArmatureInReducedAirFeelsTheClosedFormPull) {
  const double pull = closed_form_pull();
  ASSERT_NEAR(pull, 129.3, 0.1);
  const struct {
    const char* name;
    int processes;
    Placement at;
  } cases[] = {
      {"one process", 1, {}},
      {"two processes", 2, {}},
      {"turned about z", 1, {true, 1.0, 0.0}},
      {"scaled, shifted, two processes", 2, {false, 2.0, 0.05}},
      {"turned, shifted", 1, {true, 1.0, -0.03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ActuatorRun reduced = run_actuator(c.processes, false, c.at);
    ASSERT_EQ(reduced.exitCode, 0) << reduced.stderrText;
    const ActuatorRun extended = run_actuator(c.processes, true, c.at);
    ASSERT_EQ(extended.exitCode, 0) << extended.stderrText;

    const double lever = c.at.scale * depth / 2, offset = c.at.scale * c.at.shift;
    const std::array<double, 3> F = c.at.Vector({-pull, 0.0, 0.0});
    const std::array<double, 3> M = c.at.Vector({0.0, -lever * pull, offset * pull});
    const std::vector<double> expected{F[0], F[1], F[2], M[0], M[1], M[2]};
    const double torqueScale = pull * std::hypot(lever, offset);

    const std::vector<double> armature = row(reduced.output, "   MAT       3");
    const std::vector<double> core = row(reduced.output, "   MAT       1");
    const std::vector<double> total = row(reduced.output, " Total");
    const std::vector<double> region = row(reduced.output, "   RGN No.   1");
    const std::vector<double> coreRegion = row(reduced.output, "   RGN No.   2");
    expect_row_near(armature, expected, 0.02, pull, torqueScale, "armature against closed form");
    expect_row_near(region, armature, 0.005, pull, torqueScale, "armature region");
    expect_row_near(row(extended.output, "   MAT       3"), armature, 0.02, pull, torqueScale,
                    "armature with EXTEND_TOTAL");
    expect_row_near(row(extended.output, "   RGN No.   1"), region, 0.02, pull, torqueScale,
                    "armature region with EXTEND_TOTAL");
    std::vector<double> opposite(armature);
    for (double& v : opposite) v = -v;
    expect_row_near(core, opposite, 0.02, pull, torqueScale, "core");
    expect_row_near(coreRegion, core, 0.005, pull, torqueScale, "core region");
    ASSERT_EQ(total.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(total[k], armature[k] + core[k], 1e-3 * (k < 3 ? pull : torqueScale)) << k;
    }
  }
}

// The up line moved into the window's cell along the lower leg (19.5 mm from the
// middle; the cells there are 1 mm wide): that cell's field is no body's, so it is left
// out and the table says so, on 1 and 2 processes alike; with the line clear of the
// iron's cells no note is written. Bars in place of the lines, whose boxes let the
// search pass over the cells away from them, find the same cell.
TEST(CoilIronForceRun, AConductorThroughTheAirBesideABodyIsNamed) {
  const std::pair<int, bool> runs[] = {{1, false}, {2, false}, {2, true}};
  for (const auto& [processes, bars] : runs) {
    SCOPED_TRACE(processes);
    SCOPED_TRACE(bars);
    const ActuatorRun run = run_actuator(processes, false, {}, -19.5 * mm, bars);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_NE(run.output.find(" Note: a coil's conductor passes through 1 reduced-potential "
                              "elements that touch force-bearing bodies"),
              std::string::npos)
        << run.output;
  }
  const ActuatorRun clear = run_actuator(1, false, {});
  ASSERT_EQ(clear.exitCode, 0) << clear.stderrText;
  EXPECT_EQ(clear.output.find(" Note: a coil's conductor"), std::string::npos);
}

// The nodal-force result file follows the table: on one process the element forces of
// the armature's elements, and the node forces of its nodes, each sum to its MAT row.
TEST(CoilIronForceRun, ForceFileAgreesWithTheTable) {
  const ActuatorRun run = run_actuator(1, false, {});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::vector<double> armature = row(run.output, "   MAT       3");
  ASSERT_EQ(armature.size(), 6u);
  const auto elementBlocks = vxtest::element_blocks(run.force);
  const auto nodeBlocks = vxtest::element_blocks(run.force, "STRE");
  ASSERT_EQ(elementBlocks.size(), 1u);
  ASSERT_EQ(nodeBlocks.size(), 1u);
  // The armature's elements and nodes from the mesh's CONC lines "id 308 material n1..n8".
  std::istringstream in(actuator_mesh(1, {}));
  std::string line;
  while (std::getline(in, line) && line != "CONC") {
  }
  std::set<int> elements, nodes;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int id = 0, type = 0, material = 0;
    if (!(fields >> id >> type >> material) || id < 0 || material != 3) continue;
    elements.insert(id);
    for (int node = 0; fields >> node;) nodes.insert(node);
  }
  ASSERT_FALSE(elements.empty());
  const auto sum = [](const std::map<int, std::vector<double>>& block, const std::set<int>& ids) {
    std::array<double, 3> F{};
    for (const auto& [id, values] : block) {
      if (ids.count(id) == 0 || values.size() < 3) continue;
      for (int d = 0; d < 3; ++d) F[static_cast<size_t>(d)] += values[static_cast<size_t>(d)];
    }
    return F;
  };
  const std::array<double, 3> byElements = sum(elementBlocks[0], elements);
  const std::array<double, 3> byNodes = sum(nodeBlocks[0], nodes);
  const double pull = std::fabs(armature[0]);
  for (size_t d = 0; d < 3; ++d) {
    EXPECT_NEAR(byElements[d], armature[d], 1e-4 * pull) << d;
    EXPECT_NEAR(byNodes[d], armature[d], 1e-4 * pull) << d;
  }
}

}  // namespace
