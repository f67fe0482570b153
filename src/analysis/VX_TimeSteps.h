#pragma once

#include <vector>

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
  int step = 0;            // number of the current step (0 at the initial step)
};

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
  polynominal_index* phase_index;
};

// Null unless the time-table card asks for the correction.
extern TIME_PERIODIC_CORRECTION* time_periodic_correction;
