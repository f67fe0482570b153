#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis_inputs.h"
#include "support/SolutionRecords.h"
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

// Per step the first three values of each line of one block of a result file, by id:
// the element vectors (Bx, By, Bz of a "magnetic" result) of the "EVAL" block, the node
// vectors of the "STRE" block.
std::vector<std::map<int, std::vector<double>>> element_fields(const std::string& result,
                                                               const char* block = "EVAL") {
  std::vector<std::map<int, std::vector<double>>> steps;
  std::istringstream in(result);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("STEP", 0) == 0) steps.emplace_back();
    if (line.rfind("STEP", 0) == 0 || line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
      inside = line.rfind(block, 0) == 0;
      continue;
    }
    std::istringstream values(line);
    int id = 0;
    std::vector<double> B(3);
    if (inside && values >> id >> B[0] >> B[1] >> B[2]) steps.back()[id] = B;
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

// The magnet cube in a smaller air box (x, y, z in [-0.08, 0.08] m, 3 + 2 + 3 cells
// along each axis, the magnet's 2 x 2 x 2 in the middle), on 1 or 2 processes (two
// blocks along x). `airX` is the box's half-width along x. With deforming, DISPLACEMENT
// 3 and two static steps (t = 1 and 2 s): the global motion's x is 0.5 t, the magnet
// (material 1) is rigid and the air (material 2) deformable between POSITION0 0 and
// POSITION1 1, whose node positions "deform_mesh" gives. The curl-curl system without a
// gauge fixes the edge values only up to a gradient, which a solve keeps from its start:
// INIT_OPTION 1 starts every step from zero, as the one-step runs of the comparison do.
std::string small_box(int processes, const std::string& airX, bool deforming) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n-0.16 -0.02 0.02 0.16\n", "\n-" + airX + " -0.02 0.02 " + airX + "\n");
  for (int axis = 0; axis < 2; ++axis) {
    replace_once(input, "\n-0.16 -0.02 0.02 0.16\n", "\n-0.08 -0.02 0.02 0.08\n");
  }
  for (int axis = 0; axis < 3; ++axis) replace_once(input, "\n6 4 6\n", "\n3 2 3\n");
  if (processes == 2) vxtest::divide_example_box(input, 2);
  if (!deforming) return input;
  replace_once(input, "\n1 0 0 0 0 0 0 0\n", "\n1 0 0 0 3 0 0 0\n");
  replace_once(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n2 0.0 1.0 1 0 0 0 0\n");
  replace_once(input, "\n1 1 1 3 0 1\n", "\n1 2 1 3 0 1\n");
  replace_once(input, "* NO_DATA *\n1\n", "* NO_DATA *\n2\n");
  replace_once(input, "\n1.0e-3 1.0 20 0 0 0 0 0\n", "\n1.0e-3 1.0 20 1 0 0 0 0\n");
  return input +
         "* TIME_ID * OPTION *\n2 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
         "0 0.5 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n"
         "* MOTION * NO_MOTIONS *\nMOTION 1\n1 2 0 0 0 0\n* GLOBAL_MOTION_ID *\n1\n"
         "0 1 1 1 0 0\n1\n2\n";
}

// The records of a "solution" file after its stamp: per step the values of every block.
std::vector<std::vector<double>> solution_records(const std::string& bytes) {
  std::vector<std::vector<double>> records;
  size_t at = 0;
  auto take = [&](void* to, size_t n) {
    if (at + n > bytes.size()) return false;
    std::memcpy(to, bytes.data() + at, n);
    at += n;
    return true;
  };
  int32_t step = 0, domains = 0, blocks = 0;
  double time = 0.0;
  while (take(&step, 4) && take(&time, 8) && take(&domains, 4) && take(&blocks, 4)) {
    std::vector<double> values;
    for (int32_t b = 0; b < blocks; ++b) {
      int32_t count = 0;
      if (!take(&count, 4)) return {};
      const size_t first = values.size();
      values.resize(first + static_cast<size_t>(count));
      if (!take(values.data() + first, 8 * static_cast<size_t>(count))) return {};
    }
    records.push_back(values);
  }
  return records;
}

// The largest magnitude of a component of the flux densities of one step.
double largest_component(const std::map<int, std::vector<double>>& fields) {
  double largest = 0.0;
  for (const auto& [id, B] : fields) {
    for (double b : B) largest = std::max(largest, std::fabs(b));
  }
  return largest;
}

// The "deform_mesh" of the nodes of a post geometry with the air between the magnet's
// x = +-0.02 and the box's +-0.08 stretched to +-0.12 (the other coordinates kept),
// under the lines of `head`; `move` may then change a node's position.
std::string stretched_air(const std::string& geometry, const std::string& head,
                          const std::function<void(std::vector<double>&)>& move = nullptr) {
  std::string deform = head + "GRID (I8,3E25.17)\n";
  for (auto [id, p] : grid(geometry)) {
    if (std::fabs(p[0]) > 0.02 + 1e-9) {
      p[0] = std::copysign(0.02 + (std::fabs(p[0]) - 0.02) * 10.0 / 6.0, p[0]);
    }
    if (move) move(p);
    char line[100];
    std::snprintf(line, sizeof line, "%8d%25.17e%25.17e%25.17e\n", id, p[0], p[1], p[2]);
    deform += line;
  }
  return deform + "      -1\n";
}

// A deforming air region: the step whose motion value is s solves the field of the mesh
// that the box division makes with the air stretched to where the deformation puts it
// at s (half-width 0.08 + 0.04 s along x: 0.10 at s = 0.5, 0.12 at s = 1), to 1e-8 of
// the largest edge value, on one and on two processes. The second step shows that the
// deformable elements are formed anew for each step's node positions.
TEST(MotionRun, AStepOfADeformedMeshSolvesTheMeshPreDeformedToItsMotionValue) {
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    // The node ids and undeformed positions come from the post geometry of a plain run.
    RunDirectory plain;
    plain.Write("input", small_box(processes, "0.08", false));
    if (processes == 2) plain.PrepareSiblings(2, {"input"});
    ASSERT_EQ(run_program(plain.Dir(), processes, {}, 120).exitCode, 0) << plain.Read("stderr");
    // At POSITION1 the air between the magnet's x = +-0.02 and the box's +-0.08 is
    // stretched to +-0.12; the other coordinates stay. Each process reads the positions
    // of its own domain's nodes.
    RunDirectory deformed, half, full;
    deformed.Write("input", small_box(processes, "0.08", true));
    half.Write("input", small_box(processes, "0.10", false));
    full.Write("input", small_box(processes, "0.12", false));
    if (processes == 2) {
      for (RunDirectory* dir : {&deformed, &half, &full}) dir->PrepareSiblings(2, {"input"});
    }
    for (int process = 0; process < processes; ++process) {
      const std::string geometry = plain.Read("post_geom", process);
      ASSERT_GE(grid(geometry).size(), 9u * 9u * 5u);
      deformed.Write("deform_mesh", stretched_air(geometry, "UNIT M\n"), process);
    }
    for (RunDirectory* dir : {&deformed, &half, &full}) {
      const auto result = run_program(dir->Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir->Read("stderr");
    }
    for (int process = 0; process < processes; ++process) {
      SCOPED_TRACE(process);
      const auto steps = solution_records(vxtest::stored_records(deformed.Read("solution", process)));
      ASSERT_EQ(steps.size(), 2u);
      const RunDirectory* references[2] = {&half, &full};
      for (size_t step = 0; step < 2; ++step) {
        const auto reference = solution_records(vxtest::stored_records(references[step]->Read("solution", process)));
        ASSERT_EQ(reference.size(), 1u);
        ASSERT_EQ(steps[step].size(), reference[0].size());
        double largest = 0.0;
        for (double v : reference[0]) largest = std::max(largest, std::fabs(v));
        ASSERT_GT(largest, 0.0);
        for (size_t k = 0; k < reference[0].size(); ++k) {
          ASSERT_NEAR(steps[step][k], reference[0][k], 1e-8 * largest)
              << "step " << step + 1 << ", value " << k;
        }
      }
      // The undeformed mesh gives another field: the comparison sees the deformation.
      const auto undeformed = solution_records(vxtest::stored_records(plain.Read("solution", process)));
      ASSERT_EQ(undeformed.size(), 1u);
      double change = 0.0, largest = 0.0;
      for (size_t k = 0; k < undeformed[0].size(); ++k) {
        change = std::max(change, std::fabs(undeformed[0][k] - steps[1][k]));
        largest = std::max(largest, std::fabs(steps[1][k]));
      }
      EXPECT_GT(change, 1e-3 * largest);
    }
  }
}

// Positions that no step can take stop the run with exit 1 and the reason, before the
// field of such a step is solved, on one process and on two: a "deform_mesh" of
// millimetre numbers after a UNIT M line under UNIT 1 (the model a thousandfold); the air's node at (0.08, 0, 0) put at x = 0.075 at POSITION1,
// which at step 2 (motion value 1) lies beyond its neighbour (stretched to 0.0867) and
// tangles the elements between them, where step 1 (motion value 0.5) was sound; the whole
// model, the rigid magnet with it, scaled by one half (a similar model, no fold, where
// the rigid elements kept their matrices and the field tripled); on two processes a node
// of the cut that process 1's file places elsewhere than process 0's (the undeformed
// field, exit 0); and the magnet's material deformable, whose load kept the undeformed
// shape; the whole model squeezed by 1e-4, far beyond the rounding of the file's 18
// digits. A rigid shift of the whole model is a valid neighbour: each step's field is the
// plain run's, under UNIT 0 and under UNIT 1 (the box division's nodes in metres, the
// positions in millimetres without a UNIT line or in metres after UNIT M); so is a turn of 30 degrees about z written with four decimals (F12.4,
// rounded by up to 5e-5 m, which changes the magnet's edges by about 1e-5 m), whose
// flux density is the plain run's turned by 30 degrees to the rounding at both steps:
// the motion only translates, so nothing turns the written vectors besides the mesh. Two files of
// three decimals that place the cut's nodes 2e-3 m apart, twice their rounding, stop.
TEST(MotionRun, PositionsInAnotherUnitOrThatTangleAStepStopTheRun) {
  const auto beyond = [](std::vector<double>& p) {
    if (std::fabs(p[0] - 0.12) < 1e-9 && std::fabs(p[1]) < 1e-9 && std::fabs(p[2]) < 1e-9) {
      p[0] = 0.075;
    }
  };
  const auto half = [](std::vector<double>& p) {
    for (double& c : p) c *= 0.5;
  };
  const auto thousandfold = [](std::vector<double>& p) {
    for (double& c : p) c *= 1000.0;
  };
  const auto squeezed = [](std::vector<double>& p) {
    for (double& c : p) c *= 1.0 - 1e-4;
  };
  const auto offCut = [](std::vector<double>& p) {
    if (std::fabs(p[0]) < 1e-9 && std::fabs(p[1] - 0.04) < 1e-9 && std::fabs(p[2]) < 1e-9) {
      p[1] = 0.045;
    }
  };
  const std::string rigidAir = "\n0 1 1 1 0 0\n1\n2\n";
  const struct {
    const char* what;
    int unit;
    std::function<void(std::vector<double>&)> move;
    int movedBy;  // the process whose file moves, -1 every process
    int numberedBy;  // the process whose ids every file uses (several processes), -1 each its own
    std::string cards;
    const char* message;
  } cases[] = {
      {"millimetre numbers after UNIT M under UNIT 1", 1, thousandfold, -1, -1, rigidAir,
       "deform_mesh at step 1 (motion value 0.5) change the shape of Solid element:"},
      {"a node beyond its neighbour", 0, beyond, -1, -1, rigidAir,
       "deform_mesh at step 2 (motion value 1) fold an element: Jacobian of Solid element:"},
      {"the whole model scaled by one half", 0, half, -1, -1, rigidAir,
       "deform_mesh at step 1 (motion value 0.5) change the shape of Solid element:"},
      {"the whole model squeezed by 1e-4", 0, squeezed, -1, -1, rigidAir,
       "deform_mesh at step 1 (motion value 0.5) change the shape of Solid element:"},
      {"a node of the cut placed elsewhere by process 1", 0, offCut, 1, -1, rigidAir,
       "every process's positions file must place the nodes of the domain cuts alike"},
      {"process 0's file copied to process 1", 0, nullptr, -1, 0, rigidAir,
       "which 2 domains share and which moves, is given by the positions files of only 1 of "
       "them"},
      {"the magnet deformable", 0, nullptr, -1, -1, "\n0 1 1 2 0 0\n2\n1 2\n",
       "**** MAT_ID 1 is deformable (DEFORM_MAT_IDS of DISPLACEMENT 3) and is the region of "
       "MAGNET SERIES_NO 1: a source's load is formed on the mesh as read, not at each step's "
       "shape, so a source region must be rigid or fixed. Job stops. ****\n"},
  };
  for (int processes : {1, 2}) {
    RunDirectory plain;
    plain.Write("input", small_box(processes, "0.08", false));
    if (processes == 2) plain.PrepareSiblings(2, {"input"});
    ASSERT_EQ(run_program(plain.Dir(), processes, {}, 120).exitCode, 0) << plain.Read("stderr");
    for (const auto& c : cases) {
      if (c.movedBy >= processes || (c.numberedBy >= 0 && processes == 1)) continue;
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(processes) + " processes");
      RunDirectory dir;
      const std::string rest = std::to_string(processes) + " 0 0 0 0 0 0\n";
      std::string input = vxtest::replaced(small_box(processes, "0.08", true), "\n0 0 " + rest,
                                           "\n0 " + std::to_string(c.unit) + " " + rest);
      dir.Write("input", vxtest::replaced(input, rigidAir, c.cards));
      if (processes == 2) dir.PrepareSiblings(2, {"input"});
      for (int process = 0; process < processes; ++process) {
        const bool moved = c.movedBy < 0 || c.movedBy == process;
        dir.Write(
            "deform_mesh",
            stretched_air(plain.Read("post_geom", c.numberedBy < 0 ? process : c.numberedBy),
                          "UNIT M\n", moved ? c.move : nullptr),
            process);
      }
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      EXPECT_EQ(result.exitCode, 1) << result.err;
      std::string stderrTexts;
      for (int p = 0; p < processes; ++p) stderrTexts += dir.Read("stderr", p);
      EXPECT_NE(stderrTexts.find(c.message), std::string::npos) << stderrTexts;
      EXPECT_FALSE(dir.Exists("magnetic"));
    }
    SCOPED_TRACE("a rigid shift of the whole model on " + std::to_string(processes));
    // Every process's "deform_mesh" in the GRID format `form` (one coordinate's printf
    // conversion) with each node of the plain run's post geometry placed at to(p).
    const auto write_positions =
        [&](RunDirectory& dir, const char* form, const char* conversion,
            const std::function<std::vector<double>(int, const std::vector<double>&)>& to,
            const std::string& head = "") {
          const std::string layout =
              std::string("%8d") + conversion + conversion + conversion + "\n";
          for (int process = 0; process < processes; ++process) {
            std::string deform = head + "GRID " + form + "\n";
            for (const auto& [id, p] : grid(plain.Read("post_geom", process))) {
              const std::vector<double> q = to(process, p);
              char line[100];
              std::snprintf(line, sizeof line, layout.c_str(), id, q[0], q[1], q[2]);
              deform += line;
            }
            dir.Write("deform_mesh", deform + "      -1\n", process);
          }
        };
    const struct {
      int unit;
      const char* head;
      double scale;  // the positions' numbers per metre
    } units[] = {{0, "", 1.0}, {1, "", 1000.0}, {1, "UNIT M\n", 1.0}};
    for (const auto& u : units) {
      SCOPED_TRACE("UNIT " + std::to_string(u.unit) + ", positions per metre " +
                   std::to_string(u.scale));
      RunDirectory shifted;
      const std::string rest = std::to_string(processes) + " 0 0 0 0 0 0\n";
      shifted.Write("input", vxtest::replaced(small_box(processes, "0.08", true), "\n0 0 " + rest,
                                              "\n0 " + std::to_string(u.unit) + " " + rest));
      if (processes == 2) shifted.PrepareSiblings(2, {"input"});
      write_positions(
          shifted, "(I8,3E25.17)", "%25.17e",
          [&](int, const std::vector<double>& p) {
            return std::vector<double>{(p[0] + 1.0) * u.scale, (p[1] - 2.0) * u.scale,
                                       (p[2] + 0.5) * u.scale};
          },
          u.head);
      ASSERT_EQ(run_program(shifted.Dir(), processes, {}, 120).exitCode, 0)
          << shifted.Read("stderr");
      for (int process = 0; process < processes; ++process) {
        const auto reference = element_fields(plain.Read("magnetic", process));
        const auto steps = element_fields(shifted.Read("magnetic", process));
        ASSERT_EQ(reference.size(), 1u);
        ASSERT_EQ(steps.size(), 2u);
        const double largest = largest_component(reference[0]);
        ASSERT_GT(largest, 0.1);
        for (const auto& step : steps) {
          ASSERT_EQ(step.size(), reference[0].size());
          for (const auto& [id, B] : reference[0]) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(step.at(id)[k], B[k], 2e-5 * largest) << id;
          }
        }
      }
    }
    SCOPED_TRACE("a turn written with four decimals on " + std::to_string(processes));
    RunDirectory turned;
    // Both steps at motion value 1: the file's positions, not a Cartesian blend of them.
    turned.Write("input", vxtest::replaced(small_box(processes, "0.08", true),
                                           "\n0 0.5 0 0 0 0 0\n", "\n1 0 0 0 0 0 0\n"));
    if (processes == 2) turned.PrepareSiblings(2, {"input"});
    const auto turn = [](int, const std::vector<double>& p) {
      const double c = std::cos(pi / 6.0), s = std::sin(pi / 6.0);
      return std::vector<double>{c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
    };
    write_positions(turned, "(I8,3F12.4)", "%12.4f", turn);
    ASSERT_EQ(run_program(turned.Dir(), processes, {}, 120).exitCode, 0) << turned.Read("stderr");
    for (int process = 0; process < processes; ++process) {
      const auto reference = element_fields(plain.Read("magnetic", process));
      const auto steps = element_fields(turned.Read("magnetic", process));
      ASSERT_EQ(steps.size(), 2u);
      for (const auto& step : steps) {
        for (const auto& [id, B] : reference[0]) {
          const std::vector<double> expected = turn(process, B);
          for (int k = 0; k < 3; ++k) EXPECT_NEAR(step.at(id)[k], expected[k], 0.02) << id;
        }
      }
    }
    if (processes == 2) {
      // Files that each round to 5e-4 m place a cut node alike within 1e-3 m per
      // coordinate: process 1's y of the cut's nodes (x = 0) 2e-3 m off stops the run.
      SCOPED_TRACE("the cut placed 2e-3 m off by one of two files of three decimals");
      RunDirectory off;
      off.Write("input", turned.Read("input"));
      off.PrepareSiblings(2, {"input"});
      write_positions(off, "(I8,3F9.3)", "%9.3f", [&](int process, const std::vector<double>& p) {
        std::vector<double> q = turn(process, p);
        if (process == 1 && std::fabs(p[0]) < 1e-9) q[1] += 2e-3;
        return q;
      });
      EXPECT_EQ(run_program(off.Dir(), processes, {}, 120).exitCode, 1);
      EXPECT_NE(off.Read("stderr").find("must place the nodes of the domain cuts alike"),
                std::string::npos)
          << off.Read("stderr");
    }
  }
}

// A turn of the rotating motion's cylindrical system is rigid at any angle: the whole
// model turned about z by 30 degrees, by half a turn, by more, the other way and by
// whole turns (the positions the plain run's nodes turned by the angle, rounded to eight
// digits), with a motion that turns by half the angle at step 1 and by the angle at
// step 2. The magnet is magnetised along z, or across the axis (along x), where the
// magnetisation turns with the magnet. The model turned by a step's angle has the plain
// field turned by that angle: every component of each step's element and node flux
// densities, element and node forces and magnetisations is the plain run's turned by
// the step's angle once (the mesh is already in place, so the results are not turned
// by the motion again), on one process and on two. Half-turn nodes at +-180 degrees
// take one sense (before, they split and the rigid check stopped the run); a full turn
// passes half a turn at step 1 (before, its nodes, back at their angles, never moved).
// Across the axis the magnet's load, formed on the mesh as read, turns with it; the
// forces and magnetisations once took the card's magnetisation unturned and missed by
// up to 4.6 times the largest force.
TEST(MotionRun, ARigidTurnOfTheCylindricalSystemRunsAtAnyAngle) {
  // The flux densities, the node forces and the magnetisations written, and the magnet's
  // line (MAT_ID, COORD_ID, MX, MY, MZ).
  const auto with_forces = [](std::string input, const char* magnet) {
    replace_once(input, "\n1 0 1 0 0 0 0 0 0 0 0 0\n", "\n1 0 1 0 1 0 0 0 1 0 0 0\n");
    replace_once(input, "\n1 0 0 0 1.0\n", magnet);
    return input;
  };
  const struct {
    const char* what;
    const char* magnet;
    std::vector<double> angles;
  } magnets[] = {{"along z", "\n1 0 0 0 1.0\n", {30.0, 180.0, 190.0, -180.0, 360.0}},
                 {"across the axis", "\n1 0 1.0 0 0\n", {90.0, -60.0, 720.0}}};
  // The blocks compared: the element and node blocks of the flux densities and forces,
  // the element block of the magnetisations (which have no node block).
  const std::pair<const char*, const char*> blocks[] = {{"magnetic", "EVAL"},
                                                        {"magnetic", "STRE"},
                                                        {"force", "EVAL"},
                                                        {"force", "STRE"},
                                                        {"magnetization", "EVAL"}};
  for (int processes : {1, 2}) {
    for (const auto& m : magnets) {
      RunDirectory plain;
      plain.Write("input", with_forces(small_box(processes, "0.08", false), m.magnet));
      if (processes == 2) plain.PrepareSiblings(2, {"input"});
      ASSERT_EQ(run_program(plain.Dir(), processes, {}, 120).exitCode, 0) << plain.Read("stderr");
      for (const double angle : m.angles) {
        SCOPED_TRACE(std::to_string(angle) + " degrees on " + std::to_string(processes) +
                     ", magnetised " + m.what);
        char cards[200];
        std::snprintf(cards, sizeof cards, "\n0 %.17g 0 0 0 0 0\n", angle / 2.0);
        std::string input =
            vxtest::replaced(with_forces(small_box(processes, "0.08", true), m.magnet),
                             "\n0 0.5 0 0 0 0 0\n", cards);
        input = vxtest::replaced(input, "\nMOTION 1\n1 2 0 0 0 0\n", "\nMOTION 1\n1 0 0 0 2 0\n");
        std::snprintf(cards, sizeof cards, "\n0 %.17g 1 1 0 0\n1\n2\n", angle);
        input = vxtest::replaced(input, "\n0 1 1 1 0 0\n1\n2\n", cards);
        RunDirectory turned;
        turned.Write("input", input);
        if (processes == 2) turned.PrepareSiblings(2, {"input"});
        const double c = std::cos(angle * pi / 180.0), s = std::sin(angle * pi / 180.0);
        for (int process = 0; process < processes; ++process) {
          std::string deform = "GRID (I8,3E16.8)\n";
          for (const auto& [id, p] : grid(plain.Read("post_geom", process))) {
            char line[100];
            std::snprintf(line, sizeof line, "%8d%16.8e%16.8e%16.8e\n", id, c * p[0] - s * p[1],
                          s * p[0] + c * p[1], p[2]);
            deform += line;
          }
          turned.Write("deform_mesh", deform + "      -1\n", process);
        }
        ASSERT_EQ(run_program(turned.Dir(), processes, {}, 120).exitCode, 0)
            << turned.Read("stderr");
        for (int process = 0; process < processes; ++process) {
          for (const auto& [file, block] : blocks) {
            SCOPED_TRACE(std::string(file) + " " + block + " of process " +
                         std::to_string(process));
            const auto reference = element_fields(plain.Read(file, process), block);
            const auto steps = element_fields(turned.Read(file, process), block);
            ASSERT_EQ(reference.size(), 1u);
            ASSERT_EQ(steps.size(), 2u);
            ASSERT_FALSE(reference[0].empty());
            const double largest = largest_component(reference[0]);
            ASSERT_GT(largest, 0.0);
            for (size_t step = 0; step < 2; ++step) {
              const double turn = angle * static_cast<double>(step + 1) / 2.0 * pi / 180.0;
              const double ct = std::cos(turn), st = std::sin(turn);
              ASSERT_EQ(steps[step].size(), reference[0].size());
              double worst = 0.0;
              int worstId = 0;
              for (const auto& [id, B] : reference[0]) {
                const std::vector<double>& got = steps[step].at(id);
                const double expected[3] = {ct * B[0] - st * B[1], st * B[0] + ct * B[1], B[2]};
                for (int k = 0; k < 3; ++k) {
                  if (std::fabs(got[k] - expected[k]) > worst) {
                    worst = std::fabs(got[k] - expected[k]);
                    worstId = id;
                  }
                }
              }
              EXPECT_LE(worst, 2e-5 * largest) << "step " << step + 1 << ", id " << worstId;
            }
          }
        }
      }
    }
  }
}

}  // namespace
