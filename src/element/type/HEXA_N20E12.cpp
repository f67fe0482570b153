/*
 * Gives all six faces one shared quadrilateral type and reuses the current pattern and face map of
 * the linear hexahedron.
 */
#include "element/type/HEXA_N20E12.h"

#include "element/type/QUAD_N8E4.h"

HEXA_N20E12::HEXA_N20E12() {
  name = "HEXA_N20E12";
  short_name = "H2";
  const VX_FacetElementType* quad = QUAD_N8E4::Instance();
  SetFaceTypes({quad, quad, quad, quad, quad, quad});
  current_pattern = hexahedral_current_pattern;
  face_map = hexahedral_face_map;
}
