#pragma once

#include <vector>

#include "basic/VX_OwnedArray.h"

class VX_TextFile;
struct VX_AnalysisSettings;
template <class T>
class VX_Vector;

// One group of equal time steps of the time table.
struct TimeStepGroup {
  int done;   // steps taken in the group
  int steps;  // steps of the group
  double dt;  // time increment (s)
};

// The time table of the run: its groups of steps and the current step. Made by the
// analysis input (one empty group in AC analyses) and advanced by the step loop.
struct TimeSteps {
  int timeDiffLevels = 0;  // levels of the time derivatives of the stored-step output (2 or 3)
  int cycle = 0;           // CYCLE of the time-table card
  int group = 0;           // index of the current group
  TimeStepGroup* current = nullptr;  // the current group (an entry of groups)
  double initialTime = 0.0;          // s
  int numGroups = 0;
  bool dtChanged = true;   // the increment of the current step differs from the previous one
  double dt = -1.0;        // increment of the current step (s); -1.0 before the first step
  std::vector<TimeStepGroup> groups;
  int totalSteps = 0;      // sum of the group step counts
  double time = 0.0;       // time of the current step (s)
  // Time of the step before the current one (s), the very value that step took: the
  // start of the current step's interval (initialTime at the first step).
  double previousTime = 0.0;
  int step = 0;            // number of the current step (0 at the initial step)
  double groupStart = 0.0; // time at which the current group starts (s): its step k is at
                           // groupStart + k dt

  // Back to the initial step: first group, initialTime, step 0, dtChanged.
  void Reset();
  // The time from step `from` to step `to` (from <= to), s: each group's steps between
  // them times its increment. Unlike the difference of the two step times it carries no
  // rounding of the times themselves, which far from t = 0 is a sizeable part of a step
  // (1e-13 s at 1000 s, 4e-8 of a step of 2.5 us).
  double Elapsed(int from, int to) const;
  // Moves to the next step: false (nothing changes but the group index) when every
  // group has taken all its steps. dtChanged tells whether the step's increment differs
  // (exactly) from the previous step's.
  bool Advance();
};

// The run's start and the times of its steps in order, each as Advance makes it.
std::vector<double> step_times(const TimeSteps& steps);

// The run's time table; null until the analysis input makes it. Owned by the analysis
// input; the analysis points to it while it steps.
extern TimeSteps* time_steps;

// Material numbers of the polyphase correction, per phase.
struct polynominal_index {
  int phases;
  int per_phase;
  int* prop_index;  // phases x per_phase material numbers
};

// The time-periodic correction of the time table (N_CORRECT not 0).
struct TIME_PERIODIC_CORRECTION {
  int corrections;    // |N_CORRECT|
  int sign;           // 1 when N_CORRECT was positive, -1 when negative
  int counter;
  int n_back;         // N_BACK
  int tp_eec_option;  // TP_EEC_OPTION; negative: -(number of phases) of material lists follow
  polynominal_index* phase_index;  // the material lists (held by VX_TimePeriodicCorrection)
};

// The correction of the time-table card and its polyphase material lists, each record in
// a block of the named allocator under the names the allocation trace shows
// ("time_periodic_correction", "polynominal_index", "polynominal_index->prop_index").
// Empty unless the time-table card asks for the correction.
struct VX_TimePeriodicCorrection {
  VX_OwnedArray<TIME_PERIODIC_CORRECTION> record{"time_periodic_correction"};
  VX_OwnedArray<polynominal_index> phaseIndex{"polynominal_index"};
  VX_OwnedArray<int> propIndex{"polynominal_index->prop_index"};

  // The correction; null without one.
  TIME_PERIODIC_CORRECTION* Get() const { return record.get(); }
};

// One range of output steps: first, first + interval, ... up to last.
struct OutputStepRange {
  int first;
  int last;
  int interval;
};

// The steps at which results are written: the ranges in a block of the named allocator
// ("multi_output_steps.steps").
struct MULTI_OUTPUT_STEPS {
  VX_OwnedArray<OutputStepRange> steps{"multi_output_steps.steps"};
  int restart_file_option = 0;
};

// The time-table cards (after the INITIAL_STEP card of a run that is not AC) into
// timeSteps; the correction they ask for into settings.timePeriodicCorrection.
void read_time_steps(TimeSteps* timeSteps, VX_TextFile* input, VX_AnalysisSettings& settings);
// The output-step cards into settings.outputSteps; TIME_DIFF goes to time_steps.
void read_output_steps(VX_TextFile* input, VX_AnalysisSettings& settings);
// The polyphase material lists of the time-periodic correction of settings.
void read_phase_material_lists(VX_TextFile* input, VX_AnalysisSettings& settings);
// 1 when results are written at the step, else 0.
int is_output_step(const MULTI_OUTPUT_STEPS& outputSteps, int step);
// The last step at which results are written.
int last_output_step(const MULTI_OUTPUT_STEPS& outputSteps);
// The derivative at the middle level from 2 or 3 levels of n values at times t (the
// result is left untouched for other level counts).
void time_derivative_of_array(int levels, int n, const double* times, const double* const* x,
                              double* result);
// The same for vectors: result = the derivative at the middle of levels vectors x at
// times t, with work as scratch for the second difference (n, the system dimension, is
// not needed by the vector operations). For two levels the derivative is the difference
// quotient of x[0] and x[1], whichever of them is the step in question.
void time_derivative_of_vectors(int levels, int n, const double* times, VX_Vector<double>* const* x,
                                VX_Vector<double>& result, VX_Vector<double>& work);
// The derivative at the last of three levels x at times t0 < t1 < t2, second order
// like the middle-level one: the slope of the parabola through the three levels at t2,
// D2 + (D2 - D1) h2 / (h1 + h2) with the one-step differences D1 = (x1 - x0) / h1 and
// D2 = (x2 - x1) / h2 ((3 x2 - 4 x1 + x0) / (2 h) for equal steps). Used at the last
// stored step, which has no following level. work is scratch.
void backward_time_derivative_of_vectors(const double* times, VX_Vector<double>* const* x,
                                         VX_Vector<double>& result, VX_Vector<double>& work);
// The rate r(n) the theta scheme solved a step with, from the levels before and after it
// dt apart and the rate r(n - 1) of the step before, which `rate` holds on entry:
// theta r(n) + (1 - theta) r(n - 1) = (after - before) / dt. theta in (0, 1]; work is
// scratch.
void theta_step_rate(double theta, double dt, const VX_Vector<double>& before,
                     const VX_Vector<double>& after, VX_Vector<double>& rate,
                     VX_Vector<double>& work);
// The times of the levels of a stored-step derivative counted from its first level, for
// the derivatives below: through table->Elapsed from the levels' step numbers, when
// they increase within the table, so that the derivative divides by the increments the
// steps were solved with; otherwise (no table) the differences of the stored times.
void level_times(const TimeSteps* table, int levels, const int* steps, const double* times,
                 double* result);
// Advances the table by one step (TimeSteps::Advance); false when it has ended.
inline bool advance_time_table(TimeSteps* t) { return t->Advance(); }
// Releases what the three readers made in settings.
void free_time_step_data(VX_AnalysisSettings& settings);
