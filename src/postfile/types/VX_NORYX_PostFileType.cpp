/*
 * Formats Noryx mesh and result records as fixed-column text. Mesh records are handed to
 * VX_NoryxText with a layout built from the current card values at each call, apart from the solid
 * elements of code 15, which are put together here. Node and element values share one path: a
 * header line that states the column format, then WriteValues, which lets the base class decide
 * about each line, and WriteRecord, which lays it out. Displacements skip that path and reuse the
 * coordinate record.
 */
#include "postfile/types/VX_NORYX_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_NoryxText.h"

// WriteNow returns true when the line is due at once. The qualified call then formats it without
// virtual dispatch.
void VX_NORYX_PostFileType::WriteValues(FILE* stream, int id, int count, const double* values) {
  if (WriteNow(id, count, values)) VX_NORYX_PostFileType::WriteRecord(stream, id, count, values);
}

void VX_NORYX_PostFileType::WriteRecord(FILE* stream, int id, int count,
                                        const double* values) const {
  VX_TextBuffer& text = Text(stream);
  text.Int(id, 8);
  for (int k = 0; k < count; ++k) WriteValue(text, values[k]);
  text.Char('\n');
}

void VX_NORYX_PostFileType::WriteResultHeader(FILE* stream, const char* word, int step) const {
  VX_TextBuffer& text = Text(stream);
  text.Text(word);
  text.Int(step, 4);
  // These widths have to match the value fields of post_file_traits::noryx, {14, 5} for WIDE 0 and
  // {17, 8} for 1 and 2, since the line tells a reader how to split the records below it.
  text.Text(out.wide == 0 ? "(I8,6E14.0)\n" : "(I8,6E17.0)\n");
  text.Flush();
}

void VX_NORYX_PostFileType::WriteStepTitle(FILE* stream, int step, int, double time) {
  VX_TextBuffer& text = Text(stream);
  const bool narrow = out.wide == 0;
  text.Text(narrow ? "STEP    (2I5,E12.0)\n" : "STEP    (2I5,E18.0)\n");
  text.Int(step, 5);
  text.Int(1, 5);
  // Width 12 or 18 matches the E12.0 or E18.0 announced in the title line above.
  text.Exp(time, narrow ? 12 : 18, narrow ? 3 : 9);
  text.Char('\n');
  text.Flush();
}

void VX_NORYX_PostFileType::BeginNodeBlock(FILE* stream) {
  VX_NoryxText::BeginNodeBlock(stream, Layout());
}

void VX_NORYX_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_NoryxText::WriteNode(stream, Layout(), id, xyz);
}

void VX_NORYX_PostFileType::BeginElementBlock(FILE* stream) {
  VX_NoryxText::BeginElementBlock(stream, Layout());
}

void VX_NORYX_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double value, int) {
  int ids[VX_SolidTypeSizes::maxNodes];
  const int n = FileNodeIds(type, nodeIds, ids);
  if (out.post_data_file != 15) {
    VX_NoryxText::WriteRecord(stream, Layout(), id, n + 300, property, ids, n);
    return;
  }
  VX_TextBuffer& text = Text(stream);
  const int width = out.wide == 2 ? 12 : 8;
  text.Int(id, width);
  // The type code is 300 plus the node count, so an 8-node solid gets 308. With WIDE 0 its line
  // has 3 * 8 + 12 + 8 * 8 = 100 columns, without a break.
  text.Int(n + 300, width);
  text.Int(property, width);
  text.Exp(value, 12, 5);
  for (int k = 0; k < n; ++k) text.Int(ids[k], width);
  text.Char('\n');
}

void VX_NORYX_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  int ids[VX_SolidTypeSizes::maxNodes];
  const int n = FileNodeIds(type, nodeIds, ids);
  VX_NoryxText::WriteRecord(stream, Layout(), id, n + 200, property, ids, n);
}

void VX_NORYX_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_NoryxText::WriteRecord(stream, Layout(), id, 102, property, nodeIds, 2);
}

void VX_NORYX_PostFileType::BeginNodeResults(FILE* stream, int step, int, double, const char*,
                                             int) {
  WriteResultHeader(stream, "STRE", step);
}

void VX_NORYX_PostFileType::WriteNodeValues(FILE* stream, int id, int count, const double* values) {
  WriteValues(stream, id, count, values);
}

void VX_NORYX_PostFileType::BeginDisplacementResults(FILE* stream, int, int, double, const char*,
                                                     int) {
  VX_NoryxText::WriteLine(stream,
                          out.wide == 0 ? "DISP    (I8,3E14.0)\n" : "DISP    (I8,3E17.0)\n");
}

// The call does not go through WriteNow, so the choice by non-zero value does not apply to
// displacements.
void VX_NORYX_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  VX_NoryxText::WriteNode(stream, Layout(), id, d);
}

void VX_NORYX_PostFileType::BeginElementResults(FILE* stream, int step, int, double, const char*,
                                                int) {
  WriteResultHeader(stream, "EVAL", step);
}

void VX_NORYX_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                               const double* values, int) {
  WriteValues(stream, id, count, values);
}
