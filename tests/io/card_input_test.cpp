#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "support/CardErrorPattern.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using CardInputTest = vxtest::CardFileTest;

// Reads cards until one whose first word is END, collecting every word of every card.
std::vector<std::string> read_until_end(VX_TextFile* file) {
  std::vector<std::string> words;
  for (;;) {
    read_card(file, "* CARD *\n");
    start_value_list();
    while (next_token(CARD_INPUT.restart, CARD_INPUT.line, CARD_INPUT.token)) {
      CARD_INPUT.restart = 0;
      words.push_back(CARD_INPUT.token);
    }
    if (!words.empty() && words.back() == "END") return words;
  }
}

TEST_F(CardInputTest, CommentLinesAreSkippedUncountedAndCardsAreEchoedAfterTheirTitles) {
  VX_TextFile* file = Open("* header\n*\n 12  3.5\n* between\nKEY 7\n");
  card_file_start(file);
  read_card(file, "* N * X *\n", "%d %lf");
  ASSERT_EQ(std::sscanf(CARD_INPUT.line, "%d %lf", &CARD_INPUT.ival[0], &CARD_INPUT.dval[0]), 2);
  EXPECT_EQ(CARD_INPUT.ival[0], 12);
  EXPECT_EQ(CARD_INPUT.dval[0], 3.5);
  EXPECT_STREQ(CARD_INPUT.format, "%d %lf");

  CARD_INPUT.dval[7] = 9.0;
  read_card(file, "* KEY * N *\n");
  EXPECT_EQ(CARD_INPUT.ival[0], 0) << "integer values are cleared before each card";
  EXPECT_EQ(CARD_INPUT.dval[0], 0.0) << "real values are cleared before each card";
  EXPECT_EQ(CARD_INPUT.dval[7], 9.0) << "the eighth real is not cleared";
  EXPECT_EQ(CARD_INPUT.format, nullptr);
  EXPECT_EQ(file->cardCount, 2);
  card_file_end(file);
  EXPECT_EQ(Check(),
            "* File input start. *\n"
            "* N * X *\n 12  3.5\n"
            "* KEY * N *\nKEY 7\n"
            "\n* File input end *  2 cards are read.\n\n\n");
}

// The end of a card file warns of the data lines after its last card, which no reader
// takes, naming the first by its line and text; comments and blank lines are none.
TEST_F(CardInputTest, DataLinesAfterTheLastCardAreWarnedOfAtTheEndOfTheFile) {
  const struct {
    const char* text;
    const char* warning;  // null: none
  } cases[] = {
      {"1\n* a comment\n\n   \r\n", nullptr},
      {"1\n", nullptr},
      {"1\n* a second function\n2 0.5\n", "line 3 (2 0.5). A count"},
      {"1\n\n7\n8\n* x\n9", "line 3 (7) and 2 further data lines. A count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VX_TextFile* file = Open(c.text);
    OpenErrorLog();
    card_file_start(file);
    read_card(file, "* NO_DATA *\n", "%d");
    card_file_end(file);
    const std::string errors = ErrorLog();
    const std::string check = Check();
    if (!c.warning) {
      EXPECT_EQ(errors, "");
      EXPECT_EQ(check.find("Warning"), std::string::npos) << check;
      continue;
    }
    const std::string warning =
        "**** Warning: file input goes on after the last card that its cards ask for, and the "
        "rest is not read: " +
        std::string(c.warning);
    EXPECT_EQ(errors.rfind(warning, 0), 0u) << errors;
    EXPECT_NE(check.find(warning), std::string::npos) << check;
    EXPECT_NE(check.find("1 cards are read."), std::string::npos) << check;
  }
}

TEST_F(CardInputTest, ALongLineIsReadAsFiveHundredCharactersThenItsRest) {
  const std::string head(500, 'a');
  const std::string rest(100, 'b');
  VX_TextFile* file = Open(head + rest + "\n");
  EXPECT_EQ(std::string(read_card(file, nullptr)), head);
  EXPECT_EQ(std::string(read_card(file, nullptr)), rest + "\n");
  EXPECT_EQ(file->cardCount, 2);
}

TEST_F(CardInputTest, WindowsLineEndsReadAndEchoExactlyLikeUnixLineEnds) {
  const std::vector<std::string> files = {
      "* comment\n1 2 3\n\n  4.5D-3   x \nEND\n",
      "* a comment of the header\n" + std::string(499, 'c') + "\n7\n* note\nEND\n",
      std::string(500, 'd') + "\n" + std::string(600, 'e') + "\nEND\n",
      "*\n" + std::string(480, '*') + "\n9 10\nEND",
      "tab\tseparated\twords\nEND  \n",
  };
  for (const std::string& lf : files) {
    std::string crlf;
    for (char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);

    std::vector<std::string> results;
    std::vector<std::string> echoes;
    std::vector<int> counts;
    for (const std::string& content : {lf, crlf}) {
      VX_TextFile* file = Open(content);
      const std::vector<std::string> words = read_until_end(file);
      std::string joined;
      for (const auto& w : words) joined += w + "|";
      results.push_back(joined);
      counts.push_back(file->cardCount);
      echoes.push_back(Check());
    }
    EXPECT_EQ(echoes[0], echoes[1]) << lf.substr(0, 40);
    EXPECT_EQ(results[0], results[1]) << lf.substr(0, 40);
    EXPECT_EQ(counts[0], counts[1]) << lf.substr(0, 40);
    EXPECT_EQ(echoes[0].find('\r'), std::string::npos);
  }
}

// The head line keeps the card's number (logs are matched on it); the next line names the
// card's line in the file (comment lines counted), its title and its text, then the
// reason with the field's column and value.
TEST_F(CardInputTest, ACardErrorNamesTheLineTitleFieldAndReason) {
  const char* content = "* header 1\n* header 2\n1\n2\n* comment\n3\n\n-4\n";
  VX_TextFile* file = Open(content);
  const auto read_positive_values = [file] {
    for (int i = 0; i < 5; ++i) {
      read_card(file, "* VALUE *\n", "%d");
      std::sscanf(CARD_INPUT.line, "%d", &CARD_INPUT.ival[0]);
      if (i == 3) continue;  // the empty line reads as 0 and is let pass
      require_fields(file, {{1, CARD_INPUT.ival[0] > 0, "1 or more"}});
    }
  };
  const std::string message =
      "Error in card No.5 in file input\n Line 8 of file input, card \"* VALUE *\": -4\n"
      " VALUE -4: allowed 1 or more\n Job stops.\n";
  try {
    read_positive_values();
    ADD_FAILURE() << "the job did not stop";
  } catch (const VX_JobStop& stop) {
    EXPECT_EQ(stop.code, 1);
    EXPECT_EQ(std::string(stop.what()), message);
  }
  const std::string check = Check();
  ASSERT_GE(check.size(), message.size());
  EXPECT_EQ(check.substr(check.size() - message.size()), message);
  // A reason of the reader's own takes the place of the field's.
  VX_TextFile* other = Open("* c\r\n7 8\r\n");
  read_card(other, "* A * B *\n", "%d %d");
  EXPECT_STOP(card_error(other, "A and B must differ by 2"), 1,
              "^Error in card No\\.1 in file input\n Line 2 of file input, card \"\\* A \\* B "
              "\\*\": 7 8\n A and B must differ by 2\n Job stops\\.\n$");
}

// A line with fewer or more fields than its card's format is read as it stands (the
// left-out fields 0, the extra words unread) and named in a warning in "stderr" and
// "check"; a full line, an empty one and a card without a format are not.
TEST_F(CardInputTest, ALineWithFewerOrMoreFieldsThanItsCardIsAWarning) {
  VX_TextFile* file = Open("* magnet\n1 0 0 0\n1 0 0 0 1.5\n1 0 0 0 1.5 7\n\n2 3\n");
  OpenErrorLog();
  const char* title = "* MAT_ID * COORD_ID * MX * MY * MZ *\n";
  const char* format = "%d %d %lf %lf %lf";
  read_card(file, title, format);
  EXPECT_EQ(CARD_INPUT.line, std::string("1 0 0 0\n"));
  read_card(file, title, format);
  read_card(file, title, format);
  read_card(file, title, format);
  read_card(file, "* A * B *\n");
  const std::string short_line =
      "**** Warning: Line 2 of file input, card \"* MAT_ID * COORD_ID * MX * MY * MZ *\": "
      "1 0 0 0\n     the card has 5 fields and this line gives 4; the fields left out read as "
      "0. ****\n";
  const std::string long_line =
      "**** Warning: Line 4 of file input, card \"* MAT_ID * COORD_ID * MX * MY * MZ *\": "
      "1 0 0 0 1.5 7\n     words after the card's 5 fields are not read. ****\n";
  EXPECT_EQ(ErrorLog(), short_line + long_line);
  const std::string check = Check();
  EXPECT_NE(check.find("1 0 0 0\n" + short_line), std::string::npos) << check;
  EXPECT_NE(check.find("1 0 0 0 1.5 7\n" + long_line), std::string::npos) << check;
}

TEST_F(CardInputTest, AFileOfCommentsOnlyIsInsufficientInput) {
  VX_TextFile* file = Open("* one\n* two\n*three");
  const std::string message =
      "input is insufficient.\n File input ends at line 3 before the card \"* RLS_NO *\".\n";
  EXPECT_STOP(read_card(file, "* RLS_NO *\n", "%lf"), 1,
              "^input is insufficient\\.\n File input ends at line 3 before the card \"\\* RLS_NO "
              "\\*\"\\.\n$");
  EXPECT_EQ(Check(), "* RLS_NO *\n" + message);
}

TEST_F(CardInputTest, AValueListRunsOverUntitledContinuationLines) {
  VX_TextFile* file = Open("3 1.5\n10 20\n* comment inside the list\n\n30\n40 50 60\nNEXT\n");
  read_card(file, "* COUNT * SCALE *\n", "%d %lf");
  std::sscanf(CARD_INPUT.line, "%d %lf", &CARD_INPUT.ival[0], &CARD_INPUT.dval[0]);
  const int count = CARD_INPUT.ival[0] + 2;
  read_card(file, "* NODES *\n");
  start_value_list();
  std::vector<int> values;
  for (int i = 0; i < count; ++i) {
    int v = 0;
    ASSERT_EQ(std::sscanf(next_list_token(file), "%d", &v), 1);
    values.push_back(v);
  }
  EXPECT_EQ(values, (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(file->cardCount, 5);
  read_card(file, "* KEY *\n");
  EXPECT_EQ(std::string(CARD_INPUT.line), "NEXT\n");
  EXPECT_EQ(Check(),
            "* COUNT * SCALE *\n3 1.5\n* NODES *\n10 20\n\n30\n40 50 60\n* KEY *\nNEXT\n");
}

TEST_F(CardInputTest, KeywordsLongerThanTheirBufferAreCardErrors) {
  const std::string fits(31, 'K');
  VX_TextFile* file = Open(fits + " 5\n");
  read_card(file, nullptr);
  const int end = scan_card_keyword(file);
  EXPECT_EQ(std::string(CARD_INPUT.keyword), fits);
  int v = 0;
  ASSERT_EQ(std::sscanf(CARD_INPUT.line + end, "%d", &v), 1);
  EXPECT_EQ(v, 5);

  const std::string tooLong(32, 'K');
  VX_TextFile* f = Open("* source block\n" + tooLong + " 1 2\n");
  read_card(f, nullptr);
  EXPECT_STOP(scan_card_keyword(f), 1, "Error in card No\\.1 in file input");
  EXPECT_EQ(Check(),
            tooLong + " 1 2\nError in card No.1 in file input\n Line 2 of file input: " + tooLong +
                " 1 2\n the keyword \"" + tooLong.substr(0, 31) +
                "...\" is longer than the 31 characters a keyword can have\n Job stops.\n");
}

TEST(CardText, TheFirstFieldThatIsNotANumberOfItsKindIsFound) {
  struct Case {
    const char* format;
    const char* text;
    int badField;  // 0: every field is valid
  };
  const Case cases[] = {
      {"%d %d", "2147483647 -2147483648\n", 0},
      {"%d %d", "1 2147483648\n", 2},
      {"%d %d", "1 -2147483649\n", 2},
      {"%d", "4294967297\n", 1},
      {"%d", "+99999999999999999999999\n", 1},
      {"%d%d%d", "1-2-3\n", 0},
      // Glued conversions end a number only before the next one's sign: "1.5" is a real
      // in the first integer field, not "1" and ".5".
      {"%d%d%d", "1.5 0 0\n", 1},
      {"%d%d%d", "0 0 1.5\n", 3},
      {"%d%lf", "1.5 0.02\n", 1},
      {"%d %lf", "1 1e308\n", 0},
      {"%d %lf", "1 1e309\n", 2},
      {"%lf", "inf\n", 1},
      {"%lf", "-Infinity\n", 1},
      {"%lf", "nan\n", 1},
      {"%lf", "NAN(123)\n", 1},
      {"%lf %lf", "1.5 -nan\n", 2},
      {"%s %d", "r9.0 4294967297\n", 2},
      {"%511s %d", "inf 3\n", 0},
      {"%d %d %lfr", "1 2 3.0r 4294967297\n", 0},
      // A word where a number stands: the scanner would stop there and leave the field
      // and every later one at 0.
      {"%d %d %lf %lf %lf", "1 0 0 0 l.0\n", 5},
      {"%d %d", "x 4294967297\n", 1},
      {"%d %lf", "1.5 inf\n", 1},
      {"%lf %d", "2.5 - 4294967297\n", 2},
      {"%lf %lf", "1,5 2\n", 1},
      {"%lf", "2.5e\n", 1},
      // An exponent cut short is no number in any reader: "1e", "2e+" and "0.5e-" are not 1,
      // 2 and 0.5, also in the fixed columns of a mesh file's node line.
      {"%d %lf %lf %lf", "22 -0.015 2e+ 0.0\n", 3},
      {"%d %lf %lf %lf", "22 -0.015 0.030 0.5e-\n", 4},
      {"%8d%14lf%14lf%14lf", "      22  -1.50000e-02            1e  -5.00000e-03\n", 3},
      {"%8d%14lf%14lf%14lf", "      22  -1.50000e-02   3.00000e-02  -5.00000e-03\n", 0},
      // A field with a width ends there at the latest, as the scanner takes it.
      {"%3d%4lf", "1231e-2\n", 0},
      {"%3d%3lf", "1231e-2\n", 2},
      {"%8d%14lf%14lf%14lf", "123456781.00000e+00 2.0 3.0\n", 0},
      {"%d %lf", "7 3.0x\n", 2},
      {"%4s%d", "abcdef 1\n", 2},
      // Fields left out at the end of the line keep their cleared values.
      {"%d %d %d", "1\n", 0},
      {"%d %lf %lf", "  4   \n", 0},
      {"%lf", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_bad_card_field(c.format, c.text), c.badField) << c.format << " | " << c.text;
    EXPECT_EQ(card_fields_valid(c.format, c.text), c.badField == 0);
  }
}

TEST_F(CardInputTest, ACardWithAFieldBeyondItsTypeIsACardErrorBeforeTheReaderScansIt) {
  VX_TextFile* file = Open("7 1.5\n7 4294967297\n");
  read_card(file, "* N * X *\n", "%d %lf");
  EXPECT_STOP(read_card(file, "* N * M *\n", "%d %d"), 1,
              "^" + vxtest::card_error_pattern(2) + "$");
  EXPECT_EQ(Check(),
            "* N * X *\n7 1.5\n* N * M *\n7 4294967297\n"
            "Field 2 (M) of card No.2 in file input is not a valid integer: "
            "\"4294967297\".\nError in card No.2 in file input\n Line 2 of file input, card \"* "
            "N * M *\": 7 4294967297\n Field 2 (M) \"4294967297\": allowed a valid integer\n Job "
            "stops.\n");
  // Without a format nothing is checked: value lists check word by word.
  file = Open("inf 99999999999\n");
  read_card(file, nullptr);
  start_value_list();
  EXPECT_STREQ(next_list_token(file), "inf");
  EXPECT_STOP(next_list_int(file), 1, "Error in card No\\.1");
}

// A word in a numeric field names the card, the field (with its column when the title
// has one per field) and the word before the card error; a field left out keeps its
// default.
TEST_F(CardInputTest, AWordInANumericFieldIsACardErrorNamingCardAndField) {
  const char* title = "* MAT_ID  *  COORD_ID   *   MX(MR)   *   MY(MT)   *   MZ   *\n";
  const char* format = "%d %d %lf %lf %lf";
  VX_TextFile* file = Open("1 0 0.5\n1 0 0 0 l.0\n");
  read_card(file, title, format);
  EXPECT_EQ(std::sscanf(CARD_INPUT.line, format, &CARD_INPUT.ival[0], &CARD_INPUT.ival[1],
                        &CARD_INPUT.dval[0], &CARD_INPUT.dval[1], &CARD_INPUT.dval[2]),
            3);
  EXPECT_EQ(CARD_INPUT.dval[2], 0.0);
  EXPECT_STOP(read_card(file, title, format), 1, "^" + vxtest::card_error_pattern(2) + "$");
  const std::string check = Check();
  EXPECT_EQ(check.substr(check.find("1 0 0 0 l.0\n")),
            "1 0 0 0 l.0\nField 5 (MZ) of card No.2 in file input is not a valid real number: "
            "\"l.0\".\nError in card No.2 in file input\n Line 2 of file input, card \"* MAT_ID "
            "* COORD_ID * MX(MR) * MY(MT) * MZ *\": 1 0 0 0 l.0\n Field 5 (MZ) \"l.0\": allowed a "
            "valid finite real number\n Job stops.\n");

  struct Case {
    const char* title;
    const char* format;
    const char* line;
    const char* named;
  };
  const Case cases[] = {
      // Continuation lines have no title; the field is named by its number.
      {nullptr, "%d %lf", "3 x\n",
       "Field 2 of card No.1 in file input is not a valid real "
       "number: \"x\".\n"},
      // A title whose columns do not match the fields names no column.
      {"* A * B *\n", "%d %d %d", "1 2 1.5\n",
       "Field 3 of card No.1 in file input is not a valid integer: \"1.5\".\n"},
      {"* NO_STEPS *  DELTA_TIME(s) * \n", "%d %lf", "10 1,0e-3\n",
       "Field 2 (DELTA_TIME(s)) of card No.1 in file input is not a valid real number: "
       "\"1,0e-3\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    VX_TextFile* f = Open(c.line);
    EXPECT_STOP(read_card(f, c.title, c.format), 1, "^Error in card No\\.1 in file input\n");
    EXPECT_NE(Check().find(std::string(c.line) + c.named + "Error in card No.1"),
              std::string::npos);
  }
  VX_TextFile* list = Open("1.5 2 abc\n");
  read_card(list, "* VALUES *\n");
  start_value_list();
  EXPECT_EQ(next_list_real(list), 1.5);
  EXPECT_EQ(next_list_int(list), 2);
  EXPECT_STOP(next_list_real(list), 1, "^Error in card No\\.1 in file input\n");
  EXPECT_NE(Check().find("A value of card No.1 in file input is not a valid real number: "
                         "\"abc\".\nError in card No.1"),
            std::string::npos);
}

TEST(CardText, KeywordComparisonsIgnoreCase) {
  struct Case {
    const char* a;
    const char* b;
    int n;  // 0: keyword_equal
    int expected;
  };
  const Case cases[] = {
      {"coordinate", "COORDINATE", 0, 1}, {"COORD", "COORDINATE", 0, 0},
      {"", "", 0, 1},                     {"End", "END", 0, 1},
      {"ENDS", "END", 0, 0},              {"COORD", "COORDINATE", 5, 1},
      {"COO", "COORDINATE", 5, 0},        {"coordx", "COORDINATE", 5, 1},
      {"END", "end", 5, 1},               {"END", "ENDX", 5, 0},
      {"abc", "xyz", -1, 1},
  };
  for (const Case& c : cases) {
    const int result = c.n == 0 ? keyword_equal(c.a, c.b) : keyword_match_n(c.a, c.b, c.n);
    EXPECT_EQ(result, c.expected) << c.a << " / " << c.b << " / " << c.n;
  }
  EXPECT_EQ(keyword_match_n("abc", "xyz", 0), 1);
  EXPECT_TRUE(is_zero_or_one(0));
  EXPECT_TRUE(is_zero_or_one(1));
  EXPECT_FALSE(is_zero_or_one(2));
  EXPECT_FALSE(is_zero_or_one(-1));
}

TEST(CardText, NextTokenWalksWordsAndStopsAtTheLineEnd) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"  12 abc\t-3.5\n", {"12", "abc", "-3.5"}},
      {"last token without a line end", {"last", "token", "without", "a", "line", "end"}},
      {"a b\r\n", {"a", "b"}},
      {"   \n", {}},
      {"", {}},
      {"x\ry", {"x"}},
  };
  char out[64];
  for (const Case& c : cases) {
    std::vector<std::string> words;
    for (int restart = 1; next_token(restart, c.line, out); restart = 0) words.push_back(out);
    EXPECT_EQ(words, c.words) << c.line;
    EXPECT_EQ(next_token(0, c.line, out), 0) << "a used-up line stays used up: " << c.line;
    EXPECT_LE(token_cursor, static_cast<int>(std::string(c.line).size()));
  }
  token_cursor = 1000;
  EXPECT_EQ(next_token(0, "ab", out), 0);
  EXPECT_EQ(token_cursor, 2);
}

TEST(CardText, NumbersFromText) {
  const struct {
    const char* text;
    int value;
  } unsignedCases[] = {
      {"120", 120}, {"12a", 0}, {"-5", 0}, {"", 0}, {"007", 7}, {" 1", 0},
      {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647},
  };
  for (const auto& c : unsignedCases) EXPECT_EQ(parse_unsigned(c.text), c.value) << c.text;

  const struct {
    const char* text;
    double value;
  } realCases[] = {
      {"1.5-3", 1.5e-3}, {"-2.5", -2.5},    {"1.0D+2", 100.0}, {"3 . 5", 3.5},
      {"1.5E-3", 1.5e-3}, {"2.+4", 2.0e4},  {" -1.25d-1 ", -0.125}, {"+7", 7.0},
      {"abc", 0.0},       {"", 0.0},        {"1.5e+3", 1500.0},
      {"1.00000000000000000000000000000", 1.0},  // 31 characters
      {"1.000000000000000000000000000000", 0.0},  // 32 characters: rejected
      {"1.00000000000000000000000000-1", 0.1},  // 30 + the inserted E
      {"1.000000000000000000000000000-1", 0.0},  // 31 + the inserted E: rejected
      {"1 . 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2", 1.0},  // 31 once the blanks are left out
  };
  for (const auto& c : realCases) EXPECT_DOUBLE_EQ(parse_fixed_field_real(c.text), c.value) << c.text;

  EXPECT_STREQ(int_to_text(-42), "-42");
  const char* text = int_to_text(7);
  int_to_text(123456);
  EXPECT_STREQ(text, "123456") << "the text lives in one static buffer";
}

}  // namespace
