/*
 * Builds the header and value lines of punch output in a text buffer. Text fills columns up to 72
 * where the pieces are laid out for it, then Number adds the running line number and ends the
 * line. ResetCount and StepTitle set the state that the headers draw on: the counter runs on
 * across blocks until it is reset, and the element and node headers repeat the last step title
 * kept.
 */
#include "postfile/VX_PunchRecords.h"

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
  // A negative count writes nothing, which Padded relies on for an overlong label.
  for (int k = 0; k < count; ++k) text.Char(' ');
}

}  // namespace

void VX_PunchRecords::Number(VX_TextBuffer& text) {
  // Incremented before it is written, so the first line after ResetCount carries 1.
  text.Int(++lines, 8);
  text.Char('\n');
}

void VX_PunchRecords::Padded(VX_TextBuffer& text, const char* prefix, const char* label) {
  text.Text(prefix);
  text.Text(label);
  blanks(text, 72 - static_cast<int>(std::strlen(prefix) + std::strlen(label)));
  Number(text);
}

void VX_PunchRecords::StepTitle(double time) {
  // Prefix 13, time 13 and blanks 46 make 72 columns, which fit the 80-character buffer with the
  // terminator.
  std::snprintf(title, sizeof title, "$TIME STEP = %13.5e%46s", time, " ");
}

void VX_PunchRecords::ElementHeader(VX_TextBuffer& text, const char* titleLine, int kind,
                                    const char* label) {
  text.Text(titleLine);
  // Reaches column 72 when the caller's title has 40 characters, the length of the fixed title in
  // NodeHeader.
  blanks(text, 32);
  Number(text);
  Padded(text, "$SUBTITLE = ", label);
  text.Text("$LABEL");
  blanks(text, 66);
  Number(text);
  text.Text(kind_label(kind));
  // The 24 characters of a padded label and these 48 blanks make 72 columns.
  blanks(text, 48);
  Number(text);
  Padded(text, "$REAL OUTPUT", "");
  Padded(text, "$SUBCASE ID = 1", "");
  Padded(text, "$ELEMENT TYPE = 0", "");
  // Holds the text of the last StepTitle call; before the first one it is empty and the line is
  // just its number.
  text.Text(title);
  Number(text);
}

void VX_PunchRecords::NodeHeader(VX_TextBuffer& text, int kind, const char* label) {
  text.Text("$TITLE = MAGNETIC ANALYSIS BY VORIXFIELD");
  blanks(text, 32);
  Number(text);
  Padded(text, "$SUBTITLE = ", label);
  text.Text("$LABEL");
  blanks(text, 63);
  Number(text);
  text.Text(kind_label(kind));
  Number(text);
  Padded(text, "$REAL OUTPUT", "");
  Padded(text, "$SUBCASE ID = 1", "");
  text.Text(title);
  Number(text);
}

void VX_PunchRecords::DisplacementHeader(VX_TextBuffer& text, const char* label) {
  Padded(text, "$TITLE ", label);
  text.Text("$SUBTITLE");
  blanks(text, 63);
  Number(text);
  text.Text("$LABEL");
  blanks(text, 63);
  Number(text);
  Padded(text, "$REAL OUTPUT", "");
  Padded(text, "$SUBCASE ID = 1", "");
  Padded(text, "$DISPLACEMENT           ", "");
}

void VX_PunchRecords::Values(VX_TextBuffer& text, int id, int count, const double* values) {
  // The id (12), the G field (12) and three values of 16 columns fill 72 columns; the continuation
  // mark below is 24 wide for the same reason.
  text.Int(id, 12);
  text.Text("           G");
  for (int k = 0; k < 6; ++k) {
    if (k == 3) text.Text("-CONT-                  ");
    // Testing k first keeps the read inside the caller's array: with count 1, values[0] is written
    // and then five zeros.
    text.Exp(k < count ? values[k] : 0.0, 16, 5);
    if (k == 2 || k == 5) Number(text);
  }
}

void VX_PunchRecords::Displacement(VX_TextBuffer& text, int id, const double* d) {
  Values(text, id, 3, d);
}
