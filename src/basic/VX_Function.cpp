/*
 * Supplies the fallbacks for function kinds: operations a kind does not override fail a check.
 * Scale and rounding are estimated by sampling Value. The time derivative comes from difference
 * quotients over the stored steps when there are any, otherwise from the function's own
 * Derivative.
 */
#include "basic/VX_Function.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "basic/VX_Check.h"

double VX_Function::Value(double, int) const { VX_UNSUPPORTED(); }

void VX_Function::Read(VX_TextFile*) { VX_UNSUPPORTED(); }

double VX_Function::Integral(double, double) const { VX_UNSUPPORTED(); }

double VX_Function::Derivative(double) const { VX_UNSUPPORTED(); }

double VX_TimeFunction::Magnitude(double t, const std::vector<double>& runTimes) const {
  double largest = std::fabs(Value(t, 1));
  for (const double time : runTimes) {
    const double f = std::fabs(Value(time, 0));
    // A NaN or infinity at one of the run times is skipped, so it cannot become the scale.
    if (std::isfinite(f)) largest = std::max(largest, f);
  }
  return largest;
}

double VX_TimeFunction::Rounding(double t) const {
  const double value = Value(t, 1);
  const double moved = t + 4 * DBL_EPSILON * std::fabs(t);
  // At t = 0 the shift is zero, so only the value's own rounding counts.
  const double change = moved != t ? std::fabs(Value(moved, 1) - value) : 0.0;
  return (std::isfinite(change) ? change : 0.0) + 4 * DBL_EPSILON * std::fabs(value);
}

void VX_Function::SetValue(double) {}

double time_derivative(const VX_Function& f, double t, const VX_StepDifference* steps) {
  if (!steps || steps->levels == 0) return f.Derivative(t);
  const double* x = steps->times;
  if (steps->levels == 1) return 0.0;
  const double start = steps->zeroStart ? 0.0 : f.Value(x[0], 0);
  const double first = (f.Value(x[1], 0) - start) / (x[1] - x[0]);
  if (steps->levels == 2) return first;
  VX_CHECK(steps->levels == 3);
  const double second = (f.Value(x[2], 0) - f.Value(x[1], 0)) / (x[2] - x[1]);
  // For t^2 at times 0, 1 and 3: first = 1, second = 4, w = 2/3, giving the exact slope 6.
  if (steps->backward) {
    const double w = (x[2] - x[1]) / (x[2] - x[0]);
    return (1.0 + w) * second - w * first;
  }
  return (first + second) / 2;
}
