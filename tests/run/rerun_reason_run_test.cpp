#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis_inputs.h"
#include "support/SolutionRecords.h"
#include "support/TestSupport.h"

// A run that skips the pre-processing (PRE_PROCESSING 0) reads the work file "mesh_data"
// of an earlier run. A card or setting that the pre-processing turned into the file and
// that has changed since stops the run naming the card, the field, both values and
// PRE_PROCESSING 1, where the run went on with the earlier run's meshes; a change the
// file does not depend on, or a card written otherwise with the same values, runs as
// before. A run that solves another model than the user's (a mesh file cut short) or no
// load at all warns on the terminal and in "stderr".

namespace {

using vxtest::RunDirectory;

// How the second run ends.
enum class Rerun {
  sameField,   // exit 0 with the first run's field
  otherField,  // exit 0 with another field (a setting the meshes do not depend on)
  stops,       // exit 1 naming the setting
};

struct RerunCase {
  const char* name;
  int processes;
  // The edits of the second run's input, besides PRE_PROCESSING 0.
  std::vector<std::pair<const char*, const char*>> changes;
  Rerun end;
  // The stop's reason.
  const char* reason;
};

class RerunReason : public ::testing::TestWithParam<RerunCase> {};

TEST_P(RerunReason, TheStopNamesTheChangedSetting) {
  const RerunCase& c = GetParam();
  // The example on one process; its box cut along x into one block per process on two;
  // cut by METIS into three domains on three.
  std::string first = vxtest::example();
  if (c.processes == 2) vxtest::divide_example_box(first, c.processes);
  if (c.processes == 3) {
    first = vxtest::replaced(first, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 3 0 1 0 0 0 0\n");
  }
  RunDirectory dir;
  dir.Write("input", first);
  if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input"});
  ASSERT_EQ(vxtest::run_program(dir.Dir(), c.processes, {}).exitCode, 0) << dir.Read("stderr");
  const std::string field = dir.Read("magnetic");

  std::string second = vxtest::replaced(first, "\n1 1\n* SOLVE_EQUATION", "\n0 1\n* SOLVE_EQUATION");
  for (const auto& [what, by] : c.changes) second = vxtest::replaced(second, what, by);
  for (int p = 0; p < c.processes; ++p) dir.Write("input", second, p);
  const auto result = vxtest::run_program(dir.Dir(), c.processes, {});
  const std::string stderrText = dir.Read("stderr");
  if (c.end != Rerun::stops) {
    EXPECT_EQ(result.exitCode, 0) << stderrText;
    EXPECT_EQ(dir.Read("magnetic") == field, c.end == Rerun::sameField);
    return;
  }
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(stderrText.find(c.reason), std::string::npos) << stderrText;
  EXPECT_NE(stderrText.find("run the pre-processing again (PRE_PROCESSING 1)"), std::string::npos)
      << stderrText;
  EXPECT_EQ(stderrText.find("cut short or broken"), std::string::npos) << stderrText;
  EXPECT_EQ(dir.Read("check").find("enter MakeSystemMatrices"), std::string::npos);
}

const char* const box_x = "X_AIR_UPPER *\n-0.16 -0.02 0.02 0.16\n";

INSTANTIATE_TEST_SUITE_P(
    Changes, RerunReason,
    ::testing::Values(
        RerunCase{"AirMadeReducedOneProcess", 1,
                  {{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n"}}, Rerun::stops,
                  "the POTENTIAL of MAT_ID 2 is 1 in this run and was 0 in the pre-processing "
                  "run"},
        RerunCase{"AirMadeReducedTwoProcesses", 2,
                  {{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n"}}, Rerun::stops,
                  "the POTENTIAL of MAT_ID 2 is 1 in this run and was 0 in the pre-processing "
                  "run"},
        RerunCase{"MagnetMadeConducting", 2,
                  {{"\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n"}}, Rerun::stops,
                  "MAT_ID 1 conducts (SIGMA other than 0): yes in this run, no in the "
                  "pre-processing run"},
        RerunCase{"MoreCellsInTheMagnetOneProcess", 1,
                  {{"XDIV_AIR_UPPER *\n6 4 6\n", "XDIV_AIR_UPPER *\n6 5 6\n"}}, Rerun::stops,
                  "XDIV_MAT of card \"* XDIV_AIR_LOWER * XDIV_MAT * XDIV_AIR_UPPER *\" is 5 in "
                  "this run and was 4 in the pre-processing run"},
        RerunCase{"MoreAirCellsAlongYTwoProcesses", 2,
                  {{"YDIV_AIR_UPPER *\n6 4 6\n", "YDIV_AIR_UPPER *\n7 4 6\n"}}, Rerun::stops,
                  "YDIV_AIR_LOWER of card \"* YDIV_AIR_LOWER * YDIV_MAT * YDIV_AIR_UPPER *\" is 7 "
                  "in this run and was 6 in the pre-processing run"},
        RerunCase{"WiderMagnetTwoProcesses", 2,
                  {{box_x, "X_AIR_UPPER *\n-0.16 -0.03 0.02 0.16\n"}}, Rerun::stops,
                  "X_MAT_LOWER of card \"* X_AIR_LOWER * X_MAT_LOWER * X_MAT_UPPER * X_AIR_UPPER "
                  "*\" is -0.03 in this run and was -0.02 in the pre-processing run"},
        RerunCase{"LongerBoxAlongZOneProcess", 1,
                  {{"YZAIR_UPPER *\n-0.16 -0.02 0.02 0.16\n",
                    "YZAIR_UPPER *\n-0.16 -0.02 0.02 0.2\n"}},
                  Rerun::stops, "YZAIR_UPPER of card"},
        RerunCase{"PrismsForHexahedraTwoProcesses", 2, {{"DIVIDE *\n0 ", "DIVIDE *\n1 "}},
                  Rerun::stops, "ELEMENT_TYPE of card \"* ELEMENT_TYPE * DIVISION_TYPE"},
        RerunCase{"ABn0PlaneAddedOneProcess", 1,
                  {{"* NO_BN0_PLANES *\n0\n", "* NO_BN0_PLANES *\n1\n1 0 0 -0.08\n"}},
                  Rerun::stops,
                  "NO_BN0_PLANES of card \"* NO_BN0_PLANES *\" is 1 in this run and was 0 in the "
                  "pre-processing run"},
        RerunCase{"DistanceJudgeTwoProcesses", 2, {{"\n1.0e-6\n", "\n2.0e-6\n"}}, Rerun::stops,
                  "DISTANCE_JUDGE(m) of card \"* DISTANCE_JUDGE(m) * Distance for judgement "
                  "(m)\" is 2.0e-6 in this run and was 1.0e-6 in the pre-processing run"},
        RerunCase{"RefinedOneProcess", 1, {{"\n0 0 1 0 0 0 0 0 0\n", "\n0 0 1 0 0 1 0 0 0\n"}},
                  Rerun::stops, "REFINE of card \"* INPUT_MESH_FILE * UNIT * NO_MESH"},
        RerunCase{"MeshUnitTwoProcesses", 2, {{"\n0 0 2 0 0 0 0 0 0\n", "\n0 1 2 0 0 0 0 0 0\n"}},
                  Rerun::stops, "UNIT of card \"* INPUT_MESH_FILE * UNIT * NO_MESH"},
        RerunCase{"OneDomainOnTwoProcesses", 2,
                  {{"\n0 0 2 0 0 0 0 0 0\n", "\n0 0 1 0 0 0 0 0 0\n"},
                   {"DIVIDE *\n0 0 0 0 2 1 1 1\n", "DIVIDE *\n0 0 0 0 1 1 1 0\n"}},
                  Rerun::stops, "NO_MESH of card \"* INPUT_MESH_FILE * UNIT * NO_MESH"},
        RerunCase{"SecondOrderNodesOneProcess", 1,
                  {{"PARALLEL_NO\n1 1 0 0 0 0 1\n", "PARALLEL_NO\n2 1 0 0 0 0 1\n"}}, Rerun::stops,
                  "NODE_ORDER of card \"* NODE_ORDER * EDGE_ORDER"},
        RerunCase{"AnHt0PlaneAddedThreeProcesses", 3,
                  {{"* NO_HT0_PLANES *\n0\n", "* NO_HT0_PLANES *\n1\n0 0 1 0.16\n"}},
                  Rerun::stops,
                  "NO_HT0_PLANES of card \"* NO_HT0_PLANES *\" is 1 in this run and was 0 in the "
                  "pre-processing run"},
        RerunCase{"Unchanged", 2, {}, Rerun::sameField, nullptr},
        RerunCase{"CardsWrittenOtherwiseThreeProcesses", 3,
                  {{box_x, "X_AIR_UPPER *\n-0.160 -2e-2 0.02 0.16\n"}}, Rerun::sameField,
                  nullptr},
        RerunCase{"CardsWrittenOtherwiseOneProcess", 1,
                  {{box_x, "X_AIR_UPPER *\n -1.6e-1   -0.020 2e-2 0.160\n"},
                   {"\n1.0e-6\n", "\n1e-06\n"}},
                  Rerun::sameField, nullptr},
        RerunCase{"CardsWrittenOtherwiseTwoProcesses", 2,
                  {{box_x, "X_AIR_UPPER *\n -1.6e-1   -0.020 2e-2 0.160\n"},
                   {"* NO_BN0_PLANES *\n0\n", "* NO_BN0_PLANES *\n  00\n"}},
                  Rerun::sameField, nullptr},
        RerunCase{"AirPermeabilityChanged", 2,
                  {{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0 2.0 1.0 0 0\n"}}, Rerun::otherField,
                  nullptr}),
    [](const ::testing::TestParamInfo<RerunCase>& info) { return std::string(info.param.name); });

// A run that post-processes without solving (SOLVE_EQUATION 0) takes the solution the
// first run stored in "solution". When the model has changed since (a mesh card of a run
// that pre-processes again, a material setting the meshes were made from, the analysis
// kind or the time table), every process stops before it writes a result, naming the file,
// what differs and SOLVE_EQUATION 1. Output cards, a permeability, or a pre-processing
// that makes the same meshes again post-processes the stored solution.

// How the run that post-processes the stored solution ends.
enum class StoredRun {
  sameFigures,  // exit 0 with the first run's field and energy
  runs,         // exit 0 (a material value the solution does not depend on)
  stops,        // exit 1 naming what differs
};

struct StoredSolutionCase {
  const char* name;
  const char* phases;  // the second run's PRE_PROCESSING and MAKE_SYSTEM_MATRICES
  std::vector<std::pair<const char*, const char*>> changes;
  StoredRun end;
  const char* reason;  // the stop's reason
};

// The energy table of "output" (its heading and the lines after it), "" without one.
std::string energy_table(const std::string& output) {
  const size_t at = output.find("Total magnetic energy");
  if (at == std::string::npos) return std::string();
  size_t end = at;
  for (int line = 0; line < 5 && end != std::string::npos; ++line) end = output.find('\n', end + 1);
  return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The example (its box cut along x into one block per process) solved and post-processed
// in dir; returns its input.
std::string solve_example(const RunDirectory& dir, int processes) {
  std::string input = vxtest::example();
  if (processes > 1) vxtest::divide_example_box(input, processes);
  dir.Write("input", input);
  if (processes > 1) dir.PrepareSiblings(processes, {"input"});
  const auto result = vxtest::run_program(dir.Dir(), processes, {});
  EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
  return input;
}

// The input with the phases given and SOLVE_EQUATION 0, POST_PROCESSING 1.
std::string post_only(const std::string& input, const std::string& phases) {
  return vxtest::replaced(input, "\n1 1\n* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n",
                          "\n" + phases + "\n* SOLVE_EQUATION * POST_PROCESSING *\n0 1 0\n");
}

class StoredSolution : public ::testing::TestWithParam<StoredSolutionCase> {};

TEST_P(StoredSolution, AChangedModelStopsBeforeAnyResultOnOneAndTwoProcesses) {
  const StoredSolutionCase& c = GetParam();
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    RunDirectory dir;
    std::string second = post_only(solve_example(dir, processes), c.phases);
    std::vector<std::string> fields, geometries;
    for (int p = 0; p < processes; ++p) {
      fields.push_back(dir.Read("magnetic", p));
      geometries.push_back(dir.Read("post_geom", p));
    }
    const std::string energy = energy_table(dir.Read("output"));
    ASSERT_NE(energy, "");

    for (const auto& [what, by] : c.changes) second = vxtest::replaced(second, what, by);
    for (int p = 0; p < processes; ++p) dir.Write("input", second, p);
    const auto result = vxtest::run_program(dir.Dir(), processes, {});
    const std::string stderrText = dir.Read("stderr");
    if (c.end != StoredRun::stops) {
      EXPECT_EQ(result.exitCode, 0) << stderrText;
      EXPECT_EQ(stderrText, "");
      if (c.end == StoredRun::sameFigures) {
        for (int p = 0; p < processes; ++p) EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
        EXPECT_EQ(energy_table(dir.Read("output")), energy);
      }
      continue;
    }
    EXPECT_EQ(result.exitCode, 1);
    const std::string file = processes == 1 ? "solution" : "solution of processes 0, 1";
    for (int p = 0; p < processes; ++p) {
      const std::string text = dir.Read("stderr", p);
      EXPECT_NE(text.find("**** The stored solution in file " + file +
                          " cannot be post-processed by this run: " + c.reason),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("solve it again (SOLVE_EQUATION 1). Job stops."), std::string::npos);
      // The result files of the first run are whole, its geometry too.
      EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
      EXPECT_EQ(dir.Read("post_geom", p), geometries[p]) << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoredSolution,
    ::testing::Values(
        StoredSolutionCase{"WiderMagnetPreprocessedAgain", "1 1",
                           {{box_x, "X_AIR_UPPER *\n-0.16 -0.03 0.02 0.16\n"}}, StoredRun::stops,
                           "X_MAT_LOWER of card \"* X_AIR_LOWER * X_MAT_LOWER * X_MAT_UPPER * "
                           "X_AIR_UPPER *\" is -0.03 in this run and was -0.02 in the run that "
                           "solved it"},
        StoredSolutionCase{"AirMadeReducedPreprocessedAgain", "1 1",
                           {{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n"}},
                           StoredRun::stops,
                           "it was solved on other meshes than those of file mesh_data of this "
                           "run"},
        StoredSolutionCase{"SteppedAnalysis", "0 1",
                           {{"\n1 0 0 0 0 0 0 0\n", "\n1 1 0 0 0 0 0 0\n"}}, StoredRun::stops,
                           "it holds the solution of a static analysis and this run is a static "
                           "analysis driven through the time steps"},
        StoredSolutionCase{"LongerStep", "0 1",
                           {{"\n1 0.0 1.0 1 0 0 0 0\n", "\n1 0.0 2.0 1 0 0 0 0\n"}},
                           StoredRun::stops,
                           "the time table of this run has 1 step from 0 s to 2 s, the run that "
                           "solved it had 1 step from 0 s to 1 s"},
        StoredSolutionCase{"OutputCards", "0 1",
                           {{"* J_Q *\n0 0 0 0 0 0\n", "* J_Q *\n0 0 0 1 0 0\n"}},
                           StoredRun::sameFigures, nullptr},
        StoredSolutionCase{"SamePreprocessingAgain", "1 1", {}, StoredRun::sameFigures, nullptr},
        StoredSolutionCase{"CardsWrittenOtherwisePreprocessedAgain", "1 1",
                           {{box_x, "X_AIR_UPPER *\n-0.16 -2e-2 0.02 0.16\n"},
                            {"\n1.0e-6\n", "\n1e-6\n"}},
                           StoredRun::sameFigures, nullptr},
        StoredSolutionCase{"AirPermeability", "0 1",
                           {{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0 2.0 1.0 0 0\n"}},
                           StoredRun::runs, nullptr}),
    [](const ::testing::TestParamInfo<StoredSolutionCase>& info) {
      return std::string(info.param.name);
    });

// A stored solution without a whole stamp of its model (the records alone, as an older
// release wrote them; one cut inside its stamp; a stamp of another format version), the
// file of another process, one of another solve of the same model, or none at all; or one
// whose steps are not process 0's (cut after its stamp or inside its record, or holding
// another step): every process stops, naming the process whose file fails, and the first
// run's results stay whole.
TEST(StoredSolution, AFileWithoutTheStampOfThisDomainStopsEveryProcess) {
  RunDirectory dir;
  const std::string second = post_only(solve_example(dir, 2), "0 1");
  const std::string sound = dir.Read("solution", 1);
  const std::string records = vxtest::stored_records(sound);
  ASSERT_FALSE(records.empty());
  const size_t stamp = sound.size() - records.size();
  std::string otherVersion = sound;
  const int32_t version = 99;
  std::memcpy(&otherVersion[8], &version, sizeof version);
  std::string renumbered = sound;
  const int32_t step = 7;
  std::memcpy(&renumbered[stamp], &step, sizeof step);
  // Process 1's file of a solve of the same model with a stronger magnet.
  RunDirectory other;
  std::string stronger = vxtest::example();
  vxtest::divide_example_box(stronger, 2);
  stronger = vxtest::replaced(stronger, "\n1 0 0 0 1.0\n", "\n1 0 0 0 2.0\n");
  other.Write("input", stronger);
  other.PrepareSiblings(2, {"input"});
  ASSERT_EQ(vxtest::run_program(other.Dir(), 2, {}).exitCode, 0) << other.Read("stderr");
  const std::string otherSolve = other.Read("solution", 1);
  const auto refused = [](const std::string& reason) {
    return "**** The stored solution in file solution of process 1 cannot be post-processed by "
           "this run: " + reason;
  };
  const auto differs = [](const std::string& process1) {
    return "**** The stored solution in file solution differs between the processes: process 1 " +
           process1 + " where process 0 holds step 1";
  };
  for (int p = 0; p < 2; ++p) dir.Write("input", second, p);
  const std::string fields[2] = {dir.Read("magnetic", 0), dir.Read("magnetic", 1)};
  const struct {
    const char* name;
    std::string file;  // process 1's "solution"; empty: none
    std::string text;  // what both processes' stop says
  } cases[] = {
      {"records alone", records, refused("it has no stamp of the model it was solved for")},
      {"cut in the head", sound.substr(0, 40),
       refused("it has no stamp of the model it was solved for")},
      {"cut in the cards", sound.substr(0, stamp - 5),
       refused("its stamp of the model it was solved for is cut short or broken")},
      {"other version", otherVersion,
       refused("its stamp is of format version 99 and this program reads version 2")},
      {"process 0's file", dir.Read("solution", 0), refused("it holds the domain of process 0")},
      {"another solve", otherSolve,
       refused("it was written by another solving run than the file of process 0")},
      {"none", "", refused("file solution cannot be opened")},
      {"the stamp alone", sound.substr(0, stamp), differs("has no further whole record")},
      {"cut in its record", sound.substr(0, sound.size() - 100),
       differs("has no further whole record")},
      {"another step", renumbered, differs("holds step 7")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file.empty()) {
      std::remove(dir.File("solution", 1).c_str());
    } else {
      dir.Write("solution", c.file, 1);
    }
    EXPECT_EQ(vxtest::run_program(dir.Dir(), 2, {}).exitCode, 1);
    for (int p = 0; p < 2; ++p) {
      const std::string text = dir.Read("stderr", p);
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
      EXPECT_NE(text.find("olve it again (SOLVE_EQUATION 1). Job stops."), std::string::npos);
      EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
    }
  }
  dir.Write("solution", sound, 1);
  EXPECT_EQ(vxtest::run_program(dir.Dir(), 2, {}).exitCode, 0) << dir.Read("stderr");
  for (int p = 0; p < 2; ++p) EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
}

// The transient slab's 100 steps of 5e-7 s written as two groups of 50 sum the step times
// in another order (step 51 at 2.55e-05 s or 2.5499999999999996e-05 s): the same table,
// post-processed with the solving run's figures. Moving the steps in between (50 steps of
// 4e-7 s, then 50 of 6e-7 s) stops naming the first step that moved.
TEST(StoredSolution, StepTimesThatDifferByARoundingAreTheSameTable) {
  RunDirectory dir;
  const std::string input = vxtest::read_file(vxtest::source_path("examples/slab_transient"));
  dir.Write("input", input);
  ASSERT_EQ(vxtest::run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  const std::string field = dir.Read("magnetic");
  ASSERT_NE(field, "");
  const auto groups = [&input](const char* first, const char* second) {
    return vxtest::replaced(post_only(input, "0 1"), "\n100 0.0 5.0e-7 1 0 0 0 0\n",
                            std::string("\n50 0.0 ") + first +
                                " 2 0 0 0 0\n* NO_STEPS * DELTA_TIME(s) *\n50 " + second + "\n");
  };
  dir.Write("input", groups("5.0e-7", "5.0e-7"));
  EXPECT_EQ(vxtest::run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  EXPECT_EQ(dir.Read("stderr"), "");
  EXPECT_EQ(dir.Read("magnetic"), field);

  dir.Write("input", groups("4.0e-7", "6.0e-7"));
  EXPECT_EQ(vxtest::run_program(dir.Dir(), 1, {}).exitCode, 1);
  EXPECT_NE(dir.Read("stderr").find("cannot be post-processed by this run: step 1 of this run's "
                                    "time table is at 4e-07 s and was at 5e-07 s in the run that "
                                    "solved it"),
            std::string::npos)
      << dir.Read("stderr");
  EXPECT_EQ(dir.Read("magnetic"), field);
}

// The transient slab cut by METIS into two domains, process 1's first record renumbered
// (step -1 for step 0, its steps still in order up to the last): each process reads
// another step, and both stop naming process 1's step where they waited for each other.
TEST(StoredSolution, ProcessesReadingOtherStepsStopTogether) {
  RunDirectory dir;
  const std::string input =
      vxtest::replaced(vxtest::read_file(vxtest::source_path("examples/slab_transient")),
                       "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 1 0 0 0 0\n");
  dir.Write("input", input);
  dir.PrepareSiblings(2, {"input"});
  ASSERT_EQ(vxtest::run_program(dir.Dir(), 2, {}).exitCode, 0) << dir.Read("stderr");
  const std::string fields[2] = {dir.Read("magnetic", 0), dir.Read("magnetic", 1)};
  std::string solution = dir.Read("solution", 1);
  const size_t stamp = solution.size() - vxtest::stored_records(solution).size();
  const int32_t step = -1;
  std::memcpy(&solution[stamp], &step, sizeof step);
  dir.Write("solution", solution, 1);
  for (int p = 0; p < 2; ++p) dir.Write("input", post_only(input, "0 1"), p);
  EXPECT_EQ(vxtest::run_program(dir.Dir(), 2, {}, 60).exitCode, 1);
  for (int p = 0; p < 2; ++p) {
    const std::string text = dir.Read("stderr", p);
    EXPECT_NE(text.find("**** The stored solution in file solution differs between the "
                        "processes: process 1 holds step -1 where process 0 holds step 0"),
              std::string::npos)
        << text;
    EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
  }
}

// A sliding model (the rotor sector on two processes) stores its slide unknowns in the
// layout its solve set up: a run that pre-processes again without solving stops on every
// process before it writes a result, where it ended with exit 0 and nothing written.
TEST(StoredSolution, ASlidingModelIsPostProcessedOnlyByItsSolve) {
  RunDirectory dir;
  vxtest::write_rotor_sector(dir);
  ASSERT_EQ(vxtest::run_program(dir.Dir(), 2, {}, 300).exitCode, 0) << dir.Read("stderr");
  const std::string fields[2] = {dir.Read("magnetic", 0), dir.Read("magnetic", 1)};
  ASSERT_NE(fields[0], "");
  const std::string second =
      vxtest::replaced(dir.Read("input"), "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n",
                       "* SOLVE_EQUATION * POST_PROCESSING *\n0 1 0\n");
  for (int p = 0; p < 2; ++p) dir.Write("input", second, p);
  EXPECT_EQ(vxtest::run_program(dir.Dir(), 2, {}, 300).exitCode, 1);
  for (int p = 0; p < 2; ++p) {
    const std::string text = dir.Read("stderr", p);
    EXPECT_NE(text.find("**** The stored solution in file solution of processes 0, 1 cannot be "
                        "post-processed by this run: a sliding model (DISPLACEMENT 2) is "
                        "post-processed only by the run that solves it"),
              std::string::npos)
        << text;
    EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
  }
}

// The example's cards with the mesh card `meshCard` and without the box division.
std::string foreign_mesh_input(const std::string& meshCard) {
  std::string input = vxtest::replaced(vxtest::example(), "\n0 0 1 0 0 0 0 0 0\n",
                                       "\n" + meshCard + "\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos);
  if (from != std::string::npos && to != std::string::npos) input.erase(from, to - from);
  return input;
}

// The gmsh model of the example (a magnet cube in air) as ABAQUS input, whole and cut at
// record boundaries inside the magnet's and inside the air's element lines (the blocks
// after the cut lost). The cut files convert to part of the mesh, whose
// matrix falls into pieces; the run warns and says why on the terminal and in
// "stderr" (it cannot tell that the file was cut at a record boundary).
TEST(TruncatedMeshWarning, ACutAbaqusFileWarnsOfADisconnectedSystem) {
  RunDirectory model;
  const std::string geo = vxtest::source_path("tests/postfile/meshes/cube_in_air.geo");
  const std::string command = "gmsh -3 " + geo + " -format inp -o " + model.File("whole.inp") +
                              " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "gmsh (Debian's package gmsh): " << command;
  const std::string whole = model.Read("whole.inp");
  const size_t magnet = whole.find("*ELEMENT, type=C3D4, ELSET=Volume1");
  const size_t air = whole.find("*ELEMENT, type=C3D4, ELSET=Volume2");
  ASSERT_TRUE(magnet != std::string::npos && air != std::string::npos);
  // The end of the element line in which the given share of the way from `from` to
  // `to` falls.
  const auto cut = [&whole](size_t from, size_t to, double share) {
    return whole.substr(0, whole.find('\n', from + static_cast<size_t>((to - from) * share)) + 1);
  };
  const std::string warning = "**** Warning: the system matrix falls into ";
  for (const auto& [name, text, warns] :
       {std::tuple{"whole", whole, false},
        std::tuple{"half the magnet", cut(magnet, air, 0.5), true},
        std::tuple{"a third of the air", cut(air, whole.size(), 1.0 / 3.0), true}}) {
    SCOPED_TRACE(name);
    RunDirectory dir;
    dir.Write("input", foreign_mesh_input("7 0 1 0 0 0 0 0 0"));
    dir.Write("pre_geom.inp", text);
    // A piece of the model may end with exit 0 or fail to converge; the warning comes
    // before the solve either way.
    const auto result = vxtest::run_program(dir.Dir(), 1, {});
    const std::string stderrText = dir.Read("stderr");
    EXPECT_EQ(stderrText.find(warning) != std::string::npos, warns) << stderrText;
    EXPECT_EQ(result.out.find(warning) != std::string::npos ||
                  result.err.find(warning) != std::string::npos,
              warns);
    if (!warns) {
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(stderrText, "");
    }
  }
}

// A field source whose load vector is zero (here a magnet of zero magnetisation) adds
// nothing whatever its amplitude: the run warns on every process count, once per source,
// and a source that loads the model does not.
TEST(TruncatedMeshWarning, ASourceWithoutLoadWarns) {
  const std::string warning =
      "**** Warning: the load vector of field source SERIES_NO 1 is zero, so the source adds "
      "no field";
  for (const int processes : {1, 2}) {
    for (const bool zero : {true, false}) {
      SCOPED_TRACE(std::to_string(processes) + (zero ? " zero" : " loaded"));
      std::string input = vxtest::example();
      if (processes > 1) vxtest::divide_example_box(input, processes);
      if (zero) input = vxtest::replaced(input, "\n1 0 0 0 1.0\n", "\n1 0 0 0 0.0\n");
      RunDirectory dir;
      dir.Write("input", input);
      if (processes > 1) dir.PrepareSiblings(processes, {"input"});
      const auto result = vxtest::run_program(dir.Dir(), processes, {});
      EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
      const std::string stderrText = dir.Read("stderr");
      const size_t at = stderrText.find(warning);
      EXPECT_EQ(at != std::string::npos, zero) << stderrText;
      if (zero) {
        EXPECT_EQ(stderrText.find(warning, at + 1), std::string::npos);
      }
      EXPECT_EQ(result.out.find(warning) != std::string::npos ||
                    result.err.find(warning) != std::string::npos,
                zero);
    }
  }
}

}  // namespace
