/*
 * Writes meshes as NASTRAN cards and, in a second class, results as HyperView ASCII blocks. Nodes
 * become short or long GRID cards depending on the wide switch, and elements of all kinds end in
 * WriteCard, which links continued lines by a marker made from the element id. Real numbers in
 * short cards are fitted into eight columns with the smallest reading error. For HyperView,
 * WriteStepTitle must run before the results of a step, because it only stores the time line that
 * the result headers then write.
 */
#include "postfile/types/VX_NASTRAN_PostFileType.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_CardInput.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

void write_hyperview_header(VX_TextBuffer& text, const char* binding, const char* resultType,
                            const char* timeLine) {
  text.Text(binding);
  text.Text("$COLUMN_INFO = ENTITY_ID\n");
  text.Text(resultType);
  text.Text(timeLine);
}

// value in NASTRAN's exponent form without the letter ("-1.367-4"), with as many
// mantissa decimals as keep it within eight columns, right-aligned; false when not even
// the form without decimals fits.
bool compact_exponent(double value, char field[16]) {
  // Tries the most decimals first. For -0.0001367 six decimals give "-1.367000-4" with 11
  // characters, and three give "-1.367-4", the first to fit.
  for (int decimals = 6; decimals >= 0; --decimals) {
    char text[32];
    // The # flag keeps the decimal point even with no decimals, so the mantissa still reads as a
    // real number.
    std::snprintf(text, sizeof text, "%#.*e", decimals, value);
    char* e = std::strchr(text, 'e');
    // Infinity and NaN print without an "e" and fail here. A finite value fits at the latest
    // without decimals, where even "-1.-300" takes seven columns.
    if (!e) return false;
    const int exponent = std::atoi(e + 1);
    *e = '\0';
    char compact[32];
    // The forced sign separates mantissa and exponent now that the letter is gone; atoi has
    // already dropped the exponent's leading zeros.
    const int n = std::snprintf(compact, sizeof compact, "%s%+d", text, exponent);
    if (n <= 8) {
      std::memset(field, ' ', 8);
      std::memcpy(field + 8 - n, compact, static_cast<size_t>(n));
      field[8] = '\0';
      return true;
    }
  }
  return false;
}

}  // namespace

void VX_NASTRAN_PostFileType::FormatSmallReal(double value, char field[16]) {
  // The fixed forms first, the exponent form where it keeps the value closer: a small
  // coordinate keeps its significant digits instead of being rounded to a few
  // decimals.
  char best[16] = "";
  double bestError = 0.0;
  for (int decimals = 5; decimals >= 1; --decimals) {
    // snprintf returns the length the full text needs, so a result above 8 means too wide. 123.456
    // needs nine columns with five decimals and fits with four as "123.4560".
    if (std::snprintf(best, sizeof best, "%8.*f", decimals, value) <= 8) {
      // The error is measured on the text as read back, so it includes the rounding to the field.
      bestError = std::fabs(parse_fixed_field_real(best) - value);
      break;
    }
    // An empty best marks that no fixed form fits, as for 1000000, which takes nine columns with
    // one decimal.
    best[0] = '\0';
  }
  char exponent[16];
  if (compact_exponent(value, exponent)) {
    const double error = std::fabs(parse_fixed_field_real(exponent) - value);
    // A tie keeps the fixed form. For 0.000123456 the fixed form " 0.00012" is off by about 3.5e-6
    // and "1.2346-4" by about 4e-9, so the exponent form wins.
    if (best[0] == '\0' || error < bestError) std::memcpy(best, exponent, sizeof best);
  }
  std::memcpy(field, best, sizeof best);
}

void VX_NASTRAN_PostFileType::ContinuationMarker(int64_t id, char marker[8]) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int k = 0; k < 6; ++k) marker[k] = ' ';
  marker[6] = '\0';
  // Writes the id in base 36 from the right, with blanks in front: 100 is 2 * 36 + 28 and gives "
  // 2S". Six digits tell ids below 36^6 = 2176782336 apart; above that the leading digits drop out
  // and markers repeat. An id of 0 leaves only blanks.
  for (int k = 5; k >= 0 && id > 0; --k, id /= 36) marker[k] = digits[id % 36];
}

void VX_NASTRAN_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = Text(stream);
  if (out.wide == 0) {
    text.Text("GRID    ");
    text.Int(id, 8);
    text.Int(0, 8);
    char field[16];
    for (int k = 0; k < 3; ++k) {
      FormatSmallReal(xyz[k], field);
      // The field is exactly eight characters wide, which the columns after it depend on.
      text.Text(field);
    }
    text.Int(0, 8);
    text.Int(0, 8);
    text.Char('\n');
    return;
  }
  text.Text("GRID*   ");
  text.Int(id, 16);
  text.Int(0, 16);
  text.Exp(xyz[0], 16, 7);
  text.Exp(xyz[1], 16, 7);
  // The long card has room for two coordinates on its first line; the third goes to a continuation
  // line that starts with "*".
  text.Text("\n*       ");
  text.Exp(xyz[2], 16, 7);
  text.Int(0, 16);
  text.Char('\n');
}

void VX_NASTRAN_PostFileType::WriteCard(VX_TextBuffer& text, int64_t id, int code, int property,
                                        const int* ids, int count) const {
  text.Text(traits.ElementName(code));
  text.Int(id, 8);
  text.Int(property, 8);
  char marker[8];
  ContinuationMarker(id, marker);
  char continuation[24];
  // The same eight columns, "+E" and the six-character marker, end one line and begin the next,
  // which ties the two together. Element 100 gives "+E    2S" on both.
  std::snprintf(continuation, sizeof continuation, "+E%s\n+E%s", marker, marker);
  VX_IdListLayout layout = traits.ids;
  // Set on a copy, because continuation lives only until this method returns and traits.ids must
  // not keep a pointer to it.
  layout.breakText = continuation;
  WriteIds(text, ids, count, layout);
}

void VX_NASTRAN_PostFileType::WriteSolidElement(FILE* stream, int id,
                                                const VX_SolidElementType* type, const int* nodeIds,
                                                int property, double, int) {
  int ids[VX_SolidTypeSizes::maxNodes];
  const int count = FileNodeIds(type, nodeIds, ids);
  WriteCard(Text(stream), id, type->NoryxCode(), property, ids, count);
}

void VX_NASTRAN_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                                const VX_FacetElementType* type, const int* nodeIds,
                                                int property) {
  int ids[VX_SolidTypeSizes::maxNodes];
  const int count = FileNodeIds(type, nodeIds, ids);
  WriteCard(Text(stream), id, type->NoryxCode(), property, ids, count);
}

void VX_NASTRAN_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                               int property) {
  // Both node ids go out as given, without the reordering by FileNodeIds that solids and facets go
  // through.
  WriteCard(Text(stream), id, 102, property, nodeIds, 2);
}

void VX_HYPERVIEW_PostFileType::WriteSingleFileHeader(FILE* stream) {
  Text(stream).Text(
      "ALTAIR ASCII FILE\n$TITLE   = $TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD\n"
      "$SUBCASE = 1\tSubcase 1\n");
  Flush(stream);
}

void VX_HYPERVIEW_PostFileType::WriteStepTitle(FILE*, int, int, double time) {
  // Nothing goes to the stream here. The line is kept for the headers of all results that follow,
  // until the next step replaces it.
  std::snprintf(timeLine, sizeof timeLine, out.wide == 0 ? "$TIME = %12.3e\n" : "$TIME = %18.9e\n",
                time);
}

const char* VX_HYPERVIEW_PostFileType::ResultTypeLine(int kind) {
  return post_kind_names(kind).hyperview;
}

void VX_HYPERVIEW_PostFileType::WriteValues(VX_TextBuffer& text, int id, int count,
                                            const double* values) const {
  // One layout serves element values, node values and displacements: the id, a blank, then count
  // values on the same line without padding.
  text.Int(id, 8);
  text.Char(' ');
  for (int k = 0; k < count; ++k) WriteValue(text, values[k]);
  text.Char('\n');
}

void VX_HYPERVIEW_PostFileType::BeginElementResults(FILE* stream, int, int kind, double,
                                                    const char*, int) {
  // The step and time arguments are ignored; the time comes from the line stored by
  // WriteStepTitle.
  write_hyperview_header(Text(stream), "$BINDING = ELEMENT\n", ResultTypeLine(kind), timeLine);
}

void VX_HYPERVIEW_PostFileType::BeginNodeResults(FILE* stream, int, int kind, double, const char*,
                                                 int) {
  write_hyperview_header(Text(stream), "$BINDING = NODE\n", ResultTypeLine(kind), timeLine);
}

void VX_HYPERVIEW_PostFileType::BeginDisplacementResults(FILE* stream, int, int, double,
                                                         const char*, int) {
  // Displacements are bound to nodes, and their type line is fixed whatever kind the caller
  // passes.
  write_hyperview_header(Text(stream), "$BINDING = NODE\n", ResultTypeLine(post_displacement), timeLine);
}

void VX_HYPERVIEW_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                                   const double* values, int) {
  WriteValues(Text(stream), id, count, values);
}

void VX_HYPERVIEW_PostFileType::WriteNodeValues(FILE* stream, int id, int count,
                                                const double* values) {
  WriteValues(Text(stream), id, count, values);
}

void VX_HYPERVIEW_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  WriteValues(Text(stream), id, 3, d);
}
