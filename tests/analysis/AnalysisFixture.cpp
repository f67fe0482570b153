/*
 * Gives analysis tests a fresh process-wide state and builds the card text they run on. The reset
 * runs before and after a test, because the settings, time steps and iteration records are globals
 * that outlive an analysis. The input builder keeps its cards in a map whose key order is the
 * order of the text; Text and Number both ask form_of, so a card's number matches its place in the
 * text.
 */
#include "AnalysisFixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/vector/VX_Matrix.h"
#include "source/motion/VX_DynamicMotion.h"
#include "support/TestRun.h"

namespace vxtest {

void reset_analysis_settings() {
  test_run().Settings().analysisType = {};
  test_run().Settings().analysis = {};
  test_run().Settings().mesh = {};
  test_run().Settings().mechanicalSystemInput = false;
  test_run().Settings().element = {};
  test_run().Settings().geometry = {};
  test_run().Settings().potential = {};
  analysis_mesh::release_box_division();
  // Freed first, because the assignment below overwrites the pointer.
  named_free(vxtest::test_run().Settings().postFileOut.mat_nos, "post_file_out.mat_nos");
  vxtest::test_run().Settings().postFileOut = PostFileOut{};
  delete time_steps;
  time_steps = nullptr;
  named_free(cg_iteration_record, "cg_iteration");
  named_free(non_linear_iteration_record, "non_linear_iteration");
  // Nulled because the next reset hands these pointers to named_free again.
  cg_iteration_record = nullptr;
  non_linear_iteration_record = nullptr;
  current_analysis = nullptr;
  thread_record.threadCount = 0;
}

void AnalysisTest::SetUp() {
  CardFileTest::SetUp();
  services = vxtest::run_services();
  reset_analysis_settings();
}

void AnalysisTest::TearDown() {
  // The analysis is destroyed while the globals that the reset releases still exist.
  analysis.reset();
  reset_analysis_settings();
  CardFileTest::TearDown();
}

VX_Analysis* AnalysisTest::CreateFrom(const std::string& content) {
  VX_TextFile* file = Open(content);
  // This assignment destroys an earlier analysis once the new one is built, so pointers returned
  // by earlier calls dangle from here on.
  analysis = VX_Analysis::Create(file, services);
  return analysis.get();
}

void AnalysisTest::UseAnalysisServices(VX_AnalysisServices& fake) {
  services.analysis = &fake;
  if (analysis) analysis->UseServices(services);
}

AnalysisInput::AnalysisInput() {
  cards = {
      {kRelease, "r9.0 0"},
      {kPhases1, "1 1"},
      {kPhases2, "1 1 0"},
      {kKind, "1 0 0 0 0 0 0 0"},
      {kPotential, "0 0 0 0 0"},
      {kGauge, "0 0 0 0 0 0"},
      {kOrder, "1 1 0 0 0 0 1"},
      {kSolver, "1.0e-8 1.2 1.5 100 2 0 0 0"},
      {kNewton, "1.0e-3 1.0 20 0 0 0 0 0"},
      {kIntegration, "2 3 0"},
      {kInitialStep, "0 0 0 0"},
      {kFrequency, "50 0 0 0"},
      {kPhase, "0 90 10"},
      {kMesh, "2 0 1 0 0 0 0 0 0"},
      {kPost, "2 1 1 0 0 0 0 0 0"},
      {kSwitches, "1 0 1 0 0 0 0 0 0 0 0 0"},
      {kPrint, "0 0 0 0 0 0"},
      {kFlux, "0 0 0 0"},
      {kCalc, "0 0 1 0"},
  };
}

namespace {

// An AC or transient kind card (neither STATIC, STEP nor a steady current alone).
bool is_eddy_current(const std::string& kindCard) {
  std::istringstream values(kindCard);
  // Values missing from a short card stay 0. "0 0 0 0 0 0 0 0" counts as eddy current; a nonzero
  // eighth value rules that out only while the third and fourth are 0.
  int v[8] = {};
  for (int& value : v) values >> value;
  return v[0] == 0 && v[1] == 0 && !(v[7] != 0 && v[3] == 0 && v[2] == 0);
}

bool is_ac(const std::string& kindCard) {
  std::istringstream values(kindCard);
  int staticValue = 0, step = 0, ac = 0;
  values >> staticValue >> step >> ac;
  return staticValue == 0 && step == 0 && ac != 0;
}

// How a card appears in the text: left out, as a raw line, or as a counted card after
// a comment line.
enum class Form { kOmitted, kRaw, kCard };

Form form_of(const std::map<AnalysisInput::Card, std::string>& cards, AnalysisInput::Card card) {
  const bool ac = is_ac(cards.at(AnalysisInput::kKind));
  if (!ac && (card == AnalysisInput::kFrequency || card == AnalysisInput::kPhase)) {
    return Form::kOmitted;
  }
  // The offset skips the leading letter: "r9.0 0" gives 9.0, as parsing stops at the blank.
  const bool old = std::strtod(cards.at(AnalysisInput::kRelease).c_str() + 1, nullptr) < 2.5;
  if (old && card == AnalysisInput::kNewton) return Form::kOmitted;
  if (old && card == AnalysisInput::kSolver) return Form::kRaw;
  return Form::kCard;
}

}  // namespace

std::string AnalysisInput::Text() const {
  std::map<Card, std::string> shown = cards;
  // The phase cards are replaced only if both still have the exact default text, so a test that
  // changes either one keeps its own pair.
  if (is_eddy_current(cards.at(kKind)) && cards.at(kPhases1) == "1 1" &&
      cards.at(kPhases2) == "1 1 0") {
    shown[kPhases1] = "1 0";
    shown[kPhases2] = "0 0 0";
  }
  std::string text;
  for (const auto& [card, line] : shown) {
    const Form form = form_of(cards, card);
    if (form == Form::kCard) text += "* card " + std::to_string(card) + "\n";
    if (form != Form::kOmitted) text += line + "\n";
  }
  return text + extra;
}

// Counts from 1 up to the card. With the default cards kMesh is 12; with an AC kind card it is 14,
// since the frequency and phase cards come in. An omitted or raw card gets the number of the last
// counted card before it.
int AnalysisInput::Number(Card card) const {
  int number = 0;
  for (const auto& entry : cards) {
    if (form_of(cards, entry.first) == Form::kCard) ++number;
    if (entry.first == card) return number;
  }
  return -1;
}

}  // namespace vxtest
