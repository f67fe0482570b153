#include "element/type/PYRAMID_N5E8.h"

#include "element/type/QUAD_N4E4.h"
#include "element/type/TRIANGLE_N3E3.h"

namespace {

const int post_order[6] = {1, 3, 2, 1, 4, 5};
const int femap_order[7] = {1, 3, 2, 0, 1, 4, 5};
const int mirvo_order[6] = {4, 5, 1, 3, 2, 1};
const int16_t midside[8] = {10, 11, 12, 13, 6, 7, 8, 9};

}  // namespace

PYRAMID_N5E8::PYRAMID_N5E8() {
  name = "PYRAMID_N5E8";
  short_name = "PY1";
  num_nodes = 5;
  const VX_FacetElementType* quad = QUAD_N4E4::Instance();
  const VX_FacetElementType* triangle = TRIANGLE_N3E3::Instance();
  SetFaceTypes({quad, triangle, triangle, triangle, triangle});
  SetFileTables(6, post_order, femap_order, mirvo_order, 112, 7, 306);
  midside_nodes = midside;
}
