#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "coax_supply_input.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

// The executable on the start of a transient run and on jumps of its time functions:
// the conducting slab of examples/slab_transient between two layers of air, its magnet
// in the slab or in the air, switched on at the start, driven by a sine or cosine
// written in its several forms, or by a table that jumps on a step time.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

struct SlabRun {
  int magnetMaterial = 1;  // 1: the conducting slab, 2: the air layers beside it
  int steps = 1;
  std::string initialTime = "0.0";
  std::string dt = "2.5e-6";
  std::string theta = "0.5";
  int timeDiff = 3;
  // The OPTION of the time function and its cards (by default the constant 1).
  std::string function =
      "0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n";
  int processes = 1;
};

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
  const std::string head = "* TIME_ID * OPTION *\n1 ";
  const size_t at = input.find(head);
  EXPECT_NE(at, std::string::npos);
  return input.substr(0, at + head.size()) + run.function;
}

// Per step (from 1), the values of each element of a result file of element blocks
// ("magnetic": B; "heat": Q in W/m3 and Q V in W), by element id.
using StepValues = std::vector<std::map<int, std::vector<double>>>;

struct SlabResult {
  StepValues fields;  // B per element
  StepValues heat;    // Q, Q V per element
};

SlabResult run_slab(const SlabRun& run) {
  RunDirectory dir;
  dir.Write("input", slab_input(run));
  dir.PrepareSiblings(run.processes, {"input"});
  const auto result = run_program(dir.Dir(), run.processes, {});
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  SlabResult out{vxtest::element_blocks(dir.Read("magnetic")),
                 vxtest::element_blocks(dir.Read("heat"))};
  EXPECT_EQ(out.fields.size(), static_cast<size_t>(run.steps));
  return out;
}

// The total heat (W) of the step (from 1): the sum of Q V over its elements; 0 for a step
// that writes none.
double total_heat(const SlabResult& result, size_t step) {
  double sum = 0.0;
  if (step - 1 < result.heat.size()) {
    for (const auto& [id, values] : result.heat[step - 1])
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
      for (const auto& [id, values] : (*list)[s]) {
        const auto found = other[s].find(id);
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

// The magnet switched on at the start, in the slab or in the air beside it: the run
// starts from the zero field before t0, so the first step switches the magnet on and its
// eddy currents are those of the scheme's first step wherever the magnet lies. The
// step-1 heat of a one-step run is that of the three-step run differencing with the
// previous step (TIME_DIFF 2), and with TIME_DIFF 3 (the central difference over steps 0
// and 2) it stays near the time-converged heat at t = dt (a run of dt/32, its 32nd step).
TEST(TimeJumpProgram, AMagnetSwitchedOnAtTheStartHeatsTheSlabInTheFirstStepWhereverItLies) {
  struct Case {
    int material;
    int processes;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{2, 2}, Case{1, 4}}) {
    SCOPED_TRACE("magnet on material " + std::to_string(c.material) + ", " +
                 std::to_string(c.processes) + " processes");
    SlabRun run;
    run.magnetMaterial = c.material;
    run.processes = c.processes;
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

// The table "0 -> 1 at t1, 1 -> -1 at t2" with t1 and t2 on step times as a user writes
// them (the run's sums of the increment round above, on or below them, and the time
// before a step recomputed as t - dt would round past a jump), from t0 = 0 and from a
// later t0: each jump is taken as one just after the step time (the step at the jump holds the
// value before it), so the run gives the steps of the table whose jumps lie 1e-9 dt
// later to 1e-9, and not those of the jumps 1e-9 dt earlier; at THETA 1/2, 2/3 and 1.
TEST(TimeJumpProgram, ATableJumpOnAStepTimeIsTakenAsOneJustAfterIt) {
  struct Case {
    const char* t0;
    const char* dt;
    int first;   // step of the first jump
    int second;  // step of the second jump
    int processes;
  };
  // The table ends 10 steps after the second jump, so that its breakpoint tolerance
  // stays below 1e-9 dt.
  const auto table = [](double t1, double t2, double end) {
    char cards[300];
    std::snprintf(cards, sizeof cards,
                  "1\n* NO_TIME_POINTS * CYCLE *\n6 0\n0 0\n%.17g 0\n%.17g 1.0\n%.17g 1.0\n"
                  "%.17g -1.0\n%.17g -1.0\n",
                  t1, t1, t2, t2, end);
    return std::string(cards);
  };
  for (const Case& c : {Case{"0.0", "2.5e-6", 3, 12, 1}, Case{"0.0", "1.0e-6", 3, 7, 1},
                        Case{"1.0e-3", "2.5e-6", 5, 9, 2}, Case{"1.0", "5.0e-5", 100, 103, 1}}) {
    for (const char* theta : {"0.5", "0.6666667", "1.0"}) {
      SCOPED_TRACE(std::string("t0 ") + c.t0 + " dt " + c.dt + " THETA " + theta);
      SlabRun run;
      run.steps = c.second + 4;
      run.initialTime = c.t0;
      run.dt = c.dt;
      run.theta = theta;
      run.processes = c.processes;
      const double t0 = std::stod(c.t0);
      const double dt = std::stod(c.dt);
      // The step times as a user writes them, t0 + k dt in twelve digits.
      const auto step_time = [&](int k) {
        char text[40];
        std::snprintf(text, sizeof text, "%.12g", t0 + k * dt);
        return std::stod(text);
      };
      const double t1 = step_time(c.first), t2 = step_time(c.second);
      const double end = step_time(c.second + 10);
      run.function = table(t1, t2, end);
      const SlabResult on = run_slab(run);
      run.function = table(t1 + 1e-9 * dt, t2 + 1e-9 * dt, end);
      const SlabResult after = run_slab(run);
      run.function = table(t1 - 1e-9 * dt, t2 - 1e-9 * dt, end);
      const SlabResult before = run_slab(run);
      EXPECT_LE(relative_difference(on.fields, after.fields), 1e-9);
      EXPECT_LE(relative_difference(on.heat, after.heat), 1e-9);
      EXPECT_GT(relative_difference(on.fields, before.fields), 1e-3);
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
  CoaxSteps out{vxtest::supply_lines(dir.Read("output")),
                vxtest::element_blocks(dir.Read("magnetic"))};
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
    run.wide = true;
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
