/*
 * Formats mesh nodes and elements as comma-separated FEMAP neutral records on the stream of the
 * base writer. The caller brackets the records: file header first, then BeginNodes or
 * BeginElements, the records, and EndBlock, each block standing between two delimiter lines.
 * Solids and facets go through WriteElement, which spreads their nodes over 20 slots by the table
 * of the element type; lines write the same record shape directly.
 */
#include "postfile/mesh/VX_FemapMeshWriter.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"

void VX_FemapMeshWriter::WriteFileHeader() {
  std::fprintf(stream, "%s\n   100\n<NULL>\n4.41,\n%s\n", delimiter, delimiter);
}

void VX_FemapMeshWriter::BeginNodes() {
  std::fprintf(stream, "%s\n%s\n", delimiter, nodeBlockCode);
}

void VX_FemapMeshWriter::BeginElements() {
  std::fprintf(stream, "%s\n%s\n", delimiter, elementBlockCode);
}

void VX_FemapMeshWriter::EndBlock() { std::fprintf(stream, "%s\n", delimiter); }

void VX_FemapMeshWriter::WriteNode(int id, double x, double y, double z) {
  static const char* const formats[3] = {"%13.5e,%13.5e,%13.5e,\n", "%16.8e,%16.8e,%16.8e,\n",
                                         "%23.15e,%23.15e,%23.15e,\n"};
  std::fprintf(stream, "%d,0,0,1,46,0,0,0,0,0,0,", id);
  // Index 0, 1 or 2 gives 5, 8 or 15 decimals; a value outside that range falls back to 5 instead
  // of reading past the table.
  std::fprintf(stream, formats[wide >= 0 && wide <= 2 ? wide : 0], x, y, z);
}

int VX_FemapMeshWriter::ElementType(int topology) {
  switch (topology) {
    case 0:
      return 1;
    case 2:
    case 4:
      return 17;
    case 5:
      return 18;
    case 6:
    case 7:
    case 8:
      return 25;
    case 9:
      return 27;
    case 10:
    case 11:
    case 12:
      return 26;
    default:
      return 0;
  }
}

void VX_FemapMeshWriter::WriteElement(int64_t id, int colour, int property, int topology,
                                      const int* slots, int count, const int* nodeIds) {
  std::fprintf(stream, "%lld,%d,%d,%d,%d,1,0,0,\n", static_cast<long long>(id), colour, property,
               ElementType(topology), topology);
  // Slot j names a 1-based local node or holds 0; once count nodes are placed, the table
  // has ended and the remaining slots are empty.
  int placed = 0;
  // For example, count 4 with slots 1, 2, 3, 0, 4 writes three ids, a 0, the fourth id and then
  // zeros. The table is not read after the last node is placed, so entries beyond that point do
  // not matter.
  for (int j = 0; j < 20; ++j) {
    const int local = placed < count ? slots[j] : 0;
    if (local) {
      std::fprintf(stream, "%d,", nodeIds[local - 1]);
      ++placed;
    } else {
      std::fputs("0,", stream);
    }
    // Ten slots to a line; the trailer below has to start on a new one.
    if (j == 9 || j == 19) std::fputc('\n', stream);
  }
  std::fputs("0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n", stream);
}

// The unnamed double is the element's value, which this record has no field for.
void VX_FemapMeshWriter::WriteSolid(int id, const VX_SolidElementType* type, const int* nodeIds,
                                    int property, double, int colour) {
  WriteElement(id, colour, property, type->femap_code, type->femap_node_order,
               type->FileNodeCount(), nodeIds);
}

void VX_FemapMeshWriter::WriteFacet(int64_t id, const VX_FacetElementType* type, const int* nodeIds,
                                    int property) {
  WriteElement(id, 124, property, type->femap_code, type->femap_node_order, type->FileNodeCount(),
               nodeIds);
}

void VX_FemapMeshWriter::WriteLine(int id, const int* nodeIds, int property) {
  // Type 1 with topology 0, the pair ElementType gives for 0. Two ids and eight zeros make the
  // first slot line, ten zeros the second, so the record is as long as that of WriteElement.
  std::fprintf(stream, "%d,124,%d,%d,%d,1,0,0,\n", id, property, 1, 0);
  std::fprintf(stream, "%d,%d,", nodeIds[0], nodeIds[1]);
  for (int k = 0; k < 8; ++k) std::fputs("0,", stream);
  std::fputc('\n', stream);
  std::fputs("0,0,0,0,0,0,0,0,0,0,\n", stream);
  std::fputs("0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n", stream);
}
