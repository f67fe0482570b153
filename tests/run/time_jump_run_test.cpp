#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "box_cuts.h"
#include "coax_supply_input.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

// The executable on the start of a transient run and on jumps of its time functions:
// the conducting slab of examples/slab_transient between two layers of air, its magnet
// in the slab or in the air, switched on at the start, driven by a sine or cosine
// written in its several forms, or by a table that jumps on a step time; and a stranded
// conductor fed by a voltage-driven supply whose voltage table jumps on a step time. Each
// model runs on one domain or cut into blocks of the box or by METIS.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

// The slab's cuts: two blocks or four along x, or by METIS.
using Cut = vxtest::BoxCut;
using vxtest::four_metis;
using vxtest::one_domain;
using vxtest::two_blocks;
using vxtest::two_metis;
const Cut four_blocks{4, "0 0 4 0 0 0 0 0 0", "0 0 0 0 4 1 1 1"};

std::string cut_name(const Cut& cut) {
  return std::to_string(cut.processes) + " processes, mesh card " + cut.meshCard +
         ", division " + cut.divisionCard;
}

// The models: the slab with its magnet, or the stranded conductor of a coax fed by a
// voltage-driven supply.
enum class Model { slab, coax };

struct SlabRun {
  Model model = Model::slab;
  int magnetMaterial = 1;  // 1: the conducting slab, 2: the air layers beside it
  int steps = 1;
  std::string initialTime = "0.0";
  std::string dt = "2.5e-6";
  std::string theta = "0.5";
  int timeDiff = 3;
  // The OPTION of the time function and its cards (by default the constant 1).
  std::string function =
      "0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n";
  Cut cut = one_domain;
};

// The input with the time function of TIME_ID 1 replaced by the run's cards (the
// function block must end the input) and the box cut as the run asks.
std::string with_function_and_cut(std::string input, const SlabRun& run) {
  input = replaced(input, "\n0 0 1 0 0 0 0 0 0\n", std::string("\n") + run.cut.meshCard + "\n");
  input = replaced(input, "\n0 0 0 0 1 1 1 0\n", std::string("\n") + run.cut.divisionCard + "\n");
  const std::string head = "* TIME_ID * OPTION *\n1 ";
  const size_t at = input.find(head);
  EXPECT_NE(at, std::string::npos);
  return input.substr(0, at + head.size()) + run.function;
}

// examples/slab_transient with 5 mm of air on either side of the slab (x from -20 to
// 20 mm, 5 + 20 + 5 elements) and Bn = 0 on x = +-20 mm, the magnet (mu0 M = 1 T along
// y) on the material of the run, its time function given by the run's cards after the
// TIME_ID, every step an output step with the flux density and the heat per element in
// nine digits, and the solves to 1e-12.
std::string slab_input(const SlabRun& run) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/slab_transient"));
  const std::string steps = std::to_string(run.steps);
  const std::string edits[][2] = {
      {"\n1.0e-10 1.2 1.5 100000 2 1.0 0 0\n",
       "\n1.0e-12 1.2 1.5 100000 2 " + run.theta + " 0 0\n"},
      {"\n100 0.0 5.0e-7 1 0 0 0 0\n",
       "\n" + steps + " " + run.initialTime + " " + run.dt + " 1 0 0 0 0\n"},
      {"\n50 100 50 3 0 1\n", "\n1 " + steps + " 1 " + std::to_string(run.timeDiff) + " 0 1\n"},
      {"\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 1 0 0 0\n"},
      {"\n1 0 1 0 0 0 0 0 0 0 0 0\n", "\n1 0 1 0 0 0 0 1 0 0 0 0\n"},
      {"\n-0.01 -0.01 0.01 0.01\n", "\n-0.02 -0.01 0.01 0.02\n"},
      {"\n0 20 0\n", "\n5 20 5\n"},
      {"\n2\n*     CX        *       CY        *      CZ       *      C(m)   *\n0 0 1 0.005\n",
       "\n4\n*     CX        *       CY        *      CZ       *      C(m)   *\n1 0 0 0.02\n"
       "1 0 0 -0.02\n0 0 1 0.005\n"},
      {"\n1 0 0\n* MAT_ID", "\n2 0 0\n* MAT_ID"},
      {"\n1 0 0 1.0e6 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"},
      {"\n1 0 0 1.0 0\n", "\n" + std::to_string(run.magnetMaterial) + " 0 0 1.0 0\n"}};
  for (const auto& edit : edits) input = replaced(input, edit[0], edit[1]);
  return with_function_and_cut(input, run);
}
// The coax (coax_supply_input.h) fed through its voltage-driven supply, whose voltage
// follows the run's time function, THETA and THETA_NETWORK as the run's THETA, every step
// an output step with the flux density per element in nine digits.
std::string coax_input(const SlabRun& run) {
  vxtest::CoaxSupplyRun coax;
  coax.steps = run.steps;
  coax.initialTime = run.initialTime;
  coax.dt = run.dt;
  coax.theta = run.theta;
  coax.thetaNetwork = run.theta;
  coax.timeDiff = run.timeDiff;
  coax.voltageDriven = true;
  coax.wide = 1;
  return with_function_and_cut(vxtest::coax_supply_input(coax), run);
}

// A point in units of 0.1 um.
using Point = std::array<long, 3>;

// The centres of the elements of a "post_geom" ("GRID" nodes, then "CONC" elements
// whose lines give the id, type, material and nodes), by element id.
std::map<int, Point> element_centres(const std::string& geometry) {
  std::map<int, std::array<double, 3>> nodes;
  std::map<int, Point> centres;
  std::istringstream in(geometry);
  std::string line;
  bool elements = false;
  while (std::getline(in, line)) {
    if (line.rfind("CONC", 0) == 0) elements = true;
    std::istringstream fields(line);
    int id = 0;
    if (!(fields >> id) || id < 0) continue;
    if (!elements) {
      std::array<double, 3> x{};
      if (fields >> x[0] >> x[1] >> x[2]) nodes[id] = x;
      continue;
    }
    int type = 0, material = 0, node = 0, count = 0;
    std::array<double, 3> sum{};
    fields >> type >> material;
    while (fields >> node) {
      const auto found = nodes.find(node);
      EXPECT_NE(found, nodes.end()) << "node " << node << " of element " << id;
      if (found == nodes.end()) continue;
      for (int i = 0; i < 3; ++i) sum[i] += found->second[i];
      ++count;
    }
    if (count > 0) {
      centres[id] = {std::lround(sum[0] / count * 1e7), std::lround(sum[1] / count * 1e7),
                     std::lround(sum[2] / count * 1e7)};
    }
  }
  return centres;
}

// Per step (from 1), the values of each element of a result file of element blocks
// ("magnetic": B; "heat": Q in W/m3 and Q V in W), by the element's centre, gathered
// from the files of every process (each element lies in one domain).
using StepValues = std::vector<std::map<Point, std::vector<double>>>;

struct SlabResult {
  StepValues fields;  // B per element
  StepValues heat;    // Q, Q V per element
  std::vector<double> currents;  // the supply's current per step (coax)
};

// The element blocks of a result file of every process of the run in dir, by centre.
StepValues gathered_blocks(const RunDirectory& dir, const std::string& file, int processes) {
  StepValues steps;
  for (int k = 0; k < processes; ++k) {
    const std::map<int, Point> centres = element_centres(dir.Read("post_geom", k));
    const auto blocks = vxtest::element_blocks(dir.Read(file, k));
    if (steps.size() < blocks.size()) steps.resize(blocks.size());
    for (size_t s = 0; s < blocks.size(); ++s) {
      for (const auto& [id, values] : blocks[s]) {
        const auto centre = centres.find(id);
        EXPECT_NE(centre, centres.end()) << "element " << id << " of process " << k;
        if (centre != centres.end()) steps[s][centre->second] = values;
      }
    }
  }
  return steps;
}

SlabResult run_slab(const SlabRun& run) {
  SCOPED_TRACE(cut_name(run.cut));
  RunDirectory dir;
  dir.Write("input", run.model == Model::slab ? slab_input(run) : coax_input(run));
  dir.PrepareSiblings(run.cut.processes, {"input"});
  const auto result = run_program(dir.Dir(), run.cut.processes, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  SlabResult out{gathered_blocks(dir, "magnetic", run.cut.processes),
                 gathered_blocks(dir, "heat", run.cut.processes),
                 {}};
  for (const vxtest::SupplyLine& line : vxtest::supply_lines(dir.Read("output")))
    out.currents.push_back(line.current);
  EXPECT_EQ(out.fields.size(), static_cast<size_t>(run.steps));
  return out;
}

// The total heat (W) of the step (from 1): the sum of Q V over its elements; 0 for a step
// that writes none.
double total_heat(const SlabResult& result, size_t step) {
  double sum = 0.0;
  if (step - 1 < result.heat.size()) {
    for (const auto& [centre, values] : result.heat[step - 1])
      sum += values.size() > 1 ? values[1] : 0.0;
  }
  return sum;
}

// The largest difference of the values of two step lists over the largest value, at
// every step and element (an element that one leaves out counts as zeros).
double relative_difference(const StepValues& a, const StepValues& b) {
  EXPECT_EQ(a.size(), b.size());
  double largest = 0.0;
  double worst = 0.0;
  for (size_t s = 0; s < std::min(a.size(), b.size()); ++s) {
    for (const StepValues* list : {&a, &b}) {
      const StepValues& other = list == &a ? b : a;
      for (const auto& [centre, values] : (*list)[s]) {
        const auto found = other[s].find(centre);
        for (size_t i = 0; i < values.size(); ++i) {
          const double o =
              found == other[s].end() || i >= found->second.size() ? 0.0 : found->second[i];
          largest = std::max(largest, std::fabs(values[i]));
          worst = std::max(worst, std::fabs(values[i] - o));
        }
      }
    }
  }
  return largest > 0.0 ? worst / largest : worst;
}

// The largest relative difference of two runs' flux densities and heats (to the
// nine digits of their files), and of their supply currents over the printed digits
// (5e-6 of the largest current stands for a difference below the print).
double run_difference(const SlabResult& a, const SlabResult& b) {
  double worst = std::max(relative_difference(a.fields, b.fields),
                          relative_difference(a.heat, b.heat));
  EXPECT_EQ(a.currents.size(), b.currents.size());
  double largest = 0.0, current = 0.0;
  for (size_t k = 0; k < std::min(a.currents.size(), b.currents.size()); ++k) {
    largest = std::max({largest, std::fabs(a.currents[k]), std::fabs(b.currents[k])});
    current = std::max(current, std::fabs(a.currents[k] - b.currents[k]));
  }
  if (current > 5e-6 * largest) worst = std::max(worst, current / largest);
  return worst;
}

// The magnet switched on at the start, in the slab or in the air beside it: the run
// starts from the zero field before t0, so the first step switches the magnet on and its
// eddy currents are those of the scheme's first step wherever the magnet lies. The
// step-1 heat of a one-step run is that of the three-step run differencing with the
// previous step (TIME_DIFF 2), and with TIME_DIFF 3 (the central difference over steps 0
// and 2) it stays near the time-converged heat at t = dt (a run of dt/32, its 32nd step).
// The slab cut into blocks of the box or by METIS on 2 and 4 processes gives the four
// heats of the one-domain run to 1e-9.
TEST(TimeJumpProgram, AMagnetSwitchedOnAtTheStartHeatsTheSlabInTheFirstStepWhereverItLies) {
  struct Case {
    int material;
    Cut cut;
  };
  std::map<int, std::array<double, 4>> oneDomain;
  for (const Case& c : {Case{1, one_domain}, Case{2, one_domain}, Case{2, two_blocks},
                        Case{2, two_metis}, Case{1, four_blocks}, Case{1, four_metis}}) {
    SCOPED_TRACE("magnet on material " + std::to_string(c.material) + ", " + cut_name(c.cut));
    SlabRun run;
    run.magnetMaterial = c.material;
    run.cut = c.cut;
    const double one = total_heat(run_slab(run), 1);
    run.steps = 3;
    run.timeDiff = 2;
    const double previous = total_heat(run_slab(run), 1);
    run.timeDiff = 3;
    const double central = total_heat(run_slab(run), 1);
    SlabRun fine = run;
    fine.steps = 32;
    fine.dt = "7.8125e-8";
    const double converged = total_heat(run_slab(fine), 32);
    EXPECT_GT(converged, 0.0);
    EXPECT_NEAR(previous, one, 1e-9 * one);
    EXPECT_NEAR(one, converged, 0.5 * converged);
    EXPECT_NEAR(central, converged, 0.5 * converged);
    const std::array<double, 4> heats = {one, previous, central, converged};
    if (c.cut.processes == 1) {
      oneDomain[c.material] = heats;
      continue;
    }
    ASSERT_EQ(oneDomain.count(c.material), 1u);
    for (size_t k = 0; k < heats.size(); ++k)
      EXPECT_NEAR(heats[k], oneDomain[c.material][k], 1e-9 * oneDomain[c.material][k]) << k;
  }
}

// One drive of the magnet beside the slab written in its several forms: cos(w t + phase)
// (OPTION 2) and the sine or cosine of OPTION 0 with the same sign, at phases 0, 90, 180
// and 270 degrees; a constant as OPTION 0, as a table and as a table jumping to it at t0.
// Every step's flux density and heat agree to 1e-9 however the drive starts (cos(pi/2)
// is 6e-17, not a jump at t0), at THETA 1/2 and 1.
TEST(TimeJumpProgram, ADriveWrittenInEveryEquivalentFormGivesTheSameSteps) {
  const auto phasor = [](const char* phase) {
    return std::string("2\n* AMPLITUDE * TCYCLE(s) * PHASE(deg) *\n1.0 1.0e-4 ") + phase + "\n";
  };
  const auto simple = [](const char* coefficients, const char* cycle) {
    return std::string("0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n") + coefficients +
           "\n* TEXP * TCYCLE *\n0 " + cycle + "\n";
  };
  const auto table = [](const char* points) {
    return std::string("1\n* NO_TIME_POINTS * CYCLE *\n") + points;
  };
  const std::vector<std::vector<std::string>> forms = {
      {phasor("0"), simple("0 0 0 0 1.0 0 0", "1.0e-4")},
      {phasor("90"), simple("0 0 0 -1.0 0 0 0", "1.0e-4")},
      {phasor("180"), simple("0 0 0 0 -1.0 0 0", "1.0e-4")},
      {phasor("270"), simple("0 0 0 1.0 0 0 0", "1.0e-4")},
      {simple("1.0 0 0 0 0 0 0", "0"), table("2 0\n0 1.0\n1.0 1.0\n"),
       table("3 0\n0 0\n0 1.0\n1.0 1.0\n")}};
  for (const char* theta : {"0.5", "1.0"}) {
    for (const auto& group : forms) {
      SCOPED_TRACE(std::string("THETA ") + theta + ", " + group[0]);
      SlabRun run;
      run.magnetMaterial = 2;
      run.steps = 12;
      run.theta = theta;
      run.function = group[0];
      const SlabResult reference = run_slab(run);
      EXPECT_GT(total_heat(reference, 1), 0.0);
      for (size_t k = 1; k < group.size(); ++k) {
        SCOPED_TRACE(group[k]);
        run.function = group[k];
        const SlabResult other = run_slab(run);
        EXPECT_LE(relative_difference(reference.fields, other.fields), 1e-9);
        EXPECT_LE(relative_difference(reference.heat, other.heat), 1e-9);
      }
    }
  }
}

// The step time t0 + k dt as a user writes it, in twelve digits.
double step_time(double t0, double dt, int k) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", t0 + k * dt);
  return std::stod(text);
}

// The table "0 -> 1 at t1, 1 -> -1 at t2", constant on either side of its jumps, ending
// at end (OPTION 1, no cycle).
std::string jump_table(double t1, double t2, double end) {
  char cards[300];
  std::snprintf(cards, sizeof cards,
                "1\n* NO_TIME_POINTS * CYCLE *\n6 0\n0 0\n%.17g 0\n%.17g 1.0\n%.17g 1.0\n"
                "%.17g -1.0\n%.17g -1.0\n",
                t1, t1, t2, t2, end);
  return cards;
}

// One cycle of a drive ramping from 0 to 1 in 2 dt, holding 1 for a step, jumping to
// -0.5 and holding it to the end of the cycle, 5 dt, where it wraps to 0 again (times as
// a user writes them). cycles 0: the table with CYCLE 5 dt (less shift); otherwise the
// same drive written out over that many cycles, from t = 0 or from t0 when t0 ends a cycle.
std::string cycle_table(double t0, double dt, int cycles, double shift = 0.0) {
  const double start = cycles == 0 ? 0.0 : t0;
  const int first = static_cast<int>(std::lround(start / dt));
  std::string points;
  int count = 0;
  for (int c = 0; c < std::max(cycles, 1); ++c) {
    const int k = first + 5 * c;
    const double rows[][2] = {{step_time(0, dt, k), 0.0},
                              {step_time(0, dt, k + 2), 1.0},
                              {step_time(0, dt, k + 3), 1.0},
                              {step_time(0, dt, k + 3), -0.5},
                              {step_time(0, dt, k + 5), -0.5}};
    for (const auto& row : rows) {
      char line[80];
      std::snprintf(line, sizeof line, "%.17g %g\n", row[0], row[1]);
      points += line;
      ++count;
    }
  }
  char head[120];
  std::snprintf(head, sizeof head, "1\n* NO_TIME_POINTS * CYCLE *\n%d %.17g\n", count,
                cycles == 0 ? step_time(0, dt, 5) - shift : 0.0);
  return head + points;
}

// A run, a run that must give the same steps (flux densities and heats to 1e-9 of their
// largest value, supply currents to their print), and a run that must not (by more than
// 1e-3), when there is one.
struct Comparison {
  std::string what;
  SlabRun run;
  SlabRun same;
  bool differs = false;
  SlabRun other;
};

// The table "0 -> 1 at t1, 1 -> -1 at t2" with t1 and t2 on step times as a user writes
// them (the run's step times round above, on or below them, and the time before a step
// recomputed as t - dt would round past a jump), from t0 = 0 and from a later t0: each
// jump is taken as one just after the step time (the step at the jump holds the value
// before it), so the run gives the steps of the table whose jumps lie 1e-9 dt later, and
// not those of the jumps 1e-9 dt earlier; at THETA 1/2, 2/3 and 1. The slab cut into
// blocks or by METIS gives the steps of the one-domain run of the later jumps. The same
// for the voltage of a supply driving the coax: each step solves with the voltage at its
// own time, and the next step's previous level is that same value.
// The end of each cycle of a repeated table, on a step time, holds the value at the
// table's end and wraps just after it: the run gives the steps of the same drive written
// out without the cycle, and not those of a cycle 1e-9 dt shorter.
// A late start, t0 = 1000 s and dt = 2.5 us (step times rounded by 4e-8 dt), with the
// jumps on step times 150 and 190 or 250 and 390 steps on: the steps of the same model
// from t0 = 0 with the table shifted by t0, its heat as well (eddy currents formed over
// the differences of the rounded step times were 1e-8 off).
TEST(TimeJumpProgram, ADriveJumpingOnAStepTimeTakesTheJumpJustAfterIt) {
  std::vector<Comparison> rows;
  struct JumpCase {
    Model model;
    const char* t0;
    const char* dt;
    int first;   // step of the first jump
    int second;  // step of the second jump
    Cut cut;
    std::vector<const char*> thetas;
  };
  const std::vector<const char*> thetas = {"0.5", "0.6666667", "1.0"};
  // The table ends 10 steps after the second jump, so that its breakpoint tolerance
  // stays below 1e-9 dt.
  for (const JumpCase& c :
       {JumpCase{Model::slab, "0.0", "2.5e-6", 3, 12, one_domain, thetas},
        JumpCase{Model::slab, "0.0", "1.0e-6", 3, 7, one_domain, thetas},
        JumpCase{Model::slab, "1.0e-3", "2.5e-6", 5, 9, two_blocks, thetas},
        JumpCase{Model::slab, "1.0e-3", "2.5e-6", 5, 9, four_metis, {"0.5"}},
        JumpCase{Model::slab, "1.0", "5.0e-5", 100, 103, one_domain, thetas},
        JumpCase{Model::coax, "0.0", "2.5e-4", 3, 7, one_domain, {"0.5", "1.0"}},
        JumpCase{Model::coax, "1.0e-3", "2.5e-4", 3, 7, two_blocks, {"0.5"}},
        JumpCase{Model::coax, "0.0", "2.5e-4", 3, 7, four_metis, {"0.5"}}}) {
    for (const char* theta : c.thetas) {
      SlabRun run;
      run.model = c.model;
      run.steps = c.second + 4;
      run.initialTime = c.t0;
      run.dt = c.dt;
      run.theta = theta;
      const double t0 = std::stod(c.t0), dt = std::stod(c.dt);
      const double t1 = step_time(t0, dt, c.first), t2 = step_time(t0, dt, c.second);
      const double end = step_time(t0, dt, c.second + 10);
      run.function = jump_table(t1 + 1e-9 * dt, t2 + 1e-9 * dt, end);
      Comparison row{std::string(c.model == Model::slab ? "slab" : "coax") + ", t0 " + c.t0 +
                         " dt " + c.dt + " THETA " + theta + ", " + cut_name(c.cut),
                     run, run, true, run};
      row.run.cut = c.cut;
      row.run.function = jump_table(t1, t2, end);
      row.other.function = jump_table(t1 - 1e-9 * dt, t2 - 1e-9 * dt, end);
      rows.push_back(row);
    }
  }
  for (const char* t0 : {"0.0", "1.0e-3"}) {
    SlabRun run;
    run.steps = 22;
    run.initialTime = t0;
    run.dt = "1.0e-6";
    const double start = std::stod(t0), dt = 1e-6;
    run.function = cycle_table(start, dt, 5);
    Comparison row{std::string("cycle from t0 ") + t0, run, run, true, run};
    row.run.function = cycle_table(start, dt, 0);
    row.other.function = cycle_table(start, dt, 0, 1e-9 * dt);
    rows.push_back(row);
  }
  for (const JumpCase& c : {JumpCase{Model::slab, "1000.0", "2.5e-6", 150, 190, one_domain, {}},
                            JumpCase{Model::slab, "1000.0", "2.5e-6", 250, 390, one_domain, {}}}) {
    SlabRun run;
    run.steps = c.second + 10;
    run.dt = c.dt;
    const double t0 = std::stod(c.t0), dt = std::stod(c.dt);
    const auto table = [&](double start) {
      return jump_table(step_time(start, dt, c.first), step_time(start, dt, c.second),
                        step_time(start, dt, c.second + 20));
    };
    run.function = table(0.0);
    Comparison row{std::string("late start, ") + std::to_string(run.steps) + " steps", run, run,
                   false, run};
    row.run.initialTime = c.t0;
    row.run.function = table(t0);
    rows.push_back(row);
  }
  for (const Comparison& row : rows) {
    SCOPED_TRACE(row.what);
    const SlabResult result = run_slab(row.run);
    ASSERT_FALSE(result.fields.empty() || result.fields.back().empty());
    EXPECT_LE(run_difference(result, run_slab(row.same)), 1e-9);
    if (row.differs) {
      EXPECT_GT(run_difference(result, run_slab(row.other)), 1e-3);
    }
  }
}


// The coax fed by a current-driven supply, nothing conducting: each step's field is the
// static field of its current, and the supply voltage is the difference of the flux
// linkage across the steps, over the zero start only when the current is off just after
// t0. Per step, the supply's line of "Power Sources" and the flux density per element.
struct CoaxSteps {
  std::vector<vxtest::SupplyLine> supply;
  StepValues fields;
};

CoaxSteps run_coax(const vxtest::CoaxSupplyRun& run) {
  RunDirectory dir;
  dir.Write("input", vxtest::coax_supply_input(run));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  CoaxSteps out{vxtest::supply_lines(dir.Read("output")), gathered_blocks(dir, "magnetic", 1)};
  EXPECT_EQ(out.supply.size(), static_cast<size_t>(run.steps));
  return out;
}

// Whether two runs' supply lines agree at every step to the printed digits (six) and
// their fields to `relative` of the largest.
void expect_same_steps(const CoaxSteps& a, const CoaxSteps& b, double relative) {
  ASSERT_EQ(a.supply.size(), b.supply.size());
  double largest = 0.0, current = 0.0;
  for (const auto& line : a.supply) {
    largest = std::max(largest, std::fabs(line.voltage));
    current = std::max(current, std::fabs(line.current));
  }
  for (size_t s = 0; s < a.supply.size(); ++s) {
    SCOPED_TRACE("step " + std::to_string(s + 1));
    EXPECT_NEAR(a.supply[s].current, b.supply[s].current,
                1e-5 * std::fabs(a.supply[s].current) + relative * current);
    EXPECT_NEAR(a.supply[s].voltage, b.supply[s].voltage,
                1e-5 * std::fabs(a.supply[s].voltage) + relative * largest);
  }
  EXPECT_LE(relative_difference(a.fields, b.fields), relative);
}

// The table of `points` (time, value), not repeated.
std::string written_table(const std::vector<std::pair<double, double>>& points) {
  std::string cards = "1\n* NO_TIME_POINTS * CYCLE *\n" + std::to_string(points.size()) + " 0\n";
  for (const auto& [time, value] : points) {
    char line[64];
    std::snprintf(line, sizeof line, "%.17g %.17g\n", time, value);
    cards += line;
  }
  return cards;
}

// One supply current in its equivalent forms gives the same steps, the first one
// included, whichever form judges it on or off at the start: a sine far from t = 0 (its
// phase rounded to some 1e-8) as an expression, OPTION 0 and OPTION 2; a current growing
// through the run as an expression, OPTION 0 and a table; a cyclic table at a whole
// number of cycles from 0, before 0 too, and the same table written out (its wraps are
// jumps on step times, each step at a wrap holding the table's end). An expression
// without a value far past the run's end runs.
TEST(TimeJumpProgram, ASupplyCurrentStartsAlikeInEveryFormOfItsFunction) {
  const auto expression = [](const char* f) {
    return std::string("11\n* FUNCTION f(t) * t(sec) *\nf(t) = ") + f + ";;\n";
  };
  const std::string option0 = "0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n";
  struct Group {
    const char* t0;
    const char* dt;
    int steps;
    std::vector<std::string> forms;
    double relative = 1e-9;  // agreement of the forms
  };
  std::vector<Group> groups = {
      {"100.0", "1.25e-6", 4,
       {expression("-sin(2*PI*t/1e-05)"),
        option0 + "0 0 0 -1.0 0 0 0\n* TEXP * TCYCLE *\n0 1e-05\n",
        "2\n* AMPLITUDE * TCYCLE(s) * PHASE(deg) *\n1.0 1e-05 90\n"},
       // Each form rounds its phase w t ~ 6e7 on its own, to some 4 eps w t.
       6e-8},
      {"0.0", "1e-07", 4,
       {expression("1000+1e9*t"), option0 + "1000 1e9 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n",
        written_table({{0.0, 1000.0}, {1e-6, 2000.0}})}}};
  // The ramp-and-step table (0, 0), (dt, 1), (C, 2) repeated every C = 6 dt. Its ramp
  // rises by 1 over dt, so a step time rounded to eps |t0| moves its value by eps |t0| / dt
  // (2e-9 at t0 = 37), whichever form reduces it.
  const double dt = 3.3333333333333333e-06, cycle = 2e-5;
  for (const char* t0 : {"0.37", "1.0", "37.0", "-1.0"}) {
    const double rounding = 8 * std::numeric_limits<double>::epsilon() * std::fabs(std::stod(t0));
    std::vector<std::pair<double, double>> points;
    for (double a = std::stod(t0); points.size() < 9; a += cycle) {
      points.insert(points.end(), {{a, 0.0}, {a + dt, 1.0}, {a + cycle, 2.0}});
    }
    groups.push_back({t0, "3.3333333333333333e-06", 12,
                      {"1\n* NO_TIME_POINTS * CYCLE *\n3 2e-5\n0 0\n3.3333333333333333e-06 1\n"
                       "2e-5 2\n",
                       written_table(points)},
                      1e-9 + rounding / dt});
  }
  // A square wave of period 6 dt from t0 below 0: its wraps at and before 0 hold the
  // table's end. Written out with its jumps 1e-3 dt after the step times they lie on.
  for (const char* t0 : {"-2e-05", "-1.0"}) {
    const double step = 2.5e-6, period = 1.5e-5, late = 1e-3 * step;
    const double start = std::stod(t0);
    const long first = static_cast<long>(std::floor(start / period + 0.5)) - 1;
    std::vector<std::pair<double, double>> points{{first * period, 1.0}};
    for (long m = first; m < first + 8; ++m) {
      const double a = m * period;
      points.insert(points.end(), {{a + period / 2 + late, 1.0},
                                   {a + period / 2 + late, -1.0},
                                   {a + period + late, -1.0},
                                   {a + period + late, 1.0}});
    }
    groups.push_back({t0, "2.5e-6", 30,
                      {"1\n* NO_TIME_POINTS * CYCLE *\n4 1.5e-05\n0.0 1.0\n7.5e-06 1.0\n"
                       "7.5e-06 -1.0\n1.5e-05 -1.0\n",
                       written_table(points)}});
  }
  for (const Group& group : groups) {
    SCOPED_TRACE(std::string("t0 ") + group.t0 + ", " + group.forms[0]);
    vxtest::CoaxSupplyRun run;
    run.initialTime = group.t0;
    run.dt = group.dt;
    run.steps = group.steps;
    run.wide = 2;
    run.function = group.forms[0];
    const CoaxSteps reference = run_coax(run);
    for (size_t k = 1; k < group.forms.size(); ++k) {
      SCOPED_TRACE(group.forms[k]);
      run.function = group.forms[k];
      expect_same_steps(reference, run_coax(run), group.relative);
    }
  }
  vxtest::CoaxSupplyRun growing;
  growing.dt = "0.001";
  growing.function = expression("exp(t/0.1)");
  EXPECT_EQ(run_coax(growing).supply.size(), 4u);
}

}  // namespace
