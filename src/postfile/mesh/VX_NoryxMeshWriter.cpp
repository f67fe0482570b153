/*
 * Writes the element part of native mesh files as fixed-width records; node lines and block ends
 * come from VX_NoryxNodeWriter. BeginElements writes a card stating the field layout, and the
 * records that follow are laid out by the post-data code. Node ids are put into file order through
 * the 1-based order table of the element type.
 */
#include "postfile/mesh/VX_NoryxMeshWriter.h"

#include "basic/VX_Check.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// The ids in file order with a line end after the 5th, the 13th and the last, each in
// a field of width.
void write_ids(FILE* stream, const int* nodeIds, const int* order, int count, int width) {
  for (int k = 0; k < count; ++k) {
    std::fprintf(stream, "%*d", width, nodeIds[order[k] - 1]);
    // Three leading fields and 5 ids make eight fields on the first line, and the second holds 8
    // ids. Twenty nodes split into 5, 8 and 7; the single condition keeps a count of 5 or 13 from
    // ending the line twice.
    if (k + 1 == 5 || k + 1 == 13 || k + 1 == count) std::fputc('\n', stream);
  }
}

}  // namespace

void VX_NoryxMeshWriter::BeginElements() {
  if (layout.postDataFile == 15) {
    std::fputs("CONC    (3I8,12X,20I8)\n", stream);
  } else {
    std::fputs(layout.wide == 2 ? "CONC    (8I12)\n" : "CONC    (8I8)\n", stream);
  }
}

void VX_NoryxMeshWriter::WriteSolid(int id, const VX_SolidElementType* type, const int* nodeIds,
                                    int property, double value, int) {
  const int n = type->FileNodeCount();
  VX_CHECK(n <= VX_SolidTypeSizes::maxNodes);
  const int* order = type->NoryxOrder();
  if (layout.postDataFile == 15) {
    // The type code is the node count plus 300, so 8 nodes give 308; facets add 200 and lines are
    // 102. The 12-column value fills the 12X of the card.
    std::fprintf(stream, "%8d%8d%8d%12.5e", id, n + 300, property, value);
    for (int k = 0; k < n; ++k) std::fprintf(stream, "%8d", nodeIds[order[k] - 1]);
    std::fputc('\n', stream);
    return;
  }
  std::fprintf(stream, "%12d%12d%12d", id, n + 300, property);
  write_ids(stream, nodeIds, order, n, 12);
}

void VX_NoryxMeshWriter::WriteFacet(int64_t id, const VX_FacetElementType* type, const int* nodeIds,
                                    int property) {
  const int n = type->FileNodeCount();
  std::fprintf(stream, "%8lld%8d%8d", static_cast<long long>(id), n + 200, property);
  write_ids(stream, nodeIds, type->NoryxOrder(), n, 8);
}

void VX_NoryxMeshWriter::WriteLine(int id, const int* nodeIds, int property) {
  std::fprintf(stream, "%8d%8d%8d%8d%8d\n", id, 102, property, nodeIds[0], nodeIds[1]);
}
