#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "box_cuts.h"
#include "coax_supply_input.h"
#include "support/TestSupport.h"

// The executable on transient inputs: the bundled example made a transient run.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example as a transient run: STATIC 0, TRANSIENT 1, the magnetised cube
// conducting (1e6 S/m), five steps of 10 us (THETA 1) from the magnet switched on at
// t = 0, all of them output steps.
std::string transient_example() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n5 0.0 1.0e-5 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n", "\n1 5 1 3 0 1\n");
  input = replaced(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-8 1.2 1.5 100 2 1.0 0 0\n");
  return replaced(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n");
}

// B_z of the node at the origin (2457) after each "STEP" line of a "magnetic" result: 0
// when the step writes no line for it (a zero field is left out).
std::vector<double> centre_fields(const std::string& magnetic) {
  std::vector<double> fields;
  std::istringstream in(magnetic);
  std::string line;
  bool nodes = false;
  while (std::getline(in, line)) {
    if (line.rfind("STRE", 0) == 0) nodes = true;
    if (line.rfind("EVAL", 0) == 0) nodes = false;
    if (line.rfind("STEP", 0) == 0) {
      nodes = false;
      fields.push_back(0.0);
    }
    std::istringstream fieldsOf(line);
    int id = 0;
    double B[3];
    if (nodes && fieldsOf >> id >> B[0] >> B[1] >> B[2] && id == 2457) fields.back() = B[2];
  }
  return fields;
}

// The bundled example with its print switch off (the magnet in air, nothing conducts),
// and B_z at the centre of its static run (0 when that run fails).
std::pair<std::string, double> static_magnet_in_air() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = replaced(input, "\n0 0 1 0\n", "\n0 0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::vector<double> centre = centre_fields(dir.Read("magnetic"));
  EXPECT_EQ(centre.size(), 1u);
  return {input, centre.size() == 1 ? centre[0] : 0.0};
}

// Those cards as a transient run of `steps` steps of 1 s, all of them output steps, with
// THETA `theta`.
std::string magnet_in_air_transient(const std::string& input, int steps, const std::string& theta) {
  const std::string n = std::to_string(steps);
  std::string cards = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  cards = replaced(cards, "\n1 0.0 1.0 1 0 0 0 0\n", "\n" + n + " 0.0 1.0 1 0 0 0 0\n");
  cards = replaced(cards, "\n1 1 1 3 0 1\n", "\n1 " + n + " 1 3 0 1\n");
  return replaced(cards, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                  "\n1.0e-8 1.03 1.5 100 2 " + theta + " 0 0\n");
}

// The field of the magnet diffuses into the conducting cube: B at its centre (just
// below zero at first, where the eddy currents of the outer element layer overshield
// it) rises from step to step and stays below the field of the static run; every step
// writes its results.
TEST(TransientProgram, TheConductingCubeOfTheExampleRunsThroughEveryPhase) {
  RunDirectory dir;
  dir.Write("input", transient_example());
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find("----- Time step     5  Time   5.00000e-05 ------- \n"), std::string::npos);
  EXPECT_EQ(output.find("cannot be read from file_solutions"), std::string::npos);
  EXPECT_TRUE(dir.Exists("t_matrix"));
  EXPECT_TRUE(dir.Exists("r_matrix"));
  const std::vector<double> centre = centre_fields(dir.Read("magnetic"));
  ASSERT_EQ(centre.size(), 5u);
  EXPECT_GT(centre.back(), 0.0);
  for (size_t k = 1; k < centre.size(); ++k) EXPECT_GT(centre[k], centre[k - 1]);
  RunDirectory staticDir;
  staticDir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  ASSERT_EQ(run_program(staticDir.Dir(), 1, {}).exitCode, 0);
  const std::vector<double> settled = centre_fields(staticDir.Read("magnetic"));
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_LT(centre.back(), 0.98 * settled[0]);
}

// THETA below 1/2 makes the time steps unstable: the run warns once on the terminal and
// in "stderr" and still runs to its end; from 1/2 on it says nothing.
TEST(TransientProgram, AThetaBelowOneHalfIsWarnedAndTheRunGoesOn) {
  const std::string warning =
      "**** Warning: THETA 0.1 is below 1/2: the time steps of the transient run are unstable "
      "and its field may grow without bound. ****\n";
  for (const char* theta : {"0.1", "0.5"}) {
    SCOPED_TRACE(theta);
    RunDirectory dir;
    dir.Write("input", replaced(transient_example(), "\n1.0e-8 1.2 1.5 100 2 1.0 0 0\n",
                                std::string("\n1.0e-8 1.2 1.5 100 2 ") + theta + " 0 0\n"));
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const bool warned = theta[2] == '1';
    EXPECT_EQ(dir.Read("stderr"), warned ? warning : "");
    EXPECT_EQ(vxtest::count_of(result.err, warning), warned ? 1 : 0) << result.err;
    EXPECT_EQ(centre_fields(dir.Read("magnetic")).size(), 5u);
  }
}

// The voltage column of supply 1 in every "Power Sources" table of "output", in order.
std::vector<double> supply_voltages(const std::string& output) {
  std::vector<double> voltages;
  for (const vxtest::SupplyLine& line : vxtest::supply_lines(output))
    voltages.push_back(line.voltage);
  return voltages;
}

// The coax's flux linkage is the static one at every step of the constant current, so
// the supply voltage is R I at every output step, the first one included. The run
// starts from the zero field with the current already on: a difference over that start
// would add L I / (2 dt) at step 1 (L I / dt with TIME_DIFF 2), 15 times R I at 1 ms
// and growing as the step shrinks.
TEST(TransientProgram, TheFirstStepOfACurrentSwitchedOnAtTheStartHasTheVoltageRI) {
  RunDirectory staticRun;
  vxtest::CoaxSupplyRun statics;
  statics.statics = true;
  statics.dt = "1.0";
  statics.theta = "0";
  staticRun.Write("input", vxtest::coax_supply_input(statics));
  const auto reference = run_program(staticRun.Dir(), 1, {});
  ASSERT_EQ(reference.exitCode, 0) << reference.err << staticRun.Read("stderr");
  const std::vector<double> ri = supply_voltages(staticRun.Read("output"));
  ASSERT_FALSE(ri.empty());
  EXPECT_NEAR(ri[0], 0.04 / (5.8e7 * 1e-4), 1e-3 * ri[0]);
  struct Case {
    const char* dt;
    const char* theta;
    int timeDiff;
  };
  for (const Case& c :
       {Case{"1.0e-3", "0.5", 3}, Case{"5.0e-4", "0.5", 3}, Case{"2.5e-4", "0.5", 3},
        Case{"2.5e-4", "0.5", 2}, Case{"2.5e-4", "1.0", 3}}) {
    SCOPED_TRACE(std::string(c.dt) + " THETA " + c.theta + " TIME_DIFF " +
                 std::to_string(c.timeDiff));
    RunDirectory dir;
    vxtest::CoaxSupplyRun run;
    run.dt = c.dt;
    run.theta = c.theta;
    run.timeDiff = c.timeDiff;
    dir.Write("input", vxtest::coax_supply_input(run));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<double> voltages = supply_voltages(dir.Read("output"));
    ASSERT_EQ(voltages.size(), 4u) << dir.Read("output");
    for (double v : voltages) EXPECT_NEAR(v, ri[0], 1e-6 * ri[0]);
  }
}

// A linear surface impedance (TYPE 1) adds nothing to a transient system: the run goes
// on and says so once in "check" and "stderr", naming the surface material.
// The magnet of the example switched on at t = 0 in air (nothing conducts) as a
// transient run of four steps: every step's field is the static field of the magnet,
// whatever THETA, from the first output step on. A theta step from the zero start would
// carry (1 - theta) of the inconsistent start into every step (THETA 0.5: twice the
// field, then none, alternately).
TEST(TransientProgram, EveryThetaGivesTheStaticFieldOfAMagnetInAirFromTheFirstStep) {
  const auto [input, centre] = static_magnet_in_air();
  ASSERT_NEAR(centre, 2.0 / 3.0, 0.01);
  for (const char* theta : {"0.5", "0.6666667", "1.0"}) {
    SCOPED_TRACE(theta);
    RunDirectory dir;
    dir.Write("input", magnet_in_air_transient(input, 4, theta));
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<double> steps = centre_fields(dir.Read("magnetic"));
    ASSERT_EQ(steps.size(), 4u);
    for (double b : steps) EXPECT_NEAR(b, centre, 1e-6 * centre);
  }
  // A run of a single step has no second step to difference: its time derivative is
  // zero, and the step writes the static field.
  RunDirectory single;
  single.Write("input", magnet_in_air_transient(input, 1, "1.0"));
  const auto result = run_program(single.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << single.Read("stderr");
  const std::vector<double> steps = centre_fields(single.Read("magnetic"));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_NEAR(steps[0], centre, 1e-6 * centre);
}

using Point = std::array<long, 3>;
using NodeField = std::pair<Point, std::array<double, 3>>;

// The nodes of a "post_geom" (its GRID block): id -> point in micrometres.
std::map<int, Point> grid_points(const std::string& geometry) {
  std::map<int, Point> points;
  std::istringstream in(geometry);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("CONC", 0) != 0) {
    std::istringstream fields(line);
    int id = 0;
    double x[3];
    if (fields >> id >> x[0] >> x[1] >> x[2])
      points[id] = {std::lround(x[0] * 1e6), std::lround(x[1] * 1e6), std::lround(x[2] * 1e6)};
  }
  return points;
}

// Per step, B at the nodes of the node blocks (STRE) of "magnetic" of every process of a
// run, by their points (a node on a cut once per process that writes it; a node whose
// field is zero is left out by the result file).
std::vector<std::vector<NodeField>> node_fields(const RunDirectory& dir, int processes) {
  std::vector<std::vector<NodeField>> steps;
  for (int k = 0; k < processes; ++k) {
    const std::map<int, Point> points = grid_points(dir.Read("post_geom", k));
    std::istringstream in(dir.Read("magnetic", k));
    std::string line;
    size_t step = 0;
    bool nodes = false;
    while (std::getline(in, line)) {
      if (line.rfind("STEP", 0) == 0) {
        if (++step > steps.size()) steps.emplace_back();
        nodes = false;
        continue;
      }
      if (line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
        nodes = line.rfind("STRE", 0) == 0;
        continue;
      }
      std::istringstream fields(line);
      int id = 0;
      std::array<double, 3> B{};
      if (!nodes || !(fields >> id >> B[0] >> B[1] >> B[2])) continue;
      const auto point = points.find(id);
      EXPECT_NE(point, points.end()) << "node " << id << " of process " << k;
      if (point != points.end()) steps[step - 1].emplace_back(point->second, B);
    }
  }
  return steps;
}

// The magnet in air of static_magnet_in_air with its results in nine digits (WIDE 1).
std::string wide_magnet_in_air(const std::string& input) {
  return replaced(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 1 0 0 0\n");
}

using FieldByPoint = std::pair<std::map<Point, std::array<double, 3>>, double>;

// One step's node fields by their points, and their largest component.
FieldByPoint as_field(const std::vector<NodeField>& nodes) {
  FieldByPoint field;
  for (const NodeField& node : nodes) {
    field.first[node.first] = node.second;
    for (double b : node.second) field.second = std::max(field.second, std::fabs(b));
  }
  return field;
}

// The magnet's static field at every node (solved to 1e-12, nine digits), and its
// largest component.
FieldByPoint static_node_fields(
    const std::string& input) {
  RunDirectory dir;
  dir.Write("input", replaced(wide_magnet_in_air(input), "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                              "\n1.0e-12 1.03 1.5 100 2 0 0 0\n"));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::vector<std::vector<NodeField>> steps = node_fields(dir, 1);
  return as_field(steps.empty() ? std::vector<NodeField>{} : steps[0]);
}

// Every node's B of each step is factor(step) times the static field to within
// tolerance times the static field's largest component, and that times |factor(step)|
// when relative (a node that a result leaves out is zero there).
void expect_scaled_fields(const std::vector<std::vector<NodeField>>& steps,
                          const FieldByPoint& statics,
                          const std::function<double(int)>& factor, double tolerance,
                          bool relative) {
  const auto& [field, largest] = statics;
  ASSERT_GT(largest, 0.5);
  for (size_t k = 0; k < steps.size(); ++k) {
    const int step = static_cast<int>(k) + 1;
    const double f = factor(step);
    double worst = 0.0;
    for (const auto& [point, B] : steps[k]) {
      const auto reference = field.find(point);
      for (int i = 0; i < 3; ++i) {
        const double want = reference == field.end() ? 0.0 : f * reference->second[i];
        worst = std::max(worst, std::fabs(B[i] - want));
      }
    }
    EXPECT_LE(worst, tolerance * largest * (relative ? std::fabs(f) : 1.0))
        << "step " << step << " (factor " << f << ")";
  }
}

// The divisions of the magnet's box into one domain per process.
using Cut = vxtest::BoxCut;
using vxtest::four_metis;
using vxtest::one_domain;
using vxtest::two_blocks;
const Cut four_blocks{4, "0 0 4 0 0 0 0 0 0", "0 0 0 0 2 2 1 1"};

// Runs the cards of the magnet's box divided by cut in dir; the run must end normally.
// Returns the node fields of its steps.
std::vector<std::vector<NodeField>> run_divided(const RunDirectory& dir, std::string cards,
                                                const Cut& cut) {
  SCOPED_TRACE(std::to_string(cut.processes) + " processes, mesh card " + cut.meshCard +
               ", division " + cut.divisionCard);
  cards = replaced(cards, "\n0 0 1 0 0 0 0 0 0\n", std::string("\n") + cut.meshCard + "\n");
  cards = replaced(cards, "\n0 0 0 0 1 1 1 0\n", std::string("\n") + cut.divisionCard + "\n");
  dir.Write("input", cards);
  dir.PrepareSiblings(cut.processes, {"input"});
  const auto result = run_program(dir.Dir(), cut.processes, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  EXPECT_EQ(dir.Read("stderr"), "");
  return node_fields(dir, cut.processes);
}

// The same magnet in air following cos(2 pi t / 20 s) (time function OPTION 0, C4 = 1,
// TCYCLE 20) through three periods of 20 steps of 1 s, ICCG_CONV 1e-8: nothing conducts,
// so every step's field is the static field times the cosine, also at the six crossings
// through zero (steps 5, 15, ..., 55, where the source is 6e-17 or so). A theta step
// loads the rows without conductivity with theta times the sources at its own time
// alone: carrying (1 - theta) (f - K a)(n) there, the previous solve's residual, let it
// alternate and grow at THETA 1/2 until the crossings, where it is all of the load and
// partly outside the range of the step matrix, stalled the solves. With THETA 1/2, 2/3
// (the solver card's 0) and 1, on one process, two and four blocks and four METIS
// domains, the run ends normally with every node at the static field times the cosine to
// the solver's tolerance (the largest deviation is about 2e-9 of the largest field).
TEST(TransientProgram, AMagnetInAirPassingThroughZeroGivesItsFieldAtEveryStepOnEveryCut) {
  const std::string constant = static_magnet_in_air().first;
  const auto statics = static_node_fields(constant);
  const std::string input = replaced(constant, "\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n",
                                     "\n0 0 0 0 1.0 0 0\n* TEXP * TCYCLE *\n0 20\n");
  const struct {
    const char* theta;
    Cut cut;
  } cases[] = {{"0.5", one_domain}, {"0.5", two_blocks}, {"0.5", four_blocks},
               {"0.5", four_metis}, {"0", one_domain},  {"0", two_blocks},
               {"0", four_blocks},  {"0", four_metis},  {"1.0", one_domain}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("THETA ") + c.theta);
    RunDirectory dir;
    const std::vector<std::vector<NodeField>> steps = run_divided(
        dir, magnet_in_air_transient(wide_magnet_in_air(input), 60, c.theta), c.cut);
    ASSERT_EQ(steps.size(), 60u);
    const auto cosine = [](int step) {
      return std::cos(2.0 * 3.141592653589793 * static_cast<double>(step) / 20.0);
    };
    expect_scaled_fields(steps, statics, cosine, 1e-8, false);
  }
}

// The magnet in air as a linear static step run (STEP 1) whose magnet follows a time
// table of 1, 1e-3, 1e-6, 1e-7 and 1e-12 at its steps: a static step carries nothing from
// the step before, so every step's field is the static field times the table's value,
// to 1e-6 of that value, at ICCG_CONV 1e-8 on one process, two blocks and four METIS
// domains. Each solve is measured against its own load; from the previous step's field
// it would start with a residual up to 1e9 times that load, so it starts from zero.
// With ICCG_CONV 1e-5 (whose first field is itself only that accurate) every step is
// the first step's field times the value.
TEST(TransientProgram, AStaticStepRunScalesWithItsSourceDownToTinyValues) {
  const std::string input = static_magnet_in_air().first;
  const auto statics = static_node_fields(input);
  const double table[] = {1.0, 1e-3, 1e-6, 1e-7, 1e-12};
  std::string cards = replaced(wide_magnet_in_air(input), "\n1 0 0 0 0 0 0 0\n",
                               "\n0 1 0 0 0 0 0 0\n");
  cards = replaced(cards, "\n1 0.0 1.0 1 0 0 0 0\n", "\n5 0.0 1.0 1 0 0 0 0\n");
  cards = replaced(cards, "\n1 1 1 3 0 1\n", "\n1 5 1 3 0 1\n");
  cards = replaced(cards,
                   "\n1 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n"
                   "* TEXP * TCYCLE *\n0 0\n",
                   "\n1 1\n* NO_TIME_POINTS * CYCLE *\n6 0\n* Time (sec) * Value *\n0.0 1.0\n"
                   "1.0 1.0\n2.0 1e-3\n3.0 1e-6\n4.0 1e-7\n5.0 1e-12\n");
  const struct {
    const char* iccg;
    Cut cut;
  } cases[] = {{"1.0e-8", one_domain}, {"1.0e-8", two_blocks}, {"1.0e-8", four_metis},
               {"1.0e-5", one_domain}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ICCG_CONV ") + c.iccg);
    RunDirectory dir;
    const std::vector<std::vector<NodeField>> steps = run_divided(
        dir,
        replaced(cards, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                 std::string("\n") + c.iccg + " 1.03 1.5 100 2 0 0 0\n"),
        c.cut);
    EXPECT_EQ(dir.Read("check").find("RHS of equation=0"), std::string::npos);
    ASSERT_EQ(steps.size(), 5u);
    const auto value = [&](int step) { return table[step - 1]; };
    const bool loose = c.iccg[5] == '5';
    expect_scaled_fields(steps, loose ? as_field(steps[0]) : statics, value, 1e-6, true);
  }
}

// Per step, B of the elements of the element blocks (EVAL) of a "magnetic" result by
// their ids (an element whose field is zero is left out by the result file).
std::vector<std::map<int, std::array<double, 3>>> element_fields(const std::string& magnetic) {
  std::vector<std::map<int, std::array<double, 3>>> steps;
  std::istringstream in(magnetic);
  std::string line;
  bool elements = false;
  while (std::getline(in, line)) {
    if (line.rfind("STEP", 0) == 0 || line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
      if (line.rfind("STEP", 0) == 0) steps.emplace_back();
      elements = line.rfind("EVAL", 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    std::array<double, 3> B{};
    if (elements && !steps.empty() && fields >> id >> B[0] >> B[1] >> B[2]) steps.back()[id] = B;
  }
  return steps;
}

// examples/slab_transient with 5 mm of air on either side of the slab (x from -20 to
// 20 mm), its magnet following cos(2 pi t / 10 us) through 20 periods (400 steps of
// 0.5 us), the element flux densities of every step in nine digits, the solves to
// iccg and THETA theta.
std::string slab_in_air_under_a_cosine(const std::string& iccg, const std::string& theta) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/slab_transient"));
  input = replaced(input, "\n1.0e-10 1.2 1.5 100000 2 1.0 0 0\n",
                   "\n" + iccg + " 1.2 1.5 100000 2 " + theta + " 0 0\n");
  // Card by card: steps, output steps, WIDE, the x lines and divisions, the materials
  // and the time function.
  const char* const edits[][2] = {
      {"\n100 0.0 5.0e-7 1 0 0 0 0\n", "\n400 0.0 5.0e-7 1 0 0 0 0\n"},
      {"\n50 100 50 3 0 1\n", "\n1 400 1 3 0 1\n"},
      {"\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 1 0 0 0\n"},
      {"\n-0.01 -0.01 0.01 0.01\n", "\n-0.02 -0.01 0.01 0.02\n"},
      {"\n0 20 0\n", "\n5 20 5\n"},
      {"\n1 0 0\n* MAT_ID", "\n2 0 0\n* MAT_ID"},
      {"\n1 0 0 1.0e6 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"},
      {"\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n",
       "\n0 0 0 0 1.0 0 0\n* TEXP * TCYCLE *\n0 1.0e-5\n"}};
  for (const auto& edit : edits) input = replaced(input, edit[0], edit[1]);
  return input;
}

// A conductor and air: the slab's rows take the theta scheme's old level, the air's rows
// only the sources at each step's time. Through 20 periods of the cosine, at THETA 1/2,
// 2/3 and 1, the run to ICCG_CONV 1e-8 gives the element fields of a run to 1e-13 at
// every step to 1e-8 of the largest. (Carrying the previous solve's residual on the
// air's rows, THETA 1/2 drifted to 1.5e-8 by the 20th period.)
TEST(TransientProgram, AConductorInAirUnderACosineHasTheFieldsOfATightRunAtEveryStep) {
  for (const char* theta : {"0.5", "0.6666667", "1.0"}) {
    SCOPED_TRACE(std::string("THETA ") + theta);
    std::vector<std::map<int, std::array<double, 3>>> fields[2];
    const char* tolerances[] = {"1.0e-8", "1.0e-13"};
    for (int k = 0; k < 2; ++k) {
      RunDirectory dir;
      dir.Write("input", slab_in_air_under_a_cosine(tolerances[k], theta));
      const auto result = run_program(dir.Dir(), 1, {});
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      fields[k] = element_fields(dir.Read("magnetic"));
      ASSERT_EQ(fields[k].size(), 400u);
    }
    // An element that a step leaves out has B = 0 there.
    const auto at = [&](int k, size_t step, int id) {
      const auto found = fields[k][step].find(id);
      return found == fields[k][step].end() ? std::array<double, 3>{} : found->second;
    };
    double largest = 0.0;
    double worst = 0.0;
    for (size_t step = 0; step < 400; ++step) {
      for (int k = 0; k < 2; ++k) {
        for (const auto& [id, B] : fields[k][step]) {
          const std::array<double, 3> other = at(1 - k, step, id);
          for (int i = 0; i < 3; ++i) {
            largest = std::max(largest, std::fabs(B[i]));
            worst = std::max(worst, std::fabs(B[i] - other[i]));
          }
        }
      }
    }
    EXPECT_GT(largest, 0.5);
    EXPECT_LE(worst, 1e-8 * largest);
  }
}

TEST(TransientProgram, ALinearSurfaceImpedanceIsNamedInOneWarning) {
  std::string input = replaced(transient_example(), "\n2 0 0\n", "\n2 0 1\n");
  input =
      replaced(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0 1.0 1.0 0 0\n7 1 1.0e6 1.0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
  const std::string line =
      "**** Warning: SMAT_ID 7 is a surface impedance of TYPE 1, which adds nothing to a "
      "transient analysis: its conductor is left out (TYPE 11 is the transient form). ****\n";
  EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), line), 1) << dir.Read("stderr");
  EXPECT_EQ(vxtest::count_of(dir.Read("check"), line), 1);
}

}  // namespace
