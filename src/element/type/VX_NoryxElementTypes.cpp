/*
 * Fills the mesh reader's table of native element codes from the types currently selected for each
 * shape. Triangle and quadrilateral codes go straight to describe, while solid codes pass through
 * describe_solid, which may first swap the type for its linear one. The table is shared global
 * state and holds copies of counts and node orders, so it has to be published again whenever the
 * selection or the node order changes.
 */
#include "element/type/VX_NoryxElementTypes.h"

#include "basic/VX_Check.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_PrismElementType.h"
#include "element/type/VX_PyramidElementType.h"
#include "element/type/VX_QuadrilateralElementType.h"
#include "element/type/VX_TetrahedralElementType.h"
#include "element/type/VX_TriangularElementType.h"
#include "mesh/io/VX_NoryxMeshReader.h"

namespace {

// A type the settings leave unselected (null) stays unknown to the reader, which
// fails its consistency check only when an entry of that code is read.
template <class Type>
void describe(VX_NoryxElementType& entry, const Type* type) {
  // Clears what an earlier call left, so that a shape no longer selected does not keep its old
  // registry index and node order.
  entry = VX_NoryxElementType();
  if (!type) return;
  // The copy loop below writes one order slot per file node, so the count is checked before it
  // runs.
  VX_CHECK(type->FileNodeCount() <= VX_NoryxElementType::kMaxIds);
  entry.registryIndex = type->RegistryIndex();
  entry.nodeCount = type->NumNodes();
  entry.fileNodeCount = type->FileNodeCount();
  for (int k = 0; k < entry.fileNodeCount; ++k) entry.order[k] = type->NoryxOrder()[k];
}

// The type a solid code takes: the linear type of its shape with NODE_ORDER 1.
void describe_solid(VX_NoryxElementType& entry, const VX_SolidElementType* type, int nodeOrder) {
  // The null test comes first because LinearType is called through the pointer; a null type goes
  // on to describe, which leaves the entry cleared.
  describe(entry, type && nodeOrder == 1 ? type->LinearType() : type);
}

}  // namespace

void publish_noryx_element_types(int nodeOrder) {
  VX_NoryxElementTypes& types = noryx_element_types;
  describe(types.triangle, VX_TriangularElementType::linear_type);
  describe(types.quadrilateral, VX_QuadrilateralElementType::linear_type);
  // Surface codes ignore nodeOrder: with nodeOrder 1, triangle6 still takes the selected triangle,
  // while tetra10 takes the linear type of the selected tetrahedron.
  describe(types.triangle6, VX_TriangularElementType::selected_type);
  describe(types.quadrilateral8, VX_QuadrilateralElementType::selected_type);
  describe_solid(types.tetra, VX_TetrahedralElementType::linear_type, nodeOrder);
  describe_solid(types.prism, VX_PrismElementType::linear_type, nodeOrder);
  describe_solid(types.pyramid, VX_PyramidElementType::linear_type, nodeOrder);
  describe_solid(types.hexa, VX_HexahedralElementType::linear_type, nodeOrder);
  describe_solid(types.tetra10, VX_TetrahedralElementType::selected_type, nodeOrder);
  describe_solid(types.prism15, VX_PrismElementType::selected_type, nodeOrder);
  describe_solid(types.pyramid13, VX_PyramidElementType::selected_type, nodeOrder);
  describe_solid(types.hexa20, VX_HexahedralElementType::selected_type, nodeOrder);
}
