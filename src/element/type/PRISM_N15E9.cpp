#include "element/type/PRISM_N15E9.h"

#include "element/type/QUAD_N8E4.h"
#include "element/type/TRIANGLE_N6E3.h"

namespace {

const int post_order[15] = {1, 7, 2, 8, 3, 9, 13, 14, 15, 4, 10, 5, 11, 6, 12};
const int femap_order[19] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 13, 14, 15, 0, 10, 11, 12};
const int mirvo_order[15] = {4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9, 13, 14, 15};

}  // namespace

PRISM_N15E9::PRISM_N15E9() {
  name = "PRISM_N15E9";
  short_name = "PR2";
  num_nodes = 15;
  const VX_FacetElementType* triangle = TRIANGLE_N6E3::Instance();
  const VX_FacetElementType* quad = QUAD_N8E4::Instance();
  SetFaceTypes({triangle, triangle, quad, quad, quad});
  SetFileTables(15, post_order, femap_order, mirvo_order, 112, 11, 315);
}
