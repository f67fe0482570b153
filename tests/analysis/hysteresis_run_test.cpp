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

}  // namespace
