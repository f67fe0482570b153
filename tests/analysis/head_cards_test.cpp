/*
 * Feeds short input texts to the creation of an analysis and checks what the first four cards lead
 * to: the release, two cards of phase switches and the analysis kind. Valid cards must fill the
 * shared settings, choose the class of the analysis and be echoed to the check text. Values out of
 * range, a refused combination or a file that ends too early must stop the job with an error. The
 * release word is also parsed directly, without a card around it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"
#include "analysis/stress/VX_StressAnalysis.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "support/CardErrorPattern.h"
#include "support/JobStop.h"
#include "support/TestRun.h"

namespace {

using vxtest::AnalysisTest;
using HeadCardTest = AnalysisTest;

// Puts the kind on the fourth card by giving fixed, valid phase cards before it. The second number
// of the default release card is 0, which leaves the stress analysis off.
std::string head(const std::string& kind, const std::string& release = "r9.0 0") {
  return "* head cards\n" + release + "\n1 1\n1 1 0\n" + kind + "\n";
}

// Flattens the record into one labelled text, so that a single comparison covers its values and a
// failure shows which one differs. The three displacement flags are printed side by side:
// DISPLACEMENT 2 appears as "disp 010".
std::string fields(const VX_AnalysisType& t) {
  char text[200];
  std::snprintf(text, sizeof text,
                "static %d electric %d ac %d transient %d disp %d%d%d any %d nonlinear %d "
                "effective %d temp %d steady %d acOption2 %d",
                t.staticKind, t.electricKind, t.ac, t.transient, t.displacement1, t.displacement2,
                t.displacement3, t.anyMotion, t.nonLinear, t.effectiveNonLinear, t.tempDepend,
                t.steadyCurrent, t.acOption2);
  return text;
}

// The type_info reference stays valid because objects returned by typeid live until the program
// ends.
struct KindCase {
  const char* card;
  const std::type_info& analysis;
  VX_AnalysisType type;  // every field, in the record's order
};

// One card number can set several fields. In "0 0 0 1 2 1 0 0", DISPLACEMENT 2 sets the second
// displacement flag and anyMotion, and NON_LINEAR 1 sets both nonLinear and effectiveNonLinear. In
// "0 0 2 0 0 1 0 0", AC 2 gives ac 1 together with acOption2 1.
TEST_F(HeadCardTest, TheFourthCardChoosesTheAnalysisAndFillsTheTypeRecord) {
  const std::type_info& statics = typeid(VX_MagneticStaticAnalysis);
  const std::type_info& electric = typeid(VX_ElectroStaticAnalysis);
  const std::type_info& acs = typeid(VX_QuasiStaticMagneticAC_Analysis);
  const std::type_info& transient = typeid(VX_QuasiStaticMagneticTransientAnalysis);
  //   static elec ac  tran d1 d2 d3 any nl net pos eff temp steady ac2
  const KindCase cases[] = {
      {"1 0 0 0 0 0 0 0", statics, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 0 0 1 0 1 0 0", statics, {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
      {"0 0 1 0 0 0 0 0", acs, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"0 0 2 0 0 1 0 0", acs, {0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1}},
      {"0 0 0 1 0 0 0 0", transient, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Neither static nor AC nor transient still runs in the time domain.
      {"0 0 0 0 0 0 0 0", transient, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"2 0 0 0 0 0 0 0", electric, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // An electric analysis is linear ...
      {"3 0 0 0 0 1 0 0", electric, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // ... unless its materials depend on the temperature.
      {"2 0 0 0 0 0 1 0", electric, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
      // AC 1 clears the electric kind; the static analysis then clears AC.
      {"2 0 1 0 0 0 0 0", statics, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // AC 2 keeps it.
      {"2 0 2 0 0 0 0 0", electric, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      // STEP makes a static analysis driven through steps.
      {"0 1 1 0 0 0 0 0", statics, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 1 0 1 0 0 0 0", statics, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 0 0 0 1 0 0 0", statics, {1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"0 0 0 1 2 1 0 0", transient, {0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0}},
      {"0 0 1 0 3 0 0 0", acs, {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      // Numbers after the eighth are ignored.
      {"1 0 0 0 0 0 0 0 7", statics, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const KindCase& c : cases) {
    // Start from a cleared record, or a flag left by the previous case could pass for one set by
    // this card.
    Settings().analysisType = VX_AnalysisType{};
    VX_Analysis* a = CreateFrom(head(c.card));
    // Compares the exact dynamic class: an object of a class derived from the expected one would
    // fail.
    EXPECT_EQ(typeid(*a), c.analysis) << c.card;
    EXPECT_EQ(fields(Settings().analysisType), fields(c.type)) << c.card;
    EXPECT_EQ(current_analysis, a);
    EXPECT_EQ(a->stressAnalysis, nullptr);
  }
  // A steady current, static or transient, has a system no solver solves: it is refused
  // on this card.
  for (const char* card : {"0 0 0 0 0 0 0 1", "0 0 0 1 0 0 0 1"}) {
    SCOPED_TRACE(card);
    // The card goes into the pattern unescaped, which works because it holds just digits and
    // spaces.
    EXPECT_STOP(CreateFrom(head(card)), 1,
                std::string("^Error in card No\\.4 in file input\n Line [0-9]+ of file input, card "
                            "\"\\* STATIC [^\n]*\": ") +
                    card + "\n STEADY_CURRENT 1: the system matrix is not symmetric");
  }
}

// The third card "0 1 9" has a number too many: 0 and 1 become the solve and post-processing
// switches, while the 9 appears only in the echo.
TEST_F(HeadCardTest, HeadCardsAreEchoedWithTheExecutionModuleLineAndFillThePhaseSwitches) {
  // Opened here rather than through CreateFrom, so that the file is at hand for the card count
  // below. The local name hides the fixture's input.
  VX_TextFile* input = Open("* RLS_NO\nr2.5 0\n-1 1\n0 1 9\n1 0 0 0 0 0 0 0\n* next\n1 2 3\n");
  analysis = VX_Analysis::Create(input, vxtest::run_services());
  EXPECT_EQ(Settings().analysis.inputRelease, 2.5);
  EXPECT_STREQ(Settings().analysis.release_text, "r2.5");
  EXPECT_EQ(release_number(Settings().analysis), 2.5);
  EXPECT_EQ(analysis->stressAnalysis, nullptr);
  EXPECT_EQ(Settings().analysis.analysis.pre_processing, -1);
  EXPECT_EQ(Settings().analysis.analysis.make_system_matrices, 1);
  EXPECT_EQ(Settings().analysis.analysis.solve_equation, 0);
  EXPECT_EQ(Settings().analysis.analysis.post_processing, 1);
  // The card after "* next" is left unread for the readers that follow the head cards.
  EXPECT_EQ(input->cardCount, 4);
  // Whole-text equality also fixes the order: the module line comes right after the release card,
  // and the headings are the program's own, not the comment lines of the input.
  EXPECT_EQ(Check(),
            "* File input start. *\n"
            "* RLS_NO *\nr2.5 0\n"
            "**** Execution module: VORIX  r4.2.2  June 12, 2014 ****\n"
            "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n-1 1\n"
            "* SOLVE_EQUATION * POST_PROCESSING *\n0 1 9\n"
            "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
            "STEADY_CURRENT *\n1 0 0 0 0 0 0 0\n");
}

// The release letter may be a capital, and a word of the letter alone gives release 0.
TEST_F(HeadCardTest, ReleaseWordsAndTheStressSwitch) {
  CreateFrom(head("1 0 0 0 0 0 0 0", "R10.0 1"));
  EXPECT_EQ(Settings().analysis.inputRelease, 10.0);
  EXPECT_NE(analysis->stressAnalysis, nullptr);

  CreateFrom(head("1 0 0 0 0 0 0 0", "r 0"));
  EXPECT_EQ(Settings().analysis.inputRelease, 0.0);

  VX_AnalysisSettings settings;
  EXPECT_EQ(release_number(settings, "r7.9"), 7.9);
  EXPECT_STREQ(settings.release_text, "r7.9");
  // A null text falls back on the release text kept by the call above.
  EXPECT_EQ(release_number(settings, nullptr), 7.9);
}

struct BadCard {
  const char* text;
  int number;  // the card named by the error
};

// Each row spoils one card and keeps the others valid, so the card number in the error is
// unambiguous. Several values lie just past a limit that the kind table accepts: kind 4 after 3,
// AC 3 after 2, DISPLACEMENT 4 after 3. The row starting with an empty line shows that a blank
// line is taken as the first card, not skipped.
TEST_F(HeadCardTest, OutOfRangeValuesAreCardErrorsNamingTheirCard) {
  const BadCard cases[] = {
      {"2.5 0\n1 1\n1 1\n1 0 0 0 0 0 0 0\n", 1},
      {"r2.5 2\n1 1\n1 1\n1 0 0 0 0 0 0 0\n", 1},
      {"r2.5 -1\n1 1\n1 1\n1 0 0 0 0 0 0 0\n", 1},
      {"\n1 1\n1 1\n1 0 0 0 0 0 0 0\n", 1},
      // A release word must fit the 15 characters of the release text.
      {"r2.5000000000000 0\n1 1\n1 1\n1 0 0 0 0 0 0 0\n", 1},
      {"r2.5 0\n-1 5\n1 1\n1 0 0 0 0 0 0 0\n", 2},
      // MAKE_SYSTEM_MATRICES is a switch whatever PRE_PROCESSING is: 5 does not run as 1.
      {"r2.5 0\n1 5\n1 1\n1 0 0 0 0 0 0 0\n", 2},
      {"r2.5 0\n2 0\n1 1\n1 0 0 0 0 0 0 0\n", 2},
      {"r2.5 0\n1 1\n2 1\n1 0 0 0 0 0 0 0\n", 3},
      {"r2.5 0\n1 1\n1 -1\n1 0 0 0 0 0 0 0\n", 3},
      {"r2.5 0\n1 1\n1 1\n4 0 0 0 0 0 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n-1 0 0 0 0 0 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 2 0 0 0 0 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 0 3 0 0 0 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 0 0 2 0 0 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 0 0 0 4 0 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 0 0 0 0 2 0 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 0 0 0 0 0 2 0\n", 4},
      {"r2.5 0\n1 1\n1 1\n1 0 0 0 0 0 0 -1\n", 4},
  };
  for (const BadCard& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STOP(CreateFrom(c.text), 1, "^Error in card No\\.");
    const std::string check = Check();
    // The stop message is matched only by its beginning; the card number is checked here, at the
    // end of the check text.
    EXPECT_TRUE(vxtest::contains_match(check, vxtest::card_error_pattern(c.number) + "$"))
        << c.text << check;
  }
}

// The texts end after no card, two cards and three cards, so the input runs out at different
// places among the four.
TEST_F(HeadCardTest, MissingHeadCardsAreInsufficientInput) {
  for (const char* text : {"* no cards at all\n", "r9.0 0\n1 1\n* two cards only\n",
                           "r9.0 0\n1 1\n1 1\n"}) {
    EXPECT_STOP(CreateFrom(text), 1,
                "^input is insufficient\\.\n File input ends at line [0-9]+ before the card \"\\* "
                "[^\n]*\"\\.\n$");
    // Searched for rather than compared whole, since the cards read before the end are echoed
    // ahead of the message.
    const std::string check = Check();
    EXPECT_NE(check.find("input is insufficient.\n File input ends at line"), std::string::npos)
        << text;
  }
}

// Called directly, a word without its letter stops the job with advice on the error stream; on a
// release card the same word is a card error.
TEST_F(HeadCardTest, AReleaseWordWithoutItsLetterStopsTheJob) {
  const std::string log = dir.File("stderr");
  // Sends the error stream to a file so that the advice can be read back.
  stderr_stream = std::fopen(log.c_str(), "w");
  VX_AnalysisSettings settings;
  EXPECT_STOP(release_number(settings, "2.5"), 1, "release Number");
  // Closing flushes the text to the file before it is read, and the pointer is then cleared so
  // that nothing writes to the closed stream.
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  EXPECT_EQ(dir.Read("stderr"), "**** Please add release Number r?.? at initial of input file\n");
}

}  // namespace
