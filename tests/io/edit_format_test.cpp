#include <gtest/gtest.h>

#include "io/VX_EditFormat.h"

namespace {

// Node lines in the edit formats of GRID headers: the fields are cut by their widths,
// not by blanks, and a real without a point takes its decimals from the format. Each
// coordinate's unit is one in its last written digit (what its rounding is bounded
// by); a zero written with an exponent is exact.
TEST(EditFormat, NodeLinesOfEachFormatReadTheirFields) {
  const struct {
    const char* format;
    const char* line;
    int id;
    double xyz[3];
    double unit[3];
  } cases[] = {
      {"(I8,3E14.5)",
       "      12   1.50000E-01  -2.00000E+00   3.00000E-03\n",
       12,
       {0.15, -2.0, 0.003},
       {1e-6, 1e-5, 1e-8}},
      {"(I10,3E16.8)",
       "1234567890  1.50000000E-01 -2.00000000E+00  3.00000000E-03",
       1234567890,
       {0.15, -2.0, 0.003},
       {1e-9, 1e-8, 1e-11}},
      {"(2X,I6,3F12.4)",
       "99   123      1.5000     -2.0000      0.0030\r\n",
       123,
       {1.5, -2.0, 0.003},
       {1e-4, 1e-4, 1e-4}},
      {"(i8, 3e14.5)",
       "       7         15000             2         -3.D1",
       7,
       {0.15, 2e-5, -30.0},
       {1e-5, 1e-5, 10.0}},
      {"(I8,E14.5,2F14.5)",
       "       1         1.5-3           2.5             0",
       1,
       {0.0015, 2.5, 0.0},
       {1e-4, 0.1, 1e-5}},
      {"(I8,3E14.5)",
       "       3   0.00000E+00  -0.00000E-03               ",
       3,
       {0.0, 0.0, 0.0},
       {0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    VX_EditFormat format;
    ASSERT_TRUE(format.Parse(c.format));
    int id = 0;
    double xyz[3] = {9, 9, 9};
    double unit[3] = {9, 9, 9};
    ASSERT_TRUE(format.ReadNode(c.line, &id, xyz, unit)) << c.line;
    EXPECT_EQ(id, c.id);
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(xyz[k], c.xyz[k]) << k;
      EXPECT_DOUBLE_EQ(unit[k], c.unit[k]) << k;
    }
  }
}

TEST(EditFormat, FormatsAndLinesThatDoNotFit) {
  VX_EditFormat format;
  for (const char* bad : {"I8,3E14.5", "(I8,2E14.5)", "(3E14.5,I8)", "(I8,3E14.5,I2)", "(I8,3Q14)",
                          "(I,3E14.5)", "()"}) {
    EXPECT_FALSE(format.Parse(bad)) << bad;
  }
  ASSERT_TRUE(format.Parse("(I8,3E14.5)"));
  int id = 0;
  double xyz[3];
  for (const char* line :
       {"       x   1.00000E+00   1.00000E+00   1.00000E+00",
        "       1   1.0000OE+00   1.00000E+00   1.00000E+00", "       1   1.00000E+00",
        "     1.5   1.00000E+00   1.00000E+00   1.0"}) {
    EXPECT_FALSE(format.ReadNode(line, &id, xyz)) << line;
  }
}

}  // namespace
