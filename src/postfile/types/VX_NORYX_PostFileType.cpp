#include "postfile/types/VX_NORYX_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_NoryxText.h"

namespace {

VX_TextBuffer& text_for(FILE* stream) { return VX_NoryxText::Buffer(stream); }

int wide() { return post_file_out.wide; }

// The node ids of an element in the file order of its type: position k holds the id of
// local node order[k].
template <class Type>
void file_order(const Type* type, const int* nodeIds, int count, int* ids) {
  VX_CHECK(count <= VX_SolidTypeSizes::maxNodes);
  const int* order = type->NoryxOrder();
  for (int k = 0; k < count; ++k) ids[k] = nodeIds[order[k] - 1];
}

// A value line unless every value equals zero (a NaN does not).
void write_values(FILE* stream, int id, int count, const double* values) {
  bool zero = true;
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
  text.Text(wide() == 0 ? "(I8,6E14.0)\n" : "(I8,6E17.0)\n");
  text.Flush();
}

}  // namespace

void VX_NORYX_PostFileType::EndNodeBlock(FILE* stream) { VX_NoryxText::EndNodeBlock(stream); }

void VX_NORYX_PostFileType::EndResultBlock(FILE* stream) { text_for(stream).Flush(); }

void VX_NORYX_PostFileType::FlushResult(FILE* stream, int, const char*, int, int, double) {
  text_for(stream).Flush();
}

void VX_NORYX_PostFileType::WriteStepTitle(FILE* stream, int step, int, double time) {
  VX_TextBuffer& text = text_for(stream);
  const bool narrow = wide() == 0;
  text.Text(narrow ? "STEP    (2I5,E12.0)\n" : "STEP    (2I5,E18.0)\n");
  text.Int(step, 5);
  text.Int(1, 5);
  text.Exp(time, narrow ? 12 : 18, narrow ? 3 : 9);
  text.Char('\n');
  text.Flush();
}

void VX_NORYX_PostFileType::BeginNodeBlock(FILE* stream) { VX_NoryxText::BeginNodeBlock(stream); }

void VX_NORYX_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_NoryxText::WriteNode(stream, id, xyz);
}

void VX_NORYX_PostFileType::BeginElementBlock(FILE* stream) {
  VX_NoryxText::BeginElementBlock(stream);
}

void VX_NORYX_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double value, int) {
  const int n = type->FileNodeCount();
  int ids[VX_SolidTypeSizes::maxNodes];
  file_order(type, nodeIds, n, ids);
  if (post_file_out.post_data_file != 15) {
    VX_NoryxText::WriteRecord(stream, id, n + 300, property, ids, n);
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
  VX_NoryxText::WriteRecord(stream, id, n + 200, property, ids, n);
}

void VX_NORYX_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_NoryxText::WriteRecord(stream, id, 102, property, nodeIds, 2);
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
  VX_NoryxText::WriteLine(stream, wide() == 0 ? "DISP    (I8,3E14.0)\n" : "DISP    (I8,3E17.0)\n");
}

void VX_NORYX_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  VX_NoryxText::WriteNode(stream, id, d);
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
  if (file->Stream()) text_for(file->Stream()).Flush();
  file->Close();
}
