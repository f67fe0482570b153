#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "io/VX_TextBuffer.h"

namespace {

std::string file_text(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fseek(file, 0, SEEK_END);
  return text;
}

std::string printf_text(const char* format, int width, int precision, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, width, precision, value);
  return text;
}

// Every field is what printf gives for the same width and precision: rounding ties,
// signed zeros, NaN and infinities, three-digit exponents, subnormals.
TEST(TextBuffer, FieldsMatchPrintfExactly) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                2.5,
                                0.125,
                                1.0000050,
                                1.0000150,
                                9.999995,
                                9.9999950000001,
                                1e100,
                                -1.5e-100,
                                4.9e-324,
                                2.2250738585072014e-308,
                                123456789.0,
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int k = 0; k < 2000; ++k) values.push_back(std::ldexp(mantissa(random), exponent(random)));
  const int layouts[][2] = {{13, 5}, {14, 5}, {16, 8}, {17, 8}, {23, 15}, {12, 3}, {18, 9}, {0, 5}};

  FILE* file = std::tmpfile();
  std::string expected;
  {
    VX_TextBuffer buffer(4096);
    buffer.Bind(file);
    for (double v : values) {
      for (const auto& layout : layouts) {
        buffer.Exp(v, layout[0], layout[1]);
        expected += printf_text("%*.*e", layout[0], layout[1], v);
      }
      buffer.Char('\n');
      expected += '\n';
    }
    for (long long id : {0LL, 7LL, -12LL, 12345678LL, 123456789012LL}) {
      for (int width : {0, 5, 8, 12}) {
        buffer.Int(id, width);
        char text[64];
        std::snprintf(text, sizeof text, "%*lld", width, id);
        expected += text;
      }
    }
    buffer.Flush();
  }
  EXPECT_EQ(file_text(file), expected);
  std::fclose(file);
}

// Text for one stream reaches it before text for another is taken, so two streams
// written in turn each get their own text in order.
TEST(TextBuffer, SwitchingStreamsHandsOverThePendingText) {
  FILE* a = std::tmpfile();
  FILE* b = std::tmpfile();
  VX_TextBuffer buffer(256);
  buffer.Bind(a);
  buffer.Text("first ");
  buffer.Bind(b);
  EXPECT_EQ(file_text(a), "first ");
  buffer.Text("other");
  buffer.Bind(a);
  buffer.Text("second");
  buffer.Flush();
  EXPECT_EQ(file_text(a), "first second");
  EXPECT_EQ(file_text(b), "other");
  std::fclose(a);
  std::fclose(b);
}

}  // namespace
