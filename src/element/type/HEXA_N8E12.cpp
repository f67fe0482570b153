#include "element/type/HEXA_N8E12.h"

#include "basic/VX_Check.h"
#include "element/type/QUAD_N4E4.h"

namespace {

const int corner_order[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const int mirvo_order[8] = {5, 6, 7, 8, 1, 2, 3, 4};
const int16_t midside[12] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The type counts twelve thin-conductor tests, but the test itself is not provided: a
// call stops the process rather than report an element as never thin.
int hexahedral_thin_test(const double*, int, int*, int*) { VX_UNSUPPORTED(); }

}  // namespace

HEXA_N8E12::HEXA_N8E12() {
  name = "HEXA_N8E12";
  short_name = "H1";
  num_nodes = 8;
  node_coordinates = hexahedral_node_coordinates;
  const VX_FacetElementType* quad = QUAD_N4E4::Instance();
  SetFaceTypes({quad, quad, quad, quad, quad, quad});
  current_pattern = hexahedral_current_pattern;
  face_map = hexahedral_face_map;
  SetFileTables(8, corner_order, corner_order, mirvo_order, 115, 8, 308);
  midside_nodes = midside;
  thin_test_count = 12;
  thin_test = hexahedral_thin_test;
}
