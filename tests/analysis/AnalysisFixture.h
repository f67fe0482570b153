#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/VX_Analysis.h"
#include "basic/VX_Process.h"
#include "support/CardFileTest.h"

namespace vxtest {

// Every process-wide setting of the analysis back to its state at the start of a run.
void reset_analysis_settings();

// What the recorders of record_services saw and what they answer.
struct ServiceLog {
  static std::vector<std::string> calls;
  static int geometryKind;   // answer of model_geometry_kind
  static bool network;       // answer of network_exists
  static int steps;          // steps that advance_time_steps grants
  static int elements[2];    // element counts of meshes 0 and 1
  static int unknowns;       // answer of mesh_set_unknown_count
  static bool noProfiles;    // domain_matrix_profiles answers null
  static int outdatedStep;   // the call of sliding_profiles_outdated that answers true
  static void Reset();
  // The calls joined with ",".
  static std::string Calls();
};

// Puts a recorder in every entry of analysis_services: each records its name (the
// releases only for a non-null object), reads no card and answers from ServiceLog.
void record_services();

// Opaque objects for the recorders to hand out; never dereferenced.
template <typename T>
T* fake() {
  static char object;
  return reinterpret_cast<T*>(&object);
}

// Analysis tests: the card-file fixture with fresh settings and the system's own
// services restored after each test.
class AnalysisTest : public CardFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes content as the input and builds the analysis from its head cards.
  VX_Analysis* CreateFrom(const std::string& content);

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
