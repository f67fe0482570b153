#pragma once

#include "basic/VX_Check.h"
#include "mesh/data/VX_ElementTypeTable.h"

// The node order of the NASTRAN and ABAQUS element records. The system's element types
// give their nodes in the Noryx order, which interleaves the corners and mid-side nodes
// of a second-order element; NASTRAN and ABAQUS list the corners first. A table gives,
// for each node of the format's record, its 1-based position in the Noryx order.
enum class ForeignFormat { nastran, abaqus };

// The table of a Noryx code (206, 208, 310, 315, 320) in a format; null for the codes
// whose Noryx order is the format's order (the first-order elements).
const int* foreign_node_order(ForeignFormat format, int code);

// The node ids of an element (given in the type's own node order) in the format's
// record order; count is the type's FileNodeCount (at most VX_SolidTypeSizes::maxNodes).
template <class Type>
void foreign_element_ids(ForeignFormat format, const Type* type, const int* nodeIds, int* ids) {
  const int count = type->FileNodeCount();
  VX_CHECK(count <= VX_SolidTypeSizes::maxNodes);
  const int* noryx = type->NoryxOrder();
  const int* order = foreign_node_order(format, type->NoryxCode());
  for (int k = 0; k < count; ++k) {
    const int position = order ? order[k] : k + 1;
    ids[k] = nodeIds[noryx[position - 1] - 1];
  }
}
