#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AcFrequency.h"
#include "basic/VX_Array.h"
#include "basic/VX_Function.h"

// Amplitude, angular frequency (rad/s) and phase (rad) of A cos(w t + phase).
struct Phasor {
  double amplitude = 0.0;
  double angularFrequency = 0.0;
  double phase = 0.0;
};

// What the time-function readers need of the analysis.
struct TimeFunctionContext {
  bool ac = false;                // an AC analysis
  const VX_AcFrequency* frequency = &no_ac_frequency;  // the analysis frequency (AC only)
  double release = 0;             // release number of the input data
  bool motion = false;            // an analysis with motion (DISPLACEMENT not 0)
  // The run's switch that a mechanical system was read in an analysis with motion: the
  // mechanical-system reader is the one place that sets it (null: not recorded).
  bool* mechanicalSystemInput = nullptr;
};

// C0 + C1 t + C2 E + C3 sin(w t) + C4 cos(w t) + C5 E sin(w t) + C6 E cos(w t), with
// E = exp(-t/TEXP) and w = 2 pi/TCYCLE; terms with a zero coefficient are skipped,
// so a zero TEXP or TCYCLE is harmless when no term needs it (and a card error when
// one does).
class VX_SimpleFunction : public VX_TimeFunction {
 public:
  VX_SimpleFunction() = default;
  // Read for the analysis of the context: in an AC analysis the cards may hold only
  // the terms that a phasor represents (see Read).
  explicit VX_SimpleFunction(const TimeFunctionContext& context) : context(context) {}
  // The cosine A cos(w t + phase) in this form.
  explicit VX_SimpleFunction(const Phasor& phasor);
  double Value(double t, int side) const override;
  // Reads the coefficient card and the TEXP, TCYCLE card. In an AC analysis a non-zero
  // C0, C1, C2, C5 or C6, or a sine or cosine term whose TCYCLE is not the period of the
  // analysis frequency (relative tolerance 1e-9), is a card error naming the value: a
  // phasor at the analysis frequency cannot represent it.
  void Read(VX_TextFile* input) override;
  double Integral(double a, double b) const override;
  double Derivative(double t) const override;
  // The largest sum of the terms' sizes, |C0| + |C1 s| + |C2| E + |C3| + |C4| +
  // (|C5| + |C6|) E at s, over s = t and the run's times.
  double Magnitude(double t, const std::vector<double>& runTimes) const override;
  // 4 eps |w t| (|C3| + |C4| + (|C5| + |C6|) E).
  double Rounding(double t) const override;
  // The phasor of the sine and cosine terms: C3 sin(w t) + C4 cos(w t) is
  // Re[(C4 - j C3) e^(j w t)], so amplitude |C4 - j C3| and phase arg(C4 - j C3) at
  // w = 2 pi/TCYCLE (0 when TCYCLE is 0). The other terms have no part in it.
  Phasor ToPhasor() const;

  double C0 = 0, C1 = 0, C2 = 0, C3 = 0, C4 = 0, C5 = 0, C6 = 0;
  double TEXP = 0;    // time constant (s)
  double TCYCLE = 0;  // period (s)

 private:
  double AngularFrequency() const;
  TimeFunctionContext context;
};

// A cos(w t + phase).
class PhaserFunction : public VX_TimeFunction {
 public:
  explicit PhaserFunction(const TimeFunctionContext& context) : context(context) {}
  double Value(double t, int side) const override;
  void Read(VX_TextFile* input) override;
  double Derivative(double t) const override;
  // |A|.
  double Magnitude(double, const std::vector<double>&) const override {
    return std::fabs(phasor.amplitude);
  }
  // 4 eps |w t + phase| |A|.
  double Rounding(double t) const override;

  Phasor phasor;

 private:
  TimeFunctionContext context;
};

// Piecewise-linear in time through N points (non-decreasing times; two equal times
// make a jump, whose plain value, side 0, is the one before it, also a tolerance after
// it), extended linearly beyond both ends (constant beyond a jump at an end),
// repeated with period CYCLE when CYCLE is not 0 (Value and Derivative; Integral
// ignores it). A table of one point (from a simulator file) is constant.
class TIME_TABLE : public VX_TimeFunction {
 public:
  TIME_TABLE() = default;
  // A table over the given points (tracked as "time_table->time" and
  // "time_table->value").
  TIME_TABLE(int n, const double* times, const double* values, double cycle);
  ~TIME_TABLE() override;
  TIME_TABLE(const TIME_TABLE&) = delete;
  TIME_TABLE& operator=(const TIME_TABLE&) = delete;

  double Value(double t, int side) const override;
  void Read(VX_TextFile* input) override;
  double Integral(double a, double b) const override;
  double Derivative(double t) const override;
  // The largest |value| of the table's points: its own scale, whatever part of it the run
  // meets.
  double Magnitude(double t, const std::vector<double>& runTimes) const override;
  // 0: a table's values are as written, and a time rounded near a breakpoint or a
  // cycle's end is taken onto it (Value).
  double Rounding(double) const override { return 0.0; }

  int N = 0;
  double* time = nullptr;
  double* value = nullptr;
  // Breakpoint tolerance: 1e-10 x the smallest time step, at least 64 roundings of the
  // largest time.
  double tolerance = 1.0;
  double CYCLE = 0;

 private:
  // The interval [time[k-1], time[k]] used for x (1 <= k <= N-1).
  int Interval(double x) const;
  double Interpolate(int k, double x) const;
  double Reduced(double x) const;
  void ComputeTolerance();
  const char* timeName = "time_table.time";
  const char* valueName = "time_table.value";
};

// Coupling to an outside circuit simulator: the function of output PSIM_ID, replaced
// by a time table from its result file "PSIMout" before stored steps are output.
class PSIM_TYPE : public VX_TimeFunction {
 public:
  double Value(double t, int side) const override;
  void Read(VX_TextFile* input) override;
  void SetValue(double v) override { lastValue = v; }

  int PSIM_ID = 0;
  int PSIM_OUT_ID = 0;
  double sampleTimes[2] = {0, 0};
  double sampleValues[2] = {0, 0};
  double lastValue = 0;
};

// Numbers of PSIM_TYPE functions read, and of those that hand a value back.
extern int psim_function_count;
extern int psim_output_count;

// One entry of the time-function table.
struct TIME_EVOLUTION {
  int TIME_ID = 0;
  int OPTION = 0;
  std::unique_ptr<VX_TimeFunction> function;
  Phasor phasor;  // option 0: C4 - j C3 at 2 pi/TCYCLE; option 2: its own; else zero

  // The phasor an AC analysis takes for this entry; only options 0 and 2 have one,
  // the others stop the job with a message naming the entry.
  const Phasor& AcPhasor() const;
};

// The process's table of time functions, read from the cards after the SOURCE block.
class TIME_EVOLUTIONS : public VX_PointerArray<TIME_EVOLUTION> {
 public:
  // Reads NO_DATA entries, each a TIME_ID and OPTION card followed by the cards of its
  // kind. A TIME_ID given twice gets a warning in "check"; Find takes the first.
  void Read(VX_TextFile* input, const TimeFunctionContext& context);
  // None for id 0; else the first entry of the id. An absent id stops the job with
  // "**** Time Evolution ID %d is not found (the ASKER). *******", asker naming the card
  // field that gave the id ("PHI_TIME_ID of MOTION 1"); an empty asker is left out.
  TIME_EVOLUTION* Find(int id, const std::string& asker = std::string()) const;
  // None for id 0 or when no PSIM_TYPE entry has that PSIM_ID.
  TIME_EVOLUTION* FindPsim(int id) const;
};

extern TIME_EVOLUTIONS time_evolutions;

// 0 without an entry, else the entry's function at t.
double time_evolution_value(double t, const TIME_EVOLUTION* entry, int side);

// The size at or below which the entry's function is zero at t by its definition: 1e-9
// of its Magnitude over the run's times (its start and step times, s; empty: t alone)
// plus its Rounding at t, so that cos(pi/2) = 6e-17 is 0. 0 without an entry.
double time_evolution_zero_level(double t, const TIME_EVOLUTION* entry,
                                 const std::vector<double>& runTimes);

// Whether the entry's function is not 0 just after t (side +1): its value there above its
// zero level at t, so that a phase written as cos(w t + 90 deg), -sin(w t) or an
// expression starts alike at any t. False without an entry.
bool time_evolution_on_just_after(double t, const TIME_EVOLUTION* entry,
                                  const std::vector<double>& runTimes);

// Replaces the functions of the PSIM_TYPE entries by the tables of the run file
// "PSIMout" (S series, X dropped columns, P time points). A missing or short file, or
// one without the series of a PSIM_TYPE entry, stops the job naming the file.
void read_psim_results();
