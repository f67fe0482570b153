/*
 * Carries out the parts of text output that differ between formats only by their traits. The block
 * and file methods look up a line in the traits and pass it to WriteLine, which adds it to the
 * stream's buffer and flushes. Derived formats build their records from FileNodeIds, which
 * reorders an element's nodes, WriteIds, which lays the ids out, and the two number writers.
 */
#include "postfile/types/VX_TextPostFileType.h"

#include "basic/VX_Check.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "postfile/types/VX_ForeignNodeOrder.h"

VX_TextBuffer& VX_TextPostFileType::Text(FILE* stream) { return VX_TextBuffer::Shared(stream); }

void VX_TextPostFileType::Flush(FILE* stream) { Text(stream).Flush(); }

void VX_TextPostFileType::WriteLine(FILE* stream, const char* line) {
  VX_TextBuffer& text = Text(stream);
  if (line) text.Text(line);
  // The flush also runs for a null line, so Close still hands over pending text when a format has
  // no close line.
  text.Flush();
}

void VX_TextPostFileType::WriteHeader(FILE* stream) {
  if (traits.header) WriteLine(stream, traits.header);
}

void VX_TextPostFileType::WriteEndData(FILE* stream) {
  if (traits.endData) WriteLine(stream, traits.endData);
}

void VX_TextPostFileType::BeginNodeBlock(FILE* stream) {
  if (traits.nodeBlock) WriteLine(stream, traits.nodeBlock);
}

void VX_TextPostFileType::BeginElementBlock(FILE* stream) {
  if (traits.elementBlock) WriteLine(stream, traits.elementBlock);
}

void VX_TextPostFileType::EndNodeBlock(FILE* stream) { WriteLine(stream, traits.blockEnd); }

void VX_TextPostFileType::EndResultBlock(FILE* stream) { WriteLine(stream, traits.resultEnd); }

void VX_TextPostFileType::FlushResult(FILE* stream, int, const char*, int, int, double) {
  Flush(stream);
}

void VX_TextPostFileType::Close(VX_File* file) {
  if (!file->Stream()) return;
  // The text has to reach the stream before the file is closed, since the buffer is flushed to
  // that stream here.
  WriteLine(file->Stream(), traits.closeLine);
  file->Close();
}

template <class Type>
int VX_TextPostFileType::FileNodeIds(const Type* type, const int* nodeIds, int* ids) const {
  const int count = type->FileNodeCount();
  VX_CHECK(count <= VX_SolidTypeSizes::maxNodes);
  switch (traits.nodeOrder) {
    case VX_PostNodeOrder::nastran:
      foreign_element_ids(ForeignFormat::nastran, type, nodeIds, ids);
      break;
    case VX_PostNodeOrder::abaqus:
      foreign_element_ids(ForeignFormat::abaqus, type, nodeIds, ids);
      break;
    case VX_PostNodeOrder::mirvo:
      // The order tables count from 1: an entry 3 picks nodeIds[2].
      for (int k = 0; k < count; ++k) ids[k] = nodeIds[type->mirvo_node_order[k] - 1];
      break;
    case VX_PostNodeOrder::noryx:
      for (int k = 0; k < count; ++k) ids[k] = nodeIds[type->NoryxOrder()[k] - 1];
      break;
    case VX_PostNodeOrder::own:
      // A format with its own order must not come here; it has to arrange the nodes itself.
      VX_UNSUPPORTED();
  }
  return count;
}

// The template's body is only in this source file, so another element type needs an instantiation
// here and its extern line in the header.
template int VX_TextPostFileType::FileNodeIds(const VX_SolidElementType*, const int*, int*) const;
template int VX_TextPostFileType::FileNodeIds(const VX_FacetElementType*, const int*, int*) const;

// With 10 ids, separator ',' and a break at 8, the eighth id is followed by the comma and then the
// break text, and the tenth by the line end alone. With count 0 nothing is written, not even a
// line end.
void VX_TextPostFileType::WriteIds(VX_TextBuffer& text, const int* ids, int count,
                                   const VX_IdListLayout& layout) {
  for (int k = 0; k < count; ++k) {
    text.Int(ids[k], layout.width);
    const bool last = k + 1 == count;
    if (!last && layout.separator) text.Char(layout.separator);
    const bool atBreak = k + 1 == layout.breaks[0] || k + 1 == layout.breaks[1];
    if (atBreak && (!last || layout.breakAtEnd)) text.Text(layout.breakText);
    if (last) text.Char('\n');
  }
}

void VX_TextPostFileType::WriteCoordinate(VX_TextBuffer& text, double value) const {
  // WIDE is used as the index without a check, so it has to be 0, 1 or 2.
  const VX_NumberField& field = traits.coordinates[out.wide];
  text.Exp(value, field.width, field.precision);
}

void VX_TextPostFileType::WriteValue(VX_TextBuffer& text, double value) const {
  const VX_NumberField& field = traits.values[out.wide];
  text.Exp(value, field.width, field.precision);
}

bool VX_TextPostFileType::AllZero(int count, const double* values) {
  for (int k = 0; k < count; ++k) {
    // Negative zero compares equal to 0.0 and counts as zero; a count of 0 gives true.
    if (values[k] != 0.0) return false;
  }
  return true;
}
