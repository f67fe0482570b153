#pragma once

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
class VX_TimeFunction : public VX_Function {};
