/*
 * Fills in the type's names, faces and tables, and creates its second registered object on demand.
 */
#include "element/type/TETRA_N10E6.h"

#include "element/type/TRIANGLE_N6E3.h"

TETRA_N10E6::TETRA_N10E6() {
  name = "TETRA_N10E6";
  short_name = "T2";
  const VX_FacetElementType* triangle = TRIANGLE_N6E3::Instance();
  SetFaceTypes({triangle, triangle, triangle, triangle});
  current_pattern = tetrahedral_current_pattern;
  face_map = tetrahedral_face_map;
}

const TETRA_N10E6* TETRA_N10E6::SecondInstance() {
  // The static runs the creation once, so later calls return the same object.
  static const TETRA_N10E6* const second = Recorded(new TETRA_N10E6, kSecondRegistryIndex);
  return second;
}
