#include "postfile/types/VX_NASTRAN_PostFileType.h"

#include <cstdio>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "postfile/types/VX_ForeignNodeOrder.h"

namespace {

bool narrow() { return post_file_out.wide == 0; }

// The entry name of an element card by its Noryx code, eight columns.
const char* card_name(int code) {
  switch (code) {
    case 102:
      return "CBAR    ";
    case 203:
      return "CTRIA3  ";
    case 204:
      return "CQUAD4  ";
    case 206:
      return "CTRIA6  ";
    case 208:
      return "CQUAD8  ";
    case 304:
    case 310:
      return "CTETRA  ";
    case 306:
    case 315:
      return "CPENTA  ";
    case 308:
    case 320:
      return "CHEXA   ";
    default:
      return "NULL    ";
  }
}

// Name, id and property, then the node ids eight columns each, a continuation after
// the 6th and the 14th id, and the line end.
void write_card(VX_TextBuffer& text, int64_t id, int code, int property, const int* ids,
                int count) {
  text.Text(card_name(code));
  text.Int(id, 8);
  text.Int(property, 8);
  char marker[8];
  VX_NASTRAN_PostFileType::ContinuationMarker(id, marker);
  for (int k = 0; k < count; ++k) {
    text.Int(ids[k], 8);
    if (k == 5 || k == 13) {
      text.Text("+E");
      text.Text(marker);
      text.Text("\n+E");
      text.Text(marker);
    }
  }
  text.Char('\n');
}

template <class Type>
void write_element(VX_TextBuffer& text, int64_t id, const Type* type, const int* nodeIds,
                   int property) {
  int ids[VX_SolidTypeSizes::maxNodes];
  foreign_element_ids(ForeignFormat::nastran, type, nodeIds, ids);
  write_card(text, id, type->NoryxCode(), property, ids, type->FileNodeCount());
}

void write_hyperview_values(VX_TextBuffer& text, int id, int count, const double* values) {
  const bool n = narrow();
  text.Int(id, 8);
  text.Char(' ');
  for (int k = 0; k < count; ++k) text.Exp(values[k], n ? 14 : 17, n ? 5 : 8);
  text.Char('\n');
}

void write_hyperview_header(VX_TextBuffer& text, const char* binding, const char* resultType,
                            const char* timeLine) {
  text.Text(binding);
  text.Text("$COLUMN_INFO = ENTITY_ID\n");
  text.Text(resultType);
  text.Text(timeLine);
}

}  // namespace

void VX_NASTRAN_PostFileType::FormatSmallReal(double value, char field[16]) {
  for (int decimals = 5; decimals >= 1; --decimals) {
    if (std::snprintf(field, 16, "%8.*f", decimals, value) <= 8) return;
  }
  for (int decimals = 2; decimals >= 0; --decimals) {
    if (std::snprintf(field, 16, "%#8.*E", decimals, value) <= 8) return;
  }
}

void VX_NASTRAN_PostFileType::ContinuationMarker(int64_t id, char marker[8]) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int k = 0; k < 6; ++k) marker[k] = ' ';
  marker[6] = '\0';
  for (int k = 5; k >= 0 && id > 0; --k, id /= 36) marker[k] = digits[id % 36];
}

void VX_NASTRAN_PostFileType::WriteEndData(FILE* stream) {
  Text(stream).Text("ENDDATA\n");
  Flush(stream);
}

void VX_NASTRAN_PostFileType::BeginNodeBlock(FILE* stream) {
  Text(stream).Text("BEGIN BULK\n");
}

void VX_NASTRAN_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = Text(stream);
  if (narrow()) {
    text.Text("GRID    ");
    text.Int(id, 8);
    text.Int(0, 8);
    char field[16];
    for (int k = 0; k < 3; ++k) {
      FormatSmallReal(xyz[k], field);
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
  text.Text("\n*       ");
  text.Exp(xyz[2], 16, 7);
  text.Int(0, 16);
  text.Char('\n');
}

void VX_NASTRAN_PostFileType::WriteSolidElement(FILE* stream, int id,
                                                const VX_SolidElementType* type, const int* nodeIds,
                                                int property, double, int) {
  write_element(Text(stream), id, type, nodeIds, property);
}

void VX_NASTRAN_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                                const VX_FacetElementType* type, const int* nodeIds,
                                                int property) {
  write_element(Text(stream), id, type, nodeIds, property);
}

void VX_NASTRAN_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                               int property) {
  write_card(Text(stream), id, 102, property, nodeIds, 2);
}

void VX_NASTRAN_PostFileType::Close(VX_File* file) {
  if (file->Stream()) {
    Text(file->Stream()).Text("ENDDATA\n");
    Flush(file->Stream());
  }
  file->Close();
}

void VX_HYPERVIEW_PostFileType::WriteSingleFileHeader(FILE* stream) {
  Text(stream).Text(
      "ALTAIR ASCII FILE\n$TITLE   = $TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD\n"
      "$SUBCASE = 1\tSubcase 1\n");
  Flush(stream);
}

void VX_HYPERVIEW_PostFileType::WriteEndData(FILE*) {}

void VX_HYPERVIEW_PostFileType::WriteStepTitle(FILE*, int, int, double time) {
  std::snprintf(timeLine, sizeof timeLine, narrow() ? "$TIME = %12.3e\n" : "$TIME = %18.9e\n",
                time);
}

const char* VX_HYPERVIEW_PostFileType::ResultTypeLine(int kind) {
  switch (kind) {
    case 1:
      return "$RESULT_TYPE = J-elem(v), J-elem-abs(s), Q-elem(s)\n";
    case 2:
      return "$RESULT_TYPE = J-node(v), J-node-abs(s), Q-node(s)\n";
    case 3:
      return "$RESULT_TYPE = B-elem(v), B-elem-abs(s)\n";
    case 4:
      return "$RESULT_TYPE = B-node(v), B-node-abs(s), FLUX(s)\n";
    case 5:
      return "$RESULT_TYPE = M-elem(v), M-elem-abs(s)\n";
    case 6:
      return "$RESULT_TYPE = JXB_F-elem(v), JXB_F-elem-abs(s)\n";
    case 7:
      return "$RESULT_TYPE = JXB_F-node(v), JXB_F-node-abs(s)\n";
    case 8:
      return "$RESULT_TYPE = NODAL_F-elem(v), NODAL_F-elem-abs(s)\n";
    case 9:
      return "$RESULT_TYPE = NODAL_F-node(v), NODAL_F-node-abs(s)\n";
    case 10:
      return "$RESULT_TYPE = DISP(v)(Anim Source)\n";
    case 11:
      return "$RESULT_TYPE = J-elem(v), J-elem-abs(s)\n";
    case 12:
      return "$RESULT_TYPE = J-node(v), J-node-abs(s)\n";
    case 13:
    case 14:
      return "$RESULT_TYPE = Q-elem(s), Q*V-elem-abs(s)\n";
    case 15:
    case 16:
      return "";
    case 17:
      return "$RESULT_TYPE = E-elem(v), E-elem-abs(s)\n";
    case 18:
      return "$RESULT_TYPE = E-node(v), E-node-abs(s), PHI(s)\n";
    case 19:
      return "$RESULT_TYPE = Q_J-elem(s), Q_H-elem(s), Q_J-elem-dens(s), Q_H-elem-dens(s)\n";
    default:
      return "$RESULT_TYPE = \n";
  }
}

void VX_HYPERVIEW_PostFileType::BeginElementResults(FILE* stream, int, int kind, double,
                                                    const char*, int) {
  write_hyperview_header(Text(stream), "$BINDING = ELEMENT\n", ResultTypeLine(kind), timeLine);
}

void VX_HYPERVIEW_PostFileType::BeginNodeResults(FILE* stream, int, int kind, double, const char*,
                                                 int) {
  write_hyperview_header(Text(stream), "$BINDING = NODE\n", ResultTypeLine(kind), timeLine);
}

void VX_HYPERVIEW_PostFileType::BeginDisplacementResults(FILE* stream, int, int, double,
                                                         const char*, int) {
  write_hyperview_header(Text(stream), "$BINDING = NODE\n", ResultTypeLine(post_displacement), timeLine);
}

void VX_HYPERVIEW_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                                   const double* values, int) {
  write_hyperview_values(Text(stream), id, count, values);
}

void VX_HYPERVIEW_PostFileType::WriteNodeValues(FILE* stream, int id, int count,
                                                const double* values) {
  write_hyperview_values(Text(stream), id, count, values);
}

void VX_HYPERVIEW_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  write_hyperview_values(Text(stream), id, 3, d);
}
