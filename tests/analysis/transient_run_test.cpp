#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TransientModel.h"
#include "support/TestSupport.h"

// Whole transient runs in this process against fields known by hand.
namespace {

using vxtest::RunDirectory;
using vxtest::SlabModel;
using vxtest::StepFields;
using vxtest::TransientCapture;

std::vector<StepFields> run(const RunDirectory& dir, const std::string& input) {
  vxtest::run_model(
      dir.Dir(), input, [] { return new TransientCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_step_fields(dir.File("fields"),
                                  dynamic_cast<TransientCapture&>(analysis).steps);
      });
  return vxtest::read_step_fields(dir.File("fields"));
}

// The largest |B - B0 f(x, t)| / B0 over the elements of the stored steps at the
// times, and the largest transverse component.
struct SlabError {
  double along = 0.0;
  double across = 0.0;
};

SlabError slab_error(const std::vector<StepFields>& steps, const SlabModel& model,
                     const std::vector<double>& times) {
  SlabError e;
  const double tau = model.Tau();
  int seen = 0;
  for (const StepFields& s : steps) {
    const bool wanted = std::any_of(times.begin(), times.end(),
                                    [&](double t) { return std::fabs(s.time - t) < 1e-9 * t; });
    if (!wanted) continue;
    ++seen;
    EXPECT_FALSE(s.fields.empty());
    for (const vxtest::ElementField& f : s.fields) {
      const double exact = model.b0 * vxtest::slab_step_field(f.center.x, s.time, model.a, tau);
      e.along = std::max(e.along, std::fabs(f.B[1] - exact) / model.b0);
      e.across = std::max(e.across, std::max(std::fabs(f.B[0]), std::fabs(f.B[2])) / model.b0);
    }
  }
  EXPECT_EQ(seen, static_cast<int>(times.size()));
  return e;
}

// A magnetised conducting slab switched on at t = 0: the flux density diffuses in from
// its faces as the series of the slab's modes with tau1 = 4 a^2 mu0 sigma / pi^2. With
// THETA 1, dt = tau1 / 100 and h = a / 10 every element centre is within 2 % of B0 at
// tau1 / 2 and tau1, with edge unknowns alone and with edge and node unknowns; halving
// dt and h together about halves the largest error (the scheme is first order in time).
TEST(TransientRun, AStepFieldDiffusesIntoASlabAsTheSeriesOfItsModes) {
  SlabModel model;
  model.nz = 2;  // nodes off the Bn = 0 planes, so that A-phi has node unknowns
  const double tau = model.Tau();
  model.dt = tau / 100.0;
  model.steps = 100;
  const std::vector<double> times = {50 * model.dt, 100 * model.dt};
  double coarse = 0.0;
  for (int potential : {0, 2}) {
    SCOPED_TRACE(potential);
    model.potential = potential;
    RunDirectory dir;
    const SlabError e = slab_error(run(dir, model.Input()), model, times);
    EXPECT_LT(e.along, 0.02);
    EXPECT_LT(e.across, 1e-8);
    if (potential == 0) coarse = e.along;
  }
  SlabModel fine = model;
  fine.potential = 0;
  fine.nx = 2 * model.nx;
  fine.dt = model.dt / 2.0;
  fine.steps = 2 * model.steps;
  RunDirectory dir;
  const SlabError e = slab_error(run(dir, fine.Input()), fine, times);
  ASSERT_GT(coarse, 0.0);
  EXPECT_GT(e.along / coarse, 0.35);
  EXPECT_LT(e.along / coarse, 0.65);
}

// A thin conducting tube switched into an axial field: the field inside follows
// B0 (1 - e^(-t/tau)) with tau = mu0 sigma d R / 2, the time constant of the tube's
// inductance over its resistance. THETA 1, dt = tau / 100: within 2 % of B0 at tau / 2,
// tau and 3 tau, in every element around the axis.
TEST(TransientRun, AThinTubeShieldsItsInsideWithItsTimeConstant) {
  vxtest::TubeModel model;
  const double tau = model.Tau();
  model.dt = tau / 100.0;
  model.steps = 300;
  RunDirectory dir;
  dir.Write("pre_geom", model.Mesh());
  const std::vector<StepFields> steps = run(dir, model.Input());
  ASSERT_EQ(steps.size(), 300u);
  for (int step : {50, 100, 300}) {
    const StepFields& s = steps[static_cast<size_t>(step - 1)];
    ASSERT_EQ(s.step, step);
    const double exact = model.b0 * (1.0 - std::exp(-s.time / tau));
    int inside = 0;
    for (const vxtest::ElementField& f : s.fields) {
      if (std::hypot(f.center.x, f.center.y) > 0.5 * model.R) continue;
      ++inside;
      EXPECT_NEAR(f.B[2], exact, 0.02 * model.b0) << "step " << step;
      EXPECT_NEAR(std::hypot(f.B[0], f.B[1]), 0.0, 1e-6 * model.b0);
    }
    EXPECT_EQ(inside, model.sectors);
  }
}

// The side layers of the slab model carry an element current along z (2.5 A per
// element) from t = 0, once outside any circuit and once as the series of a circuit fed
// by a current-driven supply of 1 A through C = 2.5: every step gives the same field to
// 1e-10 (THETA 2/3, so both time levels of the supply enter each step).
TEST(TransientRun, ACurrentDrivenCircuitDrivesItsSeriesAsItsCurrentWould) {
  SlabModel model;
  model.magnetLayers = true;
  model.nx = 4;
  model.steps = 4;
  model.theta = 2.0 / 3.0;
  model.dt = model.Tau() / 20;
  model.sourceCards = "ELMCUR 1 1 0 0\n2 1 2 2.5 0\n";
  RunDirectory plainDir, circuitDir;
  const std::vector<StepFields> plain = run(plainDir, model.Input());
  model.sourceCards = "ELMCUR 1 1 0 0\n2 1 2 1.0 0\nCIRCUIT\n1 1 0 2 2 0\n1\n2.5\n1 0 1 0.0\nEND\n";
  const std::vector<StepFields> driven = run(circuitDir, model.Input());
  ASSERT_EQ(driven.size(), plain.size());
  ASSERT_EQ(plain.size(), 4u);
  double largest = 0.0;
  for (const StepFields& s : plain) {
    for (const vxtest::ElementField& f : s.fields) {
      largest = std::max({largest, std::fabs(f.B[0]), std::fabs(f.B[1]), std::fabs(f.B[2])});
    }
  }
  ASSERT_GT(largest, 0.0);
  for (size_t k = 0; k < plain.size(); ++k) {
    ASSERT_EQ(driven[k].fields.size(), plain[k].fields.size());
    for (size_t e = 0; e < plain[k].fields.size(); ++e) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(driven[k].fields[e].B[c], plain[k].fields[e].B[c], 1e-10 * largest);
      }
    }
  }
}

}  // namespace
