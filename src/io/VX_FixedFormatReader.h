#pragma once

#include <cstdio>

class VX_TextFile;

// Reads a text file line by line into a fixed buffer (without the line end), and
// numbers straight from its stream. Lines made on Windows read like the same lines
// with "\n" ends: a "\r" before the line end is dropped. The file object belongs to
// the caller; the reader opens it on construction and closes it on destruction.
class VX_FixedFormatReader {
 public:
  static constexpr int kLineLength = 499;  // longest line; a longer one reads as several

  // Opens the file (not null) for reading; a file that cannot be opened stops the job.
  explicit VX_FixedFormatReader(VX_TextFile* pFile);
  virtual ~VX_FixedFormatReader();
  VX_FixedFormatReader(const VX_FixedFormatReader&) = delete;
  VX_FixedFormatReader& operator=(const VX_FixedFormatReader&) = delete;

  // Reads the next line (at most kLineLength characters) into lineBuffer and returns
  // currentLine: the buffer, or null at the end of the file.
  char* ReadLine();
  // Reads an int from the stream as "%d" does (white space, line ends included, is
  // skipped first). Returns 1 with the value, 0 when the next text is not an int (the
  // offending character stays unread), EOF at the end of the file.
  int ScanInt(int* value);
  // Skips the stream up to and including the next line end.
  void SkipRestOfLine();
  // Skips as SkipRestOfLine does; returns whether the text skipped begins, after blanks,
  // with a number (see BeginsWithNumber).
  bool SkipRestOfLineBeginningWithNumber();
  // Whether text begins, after blanks, tabs and a carriage return, with a number: a
  // digit, or a sign or point before one. Other text (a comment) does not.
  static bool BeginsWithNumber(const char* text);
  // Number of the line the stream is in (1-based).
  int StreamLine() const { return lineCount + 1; }

  VX_TextFile* file;
  FILE* stream;
  char lineBuffer[504];
  int column = 0;
  int lineCount = 0;  // line ends read so far
  int lastLine = 0;   // number of the line last read by ReadLine
  const char* endMarker = "      -1";
  char* currentLine = nullptr;
};

// The fixed-format reader of the native (Noryx) files.
class VX_NoryxReader : public VX_FixedFormatReader {
 public:
  using VX_FixedFormatReader::VX_FixedFormatReader;
};
