#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "box_meshes.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

// Bodies whose material has axes of its own (an anisotropic permeability tensor, a
// lamination, a curve along one axis), moved rigidly by a mesh deformation
// (DISPLACEMENT 3): the body's axes turn with it, so a run that reads the mesh as it
// stands and turns it with the deformation gives the results of a run that reads the
// mesh already turned, its material systems turned alike.
namespace {

using vxtest::energy_rows;
using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double pi = 3.14159265358979323846;

// What sits in the air box: 0 a magnet cube with the permeability tensor (3, 1, 1) in
// system 1, 1 the same with system 1 cylindrical about an axis off the magnet's centre,
// 2 an isotropic magnet beside a laminated iron block (a B-H curve, packing 0.9, the
// sheets' normal across the block), 3 the magnet beside an iron block with a curve
// along system 1's x and constant permeabilities along y and z. The magnet's
// magnetisation (1, 0.3, 0.2) T is given in system 1; 2 and 3 are nonlinear runs.
enum Body { anisotropic_magnet, cylindrical_magnet, laminated_iron, anisotropic_iron };

struct TurnCase {
  Body body;
  double axis[3];   // the turn's axis
  double point[3];  // a point of the axis (m)
  double degrees;
  int processes;
  int matPoints;  // MAT_POINTS: the material once per element (0) or at every point (1)
};

void PrintTo(const TurnCase& c, std::ostream* out) {
  static const char* const bodies[] = {"anisotropic magnet", "magnet, cylindrical system",
                                       "laminated iron", "anisotropic iron"};
  *out << bodies[c.body] << ", " << c.degrees << " degrees about (" << c.axis[0] << ", "
       << c.axis[1] << ", " << c.axis[2] << ") through (" << c.point[0] << ", " << c.point[1]
       << ", " << c.point[2] << "), " << c.processes << " processes, MAT_POINTS " << c.matPoints;
}

// A rigid move x -> R (x - p) + p: the turn by an angle about an axis through p.
struct Turn {
  double R[3][3];
  double p[3];

  Turn(const double* axis, const double* point, double degrees) {
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double u[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    for (int i = 0; i < 3; ++i) {
      p[i] = point[i];
      for (int j = 0; j < 3; ++j) R[i][j] = (i == j ? c : 0.0) + (1 - c) * u[i] * u[j];
    }
    R[0][1] -= s * u[2];
    R[0][2] += s * u[1];
    R[1][0] += s * u[2];
    R[1][2] -= s * u[0];
    R[2][0] -= s * u[1];
    R[2][1] += s * u[0];
  }
  std::vector<double> Point(const double* x) const {
    std::vector<double> y(3);
    for (int i = 0; i < 3; ++i) {
      y[i] = p[i];
      for (int j = 0; j < 3; ++j) y[i] += R[i][j] * (x[j] - p[j]);
    }
    return y;
  }
  std::vector<double> Vector(int column) const {
    return {R[0][column], R[1][column], R[2][column]};
  }
};

// The model's native mesh: an air box of 160 mm, the magnet cube of 40 mm in its middle
// (material 1), with an iron block (material 3) beside it for the iron bodies; every
// node moved by `turn` when not null.
std::string mesh(Body body, const Turn* turn) {
  const std::vector<double> x = vxtest::axis({-0.08, -0.02, 0.02, 0.08}, {4, 4, 4});
  const bool iron = body == laminated_iron || body == anisotropic_iron;
  const std::string text =
      vxtest::box_mesh(x, x, x, [iron](double cx, double cy, double cz) {
        const bool inner = std::fabs(cy) < 0.02 && std::fabs(cz) < 0.02;
        if (inner && std::fabs(cx) < 0.02) return 1;
        return iron && inner && cx > 0.02 && cx < 0.05 ? 3 : 2;
      });
  if (!turn) return text;
  std::istringstream in(text);
  std::string out, line;
  bool nodes = false;
  while (std::getline(in, line)) {
    int id = 0;
    double p[3];
    if (line == "GRID") {
      nodes = true;
    } else if (nodes && std::sscanf(line.c_str(), "%d %lf %lf %lf", &id, &p[0], &p[1], &p[2]) == 4) {
      const std::vector<double> q = turn->Point(p);
      char moved[120];
      std::snprintf(moved, sizeof moved, "%d %.17g %.17g %.17g", id, q[0], q[1], q[2]);
      line = moved;
    } else {
      nodes = false;
    }
    out += line + "\n";
  }
  return out;
}

std::string numbers(const std::vector<double>& v) {
  char text[120];
  std::snprintf(text, sizeof text, "%.17g %.17g %.17g", v[0], v[1], v[2]);
  return text;
}

// The run's input. The plain run reads the mesh turned and system 1 turned alike: its
// axes, and its origin for the cylindrical system. The deforming run (DISPLACEMENT 3)
// reads the mesh as it stands with system 1 global; its one step at t = 1 s takes the
// global motion's value 1, POSITION1, where "deform_mesh" places every node turned, the
// magnet and the iron rigid, the air deformable. Both report forces, magnetisations and
// the energy table.
std::string input(const TurnCase& c, const Turn* turn) {
  const double origin[3] = {0.01, 0.005, 0.0};
  std::vector<double> ex = {1, 0, 0}, ez = {0, 0, 1};
  std::vector<double> o(origin, origin + 3);
  if (turn) {
    ex = turn->Vector(0);
    ez = turn->Vector(2);
    o = turn->Point(origin);
  }
  const bool iron = c.body == laminated_iron || c.body == anisotropic_iron;
  const std::string n = std::to_string(c.processes);
  std::string text = "* a body with axes of its own, turned\nr9.0 0\n1 1\n1 1 0\n";
  text += std::string("1 0 0 0 ") + (turn ? "0 " : "3 ") + (iron ? "1" : "0") + " 0 0\n";
  text += "0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 " + n + "\n";
  text += "1.0e-11 1.03 1.5 100 2 0 0 0\n1.0e-6 1.0 40 1 0 0 0 0\n";
  text += "2 3 " + std::to_string(c.matPoints) + "\n0 0 0 0\n1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n";
  text += "2 0 " + n + " 0 " + (c.processes > 1 ? "1" : "0") + " 0 0 0 0\n";
  text += "2 1 1 0 0 2 0 0 0\n1 0 1 0 1 0 0 0 1 0 0 0\n0 0 0 0 0 0\n0 0 0 0\n0 1 1 0\n0 0.0 0\n";
  text += "COORDINATE 1\n1 ";
  text += c.body == cylindrical_magnet ? "2 " + numbers(o) : std::string("1 0 0 0");
  text += " 0 0 0\n" + numbers(ex) + "\n" + numbers(ez) + "\n";
  text += "0\n1.0e-6\n0\n0\n0\n0 0 0 0 0.0 0 0\n";
  text += iron ? "3 0 0\n" : "2 0 0\n";
  text += iron ? "1 0 0 0.0 1.0 1.0 0 0\n" : "1 0 0 0.0 -1.0 1.0 0 0\n1 3.0 1.0 1.0\n";
  text += "2 0 0 0.0 1.0 1.0 0 0\n";
  if (c.body == laminated_iron) text += "3 0 1 0.0 1.0 0.9 0 0\n1 0.6 0.8 0.0\n";
  if (c.body == anisotropic_iron) text += "3 0 0 0.0 1.0 1.0 1 0\n1 1 0 0 0 20 5\n";
  text += "SOURCE\nMAGNET 1 1 1 0\n1 1 1.0 0.3 0.2\nEND\n";
  if (turn) {
    text += "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
  } else {
    text += "2\n1 0\n1.0 0 0 0 0 0 0\n0 0\n2 0\n0 1.0 0 0 0 0 0\n0 0\n";
    text += "MOTION 1\n1 2 0 0 0 0\n1\n";
    text += iron ? "0 1 2 1 0 0\n1 3\n2\n" : "0 1 1 1 0 0\n1\n2\n";
  }
  if (iron) {
    text += "1 0 0\n1 7 0 0.0\n0 0\n100 0.5\n200 1.0\n500 1.4\n1000 1.6\n5000 1.8\n20000 1.9\n";
  }
  return text;
}

// The node block of a post geometry: the positions file of the nodes as it holds them.
std::string grid_block(const std::string& geometry) {
  const size_t from = geometry.find("GRID");
  const size_t end = geometry.find("-1\n", from);
  if (from == std::string::npos || end == std::string::npos) return {};
  return geometry.substr(from, end + 3 - from);
}

// The case's test name: body, angle, axis, processes and MAT_POINTS.
std::string case_name(const testing::TestParamInfo<TurnCase>& info) {
  static const char* const bodies[] = {"AnisotropicMagnet", "CylindricalMagnet", "LaminatedIron",
                                       "AnisotropicIron"};
  const TurnCase& c = info.param;
  const bool aboutZ = c.axis[0] == 0 && c.axis[1] == 0;
  const bool throughOrigin = c.point[0] == 0 && c.point[1] == 0 && c.point[2] == 0;
  const int degrees = static_cast<int>(c.degrees);
  return std::string(bodies[c.body]) + (degrees < 0 ? "Minus" : "") +
         std::to_string(std::abs(degrees)) + (aboutZ ? "AboutZ" : "AboutTiltedAxis") +
         (throughOrigin ? "" : "OffOrigin") + "On" + std::to_string(c.processes) + "MatPoints" +
         std::to_string(c.matPoints);
}

class TurnedBody : public testing::TestWithParam<TurnCase> {};

// Every element and node vector of the flux densities and forces, and every element
// magnetisation, equals the plain turned run's to 1e-8 of the largest component, and
// the energy tables are the same to every printed digit, on every process. With the
// material taken at every point the linear runs' BH/2 total, the integral of B.H over
// the model, is zero (no currents, Bn = 0 outside), as the weak form makes it. Before
// the axes turned with the body, B of a linear body was right (the matrices were formed
// on the mesh as read) but its forces were off by up to 2.0 of the largest force, its
// magnetisations by 0.7 and the magnet's energy row by a factor 3; a nonlinear body,
// whose Newton matrices are formed where it stands, had B off by 0.2 of the largest.
TEST_P(TurnedBody, HasTheResultsOfThePlainTurnedRun) {
  const TurnCase& c = GetParam();
  const Turn turn(c.axis, c.point, c.degrees);
  RunDirectory plain, deformed;
  plain.Write("input", input(c, &turn));
  plain.Write("pre_geom", mesh(c.body, &turn));
  deformed.Write("input", input(c, nullptr));
  deformed.Write("pre_geom", mesh(c.body, nullptr));
  if (c.processes > 1) {
    plain.PrepareSiblings(c.processes, {"input", "pre_geom"});
    deformed.PrepareSiblings(c.processes, {"input", "pre_geom"});
  }
  ASSERT_EQ(run_program(plain.Dir(), c.processes, {}, 120).exitCode, 0) << plain.Read("stderr");
  // The cut depends on the elements' neighbours only, so each process holds the same
  // nodes in both runs; the plain run's post geometry gives them at their turned places.
  for (int process = 0; process < c.processes; ++process) {
    deformed.Write("deform_mesh", grid_block(plain.Read("post_geom", process)), process);
  }
  ASSERT_EQ(run_program(deformed.Dir(), c.processes, {}, 120).exitCode, 0)
      << deformed.Read("stderr");
  const struct {
    const char* file;
    const char* block;
  } blocks[] = {{"magnetic", "EVAL"},
                {"magnetic", "STRE"},
                {"force", "EVAL"},
                {"force", "STRE"},
                {"magnetization", "EVAL"}};
  for (int process = 0; process < c.processes; ++process) {
    for (const auto& b : blocks) {
      SCOPED_TRACE(std::string(b.file) + " " + b.block + " of process " +
                   std::to_string(process));
      const auto reference = vxtest::element_blocks(plain.Read(b.file, process), b.block);
      const auto got = vxtest::element_blocks(deformed.Read(b.file, process), b.block);
      ASSERT_EQ(reference.size(), 1u);
      ASSERT_EQ(got.size(), 1u);
      ASSERT_EQ(got[0].size(), reference[0].size());
      double largest = 0.0, worst = 0.0;
      int worstId = 0;
      for (const auto& [id, v] : reference[0]) {
        const auto at = got[0].find(id);
        ASSERT_NE(at, got[0].end()) << id;
        ASSERT_GE(v.size(), 3u);
        ASSERT_GE(at->second.size(), 3u);
        for (int k = 0; k < 3; ++k) {
          largest = std::max(largest, std::fabs(v[k]));
          if (std::fabs(at->second[k] - v[k]) > worst) {
            worst = std::fabs(at->second[k] - v[k]);
            worstId = id;
          }
        }
      }
      ASSERT_GT(largest, 0.0);
      EXPECT_LE(worst, 1e-8 * largest) << "id " << worstId << ", largest " << largest;
    }
    // The table prints five digits: two values within 1e-8 may round a unit apart.
    const auto reference = energy_rows(plain.Read("output", process));
    const auto got = energy_rows(deformed.Read("output", process));
    ASSERT_EQ(reference.size(), c.body == anisotropic_magnet || c.body == cylindrical_magnet ? 3u : 4u);
    ASSERT_EQ(got.size(), reference.size());
    double largest = 0.0;
    for (const auto& row : reference) largest = std::max(largest, std::fabs(row[2]));
    for (size_t r = 0; r < reference.size(); ++r) {
      for (int k = 0; k < 3; ++k) {
        const double a = reference[r][k], b = got[r][k];
        EXPECT_NEAR(b, a, 1e-8 * largest + 1e-4 * std::max(std::fabs(a), std::fabs(b)))
            << "energy row " << r + 1 << ", column " << k + 1;
      }
    }
    if (c.matPoints == 1 && reference.size() == 3) {
      EXPECT_LT(got[0][2], -0.1);
      EXPECT_LE(std::fabs(got[2][2]), 1e-10 * std::fabs(got[0][2]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AnisotropicTurnRun, TurnedBody,
    testing::Values(TurnCase{anisotropic_magnet, {0, 0, 1}, {0, 0, 0}, 30, 1, 0},
                    TurnCase{anisotropic_magnet, {0, 0, 1}, {0, 0, 0}, 30, 2, 1},
                    TurnCase{anisotropic_magnet, {0, 0, 1}, {0, 0, 0}, 90, 1, 1},
                    TurnCase{anisotropic_magnet, {0, 0, 1}, {0, 0, 0}, 90, 2, 0},
                    TurnCase{anisotropic_magnet, {0, 0, 1}, {0.03, -0.02, 0}, 30, 1, 1},
                    TurnCase{anisotropic_magnet, {0, 0, 1}, {0.03, -0.02, 0}, 90, 2, 0},
                    TurnCase{anisotropic_magnet, {1, 2, 3}, {0.03, -0.02, 0.01}, 30, 2, 1},
                    TurnCase{anisotropic_magnet, {1, 2, 3}, {0.03, -0.02, 0.01}, 90, 1, 0},
                    TurnCase{anisotropic_magnet, {1, 2, 3}, {0.03, -0.02, 0.01}, -140, 4, 1},
                    TurnCase{cylindrical_magnet, {1, 2, 3}, {0.03, -0.02, 0.01}, 30, 1, 1},
                    TurnCase{cylindrical_magnet, {0, 0, 1}, {0.03, -0.02, 0}, 90, 2, 1},
                    TurnCase{laminated_iron, {0, 0, 1}, {0, 0, 0}, 30, 1, 0},
                    TurnCase{laminated_iron, {1, 2, 3}, {0.03, -0.02, 0.01}, 90, 2, 1},
                    TurnCase{anisotropic_iron, {1, 2, 3}, {0.03, -0.02, 0.01}, 30, 1, 1}),
    case_name);

}  // namespace
