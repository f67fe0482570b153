#include "element/type/VX_ElementTypeSelection.h"

#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N20E24.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N15E9.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/PYRAMID_N13E8.h"
#include "element/type/PYRAMID_N5E8.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/QUAD_N8E4.h"
#include "element/type/QUAD_N8E6.h"
#include "element/type/TETRA_N10E6.h"
#include "element/type/TETRA_N4E6.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "element/type/TRIANGLE_N6E3.h"
#include "element/type/TRIANGLE_N7E6.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_NoryxElementTypes.h"
#include "element/type/VX_SecondOrderTypes.h"

namespace {

// Sets the linear type of one shape and its selected type: the linear type for node
// order 1, the type that `second_order` makes for node order 2 with edge order 1 or 2.
// Every other combination leaves the selected type as it was. A type is created only
// when it is chosen, after the linear type, so that it follows it in the registry.
template <class Base>
void select_shape(const VX_ElementSettings& element, const Base*& linear, const Base*& selected,
                  const Base* linear_type, const Base* (*second_order)(int edges), int nodeOrder) {
  linear = linear_type;
  if (nodeOrder == 1) {
    selected = linear_type;
  } else if (nodeOrder == 2 && (element.edge_order == 1 || element.edge_order == 2)) {
    selected = second_order(element.edge_order);
  }
}

using Solid = const VX_SolidElementType*;
using Facet = const VX_FacetElementType*;

}  // namespace

void select_facet_types(const VX_ElementSettings& element, int nodeOrder) {
  select_shape<VX_FacetElementType>(
      element, VX_QuadrilateralElementType::linear_type, VX_QuadrilateralElementType::selected_type,
      QUAD_N4E4::Instance(),
      [](int edges) -> Facet {
        if (edges == 1) return QUAD_N8E4::Instance();
        return QUAD_N8E6::Instance();
      },
      nodeOrder);
  select_shape<VX_FacetElementType>(
      element, VX_TriangularElementType::linear_type, VX_TriangularElementType::selected_type,
      TRIANGLE_N3E3::Instance(),
      [](int edges) -> Facet {
        if (edges == 1) return TRIANGLE_N6E3::Instance();
        return TRIANGLE_N7E6::Instance();
      },
      nodeOrder);
}

void select_element_types(const VX_ElementSettings& element, int nodeOrder) {
  select_facet_types(element, nodeOrder);
  select_shape<VX_SolidElementType>(
      element, VX_HexahedralElementType::linear_type, VX_HexahedralElementType::selected_type,
      HEXA_N8E12::Instance(),
      [](int edges) -> Solid {
        if (edges == 1) return HEXA_N20E12::Instance();
        return HEXA_N20E24::Instance();
      },
      nodeOrder);
  select_shape<VX_SolidElementType>(
      element, VX_PrismElementType::linear_type, VX_PrismElementType::selected_type,
      PRISM_N6E9::Instance(), [](int) -> Solid { return PRISM_N15E9::Instance(); }, nodeOrder);
  // The second edge order takes a ten-node tetrahedron of its own.
  select_shape<VX_SolidElementType>(
      element, VX_TetrahedralElementType::linear_type, VX_TetrahedralElementType::selected_type,
      TETRA_N4E6::Instance(),
      [](int edges) -> Solid {
        if (edges == 1) return TETRA_N10E6::Instance();
        return TETRA_N10E6::SecondInstance();
      },
      nodeOrder);
  select_shape<VX_SolidElementType>(
      element, VX_PyramidElementType::linear_type, VX_PyramidElementType::selected_type,
      PYRAMID_N5E8::Instance(), [](int) -> Solid { return PYRAMID_N13E8::Instance(); }, nodeOrder);
  publish_noryx_element_types(nodeOrder);
  publish_second_order_rules();
}
