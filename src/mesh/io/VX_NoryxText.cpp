/*
 * Formats node and element blocks into the shared text buffer. Header and end lines go through
 * WriteLine, which flushes, so an end line also pushes out the records still held before it. Node
 * layouts are looked up in the reader's format table by wide, which must be 0 to 2.
 */
#include "mesh/io/VX_NoryxText.h"

#include "io/VX_TextBuffer.h"
#include "mesh/io/VX_NoryxMeshReader.h"

VX_TextBuffer& VX_NoryxText::Buffer(FILE* stream) { return VX_TextBuffer::Shared(stream); }

void VX_NoryxText::WriteLine(FILE* stream, const char* line) {
  VX_TextBuffer& text = Buffer(stream);
  text.Text(line);
  text.Flush();
}

void VX_NoryxText::Flush(FILE* stream) { Buffer(stream).Flush(); }

void VX_NoryxText::BeginNodeBlock(FILE* stream, const VX_NoryxLayout& layout) {
  VX_TextBuffer& text = Buffer(stream);
  text.Text("GRID    ");
  text.Text(noryx_grid_formats[layout.wide].notation);
  text.Char('\n');
  text.Flush();
}

void VX_NoryxText::WriteNode(FILE* stream, const VX_NoryxLayout& layout, int id,
                             const double* xyz) {
  noryx_grid_formats[layout.wide].WriteLine(Buffer(stream), id, xyz);
}

void VX_NoryxText::EndNodeBlock(FILE* stream) { WriteLine(stream, "          -1\n"); }

void VX_NoryxText::BeginElementBlock(FILE* stream, const VX_NoryxLayout& layout) {
  const bool w2 = layout.wide == 2;
  if (layout.postDataFile == 15) {
    WriteLine(stream, w2 ? "CONC    (3I12,12X,20I12)\n" : "CONC    (3I8,12X,20I8)\n");
  } else {
    WriteLine(stream, w2 ? "CONC    (8I12)\n" : "CONC    (8I8)\n");
  }
}

void VX_NoryxText::WriteRecord(FILE* stream, const VX_NoryxLayout& layout, int64_t id, int code,
                               int property, const int* ids, int count) {
  WriteFields(stream, layout, id, code, property, ids, count, false);
}

void VX_NoryxText::WriteFields(FILE* stream, const VX_NoryxLayout& layout, int64_t id, int code,
                               int property, const int* ids, int count, bool separated) {
  VX_TextBuffer& text = Buffer(stream);
  const int width = layout.wide == 2 ? 12 : 8;
  long long full = 1;
  // Leaves full at the smallest value that fills the field, 10000000 for width 8. A minus sign
  // takes a column, so negative values fill it from -1000000 down.
  for (int k = 1; k < width; ++k) full *= 10;
  auto field = [&](long long value) {
    if (separated && (value >= full || value <= -full / 10)) text.Char(' ');
    text.Int(value, width);
  };
  field(id);
  field(code);
  field(property);
  for (int k = 0; k < count; ++k) {
    field(ids[k]);
    // Three leading fields and five ids make eight on the first line, so 20 ids give lines of 8, 8
    // and 7 fields.
    if (k + 1 == 5 || k + 1 == 13 || k + 1 == count) text.Char('\n');
  }
}
