#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Allocator.h"
#include "matrix/vector/VX_DenseVector.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

class TimeStepCards : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    time_steps = nullptr;
    CardFileTest::TearDown();
  }
  // Reads the time-table and output-step cards into a fresh table.
  void Read(const std::string& cards) {
    table = TimeSteps();
    time_steps = &table;
    VX_TextFile* input = Open(cards);
    read_time_steps(&table, input, settings);
    read_output_steps(input, settings);
  }
  TimeSteps table;
  VX_AnalysisSettings settings;
};

TEST_F(TimeStepCards, TwoGroupsStepWithTheirIncrements) {
  Read("10 0.5 1e-3 2 0 0 0 0\n5 2e-3\n1 15 1 2 0 0\n");
  EXPECT_EQ(table.totalSteps, 15);
  EXPECT_EQ(table.numGroups, 2);
  EXPECT_EQ(table.timeDiffLevels, 2);
  std::vector<int> changed;
  int steps = 0;
  while (table.Advance()) {
    ++steps;
    if (table.dtChanged) changed.push_back(table.step);
  }
  EXPECT_EQ(steps, 15);
  EXPECT_EQ(changed, (std::vector<int>{1, 11}));
  EXPECT_NEAR(table.time, 0.5 + 0.02, 1e-15);
  EXPECT_FALSE(table.Advance());

  table.Reset();
  EXPECT_EQ(table.step, 0);
  EXPECT_EQ(table.time, 0.5);
  ASSERT_TRUE(table.Advance());
  EXPECT_TRUE(table.dtChanged);  // 1e-3 after the last step's 2e-3
  EXPECT_EQ(table.step, 1);
}

// Far from t = 0 the step times round to 1e-13 s, 4e-8 of a step of 2.5 us: the levels
// of a derivative are spaced by the increments the steps were solved with, within a
// group and across a change of group, not by the differences of the rounded times;
// without a table, or with step numbers that do not increase, by those differences.
TEST_F(TimeStepCards, TheLevelsOfADerivativeAreSpacedByTheIncrementsNotTheRoundedTimes) {
  Read("300 1000.0 2.5e-6 2 0 0 0 0\n5 5e-6\n1 305 1 3 0 0\n");
  std::vector<double> times{table.time};
  while (table.Advance()) times.push_back(table.time);
  ASSERT_EQ(times.size(), 306u);
  int rounded = 0;
  for (int k = 1; k < 300; ++k) {
    const int steps[3] = {k - 1, k, k + 1};
    double levels[3];
    level_times(&table, 3, steps, &times[static_cast<size_t>(k - 1)], levels);
    EXPECT_EQ(levels[0], 0.0);
    EXPECT_EQ(levels[1], 2.5e-6) << k;
    EXPECT_EQ(levels[2], 5e-6) << k;
    if (times[static_cast<size_t>(k)] - times[static_cast<size_t>(k - 1)] != 2.5e-6) ++rounded;
  }
  EXPECT_GT(rounded, 0);
  const int across[3] = {299, 300, 302};
  double levels[3];
  level_times(&table, 3, across, &times[299], levels);
  EXPECT_EQ(levels[1], 2.5e-6);
  EXPECT_EQ(levels[2], 2.5e-6 + 2 * 5e-6);
  const int forwards[2] = {10, 11}, backwards[2] = {11, 10};
  const double stored[2] = {times[10], times[11]};
  level_times(nullptr, 2, forwards, stored, levels);
  EXPECT_EQ(levels[1], times[11] - times[10]);
  level_times(&table, 2, backwards, stored, levels);
  EXPECT_EQ(levels[1], times[11] - times[10]);
}

TEST_F(TimeStepCards, AGroupChangeWithTheSameIncrementKeepsDtUnchanged) {
  Read("2 0 1e-3 2 0 0 0 0\n2 1e-3\n1 4 1 3 0 0\n");
  std::vector<bool> changed;
  while (table.Advance()) changed.push_back(table.dtChanged);
  EXPECT_EQ(changed, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(table.timeDiffLevels, 3);
}

TEST_F(TimeStepCards, OutputRangesGiveTheirSteps) {
  Read("20 0 1e-3 0 0 0 0 0\n1 10 3 3 0 2\n10 20 5\n");
  std::vector<int> output;
  for (int step = 0; step <= 21; ++step) {
    if (is_output_step(settings.outputSteps, step)) output.push_back(step);
  }
  EXPECT_EQ(output, (std::vector<int>{1, 4, 7, 10, 15, 20}));
  EXPECT_EQ(last_output_step(settings.outputSteps), 20);
  Read("20 0 1e-3 1 0 0 0 0\n1 10 4 0 1 0\n");
  EXPECT_EQ(table.numGroups, 1);
  EXPECT_EQ(last_output_step(settings.outputSteps), 9);
  EXPECT_TRUE(is_output_step(settings.outputSteps, 5));
  EXPECT_FALSE(is_output_step(settings.outputSteps, 10));
  EXPECT_EQ(table.timeDiffLevels, 3);  // TIME_DIFF 0 gives three levels
}

TEST_F(TimeStepCards, BadCardsAreCardErrors) {
  const char* cases[] = {
      "0 0 1e-3 1 0 0 0 0\n",           // NO_STEPS 0
      "5 0 0 1 0 0 0 0\n",              // DELTA_TIME 0
      "5 0 1e-3 -1 0 0 0 0\n",          // NO_DATA negative
      "5 0 1e-3 2 20 0 0 0\n",          // CYCLE with two groups
      "5 0 1e-3 1 -2 0 0 0\n",          // negative CYCLE
      "5 0 1e-3 1 0 1 -1 0\n",          // negative N_BACK
      "5 0 1e-3 1 0 1 0 2\n",           // TP_EEC_OPTION above 1
      "5 0 1e-3 2 0 0 0 0\n0 1e-3\n",   // a group without steps
      "5 0 1e-3 1 0 0 0 0\n0 5 1 3 0 0\n",    // INITIAL_STEP 0
      "5 0 1e-3 1 0 0 0 0\n6 6 1 3 0 0\n",    // beyond the last step
      "5 0 1e-3 1 0 0 0 0\n1 5 0 3 0 0\n",    // STEP_INTERVAL 0
      "5 0 1e-3 1 0 0 0 0\n1 5 1 3 2 0\n",    // RESTART_FILE_OPTION 2
      "5 0 1e-3 1 0 0 0 0\n1 5 1 1 0 0\n",    // TIME_DIFF 1: 2 or 3 levels only
      "5 0 1e-3 1 0 0 0 0\n1 5 1 -1 0 0\n",   // TIME_DIFF -1
      "20 0 1e-3 1 0 0 0 0\n1 10 1 3 0 2\n9 12 1\n",  // a range starting below the last
  };
  for (const char* cards : cases) {
    SCOPED_TRACE(cards);
    EXPECT_STOP(Read(cards), 1, "Error in card No\\.[0-9]+ in file input");
  }
  Read("5 0 1e-3 1 20 0 0 0\n1 5 1 3 0 0\n");  // CYCLE 20 with one group is accepted
  EXPECT_EQ(table.cycle, 20);
}

// Counts and times that no run can step through stop at the time-table card, before
// the group table is made: more groups than the rest of the input can hold, a step
// count beyond the int range over the groups, a last step time that is not finite, an
// increment that the time it is added to cannot resolve.
TEST_F(TimeStepCards, CountsAndTimesBeyondReachAreCardErrors) {
  struct Case {
    const char* cards;
    const char* message;
  };
  const Case cases[] = {
      {"5 0 1e-3 2 0 0 0 0\n",
       "^Error in card No\\.1 in file input\n[^\n]*\n NO_DATA 2 is more than"},
      {"5 0 1e-3 2147483647 0 0 0 0\n5 1e-3\n",
       "^Error in card No\\.1 in file input\n[^\n]*\n NO_DATA 2147483647 is more than the rest"},
      {"2147483647 0 1e-9 2 0 0 0 0\n1 1e-9\n",
       "^Error in card No\\.2 in file input\n[^\n]*\n NO_STEPS 1: allowed steps that keep the "
       "total"},
      {"2147483647 0 1e300 1 0 0 0 0\n",
       "^Error in card No\\.1 in file input\n[^\n]*\n the time of the last step is not finite"},
      {"5 1e308 1e308 2 0 0 0 0\n5 1e308\n", "the time of the last step is not finite"},
      {"5 1e10 5e-7 1 0 0 0 0\n",
       "^Error in card No\\.1 in file input\n[^\n]*\n DELTA_TIME\\(s\\) 5e-07 is lost in rounding "
       "against the time 1e\\+10 s it is added to \\(INITIAL_TIME\\(s\\) 1e\\+10\\)"},
      {"5 0 1 2 0 0 0 0\n5 1e-17\n",
       "DELTA_TIME\\(s\\) 1e-17 is lost in rounding against the time 5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(c.cards), 1, c.message);
  }
  Read("5 1e3 1e-8 1 0 0 0 0\n1 5 1 3 0 0\n");  // a small step far from zero is resolved
  EXPECT_EQ(table.groups[0].dt, 1e-8);
}

TEST_F(TimeStepCards, ACorrectionWithPhasesReadsItsMaterialLists) {
  VX_TextFile* input = Open("5 0 1e-3 1 0 -3 1 -2\n2\n* MAT_ID_NOS *\n1 -2\n3\n4\n");
  table = TimeSteps();
  time_steps = &table;
  read_time_steps(&table, input, settings);
  const TIME_PERIODIC_CORRECTION* correction = settings.timePeriodicCorrection.Get();
  ASSERT_NE(correction, nullptr);
  EXPECT_EQ(correction->corrections, 3);
  EXPECT_EQ(correction->sign, -1);
  EXPECT_EQ(correction->n_back, 1);
  read_phase_material_lists(input, settings);
  const polynominal_index* index = correction->phase_index;
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->phases, 2);
  EXPECT_EQ(index->per_phase, 2);
  EXPECT_EQ(std::vector<int>(index->prop_index, index->prop_index + 4),
            (std::vector<int>{1, -2, 3, 4}));
}

// The records of the time-table cards are blocks of the named allocator: the trace of a
// run names each, and a second time table with a correction releases the first one's
// blocks (output ranges, the lists' numbers, their index, the correction) before it
// takes its own.
TEST_F(TimeStepCards, TheirBlocksAreTracedUnderTheirNamesAndReleasedInOrder) {
  const std::string correction = "5 0 1e-3 1 0 -3 1 -2\n";
  VX_TextFile* cards =
      Open(correction + "1 5 1 3 0 0\n2\n* MAT_ID_NOS *\n1 -2\n3\n4\n" + correction);
  auto body = [&] {
    set_up_allocator(0);
    time_steps = &table;
    read_time_steps(&table, cards, settings);
    read_output_steps(cards, settings);
    read_phase_material_lists(cards, settings);
    read_time_steps(&table, cards, settings);
    free_time_step_data(settings);
    close_allocation_trace();
  };
  EXPECT_EXIT((body(), std::exit(0)), ::testing::ExitedWithCode(0), "");
  std::istringstream trace(dir.Read("alloc_out"));
  std::vector<std::string> events;
  for (std::string line; std::getline(trace, line);) {
    events.push_back(line.substr(0, 1) + " " + line.substr(line.find_last_of(' ') + 1));
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "A time_periodic_correction",
                        "A multi_output_steps.steps",
                        "A polynominal_index",
                        "A polynominal_index->prop_index",
                        "F multi_output_steps.steps",
                        "F polynominal_index->prop_index",
                        "F polynominal_index",
                        "F time_periodic_correction",
                        "A time_periodic_correction",
                        "F time_periodic_correction",
                    }));
}

TEST(TimeDerivative, MiddleLevelFromTwoOrThreeLevels) {
  const double times[3] = {0.0, 1.0, 3.0};
  const double x0[2] = {0, 1}, x1[2] = {2, 1}, x2[2] = {6, 5};
  const double* levels[3] = {x0, x1, x2};
  double result[2] = {-7, -7};
  time_derivative_of_array(2, 2, times, levels, result);
  EXPECT_EQ(result[0], 2);
  EXPECT_EQ(result[1], 0);
  time_derivative_of_array(3, 2, times, levels, result);
  EXPECT_EQ(result[0], 2);  // (2 + 2) / 2
  EXPECT_EQ(result[1], 1);  // (0 + 2) / 2
  time_derivative_of_array(4, 2, times, levels, result);
  EXPECT_EQ(result[1], 1);  // other level counts leave the result
}

// At the last of three levels the derivative is that of the parabola through them: exact
// for x(t) = 3 t^2 - 2 t + 1 (and a straight line) at unequal steps, where the one-step
// difference is not.
TEST(TimeDerivative, LastLevelIsExactForAParabola) {
  const double times[3] = {0.5, 1.0, 3.0};
  VX_DenseVector<double> x0(2), x1(2), x2(2), result(2), work(2);
  VX_DenseVector<double>* levels[3] = {&x0, &x1, &x2};
  for (int k = 0; k < 3; ++k) {
    const double t = times[k];
    levels[k]->At(0) = 3.0 * t * t - 2.0 * t + 1.0;
    levels[k]->At(1) = 4.0 - 5.0 * t;
  }
  VX_Vector<double>* x[3] = {&x0, &x1, &x2};
  backward_time_derivative_of_vectors(times, x, result, work);
  EXPECT_NEAR(result.Get(0), 6.0 * 3.0 - 2.0, 1e-13);
  EXPECT_NEAR(result.Get(1), -5.0, 1e-13);
}

}  // namespace
