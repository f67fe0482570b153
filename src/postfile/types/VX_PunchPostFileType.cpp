#include "postfile/types/VX_PunchPostFileType.h"

#include <cstdio>
#include <cstring>

#include "io/VX_TextBuffer.h"

namespace {

// `count` blanks.
void blanks(VX_TextBuffer& text, int count) {
  for (int k = 0; k < count; ++k) text.Char(' ');
}

}  // namespace

void VX_PunchPostFileType::ResetRecordCount() { lines = 0; }

void VX_PunchPostFileType::Number(VX_TextBuffer& text) {
  text.Int(++lines, 8);
  text.Char('\n');
}

void VX_PunchPostFileType::Padded(VX_TextBuffer& text, const char* prefix, const char* label) {
  text.Text(prefix);
  text.Text(label);
  blanks(text, 72 - static_cast<int>(std::strlen(prefix) + std::strlen(label)));
  Number(text);
}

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
  text.Text(post_kind_names(kind).punch);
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
  text.Text(post_kind_names(kind).punch);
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

void VX_PunchPostFileType::Values(FILE* stream, int id, int count, const double* values) {
  VX_TextBuffer& text = Text(stream);
  text.Int(id, 12);
  text.Text("           G");
  for (int k = 0; k < 6; ++k) {
    if (k == 3) text.Text("-CONT-                  ");
    WriteValue(text, k < count ? values[k] : 0.0);
    if (k == 2 || k == 5) Number(text);
  }
}

void VX_PunchPostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  Values(stream, id, 3, d);
}
