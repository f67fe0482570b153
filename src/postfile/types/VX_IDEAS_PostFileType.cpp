/*
 * Writes nodes, elements and result values in fixed columns, with integers ten columns wide.
 * Solids and facets share one template, and lines add an extra row between head and nodes. Element
 * values, node values and displacements all pass through WriteValues, where the base class decides
 * whether a record is written at once.
 */
#include "postfile/types/VX_IDEAS_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// The head line of an element record.
void write_head(VX_TextBuffer& text, int64_t id, int descriptor, int property, int count) {
  // Leaves the line open: the callers end it, because a line element puts another row before its
  // node ids.
  text.Int(id, 10);
  text.Int(descriptor, 10);
  text.Int(property, 10);
  text.Int(property, 10);
  text.Int(15, 10);
  text.Int(count, 10);
}

}  // namespace

// Defined in this source file, so it can be instantiated only here, for the solid and facet types
// below.
template <class Type>
void VX_IDEAS_PostFileType::WriteElement(FILE* stream, int64_t id, const Type* type,
                                         const int* nodeIds, int property) const {
  VX_TextBuffer& text = Text(stream);
  int ids[VX_SolidTypeSizes::maxNodes];
  // Fills ids in the file's node order and returns how many there are; that number goes into the
  // head and must match the ids written after it.
  const int n = FileNodeIds(type, nodeIds, ids);
  write_head(text, id, type->ideas_code, property, n);
  text.Char('\n');
  WriteIds(text, ids, n);
}

void VX_IDEAS_PostFileType::WriteValues(FILE* stream, int id, int count, const double* values) {
  // When WriteNow returns false nothing is written here. The qualified name calls this class's
  // WriteRecord directly instead of through virtual dispatch.
  if (WriteNow(id, count, values)) VX_IDEAS_PostFileType::WriteRecord(stream, id, count, values);
}

void VX_IDEAS_PostFileType::WriteRecord(FILE* stream, int id, int count,
                                        const double* values) const {
  VX_TextBuffer& text = Text(stream);
  text.Int(id, 10);
  text.Int(6, 10);
  text.Char('\n');
  // Pads short records to the 6 announced in the head: a displacement with three values is
  // followed by three zeros.
  for (int k = 0; k < count || k < 6; ++k) WriteValue(text, k < count ? values[k] : 0.0);
  text.Char('\n');
}

void VX_IDEAS_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = Text(stream);
  text.Int(id, 10);
  text.Text("         0         0        15\n");
  for (int k = 0; k < 3; ++k) WriteCoordinate(text, xyz[k]);
  text.Char('\n');
}

void VX_IDEAS_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double, int) {
  WriteElement(stream, id, type, nodeIds, property);
}

void VX_IDEAS_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  WriteElement(stream, id, type, nodeIds, property);
}

void VX_IDEAS_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_TextBuffer& text = Text(stream);
  write_head(text, id, 11, property, 2);
  // The row with a single 0 stands only in line elements, between the head and the two node ids.
  text.Text("\n         0\n");
  text.Int(nodeIds[0], 10);
  text.Int(nodeIds[1], 10);
  text.Char('\n');
}

void VX_IDEAS_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                               const double* values, int) {
  WriteValues(stream, id, count, values);
}

void VX_IDEAS_PostFileType::WriteNodeValues(FILE* stream, int id, int count, const double* values) {
  WriteValues(stream, id, count, values);
}

void VX_IDEAS_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  // Takes the same path as other values, so a displacement of zero can also be held or left out.
  WriteValues(stream, id, 3, d);
}
