/*
 * Writes meshes and results as fixed-width text blocks, each opened by a line that carries a
 * Fortran format for the records below it. Records collect in one static buffer, while header and
 * end lines flush it, as do the result end calls and Close. The width setting is read afresh for
 * each line, so it must not change between a header and its records. Setting post_data_file to 15
 * switches solid elements from several short lines to a single line with a value.
 */
#include "postfile/VX_NORYX_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_NoryxMeshReader.h"

namespace {

// The text of every Noryx stream passes through here (see the class comment).
VX_TextBuffer& text_for(FILE* stream) {
  // Being static, this buffer of 4 << 20 = 4194304 is shared by all objects of the class; each use
  // binds it again because the stream may differ.
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}

// Writes a header or end line and hands everything pending to the stream.
void write_line(FILE* stream, const char* line) {
  VX_TextBuffer& text = text_for(stream);
  text.Text(line);
  text.Flush();
}

// The setting serves as an index into noryx_grid_formats as well. Value 0 selects narrow real
// numbers, and only 2 widens the integers of element records from 8 to 12 columns.
int wide() { return post_file_out.wide; }

// Node and displacement lines: id, then three numbers in the GRID layout of the width
// setting (each number's field is wide enough that a blank leads it).
void write_point(FILE* stream, int id, const double* xyz) {
  noryx_grid_formats[wide()].WriteLine(text_for(stream), id, xyz);
}

// id, code and property, then the ids with a line end after the 5th, the 13th and the
// last.
void write_multi_line_record(FILE* stream, int64_t id, int code, int property, const int* ids,
                             int count) {
  VX_TextBuffer& text = text_for(stream);
  const int width = wide() == 2 ? 12 : 8;
  text.Int(id, width);
  text.Int(code, width);
  text.Int(property, width);
  // The three leading numbers and five ids make eight fields, as in the 8I8 header, and the next
  // line holds eight ids. 20 nodes are split 5, 8 and 7; 8 nodes are split 5 and 3.
  for (int k = 0; k < count; ++k) {
    text.Int(ids[k], width);
    if (k + 1 == 5 || k + 1 == 13 || k + 1 == count) text.Char('\n');
  }
}

// The node ids of an element in the file order of its type: position k holds the id of
// local node order[k].
template <class Type>
void file_order(const Type* type, const int* nodeIds, int count, int* ids) {
  // The bound protects the callers' fixed ids arrays. The order table counts from 1: order {1, 3,
  // 2} turns the ids {10, 20, 30} into {10, 30, 20}.
  VX_CHECK(count <= VX_SolidTypeSizes::maxNodes);
  const int* order = type->NoryxOrder();
  for (int k = 0; k < count; ++k) ids[k] = nodeIds[order[k] - 1];
}

// A value line unless every value equals zero (a NaN does not).
void write_values(FILE* stream, int id, int count, const double* values) {
  bool zero = true;
  // The scan stops at the first nonzero value. Negative zero also equals zero, so a line of such
  // values is left out too.
  for (int k = 0; k < count && zero; ++k) zero = values[k] == 0.0;
  if (zero) return;
  VX_TextBuffer& text = text_for(stream);
  const bool narrow = wide() == 0;
  text.Int(id, 8);
  for (int k = 0; k < count; ++k) text.Exp(values[k], narrow ? 14 : 17, narrow ? 5 : 8);
  text.Char('\n');
}

void write_result_header(FILE* stream, const char* word, int step) {
  VX_TextBuffer& text = text_for(stream);
  text.Text(word);
  text.Int(step, 4);
  // The field widths 14 and 17 must agree with those that write_values uses for the numbers; the
  // id keeps 8 columns at every width setting.
  text.Text(wide() == 0 ? "(I8,6E14.0)\n" : "(I8,6E17.0)\n");
  text.Flush();
}

}  // namespace

void VX_NORYX_PostFileType::EndNodeBlock(FILE* stream) { write_line(stream, "          -1\n"); }

void VX_NORYX_PostFileType::EndResultBlock(FILE* stream) { text_for(stream).Flush(); }

void VX_NORYX_PostFileType::FlushResult(FILE* stream, int, const char*, int, int, double) {
  text_for(stream).Flush();
}

void VX_NORYX_PostFileType::WriteStepTitle(FILE* stream, int step, int, double time) {
  VX_TextBuffer& text = text_for(stream);
  const bool narrow = wide() == 0;
  // The format line describes the line after it: two integers of 5 columns, the second fixed at 1,
  // and the time in 12 or 18 columns.
  text.Text(narrow ? "STEP    (2I5,E12.0)\n" : "STEP    (2I5,E18.0)\n");
  text.Int(step, 5);
  text.Int(1, 5);
  text.Exp(time, narrow ? 12 : 18, narrow ? 3 : 9);
  text.Char('\n');
  text.Flush();
}

void VX_NORYX_PostFileType::BeginNodeBlock(FILE* stream) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("GRID    ");
  // The notation comes from the same table entry that write_point uses, which keeps the header and
  // the node lines in step.
  text.Text(noryx_grid_formats[wide()].notation);
  text.Char('\n');
  text.Flush();
}

void VX_NORYX_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  write_point(stream, id, xyz);
}

void VX_NORYX_PostFileType::BeginElementBlock(FILE* stream) {
  const bool w2 = wide() == 2;
  if (post_file_out.post_data_file == 15) {
    // 12X skips the twelve columns in which WriteSolidElement places the element's value, so a
    // reader following this format sees integers only.
    write_line(stream, w2 ? "CONC    (3I12,12X,20I12)\n" : "CONC    (3I8,12X,20I8)\n");
  } else {
    write_line(stream, w2 ? "CONC    (8I12)\n" : "CONC    (8I8)\n");
  }
}

void VX_NORYX_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double value, int) {
  const int n = type->FileNodeCount();
  int ids[VX_SolidTypeSizes::maxNodes];
  file_order(type, nodeIds, n, ids);
  if (post_file_out.post_data_file != 15) {
    // The code is the node count plus 300, so an 8-node solid gets 308. The value argument is not
    // written in this layout.
    write_multi_line_record(stream, id, n + 300, property, ids, n);
    return;
  }
  VX_TextBuffer& text = text_for(stream);
  const int width = wide() == 2 ? 12 : 8;
  text.Int(id, width);
  text.Int(n + 300, width);
  text.Int(property, width);
  text.Exp(value, 12, 5);
  for (int k = 0; k < n; ++k) text.Int(ids[k], width);
  text.Char('\n');
}

void VX_NORYX_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  const int n = type->FileNodeCount();
  int ids[VX_SolidTypeSizes::maxNodes];
  file_order(type, nodeIds, n, ids);
  // Facets use 200 as the base of the code: 4 nodes give 204.
  write_multi_line_record(stream, id, n + 200, property, ids, n);
}

void VX_NORYX_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  write_multi_line_record(stream, id, 102, property, nodeIds, 2);
}

void VX_NORYX_PostFileType::BeginNodeResults(FILE* stream, int step, int, double, const char*,
                                             int) {
  write_result_header(stream, "STRE", step);
}

void VX_NORYX_PostFileType::WriteNodeValues(FILE* stream, int id, int count, const double* values) {
  write_values(stream, id, count, values);
}

void VX_NORYX_PostFileType::BeginDisplacementResults(FILE* stream, int, int, double, const char*,
                                                     int) {
  write_line(stream, wide() == 0 ? "DISP    (I8,3E14.0)\n" : "DISP    (I8,3E17.0)\n");
}

void VX_NORYX_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  write_point(stream, id, d);
}

void VX_NORYX_PostFileType::BeginElementResults(FILE* stream, int step, int, double, const char*,
                                                int) {
  write_result_header(stream, "EVAL", step);
}

void VX_NORYX_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                               const double* values, int) {
  write_values(stream, id, count, values);
}

void VX_NORYX_PostFileType::Close(VX_File* file) {
  // The flush must come before the file is closed, because pending text would otherwise outlive
  // its stream. A file without a stream has nothing to flush.
  if (file->Stream()) text_for(file->Stream()).Flush();
  file->Close();
}

void VX_NORYX_PostFileType::WriteElementRecord(FILE* stream, int id, int code, const int* nodeIds,
                                               int property) {
  // The last two digits of the code give the number of ids read from nodeIds, 8 for 308 and 20 for
  // 320. The ids are written in the order given, without the reordering of file_order.
  write_multi_line_record(stream, id, code, property, nodeIds, code % 100);
}
