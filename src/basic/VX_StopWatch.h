#pragma once

#include <cstdio>

#include "basic/VX_Array.h"

// CPU time of this process in seconds (the processor clock). Each read is a system
// call.
double cpu_seconds();

// Seconds of the monotonic clock, which the C library reads without a system call. It
// times the short intervals that open once per element or integration point, millions of
// times in an assembly, where a read of the processor clock would cost more than the work
// it times; inside such a loop the process runs on one thread, so the two clocks agree.
double short_interval_seconds();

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
  // Start and Stop for an interval opened inside a per-element loop: the same lap and
  // total, read from short_interval_seconds. A watch is timed by one pair only.
  void StartShort();
  double StopShort();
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

// Registration positions of the standard stop-watches (their index in the process's
// list); the print order is their role, which the registration table gives.
enum StopWatchPosition : int {
  watch_matrix_vector_products_total = 0,
  watch_matrix_vector_products = 1,
  watch_matrix_vector_mpi_transfer = 2,
  watch_substitution_total = 3,
  watch_substitution = 4,
  watch_unused_5 = 5,
  watch_unused_6 = 6,
  watch_unused_7 = 7,
  watch_scaling = 8,
  watch_preconditioning = 9,
  watch_cg_method = 10,
  watch_total_solver = 11,
  watch_matrix_profile = 12,
  watch_matrix_assembly = 13,
  watch_potential_setting_whole = 14,
  watch_potential_setting = 15,
  watch_make_system_matrices = 16,
  watch_mesh_generation = 17,
  watch_mesh_generate_1 = 18,
  watch_mesh_generate_2 = 19,
  watch_mesh_define_1 = 20,
  watch_faces_1 = 21,
  watch_faces_2 = 22,
  watch_mesh_define_2 = 23,
  watch_total_preprocessing = 24,
  watch_total_step_initial = 25,
  watch_total_step = 26,
  watch_total_step_final = 27,
  watch_rw_mesh_data = 28,
  watch_output_geom = 29,
  watch_nonlinear_matrix_assembly = 30,
  watch_decomposition_1 = 31,
  watch_cg_product = 32,
  watch_cg_inner_product = 33,
  watch_cg_axpy = 34,
  watch_cg_convergence = 35,
  watch_cg_substitution = 36,
  watch_cg_direction = 37,
  watch_set_matrix = 38,
  watch_element_matrix = 39,
  watch_element_matrix_others = 40,
  watch_jacobian = 41,
  watch_jacobian_others = 42,
  watch_bh_curve = 43,
  watch_axpy = 44,
  watch_axpy_mpi_transfer = 45,
  watch_inner_product = 46,
  watch_inner_product_mpi_transfer = 47,
  watch_substitution_mpi_transfer = 48,
  watch_substitution_etc = 49,
  watch_put_add = 50,
  watch_sendrecv = 51,
  watch_cg_axpy_narrow = 52,
  watch_time_step_write = 53,
  watch_set_matrix_profile = 54,
  watch_profile_set_index = 55,
  watch_time_step_set_matrix = 56,
  watch_time_step_set_rhs = 57,
  watch_mesh_edges = 58,
  watch_mesh_refine = 59,
  watch_source_load_vector = 60,
};

// The process's stop-watches: the standard watches of the run in registration order,
// with a role table that gives the print order of the "Time performances" list.
// Users time an activity with the watch at its registration position.
class VX_StopWatches : public VX_SimpleArray<StopWatch> {
 public:
  static constexpr int role_count = 100;
  static constexpr int standard_count = watch_source_load_vector + 1;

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

// Starts the watch at a registration position when the run has it; returns it (or
// null), for stop_watch.
inline StopWatch* start_watch_at(int position) {
  StopWatch* watch = stop_watch_at(position);
  if (watch) watch->Start();
  return watch;
}

// Stops a watch that start_watch_at returned (nothing for null).
inline void stop_watch(StopWatch* watch) {
  if (watch) watch->Stop();
}

// Times a scope with the watch at a registration position (nothing when there is none).
class StopWatchScope {
 public:
  explicit StopWatchScope(int position) : watch(stop_watch_at(position)) {
    if (watch) watch->Start();
  }
  ~StopWatchScope() {
    if (watch) watch->Stop();
  }
  StopWatchScope(const StopWatchScope&) = delete;
  StopWatchScope& operator=(const StopWatchScope&) = delete;

 private:
  StopWatch* watch;
};
