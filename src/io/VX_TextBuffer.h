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

  // The widest field Int and Exp accept.
  static constexpr int maxField = 64;
  // The room PutInt and PutExp need after out: the widest field, and the slack of the
  // blanks the integer writer puts in whole blocks.
  static constexpr size_t fieldRoom = maxField + 16;
  // The largest room Claim may ask for; every buffer holds at least this much.
  static constexpr size_t maxClaim = 2 * maxField;

  // Writes Int's and Exp's field at out (width 0 to maxField, fieldRoom characters of
  // room) and returns the end of the field: for writers that put whole lines in place.
  static char* PutInt(char* out, long long value, int width);
  static char* PutExp(char* out, double value, int width, int precision);

  // Room for n <= maxClaim characters after the pending text (the text goes to the
  // stream first when the buffer is too full). The caller writes at most n characters
  // from the pointer returned and passes the end of what it wrote to Commit, with no
  // other call of the buffer in between.
  char* Claim(size_t n) {
    Reserve(n);
    return data.get() + used;
  }
  void Commit(const char* end) { used = static_cast<size_t>(end - data.get()); }

 private:
  void Reserve(size_t n) {
    if (used + n > capacity) Flush();
  }

  std::unique_ptr<char[]> data;
  size_t capacity;
  size_t used = 0;
  FILE* target = nullptr;
};
