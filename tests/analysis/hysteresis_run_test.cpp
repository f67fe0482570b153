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

// Runs the hysteresis core under MZ = 5 T sin(2 pi t), three periods of 8 steps, with
// line search, and returns the trace of the record whose |B| is largest a quarter
// period in (the first peak of the source).
Trace run() {
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.mz = 5.0;
  RunDirectory dir;
  vxtest::run_model(
      dir.Dir(),
      hysteresis_core_input(model, steps_per_cycle * cycles, steps_per_cycle, true, 1e-3),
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

// A hysteresis core under an alternating source, run by the Newton iteration with line
// search: the material card's model reaches the element loops, its states move only
// with the accepted iterate of each step (recommitting that iterate from the states of
// the step before gives the same records), and B-H at the core element runs round
// loops of positive area, the hysteresis loss of each period.
TEST(HysteresisRun, AnAlternatingSourceDrivesTheCoreRoundLoopsOfPositiveArea) {
  const Trace t = run();
  ASSERT_EQ(t.b.size(), static_cast<size_t>(steps_per_cycle * cycles));
  EXPECT_NE(t.output.find("Non_linear iteration No.    2"), std::string::npos);
  EXPECT_NE(t.check.find("searched tau="), std::string::npos);
  EXPECT_EQ(t.recommitDifferences, 0);
  double bmax = 0.0;
  for (double b : t.b) bmax = std::max(bmax, std::fabs(b));
  EXPECT_GT(bmax, 0.1);
  for (int cycle = 1; cycle < cycles; ++cycle) {
    const int end = (cycle + 1) * steps_per_cycle - 1;
    EXPECT_GT(loop_area(t, end - steps_per_cycle, end), 0.0) << "period " << cycle + 1;
  }
}

}  // namespace
