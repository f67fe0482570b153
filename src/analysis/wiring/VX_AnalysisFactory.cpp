/*
 * Reads the head cards of a run's input, turns them into settings and an analysis type, and makes
 * the analysis of the matching concrete class. Create takes the cards in the fixed order of the
 * input, through the shared CARD_INPUT buffers, and checks a card's fields before it stores them.
 * The last card goes through fill_analysis_type into the run's settings, and new_analysis picks
 * the class from there. The new analysis gets the run's services and becomes current_analysis
 * before the caller takes ownership of it.
 */
#include "analysis/VX_Analysis.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "analysis/VX_AnalysisCards.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"
#include "analysis/stress/VX_StressAnalysis.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"

// VX_Analysis::Create, the factory of the analyses: it knows every concrete kind, so it
// sits above them, beside the run that calls it.

namespace {

// The fourth head card, in the order of its title.
struct AnalysisKindCard {
  // 0 to 3: 0 is not static, 1 is static, and 2 and 3 are static with electric kind 1 and 2.
  int staticValue;
  int step;
  int ac;
  int transient;
  // 0 to 3: 0 means no motion; 1, 2 and 3 each set one of three separate flags in the type.
  int displacement;
  int nonLinear;
  int tempDepend;
  int steadyCurrent;
};

// Normalize runs after the kind and option fields are set and before the motion flags, so it does
// not see this card's DISPLACEMENT value. Keep that order when adding a field.
void fill_analysis_type(const AnalysisKindCard& card, VX_AnalysisType& type) {
  type.staticKind = card.staticValue == 0 ? 0 : 1;
  // STATIC 3 gives staticKind 1 and electricKind 2; STATIC 1 gives staticKind 1 and electricKind
  // 0.
  type.electricKind = card.staticValue >= 2 ? card.staticValue - 1 : 0;
  // AC 2 is stored as ac 1 plus acOption2, and leaves the electric kind as STATIC gave it. AC 1
  // clears the electric kind, so STATIC 2 with AC 1 does not count as electric.
  if (card.ac == 2) {
    type.ac = 1;
    type.acOption2 = 1;
  } else {
    type.ac = card.ac;
    type.acOption2 = 0;
    if (card.ac == 1) type.electricKind = 0;
  }
  type.transient = card.transient;
  type.nonLinear = card.nonLinear;
  type.tempDepend = card.tempDepend;
  type.steadyCurrent = card.steadyCurrent;
  type.Normalize(card.step);
  type.displacement1 = card.displacement == 1;
  type.displacement2 = card.displacement == 2;
  type.displacement3 = card.displacement == 3;
  type.anyMotion = card.displacement != 0;
}

// The order of the tests decides when several kinds are set: electric goes before AC, and AC
// before static. A type with staticKind 1 and ac 1 therefore gets the AC class, and the transient
// class takes whatever is left.
std::unique_ptr<VX_Analysis> new_analysis(const VX_AnalysisType& type) {
  if (type.electricKind != 0) return std::make_unique<VX_ElectroStaticAnalysis>();
  if (type.ac) return std::make_unique<VX_QuasiStaticMagneticAC_Analysis>();
  if (type.staticKind != 0) return std::make_unique<VX_MagneticStaticAnalysis>();
  return std::make_unique<VX_QuasiStaticMagneticTransientAnalysis>();
}

}  // namespace

std::unique_ptr<VX_Analysis> VX_Analysis::Create(VX_TextFile* input,
                                                 const VX_RunServices& services) {
  input->Open("r");
  card_file_start(input);

  read_card(input, "* RLS_NO *\n", "%s %d");
  name_card_fields(input, "* RLS_NO * STRESS *");
  // Zero-filled, so a scan that stores nothing leaves an empty word, which then fails the test for
  // the letter r.
  char word[sizeof CARD_INPUT.line] = {};
  std::sscanf(CARD_INPUT.line, "%511s %d", word, &CARD_INPUT.ival[0]);
  // Kept in a local because the next cards overwrite CARD_INPUT.ival; it is needed only at the
  // end, once the analysis exists.
  const int stress = CARD_INPUT.ival[0];
  VX_CHECK(services.settings != nullptr);
  VX_AnalysisSettings& settings = services.settings->analysis;
  require(input, std::strlen(word) < sizeof settings.release_text,
          "RLS_NO " + std::string(word) + ": a release name has at most " +
              std::to_string(sizeof settings.release_text - 1) + " characters");
  require_fields(input, {{1, word[0] == 'r' || word[0] == 'R', "a release name such as r9.0"},
                         {2, is_zero_or_one(stress), "0 or 1"}});
  settings.inputRelease = release_number(settings, word);
  // The release is read as its number: r9.0, R9 and r9.00 name one release.
  char release[40];
  // %.17g keeps the full precision of a double and drops trailing zeros, so 9.0 gives "r9". The
  // longest such text has 25 characters, which fits the buffer.
  std::snprintf(release, sizeof release, "r%.17g", settings.inputRelease);
  card_keyword_taken(input, release);
  if (check_stream) {
    std::fprintf(check_stream, "**** Execution module: %s  r%s.%d  %s ****\n",
                 program_release.shortName, program_release.release, program_release.revision,
                 program_release.buildDate);
  }

  // v points into the shared card integers, so the values of a card must be copied out before the
  // next one is read.
  int* v = CARD_INPUT.ival;
  read_card(input, "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n", "%d %d");
  std::sscanf(CARD_INPUT.line, "%d %d", &v[0], &v[1]);
  require_fields(input, {{1, v[0] == -1 || is_zero_or_one(v[0]), "-1, 0 or 1"},
                         {2, is_zero_or_one(v[1]), "0 or 1"}});
  settings.analysis.pre_processing = v[0];
  settings.analysis.make_system_matrices = v[1];

  read_card(input, "* SOLVE_EQUATION * POST_PROCESSING *\n", "%d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d", &v[0], &v[1], &v[2]);
  require_fields(input, {{1, is_zero_or_one(v[0]), "0 or 1"}, {2, is_zero_or_one(v[1]), "0 or 1"}});
  settings.analysis.solve_equation = v[0];
  settings.analysis.post_processing = v[1];

  read_card(input,
            "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
            "STEADY_CURRENT *\n",
            "%d %d %d %d %d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
              &v[5], &v[6], &v[7]);
  // The members are filled by position: a change in the struct's order must be made here and in
  // the card title too.
  const AnalysisKindCard card = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  require_fields(input, {{1, in_range(card.staticValue, 0, 3), "0 to 3"},
                         {2, is_zero_or_one(card.step), "0 or 1"},
                         {3, in_range(card.ac, 0, 2), "0, 1 or 2"},
                         {4, is_zero_or_one(card.transient), "0 or 1"},
                         {5, in_range(card.displacement, 0, 3), "0 to 3"},
                         {6, is_zero_or_one(card.nonLinear), "0 or 1"},
                         {7, is_zero_or_one(card.tempDepend), "0 or 1"},
                         {8, is_zero_or_one(card.steadyCurrent), "0 or 1"}});
  // Refused on its own card: the later cards of a steady-current input (its regular
  // meshes) would otherwise stop the run first with an error of their own.
  if (card.steadyCurrent) {
    card_error(input,
               "STEADY_CURRENT 1: the system matrix is not symmetric (a steady-current analysis "
               "always has such a system): no solver of this program solves it; a steady-current "
               "analysis is not available");
  }
  // Filled in place in the run's settings, where services such as set_source_time and
  // write_step_sources read the type later.
  fill_analysis_type(card, services.settings->analysisType);

  std::unique_ptr<VX_Analysis> analysis = new_analysis(services.settings->analysisType);
  if (stress == 1) analysis->stressAnalysis = std::make_unique<VX_StressAnalysis>();
  analysis->UseServices(services);
  // A borrowed pointer: it stays valid through the return, which moves only the ownership, and
  // ends with the analysis.
  current_analysis = analysis.get();
  return analysis;
}
