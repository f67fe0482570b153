#pragma once

#include <cstdint>

class VX_TextBuffer;

// The result blocks of NASTRAN punch output, written by the NASTRAN and ABAQUS post-file
// types: "$" title lines and per entity a data line and a "-CONT-" line, every line
// ending with a running line number ("%8ld"). Each type keeps its own records (its own
// counter and step title).
class VX_PunchRecords {
 public:
  // The line counter restarts at 0 (at the start of every result).
  void ResetCount() { lines = 0; }
  // Keeps the step title "$TIME STEP = <time>" (72 columns) for the next header.
  void StepTitle(double time);
  // Header of an element result block: eight lines, the first `title` followed by 32
  // blanks, the fourth the kind's label.
  void ElementHeader(VX_TextBuffer& text, const char* title, int kind, const char* label);
  // Header of a node result block: seven lines.
  void NodeHeader(VX_TextBuffer& text, int kind, const char* label);
  // Header of a displacement block: six lines, no time line.
  void DisplacementHeader(VX_TextBuffer& text, const char* label);
  // The data line (id, "G", values 1 to 3) and the "-CONT-" line (values 4 to 6); a
  // value past count is written as 0.0, values past the sixth are not written.
  void Values(VX_TextBuffer& text, int id, int count, const double* values);
  // The values d1, d2, d3, 0, 0, 0.
  void Displacement(VX_TextBuffer& text, int id, const double* d);

 private:
  // The next line number and the line end.
  void Number(VX_TextBuffer& text);
  // text, blanks up to column 72 (none when it is longer), the number.
  void Padded(VX_TextBuffer& text, const char* prefix, const char* label);

  int64_t lines = 0;
  char title[80] = "";
};
