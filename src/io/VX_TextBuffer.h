#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

// Formats fixed-width text into a large buffer and hands it to its stream in few large
// writes, for the writers of big result and mesh files. Numbers come out exactly as
// printf's "%*d" and "%*.*e" (in the C locale) give them, without parsing a format per
// field. The text goes to the stream on Flush, when the buffer is full, and before text
// for another stream is taken; whoever else writes to the same stream must Flush first.
class VX_TextBuffer {
 public:
  explicit VX_TextBuffer(size_t capacity = size_t(1) << 20);
  // The one buffer of the process's large text files (the post files and the native
  // mesh files), bound to the stream.
  static VX_TextBuffer& Shared(FILE* stream);
  VX_TextBuffer(const VX_TextBuffer&) = delete;
  VX_TextBuffer& operator=(const VX_TextBuffer&) = delete;

  // Directs the following text to stream, flushing what is pending for another one.
  void Bind(FILE* stream) {
    if (stream != target) {
      Flush();
      target = stream;
    }
  }
  // Writes the pending text to the bound stream.
  void Flush();
  // Pending characters.
  size_t Pending() const { return used; }

  void Text(const char* text);
  void Char(char c) {
    Reserve(1);
    data[used++] = c;
  }
  // "%*d".
  void Int(long long value, int width);
  // "%*.*e".
  void Exp(double value, int width, int precision);

 private:
  void Reserve(size_t n) {
    if (used + n > capacity) Flush();
  }
  void Pad(const char* text, size_t length, int width);

  std::unique_ptr<char[]> data;
  size_t capacity;
  size_t used = 0;
  FILE* target = nullptr;
};
