#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "TimeEvolutionsReset.h"
#include "io/VX_RunFiles.h"
#include "source/core/VX_TimeEvolutions.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

constexpr double pi = 3.141592653589793;
const VX_AcFrequency fifty_hertz{50.0};

// Reads the time-function cards into a fresh table (the process table is left alone).
class TimeEvolutionCards : public vxtest::CardFileTest {
 protected:
  TIME_EVOLUTIONS& Read(const std::string& cards, const TimeFunctionContext& context = {}) {
    table = std::make_unique<TIME_EVOLUTIONS>();
    table->Read(Open(cards), context);
    return *table;
  }
  std::unique_ptr<TIME_EVOLUTIONS> table;
};

TIME_TABLE table_of(std::initializer_list<std::pair<double, double>> points, double cycle) {
  std::vector<double> t;
  std::vector<double> v;
  for (const auto& [time, value] : points) {
    t.push_back(time);
    v.push_back(value);
  }
  return TIME_TABLE(static_cast<int>(t.size()), t.data(), v.data(), cycle);
}

TEST(TimeTable, JumpsSidesCyclesAndExtrapolation) {
  const TIME_TABLE jump = table_of({{0, 0}, {1, 1}, {1, 3}, {2, 3}}, 0);
  EXPECT_DOUBLE_EQ(jump.Value(1, -1), 1);
  EXPECT_DOUBLE_EQ(jump.Value(1, +1), 3);
  EXPECT_DOUBLE_EQ(jump.Value(1, 0), 1);
  EXPECT_DOUBLE_EQ(jump.Derivative(1), 1);
  EXPECT_DOUBLE_EQ(jump.Derivative(1.5), 0);

  const TIME_TABLE cyclic = table_of({{0, 0}, {2, 2}}, 2);
  EXPECT_DOUBLE_EQ(cyclic.Value(2.5, 0), 0.5);
  EXPECT_DOUBLE_EQ(cyclic.Value(-0.5, 0), 1.5);
  EXPECT_DOUBLE_EQ(cyclic.Value(2, 0), 2);

  // Many cycles reduce in one step, exactly: a CYCLE far below the time ends too. A whole
  // number of cycles, on either side of 0, ends a cycle.
  const struct {
    double cycle;
    double t;
    double value;
  } cycles[] = {{2, 2e6 + 0.5, 0.5},    {2, 4, 2},         {2, -2, 2}, {2, 0, 2},
                {2, -1e7 - 0.25, 1.75}, {1e-300, 1.0, 0.0}};
  for (const auto& c : cycles) {
    SCOPED_TRACE(testing::Message() << "cycle " << c.cycle << " t " << c.t);
    EXPECT_NEAR(table_of({{0, 0}, {2, 2}}, c.cycle).Value(c.t, 0), c.value, 1e-12);
  }

  const TIME_TABLE ramp = table_of({{1, 1}, {2, 3}}, 0);
  EXPECT_DOUBLE_EQ(ramp.Value(0, 0), -1);  // the first interval extended
  EXPECT_DOUBLE_EQ(ramp.Value(4, 0), 7);   // the last interval extended
}

TEST(TimeTable, IntegralIsExactForThePiecewiseLinearFunction) {
  const TIME_TABLE table = table_of({{0, 0}, {1, 1}, {2, 1}}, 5);  // the cycle is ignored
  EXPECT_DOUBLE_EQ(table.Integral(0, 2), 1.5);
  EXPECT_DOUBLE_EQ(table.Integral(0.5, 1.5), 0.375 + 0.5);
  EXPECT_DOUBLE_EQ(table.Integral(2, 3), 1.0);  // beyond the end: last interval extended
}

// A jump at either end of a table or inside it: the value beyond the jump, a flat
// extension past an end jump, and integrals that add nothing across a jump.
TEST(TimeTable, JumpsAtTheEndsAndInsideGiveFiniteValues) {
  const TIME_TABLE switchedOn = table_of({{0, 0}, {0.5, 0}, {0.5, 1}}, 0);
  const TIME_TABLE startsOn = table_of({{0, 0}, {0, 1}, {1, 1}}, 0);
  const TIME_TABLE inside = table_of({{0, 0}, {1, 1}, {1, 3}, {2, 3}}, 0);
  const struct {
    const TIME_TABLE& table;
    double t;
    int side;
    double value;
  } cases[] = {
      {switchedOn, 0.5, -1, 0}, {switchedOn, 0.5, 0, 0}, {switchedOn, 0.5, +1, 1},
      {switchedOn, 0.7, 0, 1},  {switchedOn, 9, 0, 1},   {startsOn, -1, 0, 0},
      {startsOn, 0, -1, 0},     {startsOn, 0, +1, 1},    {startsOn, 0.5, 0, 1},
      {startsOn, 3, 0, 1},      {inside, 1, +1, 3},      {inside, 1.5, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t << " side " << c.side);
    EXPECT_DOUBLE_EQ(c.table.Value(c.t, c.side), c.value);
  }
  EXPECT_EQ(switchedOn.Derivative(2), 0);
  EXPECT_EQ(startsOn.Derivative(-1), 0);
  EXPECT_DOUBLE_EQ(switchedOn.Integral(0, 2), 1.5);
  EXPECT_DOUBLE_EQ(startsOn.Integral(-1, 1), 1);
  EXPECT_DOUBLE_EQ(inside.Integral(0, 2), 0.5 + 3);
  EXPECT_DOUBLE_EQ(inside.Integral(0.5, 1.5), 0.375 + 1.5);
  EXPECT_DOUBLE_EQ(inside.Integral(1, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(inside.Integral(2, 0), -3.5);
}

TEST(SimpleFunction, ValueDerivativeAndIntegralAgreeWithTheFormula) {
  VX_SimpleFunction constant;
  constant.C0 = 1;
  EXPECT_EQ(constant.Value(3.7, 0), 1);
  EXPECT_EQ(constant.Derivative(3.7), 0);
  EXPECT_DOUBLE_EQ(constant.Integral(1, 4), 3);

  VX_SimpleFunction cosine;
  cosine.C4 = 2;
  cosine.TCYCLE = 0.02;
  EXPECT_NEAR(cosine.Value(0.003, 0), 2 * std::cos(100 * pi * 0.003), 1e-12);

  // Every term at once: the derivative and the integral match numerical ones.
  VX_SimpleFunction all;
  all.C0 = 0.5, all.C1 = -2, all.C2 = 1.5, all.C3 = 0.7, all.C4 = -1.1, all.C5 = 0.3, all.C6 = 0.9;
  all.TEXP = 0.01;
  all.TCYCLE = 0.02;
  const double t = 0.0123;
  const double h = 1e-7;
  EXPECT_NEAR(all.Derivative(t), (all.Value(t + h, 0) - all.Value(t - h, 0)) / (2 * h), 1e-5);
  double sum = 0;
  const int n = 20000;
  const double a = 0.001;
  const double b = 0.031;
  for (int i = 0; i < n; ++i) sum += all.Value(a + (i + 0.5) * (b - a) / n, 0);
  EXPECT_NEAR(all.Integral(a, b), sum * (b - a) / n, 1e-9);

  // Built from a phasor it is the same cosine.
  const VX_SimpleFunction fromPhasor(Phasor{2, 100 * pi, pi / 3});
  EXPECT_NEAR(fromPhasor.Value(0.004, 0), 2 * std::cos(100 * pi * 0.004 + pi / 3), 1e-9);
}

// C3 sin(w t) + C4 cos(w t) = Re[(C4 - j C3) e^(j w t)]: the phasor turned back into
// time agrees with the function at every t, and a function built from a phasor gives
// that phasor back.
TEST(SimpleFunction, ThePhasorOfTheSineAndCosineTermsIsC4MinusJC3) {
  const struct {
    double C3, C4;
    std::complex<double> phasor;
  } cases[] = {
      {0, 2, {2, 0}},         // cosine
      {1.5, 0, {0, -1.5}},    // sine: -90 degrees
      {1, 1, {1, -1}},        // cosine plus sine
      {-0.5, -2, {-2, 0.5}},  // both negative: the third quadrant
      {0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "C3 " << c.C3 << " C4 " << c.C4);
    VX_SimpleFunction f;
    f.C3 = c.C3;
    f.C4 = c.C4;
    f.TCYCLE = 0.02;
    const Phasor p = f.ToPhasor();
    const std::complex<double> z = std::polar(p.amplitude, p.phase);
    EXPECT_NEAR(std::abs(z - c.phasor), 0.0, 1e-15);
    EXPECT_NEAR(p.angularFrequency, 100 * pi, 1e-9);
    for (double t : {0.0, 0.0031, 0.0117}) {
      const double inTime = std::real(z * std::polar(1.0, p.angularFrequency * t));
      EXPECT_NEAR(inTime, f.Value(t, 0), 1e-12) << t;
    }
  }
  const Phasor back = VX_SimpleFunction(Phasor{2, 100 * pi, -2.5}).ToPhasor();
  EXPECT_NEAR(back.amplitude, 2, 1e-15);
  EXPECT_NEAR(back.phase, -2.5, 1e-15);
  EXPECT_EQ(VX_SimpleFunction().ToPhasor().angularFrequency, 0.0);
}

// An AC run of 50 Hz takes the sine and cosine terms of an OPTION 0 function as one
// phasor at its own frequency.
TEST_F(TimeEvolutionCards, AnAcRunTakesTheSineAndCosineTermsOfOption0) {
  TimeFunctionContext ac;
  ac.ac = true;
  ac.frequency = &fifty_hertz;
  ac.release = 9.0;
  TIME_EVOLUTIONS& t = Read(
      "3\n1 0\n0 0 0 2 0 0 0\n0 0.02\n2 0\n0 0 0 1 1 0 0\n0 0.02\n"
      "3 0\n0 0 0 0 0 0 0\n0 0\n",
      ac);
  const Phasor& sine = t.Find(1)->AcPhasor();
  EXPECT_NEAR(std::abs(std::polar(sine.amplitude, sine.phase) - std::complex<double>(0, -2)), 0,
              1e-15);
  EXPECT_NEAR(sine.angularFrequency, 100 * pi, 1e-9);
  const Phasor& both = t.Find(2)->AcPhasor();
  EXPECT_NEAR(both.amplitude, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(both.phase, -pi / 4, 1e-15);
  EXPECT_EQ(t.Find(3)->AcPhasor().amplitude, 0.0);  // a zero function needs no period
}

// What a phasor at the analysis frequency cannot represent stops an AC run at its
// card; a transient run takes the same cards.
TEST_F(TimeEvolutionCards, AnAcRunRefusesTermsAPhasorCannotHold) {
  TimeFunctionContext ac;
  ac.ac = true;
  ac.frequency = &fifty_hertz;
  ac.release = 9.0;
  const struct {
    const char* cards;
    const char* reason;
  } cases[] = {
      {"1\n1 0\n1 0 0 0 1 0 0\n0 0.02\n", "No\\.3 .*\n C0 = 1: an AC analysis takes only"},
      {"1\n1 0\n0 2 0 1 0 0 0\n0 0.02\n", "No\\.3 .*\n C1 = 2: "},
      {"1\n1 0\n0 0 3 0 1 0 0\n0.1 0.02\n", "No\\.3 .*\n C2 = 3: "},
      {"1\n1 0\n0 0 0 1 0 4 0\n0.1 0.02\n", "No\\.3 .*\n C5 = 4: "},
      {"1\n1 0\n0 0 0 0 1 0 -5\n0.1 0.02\n", "No\\.3 .*\n C6 = -5: "},
      {"1\n1 0\n0 0 0 1 0 0 0\n0 0.01\n",
       "No\\.4 .*\n TCYCLE = 0\\.01 s is not 1/FREQUENCY = 0\\.02 s of the AC analysis"},
      {"1\n1 0\n0 0 0 0 1 0 0\n0 0.0200001\n", "No\\.4 .*\n TCYCLE = 0\\.0200001 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(c.cards, ac), 1, std::string("Error in card ") + c.reason);
    Read(c.cards);
  }
  // Within the tolerance of 1e-9 the period is the analysis period.
  TIME_EVOLUTIONS& nearPeriod = Read("1\n1 0\n0 0 0 1 0 0 0\n0 0.02000000001\n", ac);
  EXPECT_NEAR(nearPeriod.Find(1)->AcPhasor().amplitude, 1, 1e-15);
}

TEST_F(TimeEvolutionCards, EveryOptionReadsItsCardsAndPhasor) {
  TIME_EVOLUTIONS& t = Read(
      "* NO_DATA *\n3\n"
      "* TIME_ID * OPTION *\n7 0\n1 0 0 0 2 0 0\n0 0.02\n"
      "4 1\n3 0\n0 0\n1 1\n2 1\n"
      "5 2\n1 0.02 90\n");
  ASSERT_EQ(t.Count(), 3);
  const TIME_EVOLUTION* simple = t.Find(7);
  EXPECT_NEAR(time_evolution_value(0, simple, 0), 3, 1e-12);
  EXPECT_DOUBLE_EQ(simple->AcPhasor().amplitude, 2);
  EXPECT_NEAR(simple->AcPhasor().angularFrequency, 100 * pi, 1e-9);
  EXPECT_DOUBLE_EQ(t.Find(4)->function->Integral(0, 2), 1.5);
  const TIME_EVOLUTION* phaser = t.Find(5);
  EXPECT_NEAR(phaser->function->Value(0, 0), 0, 1e-12);
  EXPECT_NEAR(phaser->function->Derivative(0), -100 * pi, 1e-9);
  EXPECT_DOUBLE_EQ(phaser->phasor.phase, pi / 2);
  EXPECT_EQ(t.Find(0), nullptr);
  EXPECT_EQ(time_evolution_value(1.0, nullptr, 0), 0.0);
  EXPECT_EQ(t.Capacity(), 3);
  const std::string check = Check();
  EXPECT_NE(check.find("*   C0    *   C1    *   C2    *   C3     *   C4     *  C5    *   C6    *\n"
                       "1 0 0 0 2 0 0\n"),
            std::string::npos);
  EXPECT_NE(check.find("*   Time (sec)   *   Value  *\n0 0\n1 1\n2 1\n"), std::string::npos);
}

// A time that its sum of step increments rounds a little past a jump is on the jump (the
// value before it), also where the table's times are large beside its intervals; a time
// past the breakpoint tolerance is after it.
TEST(TimeTable, ATimeRoundedPastAJumpIsOnIt) {
  const struct {
    double jump;
    double interval;
  } cases[] = {{3e-5, 1.25e-6}, {7.5e-6, 2.5e-6}, {1000.0, 1e-6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "jump at " << c.jump);
    const double before = c.jump - c.interval, after = c.jump + c.interval;
    const TIME_TABLE table = table_of({{before, -1}, {c.jump, -1}, {c.jump, 0}, {after, 0}}, 0);
    const double rounded = std::nextafter(std::nextafter(c.jump, 1e9), 1e9);
    EXPECT_EQ(table.Value(rounded, 0), -1);
    EXPECT_EQ(table.Value(c.jump, 0), -1);
    EXPECT_EQ(table.Value(c.jump, +1), 0);
    EXPECT_EQ(table.Value(std::nextafter(c.jump, -1e9), +1), 0);
    EXPECT_EQ(table.Value(c.jump + 1e-3 * c.interval, 0), 0);
  }
  // The end of a cycle, rounded to either side, is on it: the value at the end of the
  // table, the wrap to the next cycle just after it, before 0 as after it.
  const TIME_TABLE square = table_of({{0, 1}, {5e-6, 1}, {5e-6, -1}, {1e-5, -1}}, 1e-5);
  for (const int cycles : {-100000, -1000, -7, -3, -1, 0, 1, 3, 7, 1000, 100000}) {
    SCOPED_TRACE(testing::Message() << cycles << " cycles");
    const double end = cycles * 1e-5;
    for (const double t : {std::nextafter(end, 0.0), end, std::nextafter(end, 1e9)}) {
      EXPECT_EQ(square.Value(t, 0), -1);
      EXPECT_EQ(square.Value(t, +1), 1);
      EXPECT_EQ(square.Value(t, -1), -1);
    }
    EXPECT_EQ(square.Value(end - 7.5e-6, 0), 1);
  }
}

// The times a run evaluates its functions at: t0 and n steps of dt.
std::vector<double> run_times(double t0, double dt, int n) {
  std::vector<double> times;
  for (int k = 0; k <= n; ++k) times.push_back(t0 + k * dt);
  return times;
}

// Whether a function is on just after t is judged against the size of its terms: one
// drive written as cos(w t + phase) or as the sine or cosine of OPTION 0 starts alike at
// every quarter phase, at t = 0 and a whole number of periods later; a table is judged
// against its own values.
TEST_F(TimeEvolutionCards, ADriveIsOnAtTheStartAlikeInEveryForm) {
  TIME_EVOLUTIONS& t = Read(
      "* NO_DATA *\n11\n"
      "1 2\n1 0.02 0\n2 0\n0 0 0 0 1 0 0\n0 0.02\n"
      "3 2\n1 0.02 90\n4 0\n0 0 0 -1 0 0 0\n0 0.02\n"
      "5 2\n1 0.02 180\n6 0\n0 0 0 0 -1 0 0\n0 0.02\n"
      "7 2\n1 0.02 270\n8 0\n0 0 0 1 0 0 0\n0 0.02\n"
      "9 1\n2 0\n0 1e-300\n1 1\n10 0\n1 -1 0 0 0 0 0\n0 0\n"
      "14 1\n2 0\n0 1e-300\n1 2e-300\n");
  for (const double start : {0.0, 0.06, 5e4}) {
    for (int id = 1; id <= 8; id += 2) {
      SCOPED_TRACE(testing::Message() << "TIME_ID " << id << " from " << start);
      const bool on = id == 1 || id == 5;
      EXPECT_EQ(time_evolution_on_just_after(start, t.Find(id), {}), on);
      EXPECT_EQ(time_evolution_on_just_after(start, t.Find(id + 1), {}), on);
    }
  }
  EXPECT_FALSE(time_evolution_on_just_after(0, t.Find(9), {}));
  EXPECT_TRUE(time_evolution_on_just_after(0, t.Find(14), {}));
  EXPECT_FALSE(time_evolution_on_just_after(1, t.Find(10), {}));
  EXPECT_TRUE(time_evolution_on_just_after(1 + 1e-6, t.Find(10), {}));
  EXPECT_FALSE(time_evolution_on_just_after(0, nullptr, {}));
  // An expression is judged against its own scale over the run's times.
  TIME_EVOLUTIONS& e = Read(
      "* NO_DATA *\n3\n"
      "11 11\n* FUNCTION f(t) * t(sec) *\nf(t) = cos(2*PI*t/0.02+PI/2);;\n"
      "12 11\n* FUNCTION f(t) * t(sec) *\nf(t) = cos(2*PI*t/0.02);;\n"
      "13 11\n* FUNCTION f(t) * t(sec) *\nf(t) = 1e-20;;\n");
  EXPECT_FALSE(time_evolution_on_just_after(0, e.Find(11), run_times(0, 1e-3, 20)));
  EXPECT_FALSE(time_evolution_on_just_after(0.06, e.Find(11), run_times(0.06, 1e-3, 20)));
  EXPECT_TRUE(time_evolution_on_just_after(0.005, e.Find(11), run_times(0.005, 1e-3, 20)));
  EXPECT_TRUE(time_evolution_on_just_after(0, e.Find(12), run_times(0, 1e-3, 20)));
  EXPECT_TRUE(time_evolution_on_just_after(0, e.Find(13), run_times(0, 1e-3, 20)));
}

// One drive in its three forms (OPTION 0, OPTION 2, expression) is judged alike at a start
// far from 0, where the phase carries a rounding of some 1e-8: an expression's allowance is
// the change of its value over the rounding of t, as a closed form's is.
TEST_F(TimeEvolutionCards, AnExpressionCarriesTheRoundingOfItsPhase) {
  TIME_EVOLUTIONS& t = Read(
      "* NO_DATA *\n6\n"
      "1 0\n0 0 0 -1 0 0 0\n0 1e-5\n"
      "2 2\n1 1e-5 90\n"
      "3 11\n* FUNCTION f(t) * t(sec) *\nf(t) = -sin(2*PI*t/1e-5);;\n"
      "4 0\n0 0 0 0 1 0 0\n0 1e-5\n"
      "5 2\n1 1e-5 0\n"
      "6 11\n* FUNCTION f(t) * t(sec) *\nf(t) = cos(2*PI*t/1e-5);;\n");
  for (const double start : {0.0, 1e-3, 1.0, 100.0, 1e4}) {
    const std::vector<double> times = run_times(start, 1.25e-6, 8);
    for (int id = 1; id <= 6; ++id) {
      SCOPED_TRACE(testing::Message() << "TIME_ID " << id << " from " << start);
      EXPECT_EQ(time_evolution_on_just_after(start, t.Find(id), times), id >= 4);
      // An eighth of a period later every form is on.
      EXPECT_TRUE(time_evolution_on_just_after(start + 1.25e-6, t.Find(id), times));
    }
    // The expression's allowance is the closed form's within a small factor.
    const double closed = t.Find(1)->function->Rounding(start);
    const double expression = t.Find(3)->function->Rounding(start);
    EXPECT_LE(expression, 4 * closed + 1e-15);
    EXPECT_GE(expression, closed / 4);
  }
}

// A drive's scale is taken over the times the run reaches and no further: a growing
// expression is judged as its OPTION 0 form and a table are, and an expression without a
// value beyond the run's end is never evaluated there.
TEST_F(TimeEvolutionCards, ADrivesScaleIsTakenOverTheRunOnly) {
  TIME_EVOLUTIONS& t = Read(
      "* NO_DATA *\n7\n"
      "1 11\n* FUNCTION f(t) * t(sec) *\nf(t) = 1000+1e9*t;;\n"
      "2 0\n1000 1e9 0 0 0 0 0\n0 0\n"
      "3 1\n2 0\n0 1000\n1e-6 2000\n"
      "4 11\n* FUNCTION f(t) * t(sec) *\nf(t) = 1e-6+1e9*t;;\n"
      "5 0\n1e-6 1e9 0 0 0 0 0\n0 0\n"
      "6 11\n* FUNCTION f(t) * t(sec) *\nf(t) = exp(t/0.1);;\n"
      "7 11\n* FUNCTION f(t) * t(sec) *\nf(t) = sqrt(4e-3-t);;\n");
  const std::vector<double> short_run = run_times(0, 1e-7, 10);
  for (int id = 1; id <= 3; ++id) {
    SCOPED_TRACE(testing::Message() << "TIME_ID " << id);
    EXPECT_TRUE(time_evolution_on_just_after(0, t.Find(id), short_run));
  }
  // Over a run to 1 s the start is below 1e-9 of the drive's scale in either form.
  const std::vector<double> long_run = run_times(0, 0.1, 10);
  EXPECT_FALSE(time_evolution_on_just_after(0, t.Find(4), long_run));
  EXPECT_FALSE(time_evolution_on_just_after(0, t.Find(5), long_run));
  const std::vector<double> four_steps = run_times(0, 1e-3, 4);
  EXPECT_TRUE(time_evolution_on_just_after(0, t.Find(6), four_steps));
  EXPECT_TRUE(time_evolution_on_just_after(0, t.Find(7), four_steps));
  EXPECT_NEAR(t.Find(6)->function->Magnitude(0, four_steps), std::exp(0.04), 1e-12);
}

// A cyclic table is judged at a whole number of cycles as at its start: the reduction of
// the time leaves no residue, and the table is judged against its own values.
TEST_F(TimeEvolutionCards, ACyclicTableIsJudgedAtItsStartInEveryCycle) {
  TIME_EVOLUTIONS& t = Read(
      "* NO_DATA *\n1\n"
      "1 1\n3 2e-5\n0 0\n3.3333333333333333e-06 1\n2e-5 2\n");
  const VX_TimeFunction& f = *t.Find(1)->function;
  for (const double start : {-37.0, -1.0, -0.37, 0.0, 0.37, 1.0, 37.0, 1e4}) {
    SCOPED_TRACE(testing::Message() << "from " << start);
    EXPECT_EQ(f.Value(start, +1), 0.0);
    EXPECT_EQ(f.Value(start, 0), 2.0);
    EXPECT_FALSE(time_evolution_on_just_after(start, t.Find(1),
                                              run_times(start, 3.3333333333333333e-06, 8)));
  }
  EXPECT_EQ(f.Magnitude(0.37, {}), 2.0);
}

// An AC run of release 7.9 or later takes the analysis frequency for the phaser; the
// entries without a phasor of their own are refused when a phasor is asked of them.
TEST_F(TimeEvolutionCards, AcPhasorsComeOnlyFromKindsThatHaveThem) {
  TimeFunctionContext ac;
  ac.ac = true;
  const VX_AcFrequency sixty_hertz{60.0};
  ac.frequency = &sixty_hertz;
  ac.release = 8.0;
  TIME_EVOLUTIONS& t = Read("1\n* TIME_ID * OPTION *\n1 2\n3 0.02 0\n", ac);
  EXPECT_DOUBLE_EQ(t.Find(1)->AcPhasor().angularFrequency, 2 * pi * 60);
  ac.release = 7.5;
  TIME_EVOLUTIONS& older = Read("1\n1 2\n3 0.02 0\n", ac);
  EXPECT_NEAR(older.Find(1)->AcPhasor().angularFrequency, 100 * pi, 1e-9);

  TIME_EVOLUTIONS& table = Read("1\n2 1\n2 0\n0 0\n1 1\n");
  EXPECT_STOP(table.Find(2)->AcPhasor(), 1, "Time Evolution ID 2 \\(OPTION 1\\) has no phasor");
}

TEST_F(TimeEvolutionCards, BadCardsAreCardErrors) {
  const char* cases[] = {
      "0\n",                             // NO_DATA 0
      "1\n0 0\n1 0 0 0 0 0 0\n0 0\n",    // TIME_ID 0
      "1\n1 5\n",                        // an unknown option
      "1\n1 0\n1 0 0 0 0 0 0\n-1 0\n",   // negative TEXP
      "1\n1 1\n1 0\n0 0\n",              // one time point
      "1\n1 1\n2 -1\n0 0\n1 1\n",        // negative CYCLE
      "1\n1 1\n3 0\n0 0\n2 1\n1 2\n",    // decreasing times
      "1\n1 2\n1 0 0\n",                 // TCYCLE(s) 0
      "1\n1 4\n0 0\n",                   // PSIM_ID 0
      "1\n1 0\n1 0 0 0 inf 0 0\n0 0\n",  // a value that is not finite
      "1\n1 0\n0 0 1 0 0 0 0\n0 1\n",    // a decaying term without TEXP
      "1\n1 0\n0 0 0 0 0 0 2\n1 0\n",    // a decaying cosine without TCYCLE
      "1\n1 0\n0 0 0 3 0 0 0\n1 0\n",    // a sine without TCYCLE
  };
  for (const char* cards : cases) {
    SCOPED_TRACE(cards);
    EXPECT_STOP(Read(cards), 1, "Error in card No\\.[0-9]+ in file input");
  }
  // The time table's and the PSIM card's stops name the field and its value.
  EXPECT_STOP(Read("1\n1 1\n1 0\n0 0\n"), 1, "\n NO_TIME_POINTS 1: allowed 2 or more\n");
  EXPECT_STOP(Read("1\n1 1\n2 -1\n0 0\n1 1\n"), 1, "\n CYCLE -1: allowed 0 \\(no repetition\\)");
  EXPECT_STOP(Read("1\n1 4\n0 0\n"), 1, "\n PSIM_ID 0: allowed 1 or more\n");
  EXPECT_STOP(Read("0\n"), 1, "\n NO_DATA 0: allowed 1 or more\n");
  EXPECT_STOP(Read("1\n1 5\n"), 1, "\n OPTION 5: allowed 0, 1, 2, 3, 4 or 11\n");
  EXPECT_STOP(Read("1\n1 0\n1 0 0 0 0 0 0\n0 -1\n"), 1, "\n TCYCLE -1: allowed 0 or more\n");
  EXPECT_STOP(Read("1\n1 1\n3 0\n0 0\n"), 1, "input is insufficient");
}

// OPTION 11 reads a user-defined function of t from the definition lines that follow;
// the lines it took count as cards.
TEST_F(TimeEvolutionCards, AUserDefinedFunctionIsReadFromItsDefinitionLines) {
  TIME_EVOLUTIONS& t =
      Read("2\n1 11\n* f(t)\nf(t) = 100*sin(2*PI*50*t)\n;;\n2 0\n0 0 0 100 0 0 0\n0 0.02\n");
  for (double time : {0.0, 0.0025, 0.013, 1.0}) {
    EXPECT_NEAR(time_evolution_value(time, t.Find(1), 0), time_evolution_value(time, t.Find(2), 0),
                1e-12);
  }
  EXPECT_NE(Check().find("* FUNCTION f(t) * t(sec) *\nf(t) = 100*sin(2*PI*50*t);;\n"),
            std::string::npos);
  EXPECT_STOP(Read("2\n1 11\nf(t) = t\n;;\n9 77\n"), 1, "Error in card No\\.6 in file input");
}

TEST_F(TimeEvolutionCards, FindStopsOnAnAbsentIdAndTheFirstOfTwoIsUsed) {
  TIME_EVOLUTIONS& t = Read("2\n3 0\n1 0 0 0 0 0 0\n0 0\n3 0\n2 0 0 0 0 0 0\n0 0\n");
  EXPECT_EQ(time_evolution_value(0, t.Find(3), 0), 1);
  EXPECT_STOP(t.Find(8), 1,
              "^\\*\\*\\*\\* Time Evolution ID 8 is not found: no TIME_ID card of the time "
              "functions has it\\. \\*\\*\\*\\*\\*\\*\\*\n$");
  EXPECT_STOP(t.Find(8, "TIME_ID of source SERIES_NO 2"), 1,
              "^\\*\\*\\*\\* Time Evolution ID 8 is not found \\(the TIME_ID of source SERIES_NO "
              "2\\): no TIME_ID card");
  EXPECT_NE(Check().find("Time Evolution ID 3 is given twice"), std::string::npos);
}

class PsimResults : public TimeEvolutionCards {
 protected:
  void SetUp() override {
    TimeEvolutionCards::SetUp();
    ffile_PSIMout = new VX_TextFile("PSIMout");
  }
  void TearDown() override {
    delete ffile_PSIMout;
    ffile_PSIMout = nullptr;
    vxtest::reset_time_evolutions();
    psim_function_count = 0;
    psim_output_count = 0;
    TimeEvolutionCards::TearDown();
  }
  // Reads the PSIM entries into the process table, which read_psim_results replaces.
  void ReadProcessTable(const std::string& cards) {
    time_evolutions.Read(Open(cards), TimeFunctionContext{});
  }
};

TEST_F(PsimResults, SeriesReplaceTheirFunctionsByTables) {
  ReadProcessTable("2\n1 4\n2 0\n2 4\n1 3\n");
  EXPECT_EQ(psim_function_count, 2);
  EXPECT_EQ(psim_output_count, 1);
  EXPECT_EQ(time_evolutions.FindPsim(1)->TIME_ID, 2);
  EXPECT_EQ(time_evolutions.FindPsim(3), nullptr);
  // Two series, one dropped column, three points; series 2 feeds TIME_ID 1.
  dir.Write("PSIMout", "2 1 3\n0 10 20 99\n1 11 21 99\n2 12 22 99\n");
  read_psim_results();
  EXPECT_DOUBLE_EQ(time_evolution_value(1.5, time_evolutions.Find(1), 0), 21.5);
  EXPECT_DOUBLE_EQ(time_evolution_value(0.5, time_evolutions.Find(2), 0), 10.5);

  dir.Write("PSIMout", "2 1 3\n0 10 20 99\n1 11\n");
  EXPECT_STOP(read_psim_results(), 1, "PSIMout ends before its last time point");
  ffile_PSIMout->Close();
  dir.Write("PSIMout", "0 1 3\n");
  EXPECT_STOP(read_psim_results(), 1, "PSIMout gives counts out of range");
  ffile_PSIMout->Close();
}

// A function left without its series would be silently zero: the run stops instead.
TEST_F(PsimResults, AMissingFileOrSeriesStopsNamingTheFile) {
  ReadProcessTable("2\n1 4\n2 0\n5 4\n1 0\n");
  EXPECT_STOP(read_psim_results(), 1, "file .*PSIMout cannot be opened");
  ffile_PSIMout->Close();
  dir.Write("PSIMout", "1 0 2\n0 10\n1 11\n");
  EXPECT_STOP(read_psim_results(), 1,
              "PSIMout has 1 series, none for PSIM_ID 2 of Time Evolution ID 1");
  ffile_PSIMout->Close();
}

}  // namespace
