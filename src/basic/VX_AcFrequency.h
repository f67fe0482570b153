#pragma once

// The frequency of an AC analysis (the FREQUENCY card) and the phase sweep of its output,
// read once by the frequency cards into the run's settings. Every reader of the analysis
// frequency reads it here, or gets it as an argument: no layer keeps a copy.
struct VX_AcFrequency {
  double frequency = 0.0;  // Hz; 0 outside an AC analysis
  // Phase sweep of the AC output (degrees).
  double initial_phase = 0.0;
  double last_phase = 0.0;
  double phase_interval = 0.0;

  // 2 pi frequency (1/s).
  double AngularFrequency() const { return 2.0 * 3.141592653589793 * frequency; }
};

// The frequency of a run without the FREQUENCY card: what a record that points to the
// run's frequency points to until it is given one.
inline const VX_AcFrequency no_ac_frequency{};
