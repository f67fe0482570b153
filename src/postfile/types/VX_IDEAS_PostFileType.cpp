#include "postfile/types/VX_IDEAS_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// The text of every I-DEAS stream passes through here, handed to the stream at each
// delimiter and on Close.
VX_TextBuffer& text_for(FILE* stream) {
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}

// The element record: id, descriptor, property twice, colour 15 and the node count,
// then the node ids ten columns each, eight to a line.
template <class Type>
void write_element(FILE* stream, int64_t id, const Type* type, const int* nodeIds, int property) {
  VX_TextBuffer& text = text_for(stream);
  const int n = type->FileNodeCount();
  VX_CHECK(n <= VX_SolidTypeSizes::maxNodes);
  text.Int(id, 10);
  text.Int(type->ideas_code, 10);
  text.Int(property, 10);
  text.Int(property, 10);
  text.Int(15, 10);
  text.Int(n, 10);
  text.Char('\n');
  const int* order = type->NoryxOrder();
  for (int k = 0; k < n; ++k) {
    text.Int(nodeIds[order[k] - 1], 10);
    if (k + 1 == 8 || k + 1 == 16 || k + 1 == n) text.Char('\n');
  }
}

// A record unless every value equals zero (a NaN does not): the id and 6, then the
// values, padded with zeros to six.
void write_values(FILE* stream, int id, int count, const double* values) {
  bool zero = true;
  for (int k = 0; k < count && zero; ++k) zero = values[k] == 0.0;
  if (zero) return;
  VX_TextBuffer& text = text_for(stream);
  text.Int(id, 10);
  text.Int(6, 10);
  text.Char('\n');
  for (int k = 0; k < count || k < 6; ++k) text.Exp(k < count ? values[k] : 0.0, 13, 5);
  text.Char('\n');
}

}  // namespace

void VX_IDEAS_PostFileType::EndNodeBlock(FILE* stream) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("    -1\n");
  text.Flush();
}

void VX_IDEAS_PostFileType::EndResultBlock(FILE* stream) { EndNodeBlock(stream); }

void VX_IDEAS_PostFileType::BeginNodeBlock(FILE* stream) {
  EndNodeBlock(stream);
  text_for(stream).Text("  2411\n");
}

void VX_IDEAS_PostFileType::BeginElementBlock(FILE* stream) {
  EndNodeBlock(stream);
  text_for(stream).Text("  2412\n");
}

void VX_IDEAS_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = text_for(stream);
  text.Int(id, 10);
  text.Text("         0         0        15\n");
  for (int k = 0; k < 3; ++k) text.Exp(xyz[k], 25, 12);
  text.Char('\n');
}

void VX_IDEAS_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double, int) {
  write_element(stream, id, type, nodeIds, property);
}

void VX_IDEAS_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  write_element(stream, id, type, nodeIds, property);
}

void VX_IDEAS_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_TextBuffer& text = text_for(stream);
  text.Int(id, 10);
  text.Int(11, 10);
  text.Int(property, 10);
  text.Int(property, 10);
  text.Int(15, 10);
  text.Int(2, 10);
  text.Text("\n         0\n");
  text.Int(nodeIds[0], 10);
  text.Int(nodeIds[1], 10);
  text.Char('\n');
}

void VX_IDEAS_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                               const double* values, int) {
  write_values(stream, id, count, values);
}

void VX_IDEAS_PostFileType::WriteNodeValues(FILE* stream, int id, int count, const double* values) {
  write_values(stream, id, count, values);
}

void VX_IDEAS_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  write_values(stream, id, 3, d);
}

void VX_IDEAS_PostFileType::Close(VX_File* file) {
  if (file->Stream()) text_for(file->Stream()).Flush();
  file->Close();
}
