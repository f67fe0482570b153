#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "support/TestSupport.h"

// Magnetic forces of whole runs, checked by hand: magnets of side a = 10 mm and
// remanence 1 T (mu_r 1) in air, meshed into hexahedra and solved by the program; the
// force on a magnet is its force region's row of "output".
namespace {

using vxtest::axis;
using vxtest::box_mesh;
using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double pi = 3.14159265358979323846;
constexpr double mu0 = 4e-7 * pi;
constexpr double a = 0.01;

// The z force (N) of two coaxial cubes of side a, magnetised along z with remanence Br
// (T), whose facing poles are gap (m) apart, on the upper cube (negative: attraction).
// Each pole is a square sheet of magnetic charge +-M (M = Br / mu0); two coaxial sheets
// at distance d attract with mu0 s1 s2 / (4 pi) times the integral over both squares of
// d / |r|^3, which over the differences (u, v) of their points is the integral of
// (a - |u|)(a - |v|) d / (u^2 + v^2 + d^2)^(3/2), here by composite 8-point Gauss rules.
double two_cube_force(double gap, double Br) {
  static const double x[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                              -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                              0.7966664774136267,  0.9602898564975363};
  static const double w[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                              0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                              0.2223810344533745, 0.1012285362903763};
  std::vector<double> p, q;
  const int parts = 32;
  for (int i = 0; i < parts; ++i) {
    const double lo = a * i / parts, hi = a * (i + 1) / parts;
    for (int k = 0; k < 8; ++k) {
      p.push_back(lo + (x[k] + 1) / 2 * (hi - lo));
      q.push_back(w[k] * (hi - lo) / 2);
    }
  }
  const auto sheets = [&](double d) {
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
      for (size_t j = 0; j < p.size(); ++j) {
        const double r2 = p[i] * p[i] + p[j] * p[j] + d * d;
        sum += q[i] * q[j] * (a - p[i]) * (a - p[j]) * d / (r2 * std::sqrt(r2));
      }
    }
    return 4 * sum;
  };
  const double M = Br / mu0;
  const double lower[2][2] = {{-gap / 2, M}, {-gap / 2 - a, -M}};
  const double upper[2][2] = {{gap / 2, -M}, {gap / 2 + a, M}};
  double F = 0.0;
  for (const auto& s : lower) {
    for (const auto& t : upper) F += mu0 / (4 * pi) * s[1] * t[1] * sheets(t[0] - s[0]);
  }
  return F;
}

bool inside_cube(double x, double y, double z, double bottom) {
  return std::fabs(x) < a / 2 && std::fabs(y) < a / 2 && z > bottom && z < bottom + a;
}

// The bundled example's cards on a mesh file of `processes` domains (METIS with more than
// one), B and H at every Gauss point (MAT_POINTS 1), print FORCE_NODAL 2 with one force
// region per magnet material (2 and 3 where the mesh has them), the given plane cards,
// and the magnet cards of materials 1 (and 3) of remanence 1 T along z.
std::string force_input(int processes, const std::string& planes, bool twoMagnets, int stress = 0) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "r9.0 0\n", "r9.0 " + std::to_string(stress) + "\n");
  replace_once(
      input, "\n0 0 1 0 0 0 0 0 0\n",
      "\n2 0 " + std::to_string(processes) + " 0 " + (processes > 1 ? "1" : "0") + " 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  input.erase(from, to - from);
  replace_once(input, "1.0e-8 1.03 1.5 100 2", "1.0e-11 1.2 1.5 2000 2");
  replace_once(input, "MAT_POINTS *\n2 3 0\n", "MAT_POINTS *\n2 3 1\n");
  replace_once(input, "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n",
               std::string("* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 2 0 0\n") +
                   (twoMagnets ? "2\n1\n1\n1\n3\n" : "1\n1\n1\n"));
  replace_once(input, "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n", planes);
  replace_once(input, "1 0 1 0 0 0 0 0 0 0 0 0\n", "1 0 0 0 0 0 0 0 0 0 0 0\n");
  if (twoMagnets) {
    replace_once(input, "\n2 0 0\n* MAT_ID", "\n3 0 0\n* MAT_ID");
    replace_once(input, "2 0 0 0.0 1.0 1.0 0 0\n",
                 "2 0 0 0.0 1.0 1.0 0 0\n3 0 0 0.0 1.0 1.0 0 0\n");
    replace_once(input, "1 0 0 0 1.0\n", "1 0 0 0 1.0\nMAGNET 3 1 1 0\n3 0 0 0 1.0\n");
  }
  return input;
}

// The six values of the row of "output" that begins with label (empty without one).
std::vector<double> row(const std::string& output, const std::string& label) {
  return vxtest::table_row(output, label);
}

struct ForceRun {
  int exitCode = -1;
  std::string stderrText;
  std::vector<std::string> outputs;  // per process
  std::string check;
};

ForceRun run_forces(const std::string& input, const std::string& mesh, int processes) {
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", mesh);
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), processes, {}, 240);
  ForceRun run{result.exitCode, dir.Read("stderr"), {}, dir.Read("check")};
  for (int p = 0; p < processes; ++p) run.outputs.push_back(dir.Read("output", p));
  return run;
}

// One cube 2.5 mm above the plane z = 0 of a box 100 mm x 100 mm x 50 mm, the cells
// refined r times near the cube.
std::string cube_above_plane(int r) {
  const std::vector<double> x =
      axis({-0.05, -0.015, -0.005, 0.005, 0.015, 0.05}, {3 + r, 2 * r, 5 * r, 2 * r, 3 + r});
  const std::vector<double> z =
      axis({0.0, 0.0025, 0.0125, 0.0225, 0.05}, {2 * r, 5 * r, 2 * r, 3 + r});
  return box_mesh(x, x, z, [](double px, double py, double pz) {
    return inside_cube(px, py, pz, 0.0025) ? 1 : 2;
  });
}

const char* const ht0Plane = "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n1\n0 0 1 0\n";
const char* const bn0Plane = "* NO_BN0_PLANES *\n1\n0 0 1 0\n* NO_HT0_PLANES *\n0\n";

// The image of a magnet in an Ht = 0 plane is the magnet itself, in a Bn = 0 plane the
// magnet reversed: a cube 2.5 mm above the plane is pulled down, or pushed up, with the
// force between two cubes 5 mm apart, 6.568 N, within 5 %; the Bn = 0 case's error falls
// as the mesh is refined. The magnet's MAT row of the nodal-force table carries the
// same force as its region, and no sideways force.
TEST(NodalForceRun, AMagnetAboveAMirrorPlaneFeelsItsImage) {
  const double exact = two_cube_force(0.005, 1.0);
  ASSERT_NEAR(exact, -6.568, 0.001);
  const struct {
    const char* planes;
    double sign;
    int r;
  } cases[] = {{ht0Plane, 1.0, 2}, {bn0Plane, -1.0, 2}, {bn0Plane, -1.0, 1}};
  double errors[3] = {};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const ForceRun run =
        run_forces(force_input(1, cases[c].planes, false), cube_above_plane(cases[c].r), 1);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    const std::string& output = run.outputs[0];
    ASSERT_NE(output.find("***   Total NODAL Forces and Torques"), std::string::npos);
    const std::vector<double> region = row(output, "   RGN No.   1");
    const std::vector<double> material = row(output, "   MAT       1");
    ASSERT_EQ(region.size(), 6u) << output;
    ASSERT_EQ(material.size(), 6u) << output;
    const double expected = cases[c].sign * exact;
    errors[c] = std::fabs(region[2] - expected) / std::fabs(expected);
    if (cases[c].r == 2) {
      EXPECT_LT(errors[c], 0.05) << region[2] << " against " << expected;
    }
    EXPECT_NEAR(material[2], region[2], 1e-3 * std::fabs(region[2]));
    EXPECT_LT(std::hypot(region[0], region[1]), 1e-6 * std::fabs(region[2]));
  }
  EXPECT_LT(errors[1], errors[2]);
}

// Two coaxial cubes 5 mm apart in an air box of side 100 mm (Bn = 0 on the box), each a
// force region: they attract each other with 6.568 N within 5 %, the two forces
// opposite. Shifted sideways by a / 2 the upper cube feels a sideways force too, and
// the forces of the two bodies still sum to zero within 3 % of either, their torques
// about the origin within 3 % of a |F| (each body's torque, about 0.01 N m, is a small
// difference of lever terms; on this mesh their sum is 10 % of it, falling as O(h)).
TEST(NodalForceRun, TwoMagnetsAttractEachOtherWithOppositeForcesAndTorques) {
  const double exact = two_cube_force(0.005, 1.0);
  const int r = 2;
  const std::vector<double> z =
      axis({-0.05, -0.0225, -0.0125, -0.0025, 0.0025, 0.0125, 0.0225, 0.05},
           {3 + r, 2 * r, 5 * r, 4 * r, 5 * r, 2 * r, 3 + r});
  const std::vector<double> y =
      axis({-0.05, -0.015, -0.005, 0.005, 0.015, 0.05}, {3 + r, 2 * r, 5 * r, 2 * r, 3 + r});
  const std::vector<double> x = axis({-0.05, -0.015, -0.005, 0.0, 0.005, 0.01, 0.02, 0.05},
                                     {3 + r, 2 * r, 3 * r, 3 * r, 3 * r, 2 * r, 3 + r});
  for (const double shift : {0.0, a / 2}) {
    SCOPED_TRACE(shift);
    const std::string mesh = box_mesh(x, y, z, [shift](double px, double py, double pz) {
      if (inside_cube(px, py, pz, -0.0125)) return 1;
      return inside_cube(px - shift, py, pz, 0.0025) ? 3 : 2;
    });
    const ForceRun run = run_forces(force_input(1, bn0Plane, true), mesh, 1);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    const std::vector<double> lower = row(run.outputs[0], "   RGN No.   1");
    const std::vector<double> upper = row(run.outputs[0], "   RGN No.   2");
    ASSERT_EQ(lower.size(), 6u);
    ASSERT_EQ(upper.size(), 6u);
    if (shift == 0.0) {
      EXPECT_NEAR(upper[2], exact, 0.05 * std::fabs(exact));
      EXPECT_NEAR(lower[2], -exact, 0.05 * std::fabs(exact));
    } else {
      EXPECT_GT(std::fabs(upper[0]), 0.05 * std::fabs(upper[2]));
    }
    const double force = std::sqrt(upper[0] * upper[0] + upper[1] * upper[1] + upper[2] * upper[2]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lower[k] + upper[k], 0.0, 0.03 * force) << k;
      EXPECT_NEAR(lower[3 + k] + upper[3 + k], 0.0, 0.03 * a * force) << k;
    }
  }
}

// The magnet above the Bn = 0 plane cut by METIS into two and four domains, the borders
// running through the force layers: every process prints the same nodal-force and
// region tables, equal to those of one process to their printed digits.
TEST(NodalForceRun, EveryProcessPrintsTheTablesOfOneProcess) {
  const std::string mesh = cube_above_plane(1);
  const ForceRun one = run_forces(force_input(1, bn0Plane, false), mesh, 1);
  ASSERT_EQ(one.exitCode, 0) << one.stderrText;
  const char* const labels[] = {"   MAT       1", " Total        ", "   RGN No.   1"};
  for (int processes : {2, 4}) {
    SCOPED_TRACE(processes);
    const ForceRun run = run_forces(force_input(processes, bn0Plane, false), mesh, processes);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    for (const char* label : labels) {
      SCOPED_TRACE(label);
      const std::vector<double> expected = row(one.outputs[0], label);
      ASSERT_EQ(expected.size(), 6u);
      const double scale =
          std::max({std::fabs(expected[0]), std::fabs(expected[1]), std::fabs(expected[2])});
      for (int p = 0; p < processes; ++p) {
        const std::vector<double> got = row(run.outputs[p], label);
        ASSERT_EQ(got.size(), 6u) << "process " << p;
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(got[k], expected[k], 1e-8 * scale + 1e-5 * std::fabs(expected[k]))
              << "process " << p << ", component " << k;
        }
        EXPECT_EQ(got, row(run.outputs[0], label)) << "process " << p;
      }
    }
  }
}

// The numbers of the table of "output" that starts with head, up to its blank line.
std::vector<double> table_numbers(const std::string& output, const std::string& head) {
  std::vector<double> numbers;
  const size_t from = output.find(head);
  if (from == std::string::npos) return numbers;
  std::istringstream words(output.substr(from, output.find("\n\n", from) - from));
  std::string word;
  while (words >> word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == 0) numbers.push_back(value);
  }
  return numbers;
}

// The magnet above the Bn = 0 plane with two quadrilateral facets of surface materials
// that no card declares (11 and 12) at the corner x = y = -50 mm of the box, which METIS
// leaves to one domain, so that the domains make different face materials: on two and
// three processes every process prints the nodal-force and J x B tables of one process.
TEST(NodalForceRun, FacetsInOneDomainLeaveEveryProcessTheForceTablesOfOneProcess) {
  std::string mesh = cube_above_plane(1);
  const int n = 18;  // nodes along x and along y
  std::ostringstream facets;
  for (int j = 0; j < 2; ++j) {
    const auto id = [n](int jj, int k) { return 1 + n * (jj + n * k); };  // on x = -50 mm
    facets << 900001 + j << " 204 " << 11 + j << ' ' << id(j, 0) << ' ' << id(j + 1, 0) << ' '
           << id(j + 1, 1) << ' ' << id(j, 1) << '\n';
  }
  mesh.insert(mesh.rfind("      -1\n"), facets.str());
  const auto input = [](int processes) {
    std::string text = force_input(processes, bn0Plane, false);
    replace_once(text, "IRON_LOSS *\n0 2 0 0\n", "IRON_LOSS *\n1 2 0 0\n");
    return text;
  };
  const ForceRun one = run_forces(input(1), mesh, 1);
  ASSERT_EQ(one.exitCode, 0) << one.stderrText;
  for (const char* head : {"***   Total NODAL", "***   Total J*B"}) {
    SCOPED_TRACE(head);
    const std::vector<double> expected = table_numbers(one.outputs[0], head);
    ASSERT_GE(expected.size(), 3u);
  }
  for (int processes : {2, 3}) {
    SCOPED_TRACE(processes);
    const ForceRun run = run_forces(input(processes), mesh, processes);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    for (const char* head : {"***   Total NODAL", "***   Total J*B"}) {
      SCOPED_TRACE(head);
      const std::vector<double> expected = table_numbers(one.outputs[0], head);
      double scale = 0.0;
      for (double value : expected) scale = std::max(scale, std::fabs(value));
      for (int p = 0; p < processes; ++p) {
        const std::vector<double> got = table_numbers(run.outputs[p], head);
        ASSERT_EQ(got.size(), expected.size()) << "process " << p;
        for (size_t k = 0; k < got.size(); ++k) {
          EXPECT_NEAR(got[k], expected[k], 1e-8 * scale + 1e-5 * std::fabs(expected[k]))
              << "process " << p << ", number " << k;
        }
      }
    }
  }
}

// The cube above the Bn = 0 plane z = 0 meshed whole, mirror-symmetric about x = 0,
// and as its half x >= 0 with Bn = 0 on x = 0 too: the symmetry factors make the half's
// magnet row and total the halves of the whole model's in their mirror-even components
// (Fy, Fz, Mx), to the printed digits.
TEST(NodalForceRun, AHalfModelOnASymmetryPlaneGivesHalfTheForces) {
  const std::vector<double> whole =
      axis({-0.05, -0.015, -0.005, 0.0, 0.005, 0.015, 0.05}, {3, 2, 2, 2, 2, 3});
  const std::vector<double> half = axis({0.0, 0.005, 0.015, 0.05}, {2, 2, 3});
  const std::vector<double> z = axis({0.0, 0.0025, 0.0125, 0.0225, 0.05}, {2, 4, 2, 3});
  // The cube shifted by a / 5 along y, so that it has a torque about x.
  const auto cube = [](double px, double py, double pz) {
    return inside_cube(px, py - a / 5, pz, 0.0025) ? 1 : 2;
  };
  const std::vector<double> yShifted =
      axis({-0.05, -0.015, -0.003, 0.007, 0.017, 0.05}, {3, 2, 4, 2, 3});
  const ForceRun full =
      run_forces(force_input(1, bn0Plane, false), box_mesh(whole, yShifted, z, cube), 1);
  const ForceRun part = run_forces(
      force_input(1, "* NO_BN0_PLANES *\n2\n0 0 1 0\n1 0 0 0\n* NO_HT0_PLANES *\n0\n", false),
      box_mesh(half, yShifted, z, cube), 1);
  ASSERT_EQ(full.exitCode, 0) << full.stderrText;
  ASSERT_EQ(part.exitCode, 0) << part.stderrText;
  for (const char* label : {"   MAT       1", " Total        "}) {
    SCOPED_TRACE(label);
    const std::vector<double> f = row(full.outputs[0], label);
    const std::vector<double> h = row(part.outputs[0], label);
    ASSERT_EQ(f.size(), 6u);
    ASSERT_EQ(h.size(), 6u);
    ASSERT_GT(std::fabs(f[3]), 1e-3 * a * std::fabs(f[2]));
    for (int k : {1, 2, 3})
      EXPECT_NEAR(h[k], f[k] / 2, 2e-5 * std::fabs(f[2]) * (k == 3 ? a : 1.0)) << k;
  }
}

// The values of the lines of one block ("EVAL": elements, "STRE": nodes) of a Noryx
// result file, one vector per line (the id left out).
std::vector<std::vector<double>> block_lines(const std::string& text, const std::string& head) {
  std::vector<std::vector<double>> lines;
  for (auto& line : vxtest::noryx_block_lines(text, head)) lines.push_back(line.second);
  return lines;
}

// The result files of the cube above the Bn = 0 plane with FORCE_NODAL -1 and
// MAGNETIZATION 1: the NFOR node lines are the node forces divided by their symmetry
// factors, so they add up to the table's total, and its element lines (the force-bearing
// elements' shares) to the magnet's row; the MAGNET lines are the magnet's elements, each
// with its M of 1 T along z (mu_r 1: no line for the air).
TEST(NodalForceRun, TheForceAndMagnetisationResultsOfAStep) {
  std::string input = force_input(1, bn0Plane, false);
  replace_once(input, "1 0 0 0 0 0 0 0 0 0 0 0\n", "1 0 0 0 -1 0 0 0 1 0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", cube_above_plane(1));
  const auto result = run_program(dir.Dir(), 1, {}, 240);
  ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
  EXPECT_EQ(dir.Read("check").find("skipped"), std::string::npos);
  const std::string output = dir.Read("output");
  const std::vector<double> total = row(output, " Total        ");
  const std::vector<double> magnet = row(output, "   MAT       1");
  ASSERT_EQ(total.size(), 6u);
  ASSERT_EQ(magnet.size(), 6u);

  const std::string force = dir.Read("force");
  const auto sum_z = [](const std::vector<std::vector<double>>& lines) {
    double z = 0.0;
    for (const auto& v : lines) {
      EXPECT_EQ(v.size(), 4u);
      EXPECT_GT(v[3], 0.0) << "zero vectors are skipped";
      z += v[2];
    }
    return z;
  };
  const auto nodes = block_lines(force, "STRE");
  const auto elements = block_lines(force, "EVAL");
  ASSERT_FALSE(nodes.empty());
  ASSERT_FALSE(elements.empty());
  EXPECT_NEAR(sum_z(nodes), total[2], 1e-3 * std::fabs(total[2]));
  EXPECT_NEAR(sum_z(elements), magnet[2], 1e-3 * std::fabs(magnet[2]));

  const auto magnetisation = block_lines(dir.Read("magnetization"), "EVAL");
  ASSERT_EQ(magnetisation.size(), 125u);
  for (const auto& M : magnetisation) {
    ASSERT_EQ(M.size(), 4u);
    EXPECT_NEAR(M[0], 0.0, 1e-5);
    EXPECT_NEAR(M[1], 0.0, 1e-5);
    EXPECT_NEAR(M[2], 1.0, 1e-5);
  }
}

// With the stress switch of the first head card the run makes the stress unknowns at
// its first nodal-force output and says once, in "check" and "output", that no elastic
// solution follows.
TEST(NodalForceRun, TheStressSwitchMakesTheStressUnknownsOnce) {
  const ForceRun run = run_forces(force_input(1, bn0Plane, false, 1), cube_above_plane(1), 1);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string note = "no elastic solution is computed";
  for (const std::string* text : {&run.check, &run.outputs[0]}) {
    const size_t at = text->find(note);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text->find(note, at + 1), std::string::npos);
  }
}

// With the stress switch but neither FORCE_NODAL switch the stress analysis has no
// loads: "check" and "output" say once that no stress result is formed, and why.
TEST(NodalForceRun, TheStressSwitchWithoutNodalForcesSaysWhyNoStressResultIsFormed) {
  std::string input = force_input(1, bn0Plane, false, 1);
  replace_once(input,
               "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 2 0 0\n1\n1\n1\n",
               "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 0 0 0\n");
  const ForceRun run = run_forces(input, cube_above_plane(1), 1);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string note =
      "**** The stress analysis forms no stress result: its loads are the nodal forces, which "
      "neither FORCE_NODAL switch asks for. ****\n";
  for (const std::string* text : {&run.check, &run.outputs[0]}) {
    const size_t at = text->find(note);
    ASSERT_NE(at, std::string::npos) << *text;
    EXPECT_EQ(text->find(note, at + 1), std::string::npos);
    EXPECT_EQ(text->find("no elastic solution is computed"), std::string::npos);
  }
}

// The magnet above the mirror plane with a gap facet (face material 5, TYPE 2) in the air
// under it. The nodal forces leave the gap elements out, so the run refuses them; a second
// run that takes its meshes from the first one's "mesh_data" (PRE_PROCESSING 0) has the
// same gap elements and is refused the same way, on one and on two processes.
TEST(NodalForceRun, GapElementsRefuseNodalForcesAlsoWhenTheMeshesComeFromAnEarlierRun) {
  std::string mesh = cube_above_plane(1);
  const size_t end = mesh.rfind("      -1\n");
  ASSERT_NE(end, std::string::npos);
  // The face between the two lowest air cells at the corner x = y = -0.05 m, on the
  // second node layer (z = 1.25 mm) of the 18 x 18 nodes per layer.
  mesh.insert(end, "900001 204 5 325 326 344 343\n");
  const std::string refusal =
      "**** Nodal forces of a model with gap elements are not available. The nodal forces "
      "leave out the force on a gap element";
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    std::string input = force_input(processes, bn0Plane, false);
    replace_once(input, "\n2 0 0\n* MAT_ID", "\n2 0 1\n* MAT_ID");
    replace_once(input, "2 0 0 0.0 1.0 1.0 0 0\n", "2 0 0 0.0 1.0 1.0 0 0\n5 2 0.0 1.0 0.001 0\n");
    RunDirectory dir;
    dir.Write("input", input);
    dir.Write("pre_geom", mesh);
    if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
    // Every process refuses; the first to stop ends the others before they may write.
    const auto stderrs = [&] {
      std::string all;
      for (int p = 0; p < processes; ++p) all += dir.Read("stderr", p);
      return all;
    };
    const auto first = run_program(dir.Dir(), processes, {}, 240);
    EXPECT_EQ(first.exitCode, 1) << first.err;
    ASSERT_NE(stderrs().find(refusal), std::string::npos) << stderrs();
    ASSERT_TRUE(dir.Exists("mesh_data"));
    replace_once(input, "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n",
                 "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n0 1\n");
    for (int p = 0; p < processes; ++p) {
      dir.Write("input", input, p);
      std::remove(dir.File("stderr", p).c_str());
    }
    const auto second = run_program(dir.Dir(), processes, {}, 240);
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_NE(stderrs().find(refusal), std::string::npos) << stderrs();
  }
}

}  // namespace

namespace {

// A copper bar of section 10 mm x 10 mm (material 3, 10 columns of 1 A: 10 A along z)
// from wall to wall of a box with Bn = 0, beside a magnet cube of side a (material 1)
// magnetised along x (remanence 1 T): the bar feels the magnet's field. The print
// switches FORCE_J_B 1 and FORCE_NODAL 2, the file switch FORCE_J_B -1.
std::string bar_input(int processes) {
  std::string input = force_input(processes, "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n", false);
  replace_once(input, "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 2 0 0\n",
               "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n1 2 0 0\n");
  replace_once(input, "1 0 0 0 0 0 0 0 0 0 0 0\n", "1 0 0 -1 0 0 0 0 0 0 0 0\n");
  replace_once(input, "\n2 0 0\n* MAT_ID", "\n3 0 0\n* MAT_ID");
  replace_once(input, "2 0 0 0.0 1.0 1.0 0 0\n", "2 0 0 0.0 1.0 1.0 0 0\n3 0 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "1 0 0 0 1.0\n", "1 0 1.0 0 0\nELMCUR 2 1 0 0\n3 1 2 1.0 5.8e7\n");
  return input;
}

std::string bar_mesh() {
  const std::vector<double> x = axis({-0.05, -0.015, -0.005, 0.005, 0.015, 0.05}, {3, 2, 5, 2, 3});
  const std::vector<double> y =
      axis({-0.05, -0.015, -0.005, 0.005, 0.01, 0.02, 0.05}, {3, 2, 5, 2, 2, 3});
  const std::vector<double> z = axis({-0.04, -0.015, -0.005, 0.005, 0.015, 0.04}, {3, 2, 5, 2, 3});
  return box_mesh(x, y, z, [](double px, double py, double pz) {
    if (std::fabs(px) < a / 2 && py > 0.01 && py < 0.02) return 3;
    return inside_cube(px, py, pz, -a / 2) ? 1 : 2;
  });
}

// The J x B table of an output, from its title to its empty line.
std::string jxb_table(const std::string& output) {
  const size_t at = output.find("***   Total J*B Forces");
  if (at == std::string::npos) return "";
  return output.substr(at, output.find("\n\n", at) - at + 1);
}

}  // namespace

// The bar beside the magnet: its J x B row (the Lorentz force on its current in the
// solved field) is the whole J x B total, agrees within 3 % with the bar's row of the
// nodal forces (virtual work on the same bar), and the LFOR element lines add up to it. Cut by
// METIS into two and four domains, every process prints the table of one process, to the solver's
// tolerance.
TEST(JxBForceRun, ABarBesideAMagnetFeelsTheForceOfVirtualWork) {
  const std::string mesh = bar_mesh();
  RunDirectory dir;
  dir.Write("input", bar_input(1));
  dir.Write("pre_geom", mesh);
  const auto result = run_program(dir.Dir(), 1, {}, 240);
  ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
  EXPECT_EQ(dir.Read("check").find("skipped"), std::string::npos);
  const std::string output = dir.Read("output");
  const std::string table = jxb_table(output);
  const std::vector<double> bar = row(table, "   MAT       3");
  const std::vector<double> total = row(table, " Total          ");
  ASSERT_EQ(bar.size(), 6u) << output;
  ASSERT_EQ(total.size(), 6u);
  const std::vector<double> nodalBar = row(output, "   MAT       3");
  ASSERT_EQ(nodalBar.size(), 6u);
  const double size = std::hypot(bar[0], bar[1], bar[2]);
  EXPECT_GT(size, 1e-3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(total[k], bar[k]);
    EXPECT_NEAR(nodalBar[k], bar[k], 0.03 * size);
  }
  double sum[3] = {0, 0, 0};
  const auto elements = block_lines(dir.Read("force_J_B"), "EVAL");
  EXPECT_EQ(elements.size(), 5u * 2u * 15u);
  for (const auto& F : elements) {
    for (int k = 0; k < 3; ++k) sum[k] += F[k];
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k], bar[k], 1e-4 * size);

  for (int processes : {2, 4}) {
    SCOPED_TRACE(processes);
    RunDirectory cut;
    cut.Write("input", bar_input(processes));
    cut.Write("pre_geom", mesh);
    cut.PrepareSiblings(processes, {"input", "pre_geom"});
    const auto split = run_program(cut.Dir(), processes, {}, 240);
    ASSERT_EQ(split.exitCode, 0) << cut.Read("stderr");
    const std::string first = jxb_table(cut.Read("output", 0));
    for (const char* label : {"   MAT       3", " Total          "}) {
      const std::vector<double> expected = row(table, label);
      const std::vector<double> got = row(first, label);
      ASSERT_EQ(got.size(), 6u) << first;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-8 * size + 1e-5 * std::fabs(expected[k]));
    }
    for (int p = 1; p < processes; ++p) EXPECT_EQ(jxb_table(cut.Read("output", p)), first) << p;
  }
}
