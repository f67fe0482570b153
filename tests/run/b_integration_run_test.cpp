#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

// Flux density at points in whole runs: the example's material block, stretched along z
// through the whole box, carries a uniform element current along z and the B-integration
// card asks for its field at points outside it.
namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double J = 1.0e6;  // A/m^2 through the bar's section of side 0.04 m
constexpr double half = 0.02;
constexpr double halfLength = 0.16;  // the bar runs from face to face of the box

// The B-integration points: five element sizes (0.01 m) and more outside the bar.
const double points[][3] = {{0.1, 0.03, 0.01}, {0.07, -0.08, 0.05}, {0.0, 0.12, -0.03}};

// The example with the cube's magnet replaced by the element current, the material block
// running through the box along z, three Gauss points per direction, print B_INTEG
// `bInteg` and the B-integration card block `block` after the output switches. The
// current enters and leaves through the box's faces, where Bn = 0 holds, so the field
// equation has a solution (a current that ends inside the air would have none).
std::string bar_input(int bInteg, const std::string& block) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "YZAIR_UPPER *\n-0.16 -0.02 0.02 0.16\n", "YZAIR_UPPER *\n-0.16 -0.16 0.16 0.16\n");
  replace_once(input, "ZDIV_AIR_UPPER *\n6 4 6\n", "ZDIV_AIR_UPPER *\n0 16 0\n");
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               "ELMCUR 1 1 1 0\n1 1 2 1.0e6 0\n");
  replace_once(input, "MAT_POINTS *\n2 3 0", "MAT_POINTS *\n3 3 0");
  replace_once(input, "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 0 0",
               "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 " + std::to_string(bInteg) + " 0");
  replace_once(input, "MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n",
               "MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n" + block);
  return input;
}

std::string card_block(const char* symmetry, const std::string& points, int count) {
  return std::string("* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n") + symmetry +
         "\n* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES *   INTEG_OPT *  MESH_INPUT *\n" +
         std::to_string(count) + " 1 0 0 " + (count == 0 ? "1" : "0") + "\n" +
         (count > 0 ? "*   XP(m) *    YP(m)  *      ZP(m)  *\n" + points : "") + "* MAT_IDS *\n1\n";
}

std::string listed_points() {
  std::ostringstream s;
  for (const auto& p : points) s << p[0] << " " << p[1] << " " << p[2] << "\n";
  return s.str();
}

// The rows of the B table in "output": x, y, z, Bx, By, Bz, |B| per point.
std::vector<std::vector<double>> table_rows(const std::string& output) {
  std::vector<std::vector<double>> rows;
  const size_t head = output.find("*   B by v_element integration (T)");
  if (head == std::string::npos) return rows;
  std::istringstream lines(output.substr(output.find("  No.", head)));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream fields(line);
    int number = 0;
    std::vector<double> row(7);
    fields >> number;
    for (double& v : row) fields >> v;
    rows.push_back(row);
  }
  return rows;
}

// Points and weights of a composite eight-point Gauss rule of `panels` panels on [-a, a].
void gauss_rule(double a, int panels, std::vector<double>& x, std::vector<double>& w) {
  static const double t[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                              0.9602898564975363};
  static const double c[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                              0.1012285362903763};
  const double h = 2 * a / panels;
  for (int q = 0; q < panels; ++q) {
    for (int k = 0; k < 4; ++k) {
      for (double s : {-1.0, 1.0}) {
        x.push_back(-a + (q + 0.5) * h + s * 0.5 * h * t[k]);
        w.push_back(0.5 * h * c[k]);
      }
    }
  }
}

// B of the bar |x|, |y| <= half, |z| <= halfLength with current density J along z at p,
// by a composite Gauss rule over its volume fine enough to give 1e-9.
void bar_field(const double* p, double* B) {
  std::vector<double> x, w, z, wz;
  gauss_rule(half, 6, x, w);
  gauss_rule(halfLength, 48, z, wz);
  B[0] = B[1] = B[2] = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    for (size_t j = 0; j < x.size(); ++j) {
      for (size_t k = 0; k < z.size(); ++k) {
        const double r[3] = {p[0] - x[i], p[1] - x[j], p[2] - z[k]};
        const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        const double f = 1e-7 * J * w[i] * w[j] * wz[k] / (d * d * d);
        // (0, 0, J) x r
        B[0] -= f * r[1];
        B[1] += f * r[0];
      }
    }
  }
}

TEST(BIntegrationRun, AnElementCurrentBarGivesTheFieldOfTheSameBarAndItsMirrorAddsItsOwn) {
  std::vector<std::vector<double>> plain;
  for (const char* symmetry : {"0 0 0 0", "1 0 0 0", "-1 0 0 0"}) {
    SCOPED_TRACE(symmetry);
    RunDirectory dir;
    dir.Write("input", bar_input(1, card_block(symmetry, listed_points(), 3)));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    EXPECT_NE(output.find("  No.        x           y           z            Bx            By "
                          "           Bz            |B| \n"),
              std::string::npos);
    const auto rows = table_rows(output);
    ASSERT_EQ(rows.size(), 3u) << output;
    if (plain.empty()) {
      for (int i = 0; i < 3; ++i) {
        double B[3];
        bar_field(points[i], B);
        const double size = std::sqrt(B[0] * B[0] + B[1] * B[1]);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(rows[i][3 + d], B[d], 1e-4 * size) << i << d;
        EXPECT_NEAR(rows[i][0], points[i][0], 1e-3 * std::fabs(points[i][0]) + 1e-12);
      }
      plain = rows;
    } else {
      // The bar is its own mirror in x = 0. The mirror of XSYMMETRY 1 turns the current
      // against the bar's, so the two cancel; that of -1 keeps it, so every value doubles.
      const double factor = symmetry[0] == '1' ? 0.0 : 2.0;
      for (int i = 0; i < 3; ++i) {
        for (int d = 3; d < 7; ++d) {
          EXPECT_NEAR(rows[i][d], factor * plain[i][d], 1e-5 * plain[i][6]) << i << d;
        }
      }
    }
  }
}

// The bar cut into blocks of 2 and 4 processes: every process prints the whole table,
// equal to the one-process table.
TEST(BIntegrationRun, EveryProcessPrintsTheTableOfTheWholeModel) {
  RunDirectory one;
  one.Write("input", bar_input(3, card_block("0 0 0 0", listed_points(), 3)));
  ASSERT_EQ(run_program(one.Dir(), 1, {}).exitCode, 0) << one.Read("stderr");
  const auto reference = table_rows(one.Read("output"));
  ASSERT_EQ(reference.size(), 3u);
  const struct {
    int processes;
    const char* meshCard;
    const char* divisionCard;
  } cuts[] = {{2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 2 1 1 1"},
              {4, "0 0 4 0 0 0 0 0 0", "0 0 0 0 2 2 1 1"}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.processes);
    std::string input = bar_input(3, card_block("0 0 0 0", listed_points(), 3));
    replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", std::string("\n") + cut.meshCard + "\n");
    replace_once(input, "\n0 0 0 0 1 1 1 0\n", std::string("\n") + cut.divisionCard + "\n");
    RunDirectory dir;
    dir.Write("input", input);
    dir.PrepareSiblings(cut.processes, {"input"});
    const auto result = run_program(dir.Dir(), cut.processes, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string first = dir.Read("output", 0);
    for (int k = 0; k < cut.processes; ++k) {
      const auto rows = table_rows(dir.Read("output", k));
      ASSERT_EQ(rows.size(), 3u) << "process " << k;
      for (int i = 0; i < 3; ++i) {
        for (int d = 3; d < 7; ++d) {
          EXPECT_NEAR(rows[i][d], reference[i][d], 1e-10 * reference[i][6])
              << "process " << k << " point " << i;
        }
      }
    }
  }
}

// Points from a mesh file: no table, one BMAG node block per step in "B_integ" under the
// node ids of "B_integ_mesh".
TEST(BIntegrationRun, PointsFromAMeshGoIntoTheNodeBlockOfTheirIds) {
  RunDirectory dir;
  dir.Write("input", bar_input(1, card_block("0 0 0 0", "", 0)));
  dir.Write("B_integ_mesh",
            "GRID\n"
            "17 0.1 0.03 0.01\n"
            "40 0.07 -0.08 0.05\n"
            "5 0 0.12 -0.03\n"
            "      -1\nCONC\n"
            "1 102 1 17 40\n"
            "      -1\n");
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  EXPECT_EQ(dir.Read("output").find("B by v_element integration"), std::string::npos);
  std::istringstream file(dir.Read("B_integ"));
  std::string line;
  int blocks = 0;
  while (std::getline(file, line)) blocks += line.rfind("STRE", 0) == 0 ? 1 : 0;
  EXPECT_EQ(blocks, 1);
  std::istringstream values(dir.Read("B_integ").substr(dir.Read("B_integ").find("STRE")));
  std::getline(values, line);
  const int ids[3] = {17, 40, 5};
  for (int i = 0; i < 3; ++i) {
    int id = 0;
    double B[4], expected[3];
    values >> id >> B[0] >> B[1] >> B[2] >> B[3];
    EXPECT_EQ(id, ids[i]);
    bar_field(points[i], expected);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(B[d], expected[d], 1e-4 * B[3]) << i;
  }
}

// A magnetic material in the list is refused before the step loop, by its MAT_ID.
TEST(BIntegrationRun, AMagneticListedMaterialIsRefused) {
  std::string input = bar_input(1, card_block("0 0 0 0", listed_points(), 3));
  replace_once(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 0.0 100.0 1.0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(dir.Read("stderr").find("MAT_ID 1 of the B-integration card is magnetic"),
            std::string::npos)
      << dir.Read("stderr");
}

}  // namespace

namespace {

// The example driven by a uniform coil field of series 5 (0.1, 0.2, 0.3) T, with a bar of
// series 6 (GCE-: no field of its own, four divisions) across it, above the box at
// z = 0.5 m, and file COIL_FORCE: the B-integration card lists series 5 only. Outside
// the mesh the solution holds no field, so the bar's force is that of the listed coil.
std::string force_input(int processes) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               "COIL 5 1 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n"
               "COIL 6 1 1 0 0 1\nGCE- 50\n0 0 0.5 0.3 0.4 0.5\n-0.008 0.006 0 0 0 0.01\n"
               "4 2 2 2\nEND\n");
  replace_once(input, "COIL_FORCE *\n1 0 1 0 0 0 0 0 0 0 0 0",
               "COIL_FORCE *\n1 0 1 0 0 0 0 0 0 0 0 1");
  replace_once(input, "MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n",
               "MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n"
               "* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n0 0 0 0\n"
               "* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES *   INTEG_OPT *  MESH_INPUT *\n"
               "0 0 1 0 0\n* COIL_SERIES *\n5\n");
  if (processes > 1) vxtest::divide_example_box(input, processes);
  return input;
}

// The table lines after the force table's column line.
std::string force_table(const std::string& output) {
  const size_t head = output.find("  Ser. Type Div.    Fx(N)          Fy(N)          Fz(N)\n");
  if (head == std::string::npos) return "";
  return output.substr(head, output.find("\n\n", head) - head);
}

// A coil-driven run computes the forces on the bar outside the mesh in the listed coil's
// field: I L/4 d x B0 per quarter, printed on every process alike, timed in "check" and
// written under the ids of the bar's display cells in "post_geom".
TEST(CoilForceRun, TheBarInTheListedUniformFieldOnOneAndFourProcesses) {
  std::string reference;
  for (int processes : {1, 4}) {
    SCOPED_TRACE(processes);
    RunDirectory dir;
    dir.Write("input", force_input(processes));
    if (processes > 1) dir.PrepareSiblings(processes, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    for (int p = 0; p < processes; ++p) {
      const std::string table = force_table(dir.Read("output", p));
      // d x B0 with d = (0.3, 0.4, 0) and B0 = (0.1, 0.2, 0.3): (0.12, -0.09, 0.02).
      EXPECT_NE(table.find("    6   GCE 4    1.50000e+00    -1.12500e+00    2.50000e-01"),
                std::string::npos)
          << table;
      if (reference.empty()) reference = table;
      EXPECT_EQ(table, reference) << "process " << p;
      const std::string check = dir.Read("check", p);
      EXPECT_NE(check.find(" (sec) , Evaluation points: 32 ***\n"), std::string::npos);
    }
    if (processes > 1) continue;
    // The bar's four hexahedra are the last cells of "post_geom"; LFOR names them.
    const std::string geometry = dir.Read("post_geom");
    const std::string forces = dir.Read("COIL_force");
    std::istringstream lines(forces.substr(forces.find("EVAL")));
    std::string line;
    std::getline(lines, line);
    std::vector<int> ids;
    while (std::getline(lines, line) &&
           line.find_first_not_of(" 0123456789.e+-") == std::string::npos && !line.empty()) {
      std::istringstream fields(line);
      int id = 0;
      fields >> id;
      ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 4u) << forces;
    // The hexahedra of the element block of "post_geom": id, then type 308.
    std::istringstream geometryLines(geometry.substr(geometry.find("CONC")));
    std::vector<int> cells;
    while (std::getline(geometryLines, line)) {
      std::istringstream fields(line);
      int id = 0, type = 0;
      if (fields >> id >> type && type == 308) cells.push_back(id);
    }
    ASSERT_GE(cells.size(), 4u);
    EXPECT_EQ(std::vector<int>(cells.end() - 4, cells.end()), ids);
  }
}

}  // namespace
