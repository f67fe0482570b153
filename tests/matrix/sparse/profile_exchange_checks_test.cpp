/*
 * Pins down which matrix profiles received from another process pass: first the row-head count
 * against the dimension, then the heads against the column count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "matrix/sparse/VX_ProfileExchange.h"
#include "support/JobStop.h"

namespace {

TEST(ReceivedProfileChecks, RowHeadCountMustMatchTheDimension) {
  check_received_row_head_count(0, 0, 1);  // no profile
  // Zero rows pass with no heads or one; 5 rows need 6, since the last head closes the last row.
  check_received_row_head_count(0, 1, 1);
  check_received_row_head_count(5, 6, 1);
  EXPECT_STOP(check_received_row_head_count(5, 0, 2), 1, "process 2 .*row-head count");
  EXPECT_STOP(check_received_row_head_count(5, 5, 2), 1, "row-head count");
  EXPECT_STOP(check_received_row_head_count(0, 4, 2), 1, "row-head count");
}

TEST(ReceivedProfileChecks, RowHeadsAndColumnCountMustDescribeOneProfile) {
  struct Case {
    std::vector<unsigned long long> heads;
    int columns;
    bool sound;
  };
  // Spare columns are fine, such as 5 for a last head of 3, but missing ones are not. The head
  // 4294967296 is 2^32, which cut to 32 bits would read as 0.
  const Case cases[] = {
      {{}, 0, true},           {{0}, 0, true},       {{0, 1, 3, 3}, 3, true},
      {{0, 1, 3}, 5, true},    {{0, 1, 3}, 2, false}, {{0, 2, 1}, 2, false},
      {{1, 2}, 2, false},      {{0, 4294967296ull}, 2147483647, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heads.size() << " heads, " << c.columns << " columns");
    const auto check = [&c] {
      check_received_profile(c.heads.data(), static_cast<int>(c.heads.size()), c.columns, 3);
    };
    if (c.sound) {
      check();
    } else {
      EXPECT_STOP(check(), 1, "matrix profile received from process 3 is not sound");
    }
  }
}

}  // namespace
