#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_SettingsAgreement.h"
#include "analysis/VX_TimeSteps.h"

namespace {

using vxtest::AnalysisInput;

class SettingsAgreementTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    UseAnalysisServices(fakes);
  }
  // The settings text of the input with one card changed ("" keeps every card).
  std::string SettingsWith(AnalysisInput::Card card, const std::string& line) {
    AnalysisInput in;
    if (!line.empty()) in[card] = line;
    CreateFrom(in.Text());
    analysis->ReadInput(input.get());
    return settings_text(shared_settings(Settings()));
  }

  vxtest::FakeAnalysisServices fakes;
};

// Two processes whose inputs differ in one card that sizes or ends a loop run in step:
// the report names that setting alone, with both values and both processes.
TEST_F(SettingsAgreementTest, OneDifferingCardIsReportedByItsSettingAlone) {
  struct Case {
    AnalysisInput::Card card;
    const char* line;
    const char* line0;  // process 0's report of the setting: "NAME differs ...: A on process 0"
    const char* value1;
  };
  const Case cases[] = {
      {AnalysisInput::kSolver, "1.0e-6 1.2 1.5 100 2 0 0 0",
       "ICCG_CONV differs between the processes: 1e-08 on process 0", "9.9999999999999995e-07"},
      {AnalysisInput::kSolver, "1.0e-8 1.2 1.5 40 2 0 0 0",
       "DIV_ITERATIONS differs between the processes: 100 on process 0", "40"},
      {AnalysisInput::kSolver, "1.0e-8 1.2 2.5 100 2 0 0 0",
       "DIV_FACTOR differs between the processes: 1.5 on process 0", "2.5"},
      {AnalysisInput::kNewton, "1.0e-3 1.0 30 0 0 0 0 0",
       "NO_ITERATIONS differs between the processes: 20 on process 0", "30"},
      {AnalysisInput::kGauge, "0 0 0 -1 0 0",
       "SCALING differs between the processes: 1 on process 0", "0"},
      {AnalysisInput::kOrder, "2 1 0 0 0 0 1",
       "NODE_ORDER differs between the processes: 1 on process 0", "2"},
      {AnalysisInput::kIntegration, "3 3 0",
       "POINTS_IN_1D differs between the processes: 2 on process 0", "3"},
      {AnalysisInput::kMesh, "2 1 1 0 0 0 0 0 0",
       "UNIT differs between the processes: 0 on process 0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string first = SettingsWith(c.card, "");
    const std::string second = SettingsWith(c.card, c.line);
    EXPECT_EQ(settings_disagreement_report({first, first}), "");
    // A tolerance also moves the Newton ratio derived from it; nothing else moves.
    const std::string line =
        std::string("**** the setting ") + c.line0 + ", " + c.value1 + " on process 1 ****\n";
    const std::string report = settings_disagreement_report({first, second});
    EXPECT_EQ(report.substr(0, line.size()), line);
    if (c.card != AnalysisInput::kSolver || report.size() == line.size()) {
      EXPECT_EQ(report, line);
    } else {
      EXPECT_EQ(report.find("**** the setting ICCG_CONV_RATIO differs", line.size()), line.size());
    }
  }
}

// Several processes: each differing setting is one line listing every process whose
// value differs from process 0's; a setting one process does not have counts as
// differing; settings that agree are not named.
TEST_F(SettingsAgreementTest, TheReportListsEveryDisagreeingProcessPerSetting) {
  const std::string zero = "A=1\nB=2\nC=3\n";
  const std::string one = "A=1\nB=5\nC=3\n";
  const std::string two = "A=1\nB=5\n";
  const std::string three = "A=1\nB=2\nC=3\nD=4\n";
  EXPECT_EQ(settings_disagreement_report({zero, one, two, three}),
            "**** the setting B differs between the processes: 2 on process 0, 5 on process 1, 5 "
            "on process 2 ****\n"
            "**** the setting C differs between the processes: 3 on process 0, (none) on "
            "process 2 ****\n"
            "**** the setting D differs between the processes: (none) on process 0, 4 on "
            "process 3 ****\n");
  EXPECT_EQ(settings_disagreement_report({zero}), "");
}

// The time table's groups are listed one by one, so two tables of the same total but
// other steps or increments still differ.
TEST_F(SettingsAgreementTest, TimeGroupsAreComparedOneByOne) {
  SettingsWith(AnalysisInput::kSolver, "");
  time_steps->numGroups = 2;
  time_steps->groups = {TimeStepGroup{0, 3, 0.5}, TimeStepGroup{0, 2, 1.0}};
  const std::string first = settings_text(shared_settings(Settings()));
  time_steps->groups = {TimeStepGroup{0, 2, 0.5}, TimeStepGroup{0, 3, 1.0}};
  const std::string second = settings_text(shared_settings(Settings()));
  EXPECT_EQ(settings_disagreement_report({first, second}),
            "**** the setting NO_STEPS of time group 1 differs between the processes: 3 on "
            "process 0, 2 on process 1 ****\n"
            "**** the setting NO_STEPS of time group 2 differs between the processes: 2 on "
            "process 0, 3 on process 1 ****\n");
}

}  // namespace
