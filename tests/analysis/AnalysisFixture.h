#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeAnalysisServices.h"
#include "analysis/VX_Analysis.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_Process.h"
#include "support/CardFileTest.h"

namespace vxtest {

// Every process-wide setting of the analysis, and the test run's settings record, back
// to its state at the start of a run.
void reset_analysis_settings();

// Analysis tests: the card-file fixture with fresh settings, whose analyses get the
// run's services or, once a test sets them, fake analysis services.
class AnalysisTest : public CardFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes content as the input and builds the analysis from its head cards.
  VX_Analysis* CreateFrom(const std::string& content);
  // The analysis services of the analyses built after this call, and of analysis when
  // it is set: fake (borrowed; it must outlive them).
  void UseAnalysisServices(VX_AnalysisServices& fake);
  // The settings record the test's analyses read and their card readers write.
  VX_Settings& Settings() { return *services.settings; }
  // An analysis built by the test takes the test's services.
  template <typename T>
  T* Adopt(T* built) {
    built->UseServices(services);
    return built;
  }

  VX_RunServices services;
  std::unique_ptr<VX_Analysis> analysis;
};

// The run's process count set for the life of a scope (the mesh card checks NO_MESH
// against it).
class ScopedProcessCount {
 public:
  explicit ScopedProcessCount(int count) : previous(process_count) { process_count = count; }
  ~ScopedProcessCount() { process_count = previous; }
  ScopedProcessCount(const ScopedProcessCount&) = delete;
  ScopedProcessCount& operator=(const ScopedProcessCount&) = delete;

 private:
  int previous;
};

// The input of a run: the four head cards and the analysis cards of release 9.0, each
// one line, which tests change by position before they take the text.
struct AnalysisInput {
  enum Card {
    kRelease, kPhases1, kPhases2, kKind,
    kPotential, kGauge, kOrder, kSolver, kNewton, kIntegration, kInitialStep,
    kFrequency, kPhase,  // AC analyses only
    kMesh, kPost, kSwitches, kPrint, kFlux, kCalc,
  };
  // Cards of a linear magnetostatic run (kind "1 0 0 0 0 0 0 0"); an AC kind card
  // brings in the frequency cards.
  AnalysisInput();
  std::string& operator[](Card card) { return cards[card]; }
  // The input text: a comment line before every card, the AC cards only when the kind
  // card asks for an AC analysis, for releases before 2.5 the solver card as the raw
  // solver line (no comment before it) and no Newton card; then the extra lines. An AC
  // or transient kind card with the default phase cards turns MAKE_SYSTEM_MATRICES and
  // SOLVE_EQUATION off, the only runs of those analyses that the input accepts yet.
  std::string Text() const;
  // Number of the card's data line among the counted cards of Text().
  int Number(Card card) const;

  std::map<Card, std::string> cards;
  std::string extra;
};

}  // namespace vxtest
