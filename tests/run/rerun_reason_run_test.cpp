#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

// A run that skips the pre-processing (PRE_PROCESSING 0) reads the work file "mesh_data"
// of an earlier run. A setting that the pre-processing turned into the file and that has
// changed since stops the run naming the setting, both values and PRE_PROCESSING 1; a
// change the file does not depend on runs as before.

namespace {

using vxtest::RunDirectory;

struct RerunCase {
  const char* name;
  int processes;
  // The edit of the second run's input, besides PRE_PROCESSING 0.
  std::pair<const char*, const char*> change;
  // The stop's reason; null: the second run ends with exit 0.
  const char* reason;
};

class RerunReason : public ::testing::TestWithParam<RerunCase> {};

TEST_P(RerunReason, TheStopNamesTheChangedSetting) {
  const RerunCase& c = GetParam();
  std::string first = vxtest::example();
  if (c.processes > 1) vxtest::divide_example_box(first, c.processes);
  RunDirectory dir;
  dir.Write("input", first);
  if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input"});
  ASSERT_EQ(vxtest::run_program(dir.Dir(), c.processes, {}).exitCode, 0) << dir.Read("stderr");
  const std::string field = dir.Read("magnetic");

  std::string second = vxtest::replaced(first, "\n1 1\n* SOLVE_EQUATION", "\n0 1\n* SOLVE_EQUATION");
  if (c.change.first[0] != '\0') second = vxtest::replaced(second, c.change.first, c.change.second);
  for (int p = 0; p < c.processes; ++p) dir.Write("input", second, p);
  const auto result = vxtest::run_program(dir.Dir(), c.processes, {});
  if (!c.reason) {
    EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
    EXPECT_EQ(dir.Read("magnetic") == field, c.change.first[0] == '\0');
    return;
  }
  EXPECT_EQ(result.exitCode, 1);
  const std::string stderrText = dir.Read("stderr");
  EXPECT_NE(stderrText.find(c.reason), std::string::npos) << stderrText;
  EXPECT_NE(stderrText.find("run the pre-processing again (PRE_PROCESSING 1)"), std::string::npos)
      << stderrText;
  EXPECT_EQ(stderrText.find("cut short or broken"), std::string::npos) << stderrText;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RerunReason,
    ::testing::Values(
        RerunCase{"AirMadeReducedOneProcess", 1,
                  {"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n"},
                  "the POTENTIAL of MAT_ID 2 is 1 in this run and was 0 in the pre-processing "
                  "run"},
        RerunCase{"AirMadeReducedTwoProcesses", 2,
                  {"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n"},
                  "the POTENTIAL of MAT_ID 2 is 1 in this run and was 0 in the pre-processing "
                  "run"},
        RerunCase{"MagnetMadeConducting", 2,
                  {"\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n"},
                  "MAT_ID 1 conducts (SIGMA other than 0): yes in this run, no in the "
                  "pre-processing run"},
        RerunCase{"Unchanged", 2, {"", ""}, nullptr},
        RerunCase{"AirPermeabilityChanged", 2,
                  {"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0 2.0 1.0 0 0\n"}, nullptr}),
    [](const ::testing::TestParamInfo<RerunCase>& info) { return std::string(info.param.name); });

}  // namespace
