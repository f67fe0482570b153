#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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
    for (long long id : {0LL, 7LL, 10LL, -12LL, 99LL, 100LL, 12345678LL, 123456789012LL,
                         std::numeric_limits<long long>::max(),
                         std::numeric_limits<long long>::min()}) {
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

// Integer fields written in place: every digit count on both sides of its power of
// ten, the 32-bit limits, signs, fields narrower and wider than the number, and a small
// buffer that fills in the middle of fields.
TEST(TextBuffer, IntegerFieldsMatchPrintfAtEveryDigitCount) {
  std::vector<long long> ids = {0, -1, 4294967295LL, 4294967296LL, -4294967295LL, -4294967296LL,
                                std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min(),
                                std::numeric_limits<long long>::min() + 1};
  long long power = 1;
  for (int digits = 1; digits <= 18; ++digits) {
    power *= 10;
    for (long long id : {power - 1, power, power + 1}) {
      ids.push_back(id);
      ids.push_back(-id);
    }
  }
  FILE* file = std::tmpfile();
  std::string expected;
  {
    VX_TextBuffer buffer(200);
    buffer.Bind(file);
    for (long long id : ids) {
      for (int width : {0, 1, 2, 8, 12, 19, 20, 21, 64}) {
        buffer.Int(id, width);
        char text[80];
        std::snprintf(text, sizeof text, "%*lld", width, id);
        expected += text;
      }
    }
    buffer.Flush();
  }
  EXPECT_EQ(file_text(file), expected);
  std::fclose(file);
}

// Every precision from 1 to 17 over the whole range of magnitudes, and values a few
// units in the last place from a rounding tie of the printed digits (decimal ties such
// as 1.234565 are not exact doubles, so their neighbours round either way), match printf.
TEST(TextBuffer, ScientificFieldsMatchPrintfAtEveryPrecisionAndNearTies) {
  std::vector<double> values = {1e-280,
                                1e280,
                                9.999999999999999e279,
                                1.0000000000000002e-280,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                0.5,
                                1e22,
                                1e23,
                                5e-324};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> binary(-1074, 1023);
  for (int k = 0; k < 3000; ++k) {
    const double v = std::ldexp(mantissa(random), binary(random));
    values.push_back(k % 2 ? -v : v);
  }
  // Powers of ten and their neighbours, where the decimal exponent changes.
  for (int e = -300; e <= 300; e += 7) {
    const double p = std::stod("1e" + std::to_string(e));
    values.insert(values.end(), {std::nextafter(p, 0.0), p, -std::nextafter(p, 1e308)});
  }
  std::uniform_int_distribution<long long> digits(100000, 999999);
  std::uniform_int_distribution<int> decimal(-40, 40);
  for (int k = 0; k < 1000; ++k) {
    // n.5 times a power of ten for six printed digits, and its neighbours.
    const double tie =
        (static_cast<double>(digits(random)) + 0.5) * std::pow(10.0, decimal(random) - 5);
    double v = tie;
    for (int step = 0; step < 3; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 7; ++step, v = std::nextafter(v, 1e300)) values.push_back(v);
  }

  FILE* file = std::tmpfile();
  std::string expected;
  {
    VX_TextBuffer buffer(4096);
    buffer.Bind(file);
    for (double v : values) {
      for (int precision = 1; precision <= 17; ++precision) {
        buffer.Exp(v, precision + 8, precision);
        expected += printf_text("%*.*e", precision + 8, precision, v);
      }
      buffer.Char('\n');
      expected += '\n';
    }
    buffer.Flush();
  }
  EXPECT_EQ(file_text(file), expected);
  std::fclose(file);
}

// Fields written in place for a large random sample, at the fields of the result writers
// and the mesh files: each is printf's. Half the values are random bit patterns (every
// exponent, subnormals, NaNs with payloads and infinities), half lie between 2^-140 and
// 2^140, where results lie.
TEST(TextBuffer, FieldsInPlaceMatchPrintfForALargeRandomSample) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> exponent(-140, 140);
  const int layouts[][2] = {{13, 5}, {14, 5}, {16, 8}, {17, 8}, {23, 15}, {12, 3}, {18, 9}};
  char field[VX_TextBuffer::fieldRoom];
  char text[128];
  int mismatches = 0;
  const auto compare = [&](const char* end) {
    if (std::string(field, static_cast<size_t>(end - field)) == text) return;
    ADD_FAILURE() << std::string(field, static_cast<size_t>(end - field)) << " != " << text;
    ++mismatches;
  };
  for (int k = 0; k < 200000 && mismatches < 10; ++k) {
    const uint64_t bits = random();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    if (k % 2) value = std::ldexp(mantissa(random), exponent(random));
    for (const auto& layout : layouts) {
      std::snprintf(text, sizeof text, "%*.*e", layout[0], layout[1], value);
      compare(VX_TextBuffer::PutExp(field, value, layout[0], layout[1]));
    }
    const long long id = static_cast<long long>(bits) >> (bits % 64);
    for (int width : {0, 8, 12}) {
      std::snprintf(text, sizeof text, "%*lld", width, id);
      compare(VX_TextBuffer::PutInt(field, id, width));
    }
  }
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
