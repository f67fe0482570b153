/*
 * Writes nodes, elements and output vectors as comma-terminated free-format records. Solids and
 * facets share one record writer that spreads their nodes over 20 fixed slots, while lines write
 * the same layout by hand. A result takes two steps: WriteStepTitle writes the output set under
 * the step number, then WriteStored turns the filled value stores into vectors that refer to that
 * number.
 */
#include "postfile/types/VX_FEMAP_PostFileType.h"

#include <cstdio>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_TextBuffer.h"
#include "postfile/mesh/VX_FemapMeshWriter.h"

namespace {

// "%d,".
void int_field(VX_TextBuffer& text, long long value) {
  text.Int(value, 0);
  text.Char(',');
}

// The last four lines of an element record, the same for solids, facets and lines.
const char* const kTrailer = "0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";

// The element line, the two lines of the 20 node slots and the trailer. Slot j names a
// 1-based local node or holds 0; once count nodes are placed the remaining slots are 0.
void write_element(VX_TextBuffer& text, int64_t id, int colour, int property, int topology,
                   const int* slots, int count, const int* nodeIds) {
  int_field(text, id);
  int_field(text, colour);
  int_field(text, property);
  int_field(text, VX_FemapMeshWriter::ElementType(topology));
  int_field(text, topology);
  text.Text("1,0,0,\n");
  int placed = 0;
  for (int j = 0; j < 20; ++j) {
    // A 0 in slots leaves a gap and does not count as placed. With slots 1, 2, 3, 0, 4 and count
    // 4, the fifth slot takes the last node and the other 15 are written as 0 without reading
    // slots again.
    const int local = placed < count ? slots[j] : 0;
    if (local) {
      int_field(text, nodeIds[local - 1]);
      ++placed;
    } else {
      text.Text("0,");
    }
    // Ten slots stand on each of the two lines.
    if (j == 9 || j == 19) text.Char('\n');
  }
  text.Text(kTrailer);
}

}  // namespace

void VX_FEMAP_PostFileType::WriteVectors(VX_TextBuffer& text, const VX_DataStore& store, int step,
                                         const char* name, const char* kind, int first,
                                         int entityType, bool displacement) {
  const int c = store.NumComponents();
  // Can be one more than c: a three-component store also yields its magnitude, which is vector i
  // == 3 below.
  const int vectors = WrittenComponents(store);
  char line[160];
  for (int i = 0; i < vectors; ++i) {
    const int id = first + i;
    std::snprintf(line, sizeof line, "%d, %d,1,\n%s-%s-%d\n0.,-1.,0.,\n", step, id, name, kind,
                  i + 1);
    text.Text(line);
    const bool magnitude = c == 3 && i == 3;
    // The magnitude of a displacement lists the ids of its component vectors, every other vector
    // its own id. With first = 3 the components are 3, 4 and 5, and the magnitude, vector 6, names
    // 3, 4 and 5.
    if (magnitude && displacement) {
      std::snprintf(line, sizeof line, "%d,%d,%d,0,0,0,0,0,0,0,\n", first, first + 1, first + 2);
    } else {
      std::snprintf(line, sizeof line, "%d,0,0,0,0,0,0,0,0,0,\n", id);
    }
    text.Text(line);
    text.Text("0,0,0,0,0,0,0,0,0,0,\n");
    std::snprintf(line, sizeof line, "0,0,3,%d,\n", entityType);
    text.Text(line);
    text.Text(magnitude && displacement ? "1,1,1,\n" : "0,1,1,\n");
    // The value lines: "<id>, ", the value and ",\n".
    WriteRecords(text, store, i, 0, ", ", [](char* p) {
      p[0] = ',';
      p[1] = '\n';
      return p + 2;
    });
    // An id of -1 closes the value list of this vector.
    text.Text("-1,0.,\n");
  }
}

void VX_FEMAP_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = Text(stream);
  int_field(text, id);
  text.Text("0,0,1,46,0,0,0,0,0,0,");
  for (int k = 0; k < 3; ++k) {
    WriteCoordinate(text, xyz[k]);
    text.Char(',');
  }
  text.Char('\n');
}

void VX_FEMAP_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double,
                                              int colour) {
  write_element(Text(stream), id, colour, property, type->femap_code, type->femap_node_order,
                type->FileNodeCount(), nodeIds);
}

void VX_FEMAP_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  write_element(Text(stream), id, 124, property, type->femap_code, type->femap_node_order,
                type->FileNodeCount(), nodeIds);
}

void VX_FEMAP_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_TextBuffer& text = Text(stream);
  int_field(text, id);
  text.Text("124,");
  int_field(text, property);
  // Element type 1 and topology 0, then the same 1,0,0 that write_element puts after its topology.
  text.Text("1,0,1,0,0,\n");
  int_field(text, nodeIds[0]);
  int_field(text, nodeIds[1]);
  // Fills the 20 node slots up: eight zeros after the two nodes, then a second line of ten.
  text.Text("0,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n");
  text.Text(kTrailer);
}

void VX_FEMAP_PostFileType::WriteStepTitle(FILE* stream, int step, int, double time) {
  char line[200];
  // The step number is both the id of the set and part of its title, and the time stands in the
  // title and again as the set's value. Even with the longest integers the text stays under 100
  // characters, well within line.
  std::snprintf(line, sizeof line,
                "   -1\n   450\n%d,\nSTEP:%d Time:%12.5e\n0,3,\n%12.5e,\n1,\n<NULL>\n", step, step,
                time, time);
  Text(stream).Text(line);
  EndNodeBlock(stream);
}

void VX_FEMAP_PostFileType::WriteStored(FILE* stream, int step, const char* name, int setNumber,
                                        int flag) {
  VX_TextBuffer& text = Text(stream);
  text.Text("   -1\n   451\n");
  // A store that is absent or empty adds no vectors, but the block's opening and closing lines are
  // written all the same.
  if (elementStore && elementStore->Count() > 0) {
    // The offset keeps element vectors apart from node vectors: set number 0 gives element ids
    // from 60001 and node ids from 1. Set numbers within a step must lie far enough apart for all
    // vectors of a result, or ids repeat.
    WriteVectors(text, *elementStore, step, name, "elem", setNumber + 60001, 8, false);
  }
  if (nodeStore && nodeStore->Count() > 0) {
    WriteVectors(text, *nodeStore, step, name, "node", setNumber + 1, 7, flag == 1);
  }
  EndNodeBlock(stream);
}
