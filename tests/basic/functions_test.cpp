/*
 * Checks linear interpolation in a table of x and y, including extrapolation past both ends, and
 * the interval index that is kept between calls as a starting point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "basic/VX_Functions.h"

namespace {

TEST(LinearInterpolation, ValuesSlopesAndTheRememberedInterval) {
  const double xs[] = {0.0, 1.0, 3.0, 3.0, 4.0};
  const double ys[] = {0.0, 2.0, 6.0, 10.0, 11.0};
  // Interval k spans xs[k-1] to xs[k]. For x = 2 the search ends in interval 2 from starts 1 and
  // 4, with slope (6 - 2) / (3 - 1) = 2 and value 2 + 2 * 1 = 4. Between the repeated 3.0 entries
  // interval 3 has no width, so the slope is 0 instead of a division by zero.
  const struct {
    double x;
    int start;
    double value;
    double slope;
    int interval;
  } cases[] = {
      {0.5, 1, 1.0, 2.0, 1},    {2.0, 1, 4.0, 2.0, 2},    {2.0, 4, 4.0, 2.0, 2},
      {-1.0, 3, -2.0, 2.0, 1},  {5.0, 1, 12.0, 1.0, 4},   {3.5, 0, 10.5, 1.0, 4},
      {1.0, 1, 2.0, 2.0, 1},    {0.5, 99, 1.0, 2.0, 1},   {3.0, 3, 6.0, 0.0, 3},
  };
  for (const auto& c : cases) {
    int interval = c.start;
    double slope = -1.0;
    const double value = linear_interpolation(5, xs, ys, c.x, interval, &slope);
    EXPECT_DOUBLE_EQ(value, c.value) << c.x << " from " << c.start;
    EXPECT_DOUBLE_EQ(slope, c.slope) << c.x << " from " << c.start;
    EXPECT_EQ(interval, c.interval) << c.x << " from " << c.start;
    EXPECT_FALSE(std::isnan(value));
  }
  int interval = 1;
  EXPECT_DOUBLE_EQ(linear_interpolation(5, xs, ys, 3.9, interval, nullptr), 10.9);
  EXPECT_EQ(interval, 4);
  EXPECT_DOUBLE_EQ(linear_interpolation(1, xs, ys, 7.0, interval, nullptr), 0.0);
}

}  // namespace
