#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// A Bn = 0 or Ht = 0 plane acts on the outer surface of the model only. Where a cut
// between domains lies on such a plane, the cut stays a cut: the model divided into
// blocks along any axis or by METIS gives the field of the one-domain run.

namespace {

using vxtest::RunDirectory;

// The native mesh text of the hexahedral cells of three axes whose material by the
// cell's centre is not 0 (only the nodes of those cells are written).
std::string cell_mesh(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z,
                      const std::function<int(double, double, double)>& material) {
  const size_t nx = x.size(), ny = y.size();
  std::vector<int> number(nx * ny * z.size(), 0);
  const auto node = [&](size_t i, size_t j, size_t k) -> int& {
    return number[i + nx * (j + ny * k)];
  };
  std::ostringstream cells;
  int count = 0;
  for (size_t k = 0; k + 1 < z.size(); ++k) {
    for (size_t j = 0; j + 1 < y.size(); ++j) {
      for (size_t i = 0; i + 1 < x.size(); ++i) {
        const int m = material((x[i] + x[i + 1]) / 2, (y[j] + y[j + 1]) / 2, (z[k] + z[k + 1]) / 2);
        if (m == 0) continue;
        cells << ++count << " 308 " << m;
        for (const auto& [di, dj, dk] : {std::array<size_t, 3>{0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                         {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}) {
          node(i + di, j + dj, k + dk) = 1;
          cells << ' ' << 1 + static_cast<long>(i + di + nx * (j + dj + ny * (k + dk)));
        }
        cells << '\n';
      }
    }
  }
  std::ostringstream text;
  text.precision(17);
  text << "GRID\n";
  for (size_t k = 0; k < z.size(); ++k) {
    for (size_t j = 0; j < ny; ++j) {
      for (size_t i = 0; i < nx; ++i) {
        if (node(i, j, k)) {
          text << 1 + i + nx * (j + ny * k) << ' ' << x[i] << ' ' << y[j] << ' ' << z[k] << '\n';
        }
      }
    }
  }
  text << "      -1\nCONC\n" << cells.str() << "      -1\n";
  return text.str();
}

std::vector<double> even(double from, double to, int cells) {
  std::vector<double> points;
  for (int k = 0; k <= cells; ++k) points.push_back(from + (to - from) * k / cells);
  return points;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin() + 1, b.end());
  return a;
}

// The cube example: a magnet cube of 40 mm (material 1) in an air
// box of 320 mm (material 2), 8 x 8 x 6 cells. Cut into 2 blocks along an axis, the cut
// lies on the plane 0 of that axis; into 3 blocks along z, on z = -0.02 and z = 0.02.
std::string cube_mesh() {
  const std::vector<double> side = joined(joined(even(-0.16, -0.02, 3), even(-0.02, 0.02, 2)),
                                          even(0.02, 0.16, 3));
  const std::vector<double> height = joined(joined(even(-0.16, -0.02, 2), even(-0.02, 0.02, 2)),
                                            even(0.02, 0.16, 2));
  return cell_mesh(side, side, height, [](double x, double y, double z) {
    return std::fabs(x) < 0.02 && std::fabs(y) < 0.02 && std::fabs(z) < 0.02 ? 1 : 2;
  });
}

// A stepped body: the box x, y in (-0.16, 0.16), z in (0, 0.16) on the half box x < 0,
// z in (-0.16, 0), with a magnet (material 1) of 2 x 2 x 1 cells over the step's corner.
// The plane z = 0 holds the outer face of the step (x > 0) and runs inside the body for
// x < 0, where the cut of 2 blocks along z lies (both halves hold 128 cells).
std::string step_mesh() {
  return cell_mesh(even(-0.16, 0.16, 8), even(-0.16, 0.16, 4),
                   joined(even(-0.16, 0.0, 8), even(0.0, 0.16, 4)),
                   [](double x, double y, double z) {
                     if (x > 0.0 && z < 0.0) return 0;
                     return std::fabs(x) < 0.04 && std::fabs(y) < 0.04 && z > 0.0 && z < 0.04
                                ? 1
                                : 2;
                   });
}

// A linear magnetostatic run of "pre_geom" with the mesh card `meshCard`, the far
// boundary `far` (0 Bn = 0, 1 Ht = 0), the Bn = 0 and Ht = 0 plane blocks (count card and
// rows), and the flux density of the elements to "magnetic" in the wide format. The magnet
// (mu0 M = 1 T) points along (0.48, 0.36, 0.8), so that no plane of the axes is a plane of
// symmetry of the field: a plane that acted on a cut would change it.
std::string plane_input(const std::string& meshCard, int far, const std::string& bn0,
                        const std::string& ht0) {
  return "* symmetry planes on cuts\nr9.0 0\n1 1\n1 1 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0\n"
         "0 0 0 0 0 0\n1 1 0 0 0 0 1\n1e-12 1.03 1.5 100000 2 0 0 0\n1.0e-3 1.0 20 0 0 0 0 0\n"
         "2 3 0\n0 0 0 0\n1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n" +
         meshCard +
         "\n2 1 1 0 0 2 0 0 0\n1 0 1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n"
         "0 0.0 0\nCOORDINATE 0\n" +
         std::to_string(far) + "\n1.0e-6\n" + bn0 + "\n" + ht0 +
         "\n0\n0 0 0 0 0.0 0 0\n2 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"
         "SOURCE\nMAGNET 1 1 1 0\n1 0 0.48 0.36 0.8\nEND\n1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
}

// gmsh's tetrahedra of the example's cube in its air box (magnet 1, air 2), as ABAQUS
// input: their cuts by METIS run partly along the faces of the magnet.
std::string gmsh_cube(const RunDirectory& folder) {
  const std::string geo = vxtest::source_path("tests/postfile/meshes/cube_in_air.geo");
  const std::string command = "gmsh -3 " + geo + " -format inp -o " +
                              folder.File("cube.inp") + " > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "gmsh (Debian's package gmsh) failed: " << command;
    return "";
  }
  return folder.Read("cube.inp");
}

// The mesh card (INPUT_MESH_FILE `format`) and the process count of a cut: "1" one
// domain, "z3" three blocks along z (likewise x, y), "m2" METIS into two.
std::pair<std::string, int> mesh_card(int format, const std::string& cut) {
  const std::string file = std::to_string(format) + " 0 ";
  if (cut == "1") return {file + "1 0 0 0 0 0 0", 1};
  const int n = cut[1] - '0';
  if (cut[0] == 'm') return {file + std::to_string(n) + " 0 1 0 0 0 0", n};
  const std::string counts = cut[0] == 'x'   ? std::to_string(n) + " 1 1"
                             : cut[0] == 'y' ? "1 " + std::to_string(n) + " 1"
                                             : "1 1 " + std::to_string(n);
  return {file + std::to_string(n) + " 0 2 0 " + counts, n};
}

// A run's element flux densities over all its processes, by the element's centre (to
// 0.1 um, from "post_geom"): the element ids of a divided mesh differ from one run to
// the next, their centres do not.
using Centre = std::array<long long, 3>;
using Field = std::map<Centre, std::array<double, 3>>;

Field element_field(const RunDirectory& dir, int processes) {
  Field field;
  for (int p = 0; p < processes; ++p) {
    std::map<int, std::array<double, 3>> b;
    for (const auto& [id, values] : vxtest::noryx_block_lines(dir.Read("magnetic", p), "EVAL")) {
      if (values.size() >= 3) b[id] = {values[0], values[1], values[2]};
    }
    std::istringstream geometry(dir.Read("post_geom", p));
    std::string line;
    std::getline(geometry, line);
    std::map<int, std::array<double, 3>> nodes;
    while (std::getline(geometry, line) && line.rfind("CONC", 0) != 0) {
      std::istringstream row(line);
      int id = 0;
      std::array<double, 3> x{};
      if (row >> id >> x[0] >> x[1] >> x[2]) nodes[id] = x;
    }
    for (int element = 0, type = 0, material = 0; geometry >> element && element != -1;) {
      geometry >> type >> material;
      std::array<double, 3> sum{};
      for (int k = 0, id = 0; k < type % 100 && geometry >> id; ++k) {
        for (int c = 0; c < 3; ++c) sum[c] += nodes[id][c];
      }
      Centre centre;
      for (int c = 0; c < 3; ++c) centre[c] = std::llround(sum[c] / (type % 100) * 1e7);
      EXPECT_EQ(b.count(element), 1u) << "element " << element << " of process " << p;
      field[centre] = b[element];
    }
  }
  return field;
}

double largest(const Field& field) {
  double top = 0.0;
  for (const auto& [centre, b] : field) top = std::max(top, std::hypot(b[0], b[1], b[2]));
  return top;
}

// The largest component difference of two fields over the same elements, relative to
// the largest |B| of a.
double difference(const Field& a, const Field& b) {
  if (a.size() != b.size()) return INFINITY;
  double worst = 0.0;
  for (const auto& [centre, value] : a) {
    const auto other = b.find(centre);
    if (other == b.end()) return INFINITY;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(other->second[c] - value[c]));
  }
  return worst / largest(a);
}

struct RunOutcome {
  int exitCode = -1;
  Field field;
};

// A mesh file: its name and INPUT_MESH_FILE format, and its text.
struct MeshFile {
  std::string name;
  int format;
  std::string text;
};

RunOutcome run_model(const MeshFile& mesh, const std::string& cut, int far,
                     const std::string& bn0, const std::string& ht0) {
  const auto [card, processes] = mesh_card(mesh.format, cut);
  RunDirectory dir;
  dir.Write("input", plane_input(card, far, bn0, ht0));
  dir.Write(mesh.name, mesh.text);
  if (processes > 1) dir.PrepareSiblings(processes, {"input", mesh.name});
  RunOutcome outcome;
  outcome.exitCode = vxtest::run_program(dir.Dir(), processes, {}).exitCode;
  if (outcome.exitCode == 0) outcome.field = element_field(dir, processes);
  return outcome;
}

// One model with its planes: the one-domain run and every cut give one field.
struct PlaneCase {
  enum Model { cube, step, tetrahedra };
  const char* name;
  Model model;
  int far;          // far boundary: 0 Bn = 0, 1 Ht = 0
  const char* bn0;  // the plane blocks: count card and rows
  const char* ht0;
  std::vector<std::string> cuts;
  // The planes hold outer facets: without them the field differs.
  bool planesAct;
};

class SymmetryPlaneCut : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(SymmetryPlaneCut, EveryCutGivesTheOneDomainField) {
  const PlaneCase& c = GetParam();
  RunDirectory folder;
  const MeshFile mesh = c.model == PlaneCase::tetrahedra
                            ? MeshFile{"pre_geom.inp", 7, gmsh_cube(folder)}
                            : MeshFile{"pre_geom", 2, c.model == PlaneCase::step ? step_mesh()
                                                                                  : cube_mesh()};
  const RunOutcome one = run_model(mesh, "1", c.far, c.bn0, c.ht0);
  ASSERT_EQ(one.exitCode, 0);
  ASSERT_FALSE(one.field.empty());
  for (const std::string& cut : c.cuts) {
    SCOPED_TRACE(cut);
    const RunOutcome divided = run_model(mesh, cut, c.far, c.bn0, c.ht0);
    ASSERT_EQ(divided.exitCode, 0);
    EXPECT_LT(difference(one.field, divided.field), 1e-8);
  }
  const RunOutcome without = run_model(mesh, "1", c.far, "0", "0");
  ASSERT_EQ(without.exitCode, 0);
  if (c.planesAct) {
    EXPECT_GT(difference(one.field, without.field), 1e-2);
  } else {
    EXPECT_LT(difference(one.field, without.field), 1e-8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, SymmetryPlaneCut,
    ::testing::Values(
        PlaneCase{"Bn0InsideOnCuts", PlaneCase::cube, 0, "1\n0 0 1 0.0", "0", {"z2", "x2", "m2", "m3"}, false},
        PlaneCase{"Ht0InsideOnCuts", PlaneCase::cube, 0, "0", "1\n0 0 1 0.0", {"z2", "y2", "m2", "m3"}, false},
        PlaneCase{"Bn0OnTwoCutsOfThreeBlocks", PlaneCase::cube, 0, "2\n0 0 1 0.02\n0 0 -2 0.02", "0",
                  {"z3", "x3", "m4"}, false},
        PlaneCase{"Ht0OnTwoCutsOfThreeBlocks", PlaneCase::cube, 0, "0", "2\n0 0 1 0.02\n0 0 -2 0.02",
                  {"z3", "y3", "m4"}, false},
        PlaneCase{"Bn0TurnedNormalOnCut", PlaneCase::cube, 0, "1\n-1 0 0 0.0", "0", {"x2", "z2"}, false},
        PlaneCase{"Bn0OnStepAndCut", PlaneCase::step, 1, "1\n0 0 1 0.0", "0", {"z2", "x2", "m3"}, true},
        PlaneCase{"Ht0OnStepAndCut", PlaneCase::step, 0, "0", "1\n0 0 1 0.0", {"z2", "x2", "m3"},
                  true},
        PlaneCase{"Bn0OnMagnetFaceOfTetrahedra", PlaneCase::tetrahedra, 0, "1\n0 0 1 0.02", "0",
                  {"m2", "m4"}, false},
        PlaneCase{"Ht0OnMagnetFaceOfTetrahedra", PlaneCase::tetrahedra, 0, "0", "1\n1 0 0 -0.02",
                  {"m2", "m4"}, false}),
    [](const ::testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

}  // namespace
