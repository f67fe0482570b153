#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/VX_CardAgreement.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "support/CardFileTest.h"

namespace {

class CardAgreementTest : public vxtest::CardFileTest {
 protected:
  // The kept cards of one process's copy: a card of three fields, then a value list of
  // four reals that may go on over further lines.
  std::string CardsOf(const std::string& copy) {
    VX_TextFile* file = Open(copy);
    file->keepCards = true;
    read_card(file, "* N * X * NAME *\n", "%d %lf %31s");
    if (!has_data_line(file->Stream())) return kept_cards_text(*file);
    read_card(file, "* LIST *\n");
    start_value_list();
    for (int k = 0; k < 4; ++k) next_list_real(file);
    return kept_cards_text(*file);
  }
  std::string Report(const std::vector<std::string>& copies) {
    std::vector<std::string> texts;
    for (const std::string& copy : copies) texts.push_back(CardsOf(copy));
    return card_disagreement_report(texts, "input");
  }
};

const char* const first = "1 0.5 coil\n1 2\n3 4\n";

TEST_F(CardAgreementTest, CopiesAgreeByValueNotBySpelling) {
  // What the reader takes is compared, not how it is written: comments, blanks, the
  // spelling of a number or of a keyword, the lines a list is laid out on, lines and
  // words that no reader reads; a field left out reads as 0.
  const std::vector<std::string> cases[] = {
      {first, "* a comment\n 1   5e-1 coil\n* another\n1.0 2.\n3 4\n"},
      {"1\n1 2\n3 4\n", "1 0\n1 2\n3 4\n", "1 0.0\n1 2\n3 4\n"},
      {"0 0 coil\n0 0\n0 0\n", "-0 -0.0 coil\n-0 0\n0e5 -0\n"},
      {first, "1 0.5 COIL\n1e0 2\n3 4\n", "1 0.5 Coil\n1 2\n3 4\n"},
      {first, "1 0.5 coil\n1 2 3\n4\n", "1 0.5 coil\n1\n2\n3 4\n"},
      {first, "1 0.5 coil\n1\n\n* inside the list\n\n2 3 4\n"},
      {first, "1 0.5 coil words no reader reads\n1 2\n3 4 5 6\n"},
  };
  for (const auto& copies : cases) {
    SCOPED_TRACE(copies[1]);
    EXPECT_EQ(Report(copies), "");
  }
}

TEST_F(CardAgreementTest, EachDifferingFieldIsNamedWithEveryProcessValue) {
  const struct {
    std::vector<std::string> copies;
    const char* report;
  } cases[] = {
      {{first, first, "1 0.7 coil\n1 2\n3 4\n"},
       "**** Line 1 of file input, card \"* N * X * NAME *\": X differs between the processes: "
       "0.5 on process 0, 0.7 on process 2 ****\n"},
      {{first, "2 0.5 magnet\n1 2\n3 4\n"},
       "**** Line 1 of file input, card \"* N * X * NAME *\": N differs between the processes: 1 "
       "on process 0, 2 on process 1 ****\n"
       "**** Line 1 of file input, card \"* N * X * NAME *\": NAME differs between the "
       "processes: coil on process 0, magnet on process 1 ****\n"},
      // A value of a list's further line, on a copy whose comment moves the line.
      {{first, "* one more line\n1 0.5 coil\n1 2\n3 5\n"},
       "**** Line 3 of file input, card \"* LIST *\": word 2 differs between the processes: 4 on "
       "process 0, 5 on process 1 (its line 4) ****\n"},
      // The value of a list laid out otherwise is compared by its place in the list and
      // named on the line of each process that holds it.
      {{first, "1 0.5 coil\n1 2 3\n\n5\n"},
       "**** Line 3 of file input, card \"* LIST *\": word 2 differs between the processes: 4 on "
       "process 0, 5 on process 1 (its line 4) ****\n"},
      {{first, "1 0.5 coil\n"},
       "**** process 1 reads other cards from its copy of file input than process 0 from here "
       "on: process 0 reads line 2 of file input, card \"* LIST *\": 1 2; process 1 reads no "
       "further card of its file input ****\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EQ(Report(c.copies), c.report);
  }
}

}  // namespace
