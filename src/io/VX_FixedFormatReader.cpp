#include "io/VX_FixedFormatReader.h"

#include <climits>
#include <cstring>

#include "basic/VX_Check.h"
#include "io/VX_File.h"

// Construction checks the file object before anything else, so that a missing one is
// reported from here.
VX_FixedFormatReader::VX_FixedFormatReader(VX_TextFile* pFile)
    : file(pFile), stream(nullptr) {
  VX_CHECK(pFile);
  stream = file->Open("r");
  lineBuffer[0] = '\0';
}

VX_FixedFormatReader::~VX_FixedFormatReader() { file->Close(); }

char* VX_FixedFormatReader::ReadLine() {
  if (!std::fgets(lineBuffer, kLineLength + 1, stream)) {
    currentLine = nullptr;
    return nullptr;
  }
  size_t length = std::strlen(lineBuffer);
  bool ended = length > 0 && lineBuffer[length - 1] == '\n';
  if (ended) {
    --length;
  } else if (length == kLineLength) {
    // A line of exactly the longest length: its line end is the next character.
    const int c = getc_unlocked(stream);
    if (c == '\n') {
      ended = true;
    } else if (c != EOF) {
      ungetc(c, stream);
    }
  }
  lastLine = lineCount + 1;
  if (ended) ++lineCount;
  if (length > 0 && lineBuffer[length - 1] == '\r') --length;
  lineBuffer[length] = '\0';
  column = 0;
  currentLine = lineBuffer;
  return currentLine;
}

int VX_FixedFormatReader::ScanInt(int* value) {
  int c = getc_unlocked(stream);
  while (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
    if (c == '\n') ++lineCount;
    c = getc_unlocked(stream);
  }
  if (c == EOF) return EOF;
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = getc_unlocked(stream);
  if (c < '0' || c > '9') {
    if (c != EOF) ungetc(c, stream);
    return 0;
  }
  // Accumulated as a negative number, whose range holds INT_MIN too.
  long long v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 - (c - '0');
    if (v < -static_cast<long long>(INT_MAX) - 1) return 0;
    c = getc_unlocked(stream);
  }
  // A blank after the number may stay consumed; a line end must stay for
  // SkipRestOfLine, and anything else for the next scan.
  if (c != EOF && c != ' ' && c != '\t' && c != '\r') ungetc(c, stream);
  if (!negative && v < -static_cast<long long>(INT_MAX)) return 0;
  *value = static_cast<int>(negative ? v : -v);
  return 1;
}

void VX_FixedFormatReader::SkipRestOfLine() {
  int c = getc_unlocked(stream);
  while (c != EOF && c != '\n') c = getc_unlocked(stream);
  if (c == '\n') ++lineCount;
}

bool VX_FixedFormatReader::SkipRestOfLineBeginningWithNumber() {
  // The first characters after the blanks decide; the rest is skipped unseen.
  char head[4] = {};
  int n = 0;
  int c = getc_unlocked(stream);
  while (c == ' ' || c == '\t' || c == '\r') c = getc_unlocked(stream);
  while (c != EOF && c != '\n') {
    if (n < 3) head[n++] = static_cast<char>(c);
    c = getc_unlocked(stream);
  }
  if (c == '\n') ++lineCount;
  return BeginsWithNumber(head);
}

bool VX_FixedFormatReader::BeginsWithNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (*p == '+' || *p == '-') ++p;
  if (*p == '.') ++p;
  return digit(*p);
}
