/*
 * Turns the time-table and output-step cards into a table of step groups and ranges of output
 * steps, then answers questions about them while the run steps. The readers check each card's
 * values, and read_time_steps ends with Reset so that Advance can walk the groups one step at a
 * time. Output-step cards are checked against the global time_steps, so the time table has to be
 * read first. The derivative functions at the end work on two or three stored levels, whose times
 * level_times can rebuild from step counts instead of rounded absolute times.
 */
#include "analysis/VX_TimeSteps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/VX_AnalysisCards.h"
#include "analysis/VX_AnalysisSettings.h"
#include "basic/VX_Check.h"
#include "basic/VX_Allocator.h"
#include "io/VX_CardInput.h"
#include "matrix/vector/VX_Vector.h"

TimeSteps* time_steps = nullptr;

void TimeSteps::Reset() {
  group = 0;
  current = groups.empty() ? nullptr : &groups[0];
  // Only the first group's count is cleared here; Advance clears the count of each later group as
  // it enters it.
  if (current) current->done = 0;
  time = initialTime;
  previousTime = initialTime;
  groupStart = initialTime;
  step = 0;
  dtChanged = true;
}

// Groups of 10 steps of 0.1 s and 5 of 0.2 s from time 0: step 12 is the second of group 1, which
// starts at 1.0 s, so its time is 1.0 + 2 * 0.2 = 1.4 s.
bool TimeSteps::Advance() {
  dtChanged = false;
  if (!current) Reset();
  if (current->done == current->steps) {
    ++group;
    if (group >= numGroups) return false;
    current = &groups[static_cast<size_t>(group)];
    current->done = 0;
    // Must come before the new time is set: time still holds the end of the finished group, where
    // the next one starts.
    groupStart = time;
  }
  previousTime = time;
  ++step;
  ++current->done;
  // The group's start plus a multiple of its increment: a sum of increments would drift
  // by a rounding per step, and a table time placed on a step time would then fall on
  // either side of it.
  time = groupStart + current->done * current->dt;
  // In a fresh table dt is -1.0, which no accepted increment equals, so the first step reports a
  // change.
  if (current->dt != dt) {
    dtChanged = true;
    dt = current->dt;
  }
  return true;
}

// Clips the interval to each group in turn. With 10 steps of 0.1 s and then 5 of 0.2 s, Elapsed(8,
// 12) takes 2 * 0.1 from the first group and 2 * 0.2 from the second, 0.6 s in all.
double TimeSteps::Elapsed(int from, int to) const {
  double elapsed = 0.0;
  int before = 0;  // steps of the groups before the group in hand
  for (const TimeStepGroup& g : groups) {
    const int first = std::max(from, before);
    const int last = std::min(to, before + g.steps);
    if (last > first) elapsed += (last - first) * g.dt;
    before += g.steps;
  }
  return elapsed;
}

void level_times(const TimeSteps* table, int levels, const int* steps, const double* times,
                 double* result) {
  // One unusable step number, such as a repeated one or one beyond totalSteps, switches every
  // level to the stored times, so the two sources are never mixed in one result.
  bool numbered = table != nullptr && levels > 0 && steps[0] >= 0;
  for (int i = 1; i < levels && numbered; ++i)
    numbered = steps[i] > steps[i - 1] && steps[i] <= table->totalSteps;
  for (int i = 0; i < levels; ++i)
    result[i] = numbered ? table->Elapsed(steps[0], steps[i]) : times[i] - times[0];
}

std::vector<double> step_times(const TimeSteps& steps) {
  std::vector<double> times{steps.initialTime};
  if (steps.groups.empty()) return times;
  TimeSteps walk = steps;
  // The copied current still points into the groups of the original table. Reset repoints it to
  // the copy's own groups; without it Advance would count steps in the caller's table.
  walk.Reset();
  while (walk.Advance()) times.push_back(walk.time);
  return times;
}

namespace {

// Releases the material lists: their numbers, then their index record.
void free_phase_index(VX_TimePeriodicCorrection& correction) {
  correction.propIndex.Release();
  correction.phaseIndex.Release();
  // The record holds a bare pointer into the block just released, so it is cleared to keep it from
  // dangling.
  if (TIME_PERIODIC_CORRECTION* record = correction.Get()) record->phase_index = nullptr;
}

}  // namespace

void free_time_step_data(VX_AnalysisSettings& settings) {
  settings.outputSteps.steps.Release();
  VX_TimePeriodicCorrection& correction = settings.timePeriodicCorrection;
  if (correction.Get()) {
    free_phase_index(correction);
    correction.record.Release();
  }
}

void read_time_steps(TimeSteps* t, VX_TextFile* input, VX_AnalysisSettings& settings) {
  read_card(input,
            "* NO_STEPS * INITIAL_TIME(s) *  DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * "
            "N_BACK * TP_EEC_OPTION *\n",
            "%d %lf %lf %d %d %d %d %d");
  int steps = 0, groups = 0, cycle = 0, correct = 0, back = 0, option = 0;
  double initial = 0.0, dt = 0.0;
  // The first three fields are required; those left out after them keep their zeros, which means
  // one group and no correction.
  if (std::sscanf(CARD_INPUT.line, "%d %lf %lf %d %d %d %d %d", &steps, &initial, &dt, &groups,
                  &cycle, &correct, &back, &option) < 3) {
    card_error(input, "NO_STEPS, INITIAL_TIME and DELTA_TIME are wanted");
  }
  require_fields(input, {{1, steps >= 1, "1 or more"},
                         {3, dt > 0.0, "more than 0"},
                         {4, groups >= 0, "0 or more"},
                         {7, back >= 0, "0 or more"},
                         {8, option <= 1, "1 or less"}});
  if (cycle != 0) {
    require_fields(input,
                   {{5, cycle > 0, "0 or more"}, {4, groups <= 1, "0 or 1 when CYCLE is not 0"}});
  }
  if (groups == 0) groups = 1;
  // Each further group takes a card of at least "1 1\n"; a count the rest of the input
  // cannot hold is refused before its table is made.
  if (groups - 1 > remaining_card_bytes(input) / 4) {
    card_error_reason(
        input, "NO_DATA " + std::to_string(groups) + " is more than the rest of the input holds");
  }
  t->numGroups = groups;
  t->groups.assign(static_cast<size_t>(groups), TimeStepGroup{0, 0, 0.0});
  t->groups[0] = TimeStepGroup{0, steps, dt};
  t->totalSteps = steps;
  t->initialTime = initial;
  t->cycle = cycle;
  if (correct != 0) {
    VX_TimePeriodicCorrection& correction = settings.timePeriodicCorrection;
    // This releases the output-step ranges too, so the output-step cards have to be read after
    // this one.
    if (correction.Get()) free_time_step_data(settings);
    correction.record.Allocate(1);
    TIME_PERIODIC_CORRECTION& record = correction.record[0];
    // The count and the direction are kept apart: N_CORRECT -5 gives corrections 5 and sign -1.
    record.corrections = std::abs(correct);
    record.sign = correct > 0 ? 1 : -1;
    record.n_back = back;
    record.tp_eec_option = option;
  }
  for (int g = 1; g < groups; ++g) {
    read_card(input, "* NO_STEPS *  DELTA_TIME(s) * \n", "%d %lf");
    int n = 0;
    double step = 0.0;
    if (std::sscanf(CARD_INPUT.line, "%d %lf", &n, &step) != 2)
      card_error(input, "NO_STEPS and DELTA_TIME are wanted");
    require_fields(input, {{1, n >= 1, "1 or more"}, {2, step > 0.0, "more than 0"}});
    // Compared by subtraction because adding first could overflow int. It needs the check above,
    // which has already made n positive.
    require_fields(
        input, {{1, n <= INT_MAX - t->totalSteps, "steps that keep the total below 2147483648"}});
    t->groups[static_cast<size_t>(g)] = TimeStepGroup{0, n, step};
    t->totalSteps += n;
  }
  double end = initial;
  for (const TimeStepGroup& group : t->groups) {
    const double start = end;
    end += group.steps * group.dt;
    // Has to precede the rounding test: with an infinite end that test computes a NaN, whose
    // comparison is false, and the group would pass.
    if (!std::isfinite(end)) {
      card_error_reason(input, "the time of the last step is not finite");
    }
    // Each step adds its increment to the running time; an increment that the time
    // cannot resolve would make steps of zero (or rounded) length.
    const double largest = std::max(std::fabs(start), std::fabs(end));
    // At 1000 s an increment of 1e-14 s leaves the sum at 1000, so the whole increment is lost and
    // the card is refused; 2.5e-6 s loses only some 1e-8 of itself and passes.
    if (std::fabs(((largest + group.dt) - largest) - group.dt) > 1e-4 * group.dt) {
      char reason[200];
      std::snprintf(reason, sizeof reason,
                    "DELTA_TIME(s) %g is lost in rounding against the time %g s it is added "
                    "to (INITIAL_TIME(s) %g)",
                    group.dt, largest, initial);
      card_error_reason(input, reason);
    }
  }
  // Assigning groups may have moved their storage, so current is valid again only after this.
  t->Reset();
}

void read_output_steps(VX_TextFile* input, VX_AnalysisSettings& settings) {
  read_card(input,
            "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * "
            "CONT *\n",
            "%d %d %d %d %d %d");
  int v[6] = {0, 0, 0, 0, 0, 0};
  if (std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                  &v[5]) < 3) {
    card_error(input, "at least the first three values are wanted");
  }
  // Without a time table the total is 0 and no INITIAL_STEP can satisfy the range.
  const int total = time_steps ? time_steps->totalSteps : 0;
  const std::string steps = "1 to NO_STEPS (" + std::to_string(total) + ")";
  require_fields(input, {{1, v[0] >= 1 && v[0] <= total, steps.c_str()},
                         {2, v[1] >= v[0], "INITIAL_STEP or more"},
                         {3, v[2] >= 1, "1 or more"},
                         {4, v[3] == 0 || v[3] == 2 || v[3] == 3, "2 or 3 (0 or left out: 3)"},
                         {5, is_zero_or_one(v[4]), "0 or 1"},
                         {6, v[5] >= 0, "0 or more"}});
  MULTI_OUTPUT_STEPS& outputSteps = settings.outputSteps;
  // CONT counts all ranges including the one on this card, so 0 and 1 both mean no further cards,
  // and 3 means two more.
  const int count = v[5] == 0 ? 1 : v[5];
  outputSteps.steps.Allocate(static_cast<size_t>(count));
  outputSteps.steps[0] = OutputStepRange{v[0], v[1], v[2]};
  outputSteps.restart_file_option = v[4];
  if (time_steps) time_steps->timeDiffLevels = v[3] == 2 ? 2 : 3;
  for (int r = 1; r < count; ++r) {
    read_card(input, "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL *\n", "%d %d %d");
    int first = 0, last = 0, interval = 0;
    if (std::sscanf(CARD_INPUT.line, "%d %d %d", &first, &last, &interval) != 3) {
      card_error(input, "INITIAL_STEP, LAST_STEP and STEP_INTERVAL are wanted");
    }
    // Ranges must ascend, though neighbours may share an end step; is_output_step and
    // last_output_step depend on this order.
    require_fields(input, {{1, first >= outputSteps.steps[r - 1].last,
                            "the LAST_STEP of the range before or more"},
                           {2, last >= first, "INITIAL_STEP or more"},
                           {3, interval >= 1, "1 or more"}});
    outputSteps.steps[r] = OutputStepRange{first, last, interval};
  }
}

void read_phase_material_lists(VX_TextFile* input, VX_AnalysisSettings& settings) {
  VX_TimePeriodicCorrection& lists = settings.timePeriodicCorrection;
  TIME_PERIODIC_CORRECTION* correction = lists.Get();
  // Without a correction no card is consumed, so read_time_steps must have made the record before
  // this is called.
  if (!correction) return;
  free_phase_index(lists);
  lists.phaseIndex.Allocate(1);
  polynominal_index* index = lists.phaseIndex.get();
  correction->phase_index = index;
  index->phases = std::abs(correction->tp_eec_option);
  read_card(input, "* NO_MAT_IDS_IN_PHASE *\n", "%d");
  int perPhase = 0;
  if (std::sscanf(CARD_INPUT.line, "%d", &perPhase) != 1)
    card_error(input, "NO_MAT_IDS_IN_PHASE is wanted");
  require_fields(input, {{1, perPhase >= 1, "1 or more"}});
  index->per_phase = perPhase;
  lists.propIndex.Allocate(static_cast<size_t>(index->phases) * static_cast<size_t>(perPhase));
  index->prop_index = lists.propIndex.get();
  for (int p = 0; p < index->phases; ++p) {
    read_card(input, "* MAT_ID_NOS *\n");
    start_value_list();
    for (int k = 0; k < perPhase; ++k) {
      const int id = next_list_int(input);
      require(input, id != 0, "MAT_ID 0: allowed a non-zero material ID");
      // The lists lie phase after phase: with 3 materials per phase, entry 2 of phase 1 is at
      // index 5.
      index->prop_index[p * perPhase + k] = id;
    }
  }
}

int is_output_step(const MULTI_OUTPUT_STEPS& outputSteps, int step) {
  for (size_t r = 0; r < outputSteps.steps.size(); ++r) {
    const OutputStepRange& range = outputSteps.steps[r];
    for (int candidate = range.first; candidate <= range.last; candidate += range.interval) {
      if (candidate == step) return 1;
      // Later ranges start no earlier than this candidate, so none can hold the step. For 1 to 10
      // by 4, step 7 is passed at candidate 9.
      if (candidate > step) return 0;
    }
  }
  return 0;
}

int last_output_step(const MULTI_OUTPUT_STEPS& outputSteps) {
  if (outputSteps.steps.empty()) return 0;
  const OutputStepRange& range = outputSteps.steps[outputSteps.steps.size() - 1];
  // The interval may not land on last, so the division rounds down to the last step hit: 1 to 10
  // by 4 gives 1 + 4 * 2 = 9.
  return range.first + range.interval * ((range.last - range.first) / range.interval);
}

void time_derivative_of_array(int levels, int n, const double* t, const double* const* x,
                              double* result) {
  if (levels == 2) {
    const double h = t[1] - t[0];
    for (int i = 0; i < n; ++i) result[i] = (x[1][i] - x[0][i]) / h;
  } else if (levels == 3) {
    const double h1 = t[1] - t[0];
    const double h2 = t[2] - t[1];
    for (int i = 0; i < n; ++i) {
      // The plain mean of the two slopes, not weighted by step length: times 0, 1, 3 with values
      // 0, 2, 10 give slopes 2 and 4, hence 3.
      result[i] = ((x[1][i] - x[0][i]) / h1 + (x[2][i] - x[1][i]) / h2) / 2;
    }
  }
}

void time_derivative_of_vectors(int levels, int, const double* t, VX_Vector<double>* const* x,
                                VX_Vector<double>& result, VX_Vector<double>& work) {
  if (levels != 2 && levels != 3) return;
  // result is overwritten while levels are still to be read, so it must not be one of the vectors
  // in x.
  result = *x[1];
  result -= *x[0];
  result /= t[1] - t[0];
  if (levels == 2) return;
  work = *x[2];
  work -= *x[1];
  work /= t[2] - t[1];
  result += work;
  result /= 2.0;
}

void theta_step_rate(double theta, double dt, const VX_Vector<double>& before,
                     const VX_Vector<double>& after, VX_Vector<double>& rate,
                     VX_Vector<double>& work) {
  VX_CHECK(theta > 0.0 && theta <= 1.0 && dt > 0.0);
  // The old rate is scaled in place before the difference is added. With theta 0.5, dt 0.1, old
  // rate 1 and levels 1 and 1.2, rate goes from -0.5 to 1.5 and ends at 3.
  rate *= theta - 1.0;
  work = after;
  work -= before;
  work /= dt;
  rate += work;
  rate /= theta;
}

void backward_time_derivative_of_vectors(const double* t, VX_Vector<double>* const* x,
                                         VX_Vector<double>& result, VX_Vector<double>& work) {
  const double h1 = t[1] - t[0];
  const double h2 = t[2] - t[1];
  // Weight of the slope change carried on to the last level, 0.5 for equal steps. For values 0, 1,
  // 9 at times 0, 1, 3 the slopes are 1 and 4 and w is 2/3, giving 4 * 5/3 - 2/3 = 6, the exact
  // slope of t squared at 3.
  const double w = h2 / (h1 + h2);
  work = *x[1];
  work -= *x[0];
  work /= h1;
  work *= -w;
  result = *x[2];
  result -= *x[1];
  result /= h2;
  result *= 1.0 + w;
  result += work;
}
