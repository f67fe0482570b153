#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "TransientModel.h"
#include "support/TestSupport.h"

// Transient runs whose circuit is fed by a current-driven supply with a user-defined
// time function: the supply voltage of the "Power Sources" table is L dI/dt of the
// circuit's external inductance of 1 H (the field's share, through the tiny inductance
// of the side layers' element current, is some 1e-8 of it).
namespace {

constexpr double pi = 3.14159265358979323846;

// The side layers of the slab carry an element current along z (1 A per element at
// amplitude 1) as the one series of a circuit of 1 H fed by a current-driven supply
// whose current is the user function `f` of t; four steps of 5 microseconds, every one
// an output step with the source table.
vxtest::SlabModel supply_model(const std::string& f) {
  vxtest::SlabModel model;
  model.magnetLayers = true;
  model.nx = 4;
  model.steps = 4;
  model.dt = 5.0e-6;
  model.postProcessing = true;
  model.sourceCards =
      "ELMCUR 1 1 0 0\n2 1 2 1.0 0\nCIRCUIT\n1 1 0 0 2 0\n1\n1.0\n1.0\n1 0 1 0.0\nEND\n";
  model.timeFunctions = "1\n1 11\n" + f + "\n";
  return model;
}

using vxtest::supply_lines;
using vxtest::SupplyLine;

struct SupplyRun {
  std::vector<SupplyLine> lines;
  std::string output;
};

SupplyRun run_supply(const std::string& f) {
  vxtest::RunDirectory dir;
  vxtest::run_model(dir.Dir(), supply_model(f).Input(), nullptr, nullptr);
  SupplyRun run;
  run.output = dir.Read("output");
  run.lines = supply_lines(run.output);
  return run;
}

// f(t) = erf(1e5 t): the supply voltage at step n is 1 H times the same difference of
// the currents over the stored steps as the field's derivative (TIME_DIFF 3: central,
// at the last stored step the slope of the parabola through it and the two before), so
// that it is the difference of the printed flux linkage (about 8.4e4, 4.5e4, 1.5e4 and
// -3.6e3 V), not the 1e5 V of the argument's derivative passed through.
TEST(SupplyFunctionRun, TheVoltageOfAnErfCurrentIsTheDifferenceOfItsCurrents) {
  const SupplyRun run = run_supply("f(t) = erf(1e5*t);;");
  ASSERT_EQ(run.lines.size(), 4u) << run.output;
  const double dt = 5.0e-6;
  const auto current = [dt](int n) { return std::erf(1e5 * n * dt); };
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const SupplyLine& line = run.lines[static_cast<size_t>(n - 1)];
    EXPECT_NEAR(line.current, current(n), 1e-5);
    const double voltage =
        n < 4 ? (current(n + 1) - current(n - 1)) / (2 * dt)
              : (1.5 * current(n) - 2 * current(n - 1) + 0.5 * current(n - 2)) / dt;
    EXPECT_NEAR(line.voltage, voltage, 1e-4 * std::fabs(voltage));
    EXPECT_LT(line.voltage, 0.9e5);
  }
}

// f(t) = floor(1e5 t + 0.25) steps up by 1 A every other step of 5 us (0, 0, 1, 1, 2 A
// from t = 0): the run no longer stops with "Undefined derivative", and the supply
// voltage is 1 H times the difference quotient of the currents over the stored steps,
// as the field's derivative is formed (TIME_DIFF 3): the mean of the quotients before and
// after a step, at the last stored step the slope of the parabola through it and the two
// before: 1e5, 1e5, 1e5, 3e5 V.
TEST(SupplyFunctionRun, AFloorCurrentTakesTheDifferenceOfItsValuesOverTheSteps) {
  const SupplyRun run = run_supply("f(t) = floor(1e5*t + 0.25);;");
  ASSERT_EQ(run.lines.size(), 4u) << run.output;
  EXPECT_EQ(run.output.find("Undefined derivative"), std::string::npos);
  const double current[] = {0, 0, 1, 1, 2};
  const double dt = 5.0e-6;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const SupplyLine& line = run.lines[static_cast<size_t>(n - 1)];
    EXPECT_EQ(line.current, current[n]);
    const double before = (current[n] - current[n - 1]) / dt;
    const double voltage = n < 4
                               ? (before + (current[n + 1] - current[n]) / dt) / 2
                               : (3 * current[n] - 4 * current[n - 1] + current[n - 2]) / (2 * dt);
    EXPECT_NEAR(line.voltage, voltage, 1e-4 * 2e5);
  }
}

}  // namespace
