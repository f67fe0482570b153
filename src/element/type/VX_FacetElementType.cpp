/*
 * Supplies the fallback behaviour of facet types, where evaluations that a type does not override
 * fail the consistency check, and passes type sizes to the mesh library.
 */
#include "element/type/VX_FacetElementType.h"

#include "basic/VX_Check.h"
#include "mesh/data/VX_ElementTypeTable.h"

const double* VX_FacetElementType::NodeCoordinates(int i) const {
  VX_CHECK(i<NumNodes());
  VX_CHECK(i >= 0);
  return node_coordinates + 2 * i;
}

void VX_FacetElementType::ShapeFunctions(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::ShapeDerivatives(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::SecondDerivatives(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::EdgeFunctions(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::EdgeCurls(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::Refine(const VX_FaceRef&, VX_Mesh&) const { VX_UNSUPPORTED(); }

int VX_FacetElementType::IsInside(double a, double b) const {
  // The margin of 0.001 admits points just outside the edge: a = 1.0005 passes, a = 1.002 does
  // not.
  return a >= -1.001 && a <= 1.001 && b >= -1.001 && b <= 1.001 ? 1 : 0;
}

int VX_FacetElementType::FacetFlag() const { VX_UNSUPPORTED(); }

void VX_FacetElementType::RecordSizes() const {
  if (num_nodes <= 0) return;  // a type without nodes has nothing to record
  // registry_index is -1 until Register has run, so registration has to come first.
  element_type_table.SetFacet(
      registry_index, VX_FacetTypeSizes{num_nodes, num_edges, edge_table, Name(), num_sides});
}
