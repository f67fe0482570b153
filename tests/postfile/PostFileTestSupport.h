#pragma once

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/VX_PostFileOut.h"
#include "mesh/io/VX_NoryxText.h"

namespace vxtest {

// A temporary stream whose text a test reads back.
class CapturedStream {
 public:
  CapturedStream() : file(std::tmpfile()) {}
  ~CapturedStream() { std::fclose(file); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  FILE* Stream() const { return file; }
  std::string Text() const {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fseek(file, 0, SEEK_END);
    return text;
  }

 private:
  FILE* file;
};

// The post-file card of the post-file tests (they run below the run object), which the
// post-file types and writers of a test are handed.
inline PostFileOut& test_post_file_card() {
  static PostFileOut card{};
  return card;
}

// The native layout of that card, which converters are handed.
inline VX_NoryxLayout test_noryx_layout() {
  const PostFileOut& out = test_post_file_card();
  return {out.wide, out.post_data_file};
}

// Sets the post-file card of the tests for one test and restores it after; out is that
// card, to hand to the code under test.
class PostFileCard {
 public:
  PostFileCard(int code, int wide, int sufOption = 0) : out(test_post_file_card()), saved(out) {
    out.post_data_file = code;
    out.wide = wide;
    out.suf_option = sufOption;
  }
  ~PostFileCard() { out = saved; }

  PostFileOut& out;

 private:
  PostFileOut saved;
};

// The records of a large result for the writers that store a result before writing it:
// more records than two blocks of the value store hold; ids in runs that rise by one
// across powers of ten from 0, by seven across 10^8 (wider than an eight-column field),
// then at random (falling, negative, large steps) up to the largest int; values of
// every magnitude and sign with zeros, three-digit exponents, subnormals, NaN and
// infinities among them.
struct ResultRecords {
  int components;
  std::vector<int> ids;
  std::vector<double> values;  // components per record

  // Value i of record r as the writers give it: for i = 3 of three components the
  // magnitude.
  double Written(int r, int i) const {
    const double* v = &values[static_cast<size_t>(components) * static_cast<size_t>(r)];
    return i < components ? v[i] : std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
};

inline ResultRecords large_result(int count, int components) {
  ResultRecords records{components, {}, {}};
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-330, 330);
  std::uniform_int_distribution<int> ids(-1000, 100000);
  const double special[] = {0.0,
                            -0.0,
                            9.999995,
                            -1.0000050,
                            1e-310,
                            1e300,
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::infinity()};
  for (int r = 0; r < count; ++r) {
    const int third = count / 3;
    int id = r < third ? r : r < 2 * third ? 99999990 + 7 * (r - third) : ids(random);
    if (r + 1 == count) id = std::numeric_limits<int>::max();
    records.ids.push_back(id);
    for (int k = 0; k < components; ++k) {
      const int pick = (r * components + k) % 97;
      records.values.push_back(pick < 8 ? special[pick]
                                        : mantissa(random) * std::pow(10.0, exponent(random)));
    }
  }
  return records;
}

}  // namespace vxtest
