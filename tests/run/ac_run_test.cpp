#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AcModelInput.h"
#include "analysis/ImpedanceColumn.h"
#include "post_blocks.h"
#include "support/SolutionRecords.h"
#include "support/TestSupport.h"

namespace {

using vxtest::AcModel;
using vxtest::element_blocks;
using vxtest::run_program;
using vxtest::RunDirectory;

// A real AC run reaches the phase sweep of its output: 0 to 180 degrees by 30 gives
// seven result steps, and the field half a period on is the first one reversed.
TEST(AcRun, ThePhaseSweepWritesOneResultStepPerPhase) {
  AcModel model;
  model.postProcessing = true;
  model.phases[0] = 0, model.phases[1] = 180, model.phases[2] = 30;
  RunDirectory dir;
  dir.Write("input", model.Input());
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  EXPECT_EQ(dir.Read("stderr"), "");
  EXPECT_NE(dir.Read("check").find("*** ICCG converges ***"), std::string::npos);
  const auto blocks = element_blocks(dir.Read("magnetic"));
  ASSERT_EQ(blocks.size(), 7u);
  double largest = 0.0;
  for (const auto& [id, values] : blocks[0]) largest = std::max(largest, values.back());
  EXPECT_GT(largest, 0.05);
  ASSERT_EQ(blocks[6].size(), blocks[0].size());
  for (const auto& [id, values] : blocks[0]) {
    const std::vector<double>& reversed = blocks[6].at(id);
    ASSERT_EQ(values.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(reversed[i], -values[i], 1e-4 * largest) << id;
    EXPECT_NEAR(reversed[3], values[3], 1e-4 * largest) << id;
  }
}

// The program itself: print and file HEAT give every phase sample its Joule-heat table
// in "output" and its HEAT block, and heat is no longer named as skipped.
TEST(AcRun, EveryPhaseSamplePrintsAndWritesItsJouleHeat) {
  AcModel model;
  model.frequency = 1.0e4;
  model.postProcessing = true;
  model.phases[0] = 0, model.phases[1] = 90, model.phases[2] = 90;
  model.printHeat = 1;
  model.heat = 1;
  RunDirectory dir;
  dir.Write("input", model.Input());
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string output = dir.Read("output");
  const std::string head =
      "*** Total Joule heatin loss in regions  **********************\n"
      "        MAT No.       Q (W)\n"
      "            1      ";
  const size_t first = output.find(head);
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_NE(output.find(head, first + 1), std::string::npos);
  const auto blocks = element_blocks(dir.Read("heat"));
  ASSERT_EQ(blocks.size(), 2u);
  // The conducting cube's 2 x 2 x 2 elements heat, the air does not.
  EXPECT_EQ(blocks[0].size(), 8u);
}

// A run that only post-processes needs the record of an earlier solve at its frequency:
// a short or a missing "solution", or another FREQUENCY, stops it naming the file
// instead of writing zero fields or the heats of another frequency.
TEST(AcRun, PostProcessingWithoutAWholeSolutionRecordStops) {
  AcModel model;
  model.postProcessing = true;
  RunDirectory dir;
  dir.Write("input", model.Input());
  ASSERT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  const std::string solution = dir.Read("solution");
  const std::string unsealed = vxtest::without_seal(solution);
  const size_t stamp = unsealed.size() - vxtest::stored_records(solution).size();
  ASSERT_GT(unsealed.size(), stamp + 40);
  model.solve = false;
  dir.Write("input", model.Input());
  for (const size_t kept : {unsealed.size() - 8, stamp + 12, stamp + 2}) {
    SCOPED_TRACE(kept);
    dir.Write("solution", vxtest::resealed(unsealed.substr(0, kept)));
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(vxtest::count_of(dir.Read("stderr"),
                               "**** The stored solution in file solution cannot be "
                               "post-processed by this run: it holds no whole AC solution "
                               "record after its stamp"),
              1);
  }
  dir.Write("solution", solution);
  model.frequency = 60.0;
  dir.Write("input", model.Input());
  EXPECT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 1);
  EXPECT_NE(dir.Read("stderr").find("FREQUENCY is 60 Hz in this run and was 50 Hz in the run "
                                    "that solved it"),
            std::string::npos)
      << dir.Read("stderr");
  model.frequency = 50.0;
  dir.Write("input", model.Input());
  EXPECT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  std::remove(dir.File("solution").c_str());
  EXPECT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 1);
  EXPECT_NE(dir.Read("stderr").find("file solution cannot be opened"), std::string::npos);
}

// Refused on every process right after the head cards, before any mesh: one line in
// "check" and "stderr", and no process goes on.
TEST(AcRun, ANonlinearAcRunIsRefusedOnEveryProcess) {
  AcModel model;
  model.nonLinear = 1;
  model.domains = 2;
  model.blocks[0] = 2;
  RunDirectory dir;
  dir.Write("input", model.Input());
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {});
  EXPECT_EQ(result.exitCode, 1);
  const char* line =
      "**** An AC analysis cannot have nonlinear materials (NON_LINEAR 1). Job "
      "stops. ****\n";
  EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), line), 1);
  EXPECT_EQ(vxtest::count_of(dir.Read("check"), line), 1);
  EXPECT_FALSE(dir.Exists("mesh_data"));
  EXPECT_FALSE(dir.Exists("mesh_data", 1));
}

// A real AC run with a surface-impedance plate: the program solves it and its flux
// density result holds, at phase 0, the real part of the gap field that the plate's
// skin sets.
TEST(AcRun, AnImpedancePlateSetsTheGapFieldOfARealRun) {
  vxtest::ImpedanceColumn column;
  column.impedance = true;
  column.postProcessing = true;
  RunDirectory dir;
  dir.Write("input", column.Input());
  dir.Write("pre_geom", column.Mesh());
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const auto blocks = element_blocks(dir.Read("magnetic"));
  ASSERT_EQ(blocks.size(), 1u);
  const auto gap = blocks[0].find(column.airCells);  // the air cell on the plate
  ASSERT_NE(gap, blocks[0].end());
  ASSERT_GE(gap->second.size(), 2u);
  EXPECT_NEAR(gap->second[1], column.Exact().real(), 0.01 * std::abs(column.Exact()));
}

}  // namespace
