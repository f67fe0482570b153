#pragma once

#include <cstdio>

#include "basic/VX_Array.h"

// CPU time of this process in seconds (the processor clock).
double cpu_seconds();

// Phase clock: the utime of a lap is the CPU time since the previous lap; the stime
// is always 0.
void phase_lap(double& utime, double& stime);

// Pairs (utime, stime) of the five run phases: input and pre-processing, matrix
// making, pre-conditioning (never measured), equation solving, post-processing.
extern double phase_times[5][2];

// A named CPU stop-watch. It reads the clock once at Start and once at Stop, so it may
// bracket an activity of any size; the intervals add up over the whole run.
class StopWatch {
 public:
  // name is not copied and must outlive the watch; null gives "undefined".
  explicit StopWatch(const char* name = nullptr);

  // Starts an interval (a second Start before Stop restarts it).
  void Start();
  // Ends the interval begun by the last Start, counts it and returns the new total in
  // seconds. Without a Start the interval runs from clock time 0.
  double Stop();
  // Writes one line of the "Time performances" list with the given name, or the
  // watch's own when it is null: with an index below 0
  // "**********  %s:%d:       %15.5e       (sec)\n", otherwise
  // "**********  %d  %s : %d :       %15.5e       (sec)\n" (index, name, count, total).
  void Print(FILE* stream, const char* name, int index) const;

  double start = 0.0;    // clock time (s) of the last Start
  double total = 0.0;    // seconds of all completed intervals
  double created = 0.0;  // clock time (s) of construction
  int count = 0;         // number of completed intervals
  const char* name;      // not owned
};

// The process's stop-watches: the standard watches of the run in registration order,
// with a role table that gives the print order of the "Time performances" list.
// Users time an activity with the watch at its registration position.
class VX_StopWatches : public VX_SimpleArray<StopWatch> {
 public:
  static constexpr int role_count = 100;
  static constexpr int standard_count = 61;

  // An empty list whose roles have no watch yet.
  VX_StopWatches();

  // Appends the 61 standard watches and records the position of each under its role.
  void RegisterStandardWatches();
  // Writes "\n********** Time performances *************\n" and then, for every role
  // from 0 to the number of watches - 1, the watch of that role numbered with its role.
  void PrintTimePerformances(FILE* stream) const;

  // Position of the watch of each role; -1 for a role without a watch.
  int stop_watch_roles[role_count];
};

// The stop-watches of the run, created and deleted by the analysis; null outside a run.
extern VX_StopWatches* stop_watches;

// The watch at a registration position, or null when there are no stop-watches or the
// position is beyond the list (so code that runs without an analysis times nothing).
StopWatch* stop_watch_at(int position);
