#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

// The executable with moving meshes: the bundled magnet cube turned by a global motion.
namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double pi = 3.141592653589793;

enum class Turning { none, function, mechanical };

// The bundled example with three static steps of 1 s (all output), on 1 or 2 processes;
// when turning, DISPLACEMENT 1 and a global motion whose angle is 30 t degrees about the
// z axis of the global system: a function of time, or a mechanical system (OPTION 3)
// whose positions the "motion" table gives.
std::string cube(int processes, Turning turning) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n3 0.0 1.0 1 0 0 0 0\n");
  replace_once(input, "\n1 1 1 3 0 1\n", "\n1 3 1 3 0 1\n");
  if (processes == 2) {
    replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
    replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
  }
  if (turning == Turning::none) return input;
  replace_once(input, "\n1 0 0 0 0 0 0 0\n", "\n1 0 0 0 1 0 0 0\n");
  replace_once(input, "* NO_DATA *\n1\n", "* NO_DATA *\n2\n");
  input += turning == Turning::function
               ? "* TIME_ID * OPTION *\n2 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
                 "0 30 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n"
               : "* TIME_ID * OPTION *\n2 3\n0 0 0 0 0 0 0 0\n-999 999 0 0\n1 0 0 0\n"
                 "0 0 0\n1 1 0\n";
  return input + "* MOTION * NO_MOTIONS *\nMOTION 1\n1 0 0 0 2 0\n* GLOBAL_MOTION_ID *\n1\n";
}

// Per step the element vectors (Bx, By, Bz) of the "EVAL" block of a "magnetic" result.
std::vector<std::map<int, std::vector<double>>> element_fields(const std::string& magnetic) {
  std::vector<std::map<int, std::vector<double>>> steps;
  std::istringstream in(magnetic);
  std::string line;
  bool elements = false;
  while (std::getline(in, line)) {
    if (line.rfind("STEP", 0) == 0) steps.emplace_back();
    if (line.rfind("EVAL", 0) == 0) {
      elements = true;
      continue;
    }
    if (line.rfind("STRE", 0) == 0 || line.rfind("STEP", 0) == 0) elements = false;
    std::istringstream values(line);
    int id = 0;
    std::vector<double> B(3);
    if (elements && values >> id >> B[0] >> B[1] >> B[2]) steps.back()[id] = B;
  }
  return steps;
}

// Every step writes the static run's element flux densities turned by the step's angle
// (30, 60, 90 degrees), on one and on two processes, whether the angle is a function of
// time or the "motion" table of a mechanical system (whose replacement leaves the
// magnet's own time function alone); the vectors are compared to the five decimals of
// the result file.
TEST(MotionRun, AGlobalMotionTurnsTheResultVectorsOfEveryStep) {
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    RunDirectory still, turning, mechanical;
    still.Write("input", cube(processes, Turning::none));
    turning.Write("input", cube(processes, Turning::function));
    mechanical.Write("input", cube(processes, Turning::mechanical));
    mechanical.Write("motion", "3\n0 0\n1 30\n3 90\n");
    for (const RunDirectory* dir : {&still, &turning, &mechanical}) {
      if (processes == 2) {
        dir->PrepareSiblings(2, dir == &mechanical ? std::vector<std::string>{"input", "motion"}
                                                   : std::vector<std::string>{"input"});
      }
      const auto result = run_program(dir->Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir->Read("stderr");
    }
    EXPECT_NE(turning.Read("output").find("*** Total magnetic energy in regions"),
              std::string::npos);
    for (int process = 0; process < processes; ++process) {
      for (const RunDirectory* dir : {&turning, &mechanical}) {
        const auto reference = element_fields(still.Read("magnetic", process));
        const auto moved = element_fields(dir->Read("magnetic", process));
        ASSERT_EQ(reference.size(), 3u);
        ASSERT_EQ(moved.size(), 3u);
        for (size_t step = 0; step < 3; ++step) {
          const double angle = 30.0 * static_cast<double>(step + 1) * pi / 180.0;
          const double c = std::cos(angle), s = std::sin(angle);
          ASSERT_EQ(moved[step].size(), reference[step].size());
          ASSERT_FALSE(moved[step].empty());
          for (const auto& [id, B] : reference[step]) {
            const std::vector<double>& M = moved[step].at(id);
            const double tolerance = 1e-5 * std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
            EXPECT_NEAR(M[0], c * B[0] - s * B[1], tolerance) << "element " << id;
            EXPECT_NEAR(M[1], s * B[0] + c * B[1], tolerance) << "element " << id;
            EXPECT_NEAR(M[2], B[2], tolerance) << "element " << id;
          }
        }
      }
    }
  }
}

// Per step the displacement lines (id, dx, dy, dz) of the "DISP" block of a "disp" result.
std::vector<std::map<int, std::vector<double>>> displacements(const std::string& disp) {
  std::vector<std::map<int, std::vector<double>>> steps;
  std::istringstream in(disp);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("STEP", 0) == 0) steps.emplace_back();
    if (line.rfind("STEP", 0) == 0 || line.rfind("DISP", 0) == 0) {
      inside = line.rfind("DISP", 0) == 0;
      continue;
    }
    std::istringstream values(line);
    int id = 0;
    std::vector<double> d(3);
    if (inside && values >> id >> d[0] >> d[1] >> d[2]) steps.back()[id] = d;
  }
  return steps;
}

// The node coordinates of the "GRID" block of a post geometry file, by id.
std::map<int, std::vector<double>> grid(const std::string& geometry) {
  std::map<int, std::vector<double>> nodes;
  std::istringstream in(geometry);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("GRID", 0) == 0) {
      inside = true;
      continue;
    }
    std::istringstream values(line);
    int id = 0;
    std::vector<double> p(3);
    if (!inside) continue;
    if (!(values >> id >> p[0] >> p[1] >> p[2])) break;
    nodes[id] = p;
  }
  return nodes;
}

// The turning cube with file DISP, NODE_OUT 0 and the longest number layout: every step
// writes the displacement of every node by the step's rotation (30, 60, 90 degrees about
// z), R p - p to 1e-12; the still run writes no "disp" file (DISP needs motion).
TEST(MotionRun, DispHoldsEveryNodesDisplacementByTheStepsMotion) {
  RunDirectory dir, still;
  for (RunDirectory* d : {&dir, &still}) {
    std::string input = cube(1, d == &dir ? Turning::function : Turning::none);
    replace_once(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 0 0 0 2 0 0 0\n");
    replace_once(input, "\n1 0 1 0 0 0 0 0 0 0 0 0\n", "\n1 0 1 0 0 1 0 0 0 0 0 0\n");
    d->Write("input", input);
    const auto result = run_program(d->Dir(), 1, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << d->Read("stderr");
  }
  EXPECT_FALSE(still.Exists("disp"));
  EXPECT_EQ(dir.Read("check").find("skipped"), std::string::npos);
  const auto nodes = grid(dir.Read("post_geom"));
  ASSERT_EQ(nodes.size(), 17u * 17u * 17u);
  const auto steps = displacements(dir.Read("disp"));
  ASSERT_EQ(steps.size(), 3u);
  for (size_t step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const double angle = 30.0 * static_cast<double>(step + 1) * pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    ASSERT_EQ(steps[step].size(), nodes.size());
    for (const auto& [id, p] : nodes) {
      const std::vector<double>& d = steps[step].at(id);
      EXPECT_NEAR(d[0], c * p[0] - s * p[1] - p[0], 1e-12) << id;
      EXPECT_NEAR(d[1], s * p[0] + c * p[1] - p[1], 1e-12) << id;
      EXPECT_NEAR(d[2], 0.0, 1e-12) << id;
    }
  }
}

// A deformation is read and then refused: the analyses would solve without the moved
// region.
TEST(MotionRun, ADeformationIsRefusedAfterItsCards) {
  std::string input = cube(1, Turning::none);
  replace_once(input, "\n1 0 0 0 0 0 0 0\n", "\n1 0 0 0 3 0 0 0\n");
  input += "MOTION 1\n1 0 0 0 1 0\n1\n0 90 1 1 0 0\n1\n2\n";
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(dir.Read("stderr").find("DISPLACEMENT 3 (mesh deformation) cannot be solved"),
            std::string::npos)
      << dir.Read("stderr");
  EXPECT_NE(dir.Read("check").find("* DEFORM_MAT_IDS *\n2\n"), std::string::npos);
}

}  // namespace
