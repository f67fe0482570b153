#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis_inputs.h"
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
