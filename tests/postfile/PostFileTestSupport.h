#pragma once

#include <cstdio>
#include <string>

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

}  // namespace vxtest
