#include "postfile/types/VX_ABAQUS_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

void write_set_header(VX_TextBuffer& text, const char* name, int property) {
  text.Text("*ELEMENT, TYPE=");
  text.Text(name);
  text.Text(", ELSET=P");
  text.Int(property, 0);
  text.Char('\n');
}

}  // namespace

template <class Type>
void VX_ABAQUS_PostFileType::WriteElement(VX_TextBuffer& text, int64_t id, const Type* type,
                                          const int* nodeIds, int property, int* last) const {
  const int code = type->NoryxCode();
  if (code != *last) write_set_header(text, traits.ElementName(code), property);
  int ids[VX_SolidTypeSizes::maxNodes];
  const int count = FileNodeIds(type, nodeIds, ids);
  WriteRecord(text, id, ids, count);
  *last = code;
}

void VX_ABAQUS_PostFileType::WriteRecord(VX_TextBuffer& text, int64_t id, const int* ids,
                                         int count) const {
  text.Int(id, 8);
  text.Char(',');
  WriteIds(text, ids, count);
}

void VX_ABAQUS_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = Text(stream);
  text.Int(id, 8);
  for (int k = 0; k < 3; ++k) {
    text.Char(',');
    WriteCoordinate(text, xyz[k]);
  }
  text.Char('\n');
}

void VX_ABAQUS_PostFileType::WriteSolidElement(FILE* stream, int id,
                                               const VX_SolidElementType* type, const int* nodeIds,
                                               int property, double, int) {
  WriteElement(Text(stream), id, type, nodeIds, property, &lastSolidCode);
}

void VX_ABAQUS_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                               const VX_FacetElementType* type, const int* nodeIds,
                                               int property) {
  WriteElement(Text(stream), id, type, nodeIds, property, &lastFacetCode);
}

void VX_ABAQUS_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                              int property) {
  VX_TextBuffer& text = Text(stream);
  if (property != lastLineProperty) write_set_header(text, traits.ElementName(102), property);
  WriteRecord(text, id, nodeIds, 2);
  lastLineProperty = property;
}
