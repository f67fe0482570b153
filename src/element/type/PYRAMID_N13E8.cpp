#include "element/type/PYRAMID_N13E8.h"

#include "element/type/QUAD_N8E4.h"
#include "element/type/TRIANGLE_N6E3.h"

namespace {

const int post_order[15] = {1, 11, 3, 6, 2, 10, 1, 9, 8, 1, 12, 4, 7, 5, 13};
const int femap_order[19] = {1, 3, 2, 0, 1, 4, 5, 0, 11, 6, 10, 0, 1, 9, 8, 0, 12, 7, 13};
const int mirvo_order[15] = {4, 5, 1, 3, 2, 1, 7, 13, 12, 6, 10, 11, 9, 8, 1};

}  // namespace

PYRAMID_N13E8::PYRAMID_N13E8() {
  name = "PYRAMID_N13E8";
  short_name = "PY2";
  num_nodes = 13;
  const VX_FacetElementType* quad = QUAD_N8E4::Instance();
  const VX_FacetElementType* triangle = TRIANGLE_N6E3::Instance();
  SetFaceTypes({quad, triangle, triangle, triangle, triangle});
  SetFileTables(15, post_order, femap_order, mirvo_order, 0, 11, 315);
}
