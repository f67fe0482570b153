/*
 * Writes punch-style result blocks as fixed-column lines: 72 columns of text, for most lines, and
 * then a running line number in 8 more. A Begin call writes the block's title lines, and the value
 * calls then add two lines per entity through Values. All of these lines take their number from
 * one counter, so ResetRecordCount has to come before the header of a result and the order of
 * calls fixes the numbering. WriteStepTitle writes nothing to the stream; it only stores the time
 * line that the element and node headers copy, so it has to run before them.
 */
#include "postfile/types/VX_PunchPostFileType.h"

#include <cstdio>
#include <cstring>

#include "io/VX_TextBuffer.h"

namespace {

// The kind's label, blank-padded to 24 characters ("" for the unused kinds 15 and 16).
const char* kind_label(int kind) {
  switch (kind) {
    case 1:
    case 2:
      return "$CURRENT                ";
    case 3:
    case 4:
      return "$MAGNETIC               ";
    case 5:
      return "$MAGNETIZATION          ";
    case 6:
    case 7:
      return "$LORENTZ FORCE          ";
    case 8:
    case 9:
      return "$NODAL FORCE            ";
    case 10:
      return "$DISPLACEMENT           ";
    case 11:
    case 12:
      return "$SURFACE CURRENT        ";
    case 13:
      return "$HEAT                   ";
    case 14:
      return "$SURFACE HEAT           ";
    case 15:
    case 16:
      return "";
    case 17:
    case 18:
      return "$ELECTRIC               ";
    case 19:
      return "$IRON_LOSS              ";
    default:
      return "$                       ";
  }
}

// `count` blanks.
void blanks(VX_TextBuffer& text, int count) {
  for (int k = 0; k < count; ++k) text.Char(' ');
}

}  // namespace

// The static buffer is built at the first call and is one for all objects of the type, so each
// call binds it to the stream at hand before any text is added.
VX_TextBuffer& VX_PunchPostFileType::Text(FILE* stream) {
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}

void VX_PunchPostFileType::Flush(FILE* stream) { Text(stream).Flush(); }

void VX_PunchPostFileType::EndNodeBlock(FILE* stream) { Flush(stream); }

void VX_PunchPostFileType::EndResultBlock(FILE* stream) { Flush(stream); }

void VX_PunchPostFileType::FlushResult(FILE* stream, int, const char*, int, int, double) {
  Flush(stream);
}

void VX_PunchPostFileType::ResetRecordCount() { lines = 0; }

// The counter is raised before it is written, so the first line after a reset carries 1. Every
// line has to end here, or the numbers that follow no longer match the line count.
void VX_PunchPostFileType::Number(VX_TextBuffer& text) {
  text.Int(++lines, 8);
  text.Char('\n');
}

// With the 12 characters of "$SUBTITLE = " and a label of 20, 40 blanks follow and the number
// fills columns 73 to 80. A longer text is not cut: the blank count turns negative, the loop
// writes none, and the number moves right.
void VX_PunchPostFileType::Padded(VX_TextBuffer& text, const char* prefix, const char* label) {
  text.Text(prefix);
  text.Text(label);
  blanks(text, 72 - static_cast<int>(std::strlen(prefix) + std::strlen(label)));
  Number(text);
}

// The 13 characters of the prefix, 13 of the time and 46 blanks make 72, which fits the 80 of
// title with its terminator. Until the first call title is empty, and a header's time line is then
// its number alone.
void VX_PunchPostFileType::WriteStepTitle(FILE*, int, int, double time) {
  std::snprintf(title, sizeof title, "$TIME STEP = %13.5e%46s", time, " ");
}

void VX_PunchPostFileType::BeginElementResults(FILE* stream, int, int kind, double,
                                               const char* label, int) {
  VX_TextBuffer& text = Text(stream);
  text.Text(elementTitle);
  blanks(text, 32);
  Number(text);
  Padded(text, "$SUBTITLE = ", label);
  text.Text("$LABEL");
  blanks(text, 66);
  Number(text);
  // The 24 characters of a label and 48 blanks make the 72 columns; for kinds 15 and 16 the label
  // is empty and the number starts at column 49.
  text.Text(kind_label(kind));
  blanks(text, 48);
  Number(text);
  Padded(text, "$REAL OUTPUT", "");
  Padded(text, "$SUBCASE ID = 1", "");
  Padded(text, "$ELEMENT TYPE = 0", "");
  text.Text(title);
  Number(text);
}

void VX_PunchPostFileType::BeginNodeResults(FILE* stream, int, int kind, double,
                                            const char* label, int) {
  VX_TextBuffer& text = Text(stream);
  text.Text("$TITLE = MAGNETIC ANALYSIS BY VORIXFIELD");
  blanks(text, 32);
  Number(text);
  Padded(text, "$SUBTITLE = ", label);
  text.Text("$LABEL");
  blanks(text, 63);
  Number(text);
  // No blanks follow the label here, so the number stands in columns 25 to 32, unlike in the
  // element header.
  text.Text(kind_label(kind));
  Number(text);
  Padded(text, "$REAL OUTPUT", "");
  Padded(text, "$SUBCASE ID = 1", "");
  text.Text(title);
  Number(text);
}

void VX_PunchPostFileType::BeginDisplacementResults(FILE* stream, int, int, double,
                                                    const char* label, int) {
  VX_TextBuffer& text = Text(stream);
  Padded(text, "$TITLE ", label);
  Padded(text, "$SUBTITLE", "");
  text.Text("$LABEL");
  blanks(text, 63);
  Number(text);
  Padded(text, "$REAL OUTPUT", "");
  Padded(text, "$SUBCASE ID = 1", "");
  Padded(text, "$DISPLACEMENT           ", "");
}

void VX_PunchPostFileType::WriteElementValues(FILE* stream, int id, int count,
                                              const double* values, int) {
  Values(stream, id, count, values);
}

void VX_PunchPostFileType::WriteNodeValues(FILE* stream, int id, int count,
                                           const double* values) {
  Values(stream, id, count, values);
}

// Both lines open with 24 columns (id 12 and "G" 12, or the "-CONT-" text) and add three fields of
// 16, which gives 72 before the number. The test against count also keeps the loop from reading
// past the caller's array: with count 1, only values[0] is read and five zeros follow.
void VX_PunchPostFileType::Values(FILE* stream, int id, int count, const double* values) {
  VX_TextBuffer& text = Text(stream);
  text.Int(id, 12);
  text.Text("           G");
  for (int k = 0; k < 6; ++k) {
    if (k == 3) text.Text("-CONT-                  ");
    text.Exp(k < count ? values[k] : 0.0, 16, 5);
    if (k == 2 || k == 5) Number(text);
  }
}

void VX_PunchPostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  Values(stream, id, 3, d);
}
