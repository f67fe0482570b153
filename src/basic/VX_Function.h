#pragma once

#include <vector>

class VX_TextFile;

// A function of one real variable. `side` of Value is 0 for the plain value, +1 for
// the value just after t and -1 for the value just before t (only functions with
// jumps tell them apart). The kinds override what they support; the other operations
// fail the "false" check, except SetValue, which by default keeps nothing.
class VX_Function {
 public:
  virtual ~VX_Function() = default;
  virtual double Value(double t, int side) const;
  // Reads the kind's own cards from the input file.
  virtual void Read(VX_TextFile* input);
  virtual double Integral(double a, double b) const;
  virtual double Derivative(double t) const;
  // A value computed by the system for this function.
  virtual void SetValue(double value);
};

// A function of time (seconds).
class VX_TimeFunction : public VX_Function {
 public:
  // The size against which the function's value just after t is judged: the largest its
  // terms can be over the run. runTimes are the times at which the run evaluates its
  // functions (its start and its step times, s); empty: t alone. A function that knows no
  // terms (an expression) takes the largest finite |Value| at t and at those times, its
  // own scale over the run and never a time the run does not reach (there it may grow
  // without bound or have no value). A value below 1e-9 of it, and below Rounding(t), is
  // zero by the function's definition (cos(pi/2) is 6e-17, not a jump).
  virtual double Magnitude(double t, const std::vector<double>& runTimes) const;
  // The rounding the value at t carries from its own arithmetic: the change of the value
  // when t moves by its own rounding, 4 eps |t| (a phase w t far from 0 is rounded to
  // about eps |w t|), plus 4 eps of the value. A function that knows no terms (an
  // expression) takes the change of its value from t to t + 4 eps |t|, towards the run.
  virtual double Rounding(double t) const;
};

// The stored steps whose difference stands for the time derivative at one of them, as
// the output of the stored steps forms the derivative of the solution (TIME_DIFF):
// 2 levels give the quotient (x1 - x0) / (t1 - t0), 3 levels the mean of the quotients
// over (t0, t1) and (t1, t2) at t1, or, backward, the slope at t2 of the parabola through
// the three steps; 1 level, a single step, gives 0. 0 levels: the derivative is no
// difference of stored steps. zeroStart: the first level is step 0, the zero field
// before the start, in which every drive is off whatever its function gives at t0.
struct VX_StepDifference {
  int levels = 0;
  bool backward = false;
  bool zeroStart = false;
  double times[3] = {0.0, 0.0, 0.0};
};

// The time derivative of f at t as the solution's derivative there is formed: where the
// steps form a difference, the same difference of f's values (side 0) at their times,
// so that a flux linkage formed from f's value and the solution is differenced as one
// (a stepwise f or one without a slope at t takes it alike); without such steps the
// derivative of f, which fails for a stepwise f as its Derivative does.
double time_derivative(const VX_Function& f, double t, const VX_StepDifference* steps);
