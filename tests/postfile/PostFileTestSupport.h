#pragma once

#include <cstdio>
#include <string>

#include "io/VX_PostFileOut.h"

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

// Sets the post-file card for one test and restores it after.
class PostFileCard {
 public:
  PostFileCard(int code, int wide, int sufOption = 0) : saved(post_file_out) {
    post_file_out.post_data_file = code;
    post_file_out.wide = wide;
    post_file_out.suf_option = sufOption;
  }
  ~PostFileCard() { post_file_out = saved; }

 private:
  PostFileOut saved;
};

}  // namespace vxtest
