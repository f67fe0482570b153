#pragma once

#include <cstdint>

#include "postfile/types/VX_TextPostFileType.h"

// The result blocks of NASTRAN punch output, shared by the NASTRAN and ABAQUS types:
// "$" title lines and per entity a data line (id, "G", values 1 to 3) and a "-CONT-"
// line (values 4 to 6), every line ending with a running line number ("%8ld") that
// ResetRecordCount sets back to 0 at the start of each result. WriteStepTitle keeps the
// line "$TIME STEP = <time>" (72 columns) for the next header. Each object keeps its own
// counter and step title; the two types differ only in the title line of an element
// block. Blocks end without an end line.
class VX_PunchPostFileType : public VX_TextPostFileType {
 public:
  void WriteStepTitle(FILE* stream, int step, int kind, double time) override;
  // Seven lines.
  void BeginNodeResults(FILE* stream, int step, int kind, double time, const char* label,
                        int components) override;
  // A value past count is written as 0.0; values past the sixth are not written.
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  // Six lines, no time line.
  void BeginDisplacementResults(FILE* stream, int step, int kind, double time, const char* label,
                                int components) override;
  // The values d1, d2, d3, 0, 0, 0.
  void WriteDisplacement(FILE* stream, int id, const double* d) override;
  // Eight lines, the first the type's element title followed by 32 blanks.
  void BeginElementResults(FILE* stream, int step, int kind, double time, const char* label,
                           int components) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;
  void ResetRecordCount() override;

 protected:
  VX_PunchPostFileType(const VX_PostFileTraits& traits, const char* elementTitle,
                       const PostFileOut& out)
      : VX_TextPostFileType(traits, out), elementTitle(elementTitle) {}

 private:
  // The data line and the "-CONT-" line of one entity.
  void Values(FILE* stream, int id, int count, const double* values);
  // The next line number and the line end.
  void Number(VX_TextBuffer& text);
  // prefix and label, blanks up to column 72 (none when longer), the number.
  void Padded(VX_TextBuffer& text, const char* prefix, const char* label);

  const char* elementTitle;
  int64_t lines = 0;
  char title[80] = "";
};
