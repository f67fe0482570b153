#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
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
// that pre-processes again, a material card, the analysis kind or the time table), every
// process stops before it writes a result, naming the file, what differs and
// SOLVE_EQUATION 1. Output cards, or a pre-processing that makes the same meshes again,
// post-process the stored solution.

// How the run that post-processes the stored solution ends.
enum class StoredRun {
  sameFigures,  // exit 0 with the first run's field and energy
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
      for (int p = 0; p < processes; ++p) EXPECT_EQ(dir.Read("magnetic", p), fields[p]) << p;
      EXPECT_EQ(energy_table(dir.Read("output")), energy);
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
                           "POTENTIAL of card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU "
                           "* PACKING * ANISOTROPY * IRON_LOSS *\" is 1 in this run and was 0 in "
                           "the run that solved it"},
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
                           StoredRun::stops,
                           "MU of card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * "
                           "PACKING * ANISOTROPY * IRON_LOSS *\" is 2.0 in this run and was 1.0 "
                           "in the run that solved it"}),
    [](const ::testing::TestParamInfo<StoredSolutionCase>& info) {
      return std::string(info.param.name);
    });

// The tables that a run prints for its output steps (the step, its sources, Joule heat,
// magnetic energy, forces, fluxes): each its heading line and the lines after it up to a
// blank one.
std::vector<std::string> result_tables(const std::string& output) {
  static const char* const headings[] = {
      "Step No.",         "Sources   ",         "Power Sources",         "COIL inductances",
      "Total Joule heat", "Total magnetic energy", "Total NODAL Forces", "Total J*B Forces",
      "Magnetic fluxes"};
  std::vector<std::string> tables;
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end == std::string::npos ? end : end - at);
    const size_t next = end == std::string::npos ? output.size() : end + 1;
    bool heading = false;
    for (const char* h : headings) heading = heading || line.find(h) != std::string::npos;
    if (!heading) {
      at = next;
      continue;
    }
    size_t stop = output.find("\n\n", at);
    if (stop == std::string::npos) stop = output.size();
    tables.push_back(output.substr(at, stop - at));
    at = stop;
  }
  return tables;
}

// Whether two texts hold the same words and the same numbers to a relative 1e-4 of the
// largest number of the text (runs whose solver stopped at another residual).
bool same_figures(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::vector<std::string> wa, wb;
  for (std::string w; ia >> w;) wa.push_back(w);
  for (std::string w; ib >> w;) wb.push_back(w);
  if (wa.size() != wb.size()) return false;
  auto number = [](const std::string& w, double* v) {
    char* end = nullptr;
    *v = std::strtod(w.c_str(), &end);
    return end && *end == '\0' && end != w.c_str();
  };
  double largest = 0.0;
  for (const std::string& w : wa) {
    double v = 0.0;
    if (number(w, &v) && std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  }
  for (size_t k = 0; k < wa.size(); ++k) {
    double x = 0.0, y = 0.0;
    const bool nx = number(wa[k], &x), ny = number(wb[k], &y);
    if (nx != ny) return false;
    if (!nx && wa[k] != wb[k]) return false;
    if (nx && !(std::fabs(x - y) <= 1e-4 * largest)) return false;
  }
  return true;
}

// A change of the model's cards.
struct ModelChange {
  const char* name;
  std::vector<std::pair<const char*, const char*>> edits;
  // The stop's reason: the card field and both values; null when the change leaves the
  // solved field as it is (an output card, the solver's tolerance).
  const char* reason;
};

// Solves input on `processes` processes once, then post-processes the stored solution
// without solving (SOLVE_EQUATION 0, with PRE_PROCESSING 0 and then 1) after each change
// of its cards: a change of the model stops every process before any result, naming the
// card, the field and both values, and leaves the first run's results whole; any other
// change prints the result tables and the flux densities of a fresh run of the changed
// input.
void check_post_processing_after_changes(const std::string& input, int processes,
                                         const std::vector<ModelChange>& changes) {
  RunDirectory dir;
  dir.Write("input", input);
  if (processes > 1) dir.PrepareSiblings(processes, {"input"});
  ASSERT_EQ(vxtest::run_program(dir.Dir(), processes, {}, 120).exitCode, 0) << dir.Read("stderr");
  std::vector<std::string> fields;
  for (int p = 0; p < processes; ++p) fields.push_back(dir.Read("magnetic", p));
  for (const ModelChange& c : changes) {
    SCOPED_TRACE(c.name);
    std::string changed = input;
    for (const auto& [what, by] : c.edits) changed = vxtest::replaced(changed, what, by);
    ASSERT_NE(changed, input);
    for (const char* phases : {"0 1", "1 1"}) {
      SCOPED_TRACE(phases);
      for (int p = 0; p < processes; ++p) dir.Write("input", post_only(changed, phases), p);
      const auto result = vxtest::run_program(dir.Dir(), processes, {}, 120);
      if (c.reason) {
        EXPECT_EQ(result.exitCode, 1);
        for (int p = 0; p < processes; ++p) {
          const std::string text = dir.Read("stderr", p);
          EXPECT_NE(text.find("cannot be post-processed by this run: " + std::string(c.reason) +
                              " in the run that solved it. "),
                    std::string::npos)
              << text;
          EXPECT_EQ(dir.Read("magnetic", p), fields[static_cast<size_t>(p)]) << p;
        }
        continue;
      }
      EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
      RunDirectory fresh;
      fresh.Write("input", changed);
      if (processes > 1) fresh.PrepareSiblings(processes, {"input"});
      ASSERT_EQ(vxtest::run_program(fresh.Dir(), processes, {}, 120).exitCode, 0)
          << fresh.Read("stderr");
      const std::vector<std::string> tables = result_tables(dir.Read("output"));
      const std::vector<std::string> freshTables = result_tables(fresh.Read("output"));
      EXPECT_FALSE(tables.empty());
      ASSERT_EQ(tables.size(), freshTables.size());
      for (size_t k = 0; k < tables.size(); ++k) {
        EXPECT_TRUE(same_figures(tables[k], freshTables[k])) << tables[k] << "\n" << freshTables[k];
      }
      for (int p = 0; p < processes; ++p) {
        EXPECT_TRUE(same_figures(dir.Read("magnetic", p), fresh.Read("magnetic", p))) << p;
      }
    }
    // The stored solution is the first run's whatever the re-runs did.
    for (int p = 0; p < processes; ++p) dir.Write("input", post_only(input, "0 1"), p);
    ASSERT_EQ(vxtest::run_program(dir.Dir(), processes, {}, 120).exitCode, 0) << dir.Read("stderr");
    for (int p = 0; p < processes; ++p) {
      EXPECT_EQ(dir.Read("magnetic", p), fields[static_cast<size_t>(p)]) << p;
    }
  }
}

const char* const material_card =
    "MU of card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * "
    "IRON_LOSS *\"";

// The magnet cube (a magnet, a material, a time function) on two processes.
TEST(StoredSolution, TheMagnetModelIsPostProcessedOnlyWithTheCardsItWasSolvedWith) {
  std::string input = vxtest::example();
  vxtest::divide_example_box(input, 2);
  const std::string mu = std::string(material_card) + " is 2.0 in this run and was 1.0";
  check_post_processing_after_changes(
      input, 2,
      {{"a stronger magnet", {{"\n1 0 0 0 1.0\n", "\n1 0 0 0 2.0\n"}},
        "MZ of card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\" is 2.0 in this run and was "
        "1.0"},
       {"the air's permeability", {{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0 2.0 1.0 0 0\n"}},
        mu.c_str()},
       {"the time function", {{"* C6 *\n1.0 0", "* C6 *\n0.5 0"}},
        "C0 of card \"* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\" is 0.5 in this run and was 1.0"},
       {"the integration points", {{"* MAT_POINTS *\n2 3 0\n", "* MAT_POINTS *\n3 3 0\n"}},
        "POINTS_IN_1D of card \"* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *\" is 3 in "
        "this run and was 2"},
       {"written otherwise", {{"\n1 0 0 0 1.0\n", "\n1 0 0 0 1e0\n"}}, nullptr},
       {"the solver's tolerance", {{"\n1.0e-8 1.03 ", "\n1.0e-9 1.03 "}}, nullptr},
       {"an output switch", {{"* J_Q *\n0 0 0 0 0 0\n", "* J_Q *\n0 0 0 1 0 0\n"}}, nullptr}});
}

// The transient slab: its conductivity, its THETA and its stored levels (TIME_DIFF) are
// the model's; its output steps are not.
TEST(StoredSolution, TheTransientSlabIsPostProcessedOnlyWithTheCardsItWasSolvedWith) {
  const std::string input =
      vxtest::read_file(vxtest::source_path("examples/slab_transient"));
  check_post_processing_after_changes(
      input, 1,
      {{"the conductivity", {{"\n1 0 0 1.0e6 1.0 1.0 0 0\n", "\n1 0 0 2.0e6 1.0 1.0 0 0\n"}},
        "SIGMA of card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * "
        "ANISOTROPY * IRON_LOSS *\" is 2.0e6 in this run and was 1.0e6"},
       {"THETA", {{" 2 1.0 0 0\n", " 2 0.5 0 0\n"}},
        "THETA of card \"* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * "
        "THETA * THETA_NETWOEK * THETA_MOTION *\" is 0.5 in this run and was 1.0"},
       {"TIME_DIFF", {{"\n50 100 50 3 0 1\n", "\n50 100 50 2 0 1\n"}},
        "TIME_DIFF of card \"* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * "
        "RESTART_FILE_OPTION * CONT *\" is 2 in this run and was 3"},
       {"the output steps", {{"\n50 100 50 3 0 1\n", "\n25 100 25 3 0 1\n"}}, nullptr}});
}

// The induction heating (AC) on a coarser division: its coil's current, its time
// function and its conductivity are the model's; its output phases are not.
TEST(StoredSolution, TheAcModelIsPostProcessedOnlyWithTheCardsItWasSolvedWith) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/induction_heating/input"));
  for (const char* division : {"\n5 20 5\n", "\n5 20 5\n"}) {
    input = vxtest::replaced(input, division, "\n2 6 2\n");
  }
  input = vxtest::replaced(input, "\n6 10 6\n", "\n2 3 2\n");
  check_post_processing_after_changes(
      input, 1,
      {{"the coil's current", {{"\nRECT 1000 0\n", "\nRECT 2000 0\n"}},
        "VARIABLE::CURRENT(A) of card \"*RECT * VARIABLE::CURRENT(A) * INGEGRAL *\" is 2000 in "
        "this run and was 1000"},
       {"the amplitude", {{"\n1.0 1.0e-4 0.0\n", "\n2.0 1.0e-4 0.0\n"}},
        "AMPLITUDE of card \"* AMPLITUDE * TCYCLE(s) * PHASE(deg) *\" is 2.0 in this run and "
        "was 1.0"},
       {"the plate's conductivity",
        {{"\n1 0 0 1.4e6 1.0 1.0 0 0\n", "\n1 0 0 1.5e6 1.0 1.0 0 0\n"}},
        "SIGMA of card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * "
        "ANISOTROPY * IRON_LOSS *\" is 1.5e6 in this run and was 1.4e6"},
       {"the output phases", {{"\n0 90 90\n", "\n0 90 45\n"}}, nullptr}});
}

// A complete model of the user's manual as a user copies it: the input file printed
// after `lead` (a phrase of the text before it), on the coarse box division 3 2 3 /
// 3 2 3 / 3 4 3 (640 hexahedra).
std::string manual_model(const char* lead) {
  const std::string manual = vxtest::read_file(vxtest::source_path("docs/manual.md"));
  const std::string opening = "File `input`:\n\n```\n";
  const size_t at = manual.find(lead);
  const size_t from = manual.find(opening, at) + opening.size();
  const size_t to = manual.find("\n```\n", from);
  EXPECT_TRUE(at != std::string::npos && from > opening.size() && to != std::string::npos)
      << lead;
  if (at == std::string::npos || to == std::string::npos) return "";
  std::string input = manual.substr(from, to + 1 - from);
  input = vxtest::replaced(input, "XDIV_AIR_UPPER *\n11 4 11\n", "XDIV_AIR_UPPER *\n3 2 3\n");
  input = vxtest::replaced(input, "YDIV_AIR_UPPER *\n11 4 11\n", "YDIV_AIR_UPPER *\n3 2 3\n");
  return vxtest::replaced(input, "ZDIV_AIR_UPPER *\n10 16 10\n", "ZDIV_AIR_UPPER *\n3 4 3\n");
}

const char* const loop_card =
    "of card \"*LOOP * VARIABLE::CURRENT(A) * RADIUS(m)* CENTER_Z(m)* RADIAL_W(m)* AXIAL_W(m) *\"";

// The manual's coil on iron (magnetostatic, section 12.2): the coil's place, size and
// current, the iron's permeability, the time function and how the coil's field enters
// the reduced-potential region are the model's; the solver's tolerance is not.
TEST(StoredSolution, TheManualsCoilIsPostProcessedOnlyWithTheCardsItWasSolvedWith) {
  const std::string radius =
      std::string("RADIUS(m) ") + loop_card + " is 0.04 in this run and was 0.035";
  const std::string place =
      std::string("CENTER_Z(m) ") + loop_card + " is 0.02 in this run and was 0.03";
  const std::string current =
      std::string("VARIABLE::CURRENT(A) ") + loop_card + " is 2000 in this run and was 1000";
  const std::string mu = std::string(material_card) + " is 500.0 in this run and was 1000.0";
  check_post_processing_after_changes(
      manual_model("**A complete model.** A coil of 1000 ampere-turns"), 1,
      {{"the loop's radius",
        {{"LOOP 1000 0.035 ", "LOOP 1000 0.04 "}, {"LOOP- 1000 0.035 ", "LOOP- 1000 0.04 "}},
        radius.c_str()},
       {"the loop's place",
        {{"LOOP 1000 0.035 0.03 ", "LOOP 1000 0.035 0.02 "},
         {"LOOP- 1000 0.035 0.03 ", "LOOP- 1000 0.035 0.02 "}},
        place.c_str()},
       {"the ampere-turns",
        {{"LOOP 1000 ", "LOOP 2000 "}, {"LOOP- 1000 ", "LOOP- 2000 "}},
        current.c_str()},
       {"the iron's permeability",
        {{"\n1 0 0 0.0 1000.0 1.0 0 0\n", "\n1 0 0 0.0 500.0 1.0 0 0\n"}},
        mu.c_str()},
       {"the time function",
        {{"* C6 *\n1.0 0", "* C6 *\n0.5 0"}},
        "C0 of card \"* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\" is 0.5 in this run and was 1.0"},
       {"the coil's field on the interface",
        {{"A_SOURCE_METHOD *\n0 0 0 0 0\n", "A_SOURCE_METHOD *\n0 0 0 0 2\n"}},
        "A_SOURCE_METHOD of card \"* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * "
        "FIXED_COODINATE * A_SOURCE_METHOD *\" is 2 in this run and was 0"},
       {"the solver's tolerance", {{"\n1.0e-9 1.2 ", "\n1.0e-10 1.2 "}}, nullptr}});
}

// The manual's transformer (AC, section 12.6) on two processes: the supply's amplitude,
// a coil's turns, the connection of the series to the supplies and an external
// resistance are the model's; the output phases are not.
TEST(StoredSolution, TheManualsTransformerIsPostProcessedOnlyWithTheCardsItWasSolvedWith) {
  std::string input = manual_model("**A transformer.**");
  input = vxtest::replaced(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 1 0 0 0 0\n");
  const std::string turns =
      std::string("VARIABLE::CURRENT(A) ") + loop_card + " is 200 in this run and was 100";
  check_post_processing_after_changes(
      input, 2,
      {{"the supply's amplitude",
        {{"\n10.0 0.02 0.0\n", "\n20.0 0.02 0.0\n"}},
        "AMPLITUDE of card \"* AMPLITUDE * TCYCLE(s) * PHASE(deg) *\" is 20.0 in this run and "
        "was 10.0"},
       {"the primary's turns",
        {{"LOOP 100 0.035 -0.02", "LOOP 200 0.035 -0.02"},
         {"LOOP- 100 0.035 -0.02", "LOOP- 200 0.035 -0.02"}},
        turns.c_str()},
       {"the secondary connected the other way round",
        {{"* CONNECTION_MATRIX *\n1 0\n0 1\n", "* CONNECTION_MATRIX *\n1 0\n0 -1\n"}},
        "column 2 of row 2 of card \"* CONNECTION_MATRIX *\" is -1 in this run and was 1"},
       {"the connection's first row over two lines",
        {{"* CONNECTION_MATRIX *\n1 0\n0 1\n", "* CONNECTION_MATRIX *\n1\n0\n0 1\n"}},
        nullptr},
       {"the primary's resistance",
        {{"* SERIES_EXTERNAL_RESISTANCE *\n1.0 10.0\n",
          "* SERIES_EXTERNAL_RESISTANCE *\n2.0 10.0\n"}},
        "word 1 of card \"* SERIES_EXTERNAL_RESISTANCE *\" is 2.0 in this run and was 1.0"},
       {"the output phases", {{"\n0 90 90\n", "\n0 90 45\n"}}, nullptr}});
}

// A stored solution without a whole stamp of its model (the records alone, as an older
// release wrote them; one cut inside its stamp; a stamp of another format version; a
// stamp changed since it was written), the file of another process, one of another solve of the
// same model, or none at all; one whose records are not those its solve sealed (a value made NaN
// or 12.5, a step renumbered, cut after its stamp or inside its record, bytes appended); or one
// sealed again over steps that are not process 0's (none after the stamp, a record cut short,
// another step): every process stops before any result, naming the process whose file
// fails, and the first run's results stay whole.
TEST(StoredSolution, AFileWithoutTheStampOfThisDomainStopsEveryProcess) {
  RunDirectory dir;
  const std::string second = post_only(solve_example(dir, 2), "0 1");
  const std::string sound = dir.Read("solution", 1);
  const std::string unsealed = vxtest::without_seal(sound);
  ASSERT_EQ(unsealed.size() + sizeof(VX_SolutionSeal), sound.size());
  const std::string records = vxtest::stored_records(sound);
  ASSERT_FALSE(records.empty());
  const size_t stamp = unsealed.size() - records.size();
  std::string otherVersion = sound;
  const int32_t version = 99;
  std::memcpy(&otherVersion[8], &version, sizeof version);
  // A letter of a card's title in the stamp.
  std::string stampChanged = sound;
  stampChanged[stamp / 2] ^= 0x20;
  std::string renumbered = sound;
  const int32_t step = 7;
  std::memcpy(&renumbered[stamp], &step, sizeof step);
  // A value of the solution vector: after the step, the time, the domain and block counts
  // and the first block's value count.
  const size_t value = stamp + 4 + 8 + 4 + 4 + 4;
  ASSERT_LT(value + 8, stamp + records.size());
  const auto withValue = [&sound, value](double v) {
    std::string file = sound;
    std::memcpy(&file[value], &v, sizeof v);
    return file;
  };
  // Process 1's file of another solve of the same model.
  RunDirectory other;
  std::string same = vxtest::example();
  vxtest::divide_example_box(same, 2);
  other.Write("input", same);
  other.PrepareSiblings(2, {"input"});
  ASSERT_EQ(vxtest::run_program(other.Dir(), 2, {}).exitCode, 0) << other.Read("stderr");
  const std::string otherSolve = other.Read("solution", 1);
  const auto refused = [](const std::string& reason) {
    return "**** The stored solution in file solution of process 1 cannot be post-processed by "
           "this run: " + reason;
  };
  const std::string changedRecords =
      "its records do not match the hash that the solving run sealed them with (bytes were "
      "changed since it was written)";
  const std::string noSeal =
      "its records end without the seal that a solving run writes after its last step (the "
      "solve did not end, or the file was cut short)";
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
       refused("its stamp is of format version 99 and this program reads version 4")},
      {"a byte of its stamp changed", stampChanged,
       refused("its stamp of the model it was solved for does not match the hash that the "
               "solving run wrote after it")},
      {"process 0's file", dir.Read("solution", 0), refused("it holds the domain of process 0")},
      {"another solve", otherSolve,
       refused("it was written by another solving run than the file of process 0")},
      {"none", "", refused("file solution cannot be opened")},
      {"a value made NaN", withValue(std::nan("")), refused(changedRecords)},
      {"a value made 12.5", withValue(12.5), refused(changedRecords)},
      {"a step renumbered", renumbered, refused(changedRecords)},
      {"the stamp alone", sound.substr(0, stamp), refused(noSeal)},
      {"cut in its record", sound.substr(0, sound.size() - 100), refused(noSeal)},
      {"cut in its seal", sound.substr(0, sound.size() - 4), refused(noSeal)},
      {"bytes appended", sound + std::string(8, '\0'), refused(noSeal)},
      {"a record appended before the seal", unsealed + records + sound.substr(unsealed.size()),
       refused("its records are " + std::to_string(2 * records.size()) +
               " bytes long and the solving run wrote " + std::to_string(records.size()))},
      {"sealed again after the stamp alone", vxtest::resealed(sound.substr(0, stamp)),
       differs("has no further whole record")},
      {"sealed again after a cut in its record",
       vxtest::resealed(unsealed.substr(0, unsealed.size() - 100)),
       differs("has no further whole record")},
      {"sealed again with another step", vxtest::resealed(renumbered), differs("holds step 7")},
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
// (step -1 for step 0, its steps still in order up to the last) and the file sealed
// again: each process reads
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
  std::string solution = vxtest::without_seal(dir.Read("solution", 1));
  const size_t stamp = solution.size() - vxtest::stored_records(solution).size();
  const int32_t step = -1;
  std::memcpy(&solution[stamp], &step, sizeof step);
  dir.Write("solution", vxtest::resealed(solution), 1);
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

// A run without the pre-processing (PRE_PROCESSING 0) takes the meshes of "mesh_data". A
// mesh file changed since they were made from it, native or converted from another format,
// stops the run naming the file, where it went on with the old meshes; the same lines
// with other line ends run with the first run's field. On one and on two METIS domains.
TEST(RerunMeshFile, AMeshFileChangedSinceThePreprocessingStopsTheRun) {
  const std::vector<double> x = vxtest::axis({-0.16, -0.02, 0.02, 0.16}, {2, 2, 2});
  const std::string native = vxtest::box_mesh(x, x, x, [](double px, double py, double pz) {
    return px * px < 4e-4 && py * py < 4e-4 && pz * pz < 4e-4 ? 1 : 2;
  });
  // The node at the centre of the magnet (id 172 of 7 x 7 x 7) moved by 1 mm.
  const std::string moved = vxtest::replaced(native, "\n172 0 0 0\n", "\n172 0.001 0 0\n");
  const struct {
    int code;  // INPUT_MESH_FILE
    const char* file;
    std::string (*format)(const std::string&);
  } formats[] = {
      {2, "pre_geom", [](const std::string& text) { return text; }},
      {7, "pre_geom.inp", [](const std::string& text) { return vxtest::abaqus_mesh(text); }}};
  for (const auto& f : formats) {
    for (const int processes : {1, 2}) {
      SCOPED_TRACE(std::string(f.file) + " on " + std::to_string(processes));
      const std::string card = std::to_string(f.code) + " 0 " + std::to_string(processes) +
                               (processes > 1 ? " 0 1" : " 0 0") + " 0 0 0 0";
      const std::string input = foreign_mesh_input(card);
      RunDirectory dir;
      dir.Write("input", input);
      dir.Write(f.file, f.format(native));
      dir.PrepareSiblings(processes, {"input"});
      ASSERT_EQ(vxtest::run_program(dir.Dir(), processes, {}, 60).exitCode, 0)
          << dir.Read("stderr");
      const std::string field = dir.Read("magnetic");
      ASSERT_NE(field, "");
      const std::string second =
          vxtest::replaced(input, "\n1 1\n* SOLVE_EQUATION", "\n0 1\n* SOLVE_EQUATION");
      for (int p = 0; p < processes; ++p) dir.Write("input", second, p);

      std::string crlf;
      for (const char c : f.format(native))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      dir.Write(f.file, crlf);
      EXPECT_EQ(vxtest::run_program(dir.Dir(), processes, {}, 60).exitCode, 0)
          << dir.Read("stderr");
      EXPECT_EQ(dir.Read("magnetic"), field);

      dir.Write(f.file, f.format(moved));
      EXPECT_EQ(vxtest::run_program(dir.Dir(), processes, {}, 60).exitCode, 1);
      for (int p = 0; p < processes; ++p) {
        const std::string text = dir.Read("stderr", p);
        EXPECT_NE(text.find("file " + std::string(f.file) +
                            " is not the one that the pre-processing run read: the hash of its "
                            "lines is "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("run the pre-processing again (PRE_PROCESSING 1)"), std::string::npos)
            << text;
      }
      EXPECT_EQ(dir.Read("magnetic"), field);
    }
  }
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
