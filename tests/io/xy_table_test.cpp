/*
 * Feeds small card texts to the table reader and checks the resulting table, its echo in the check
 * output and the point lookup. Each test opens its text through the fixture and reads a stated
 * number of points. The failure tests expect a stop and then compare what the check output holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io/VX_CardInput.h"
#include "io/xy_table.h"
#include "support/CardErrorPattern.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

// Lets the smart pointer release a table through free_xy_table; unique_ptr skips the call for a
// null pointer.
struct TableDeleter {
  void operator()(xy_table* t) const { free_xy_table(t); }
};
using TablePtr = std::unique_ptr<xy_table, TableDeleter>;

using XyTableTest = vxtest::CardFileTest;

TEST_F(XyTableTest, ReadsPointsEchoesThemAndAcceptsEqualAbscissae) {
  // Five data lines follow the comment but only four are asked for, so "next card" must stay out
  // of the echo and the card count.
  VX_TextFile* file = Open("* comment\n 0 10\n1 20\r\n1 30\n2.0 50.0\nnext card\n");
  TablePtr t(read_xy_table(file, 7, 4, "* X * Y *\n"));
  EXPECT_EQ(Check(), "* X * Y *\n 0 10\n1 20\n1 30\n2.0 50.0\n");
  EXPECT_EQ(file->cardCount, 4);
  ASSERT_EQ(t->count, 4);
  EXPECT_EQ(t->id, 7);
  const double x[] = {0, 1, 1, 2};
  const double y[] = {10, 20, 30, 50};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->x[k], x[k]);
    EXPECT_EQ(t->y[k], y[k]);
  }
}

TEST_F(XyTableTest, ValueInterpolatesGivesTheSlopeAndRemembersTheInterval) {
  TablePtr t(read_xy_table(Open("0 10\n1 20\n1 30\n2 50\n"), 1, 4, nullptr));
  struct Case {
    double x;
    int intervalBefore;
    double value, slope;
    int intervalAfter;
  };
  // Interval k spans points k-1 and k, counted from 0. For x = 1.5 interval 3 runs from (1, 30) to
  // (2, 50), giving 30 + 0.5 * 20 = 40.
  const Case cases[] = {
      {0.5, 0, 15, 10, 1},    // first segment, remembered value below 1 taken as 1
      {1.5, 1, 40, 20, 3},    // searched upwards over the zero-width segment
      {3.0, 3, 70, 20, 3},    // extrapolated with the last segment
      {-1.0, 9, 0, 10, 1},    // extrapolated with the first, searched downwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    int interval = c.intervalBefore;
    // No case expects -1, so a slope left unwritten fails.
    double slope = -1;
    EXPECT_DOUBLE_EQ(xy_table_value(t.get(), interval, c.x, &slope), c.value);
    EXPECT_DOUBLE_EQ(slope, c.slope);
    EXPECT_EQ(interval, c.intervalAfter);
  }
  int interval = 1;
  EXPECT_DOUBLE_EQ(xy_table_value(t.get(), interval, 0.25, nullptr), 12.5);
}

TEST_F(XyTableTest, DecreasingAbscissaIsACardErrorAtItsCard) {
  struct Case {
    const char* cards;
    int count;
    int card;
    int line;  // in the file, comments counted
  };
  const Case cases[] = {
      {"0 1\n2 1\n1 1\n", 3, 3, 3},
      {"5 1\n* comment\n4.999 1\n", 2, 2, 3},
      {"0 1\nnan 2\n3 3\n", 3, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    VX_TextFile* file = Open(c.cards);
    EXPECT_STOP(read_xy_table(file, 1, c.count, nullptr), 1, "^Error in card No\\.");
    const std::string check = Check();
    EXPECT_TRUE(vxtest::contains_match(check, vxtest::card_error_pattern(c.card) + "$")) << check;
    EXPECT_NE(check.find(" Line " + std::to_string(c.line) + " of file input"), std::string::npos);
  }
}

TEST_F(XyTableTest, MissingPointIsInsufficientInput) {
  VX_TextFile* file = Open("0 1\n1 2\n");
  const std::string message =
      "input is insufficient.\n File input ends at line 2 before a further line of the card \"* "
      "T *\".\n";
  EXPECT_STOP(read_xy_table(file, 1, 3, "* T *\n"), 1, "^input is insufficient\\.\n File input");
  // Points read before the input ran out stay echoed ahead of the message.
  EXPECT_EQ(Check(), "* T *\n0 1\n1 2\n" + message);
}

}  // namespace
