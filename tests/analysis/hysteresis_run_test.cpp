#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelRun.h"
#include "analysis/VX_NonlinearEquation.h"
#include "prop/VX_HysteresisModel.h"
#include "support/TestSupport.h"

namespace {

using vxtest::CubeModel;
using vxtest::RunDirectory;

constexpr int steps_per_cycle = 8;
constexpr int cycles = 3;

// Keeps, after every step, the committed states of the hysteresis steel, and checks that
// they depend on the accepted iterate alone: committing the solution once more from the
// states of the step before gives the same records, bit for bit.
class StateCapture : public vxtest::FieldCapture {
 public:
  void EndStep() override {
    FieldCapture::EndStep();
    auto* newton = dynamic_cast<VX_NonlinearEquation<double>*>(equation.get());
    ASSERT_TRUE(newton != nullptr);
    VX_HysteresisStates* states = newton->HysteresisStates();
    ASSERT_TRUE(states != nullptr);
    const std::vector<HysteresisState> committed = states->states;
    if (!history.empty()) {
      states->states = history.back();
      newton->CommitHysteresisStates(*newton->GetSolutionVector());
      for (size_t k = 0; k < committed.size(); ++k) {
        const HysteresisState& a = committed[k];
        const HysteresisState& b = states->states[k];
        if (a.Bx != b.Bx || a.By != b.By || a.Hx != b.Hx || a.Hy != b.Hy) ++recommitDifferences;
      }
    }
    history.push_back(committed);
  }
  std::vector<std::vector<HysteresisState>> history;
  int recommitDifferences = 0;
};

struct Trace {
  std::vector<double> b, h;  // the record's Bx and Hx after each step
  int recommitDifferences = 0;
  std::string output, check;
};

constexpr double newton_tolerance = 1e-7;

// Runs the hysteresis core, its steel evaluated at every integration point, under MZ =
// 5 T sin(2 pi t), three periods of 8 steps, with line search and a Newton tolerance
// of 1e-7, and returns the trace of the record whose |B| is largest a quarter period in
// (the first peak of the source).
Trace run() {
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.mz = 5.0;
  model.matPoints = 1;
  RunDirectory dir;
  vxtest::run_model(
      dir.Dir(),
      hysteresis_core_input(model, steps_per_cycle * cycles, steps_per_cycle, true,
                            newton_tolerance),
      [] { return new StateCapture(); },
      [&](VX_Analysis& analysis) {
        auto& capture = dynamic_cast<StateCapture&>(analysis);
        const std::vector<HysteresisState>& peak = capture.history[steps_per_cycle / 4 - 1];
        size_t best = 0;
        for (size_t k = 0; k < peak.size(); ++k) {
          if (std::hypot(peak[k].Bx, peak[k].By) > std::hypot(peak[best].Bx, peak[best].By)) {
            best = k;
          }
        }
        std::ofstream out(dir.File("trace"));
        out.precision(17);
        out << capture.recommitDifferences << "\n";
        for (const auto& step : capture.history) {
          const HysteresisState& s = step[best];
          const bool alongX = std::fabs(peak[best].Bx) >= std::fabs(peak[best].By);
          out << (alongX ? s.Bx : s.By) << " " << (alongX ? s.Hx : s.Hy) << "\n";
        }
      });
  Trace trace;
  std::istringstream in(dir.Read("trace"));
  in >> trace.recommitDifferences;
  double b, h;
  while (in >> b >> h) {
    trace.b.push_back(b);
    trace.h.push_back(h);
  }
  trace.output = dir.Read("output");
  trace.check = dir.Read("check");
  return trace;
}

// The integral of H dB over the steps first to last (trapezoid rule).
double loop_area(const Trace& t, int first, int last) {
  double w = 0.0;
  for (int k = first + 1; k <= last; ++k) {
    w += 0.5 * (t.h[k] + t.h[k - 1]) * (t.b[k] - t.b[k - 1]);
  }
  return w;
}

// The error of the last Newton iteration of every step in "output".
std::vector<double> last_newton_errors(const std::string& output) {
  std::vector<double> last;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("----- Time step", 0) == 0) last.push_back(-1.0);
    const size_t at = line.find("error = ");
    if (line.rfind("Non_linear iteration", 0) == 0 && at != std::string::npos && !last.empty()) {
      last.back() = std::stod(line.substr(at + 8));
    }
  }
  return last;
}

// A hysteresis core under an alternating source, run by the Newton iteration with line
// search on the symmetric part of the tangent: every step converges to the tolerance,
// the material card's model reaches the element loops, its states move only with the
// accepted iterate of each step (recommitting that iterate from the states of the step
// before gives the same records), and B-H at the core element runs round loops of
// positive area, the hysteresis loss of each period, the third retracing the second.
TEST(HysteresisRun, AnAlternatingSourceDrivesTheCoreRoundLoopsOfPositiveArea) {
  const Trace t = run();
  ASSERT_EQ(t.b.size(), static_cast<size_t>(steps_per_cycle * cycles));
  EXPECT_NE(t.output.find("Non_linear iteration No.    2"), std::string::npos);
  EXPECT_NE(t.check.find("searched tau="), std::string::npos);
  EXPECT_EQ(t.check.find("ended at its limit"), std::string::npos) << t.check;
  const std::vector<double> errors = last_newton_errors(t.output);
  ASSERT_EQ(errors.size(), static_cast<size_t>(steps_per_cycle * cycles));
  for (size_t k = 0; k < errors.size(); ++k) {
    EXPECT_GE(errors[k], 0.0) << "step " << k + 1;
    EXPECT_LT(errors[k], newton_tolerance) << "step " << k + 1;
  }
  EXPECT_EQ(t.recommitDifferences, 0);
  double bmax = 0.0, hmax = 0.0;
  for (size_t k = 0; k < t.b.size(); ++k) {
    bmax = std::max(bmax, std::fabs(t.b[k]));
    hmax = std::max(hmax, std::fabs(t.h[k]));
  }
  EXPECT_GT(bmax, 0.1);
  for (int cycle = 1; cycle < cycles; ++cycle) {
    const int end = (cycle + 1) * steps_per_cycle - 1;
    EXPECT_GT(loop_area(t, end - steps_per_cycle, end), 0.0) << "period " << cycle + 1;
  }
  // After the first period, which starts demagnetised, the loop closes: the third period
  // retraces the second.
  const double second = loop_area(t, steps_per_cycle - 1, 2 * steps_per_cycle - 1);
  const double third = loop_area(t, 2 * steps_per_cycle - 1, 3 * steps_per_cycle - 1);
  EXPECT_NEAR(third, second, 0.01 * second);
  for (int k = steps_per_cycle; k < 2 * steps_per_cycle; ++k) {
    EXPECT_NEAR(t.b[k + steps_per_cycle], t.b[k], 0.01 * bmax) << "step " << k + 1;
    EXPECT_NEAR(t.h[k + steps_per_cycle], t.h[k], 0.01 * hmax) << "step " << k + 1;
  }
}

// The hysteresis core driven by MZ = 5 T sin(2 pi t) over `steps` steps of 1/8 s from
// t = 0 (step 4 at t = 0.5 s, where the source is zero), its steel evaluated as
// matPoints says, with the post calculation's energy table. Returns the run directory's
// "output" and "check" and the element fields of the last step. At the zero of the
// source the load is zero but for rounding, against which the relative residual cannot
// fall: the Newton iteration is cut at `iterations`.
struct SourceCycleRun {
  std::string output, check;
  std::vector<vxtest::ElementField> fields;
};

SourceCycleRun run_source_cycle(int matPoints, int steps, int iterations) {
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.mz = 5.0;
  model.matPoints = matPoints;
  model.postProcessing = true;
  std::string input = hysteresis_core_input(model, steps, steps_per_cycle, true, newton_tolerance);
  std::ostringstream from, to;
  from << steps << " " << 0.5 / steps_per_cycle << " ";
  to << steps << " 0 ";
  input = vxtest::replaced(input, from.str(), to.str());
  input = vxtest::replaced(input, " 1.0 100 0 ", " 1.0 " + std::to_string(iterations) + " 0 ");
  RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), input, [] { return new vxtest::FieldCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_fields(dir.File("fields"),
                             dynamic_cast<vxtest::FieldCapture&>(analysis).fields);
      });
  return {dir.Read("output"), dir.Read("check"), vxtest::read_fields(dir.File("fields"))};
}

// The co-energy of material `id` in each energy table of "output".
std::vector<double> co_energies(const std::string& output, int id) {
  std::vector<double> values;
  std::istringstream in(output);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.find("Total magnetic energy in regions") != std::string::npos) table = true;
    if (!table) continue;
    std::istringstream fields(line);
    int material = 0;
    double energy = 0.0, co = 0.0;
    if (fields >> material >> energy >> co && material == id) {
      values.push_back(co);
      table = false;
    }
  }
  return values;
}

// The energy table of the post calculation, which runs after the step loop, evaluates
// the steel from the state it had reached at each step. At the zero of the source the
// steel keeps a remanent B against which its H points back (H.B < 0): its co-energy is a
// small negative number, where the demagnetised state would give a positive one.
TEST(HysteresisRun, ThePostCalculationStartsFromTheStateTheStepReached) {
  const SourceCycleRun run = run_source_cycle(1, 4, 20);
  const std::vector<double> co = co_energies(run.output, 2);
  ASSERT_EQ(co.size(), 4u) << run.output;
  const double peak = co[1];
  EXPECT_GT(peak, 1.0);
  EXPECT_LT(co[3], 0.0);
  EXPECT_GT(co[3], -1e-3 * peak);
  // On the way down from the peak the steel holds more B at the same source than on
  // the way up, so less field H drives it: less co-energy than at step 1.
  EXPECT_LT(co[2], co[0]);
}

// A path-dependent material is evaluated at every integration point whatever MAT_POINTS
// says: a run with MAT_POINTS 0 converges at every step as MAT_POINTS 1 does, to the
// same field within the Newton tolerance.
TEST(HysteresisRun, OncePerElementEvaluationConvergesToTheSameFieldAsEveryPoint) {
  const SourceCycleRun points = run_source_cycle(1, 3, 100);
  const SourceCycleRun centre = run_source_cycle(0, 3, 100);
  EXPECT_EQ(centre.check.find("ended at its limit"), std::string::npos) << centre.check;
  const std::vector<double> errors = last_newton_errors(centre.output);
  ASSERT_EQ(errors.size(), 3u);
  for (double e : errors) EXPECT_LT(e, newton_tolerance);
  ASSERT_EQ(centre.fields.size(), points.fields.size());
  ASSERT_FALSE(points.fields.empty());
  double largest = 0.0;
  for (const vxtest::ElementField& f : points.fields) {
    largest = std::max(largest, std::hypot(f.B[0], f.B[1], f.B[2]));
  }
  for (size_t k = 0; k < points.fields.size(); ++k) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(centre.fields[k].B[c], points.fields[k].B[c], 1e-5 * largest) << k;
    }
  }
}

}  // namespace
