#include "element/type/PRISM_N6E9.h"

#include "basic/VX_Check.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/TRIANGLE_N3E3.h"

namespace {

const int corner_order[6] = {1, 2, 3, 4, 5, 6};
const int femap_order[7] = {1, 2, 3, 0, 4, 5, 6};
const int mirvo_order[6] = {4, 5, 6, 1, 2, 3};
const int16_t midside[9] = {7, 8, 9, 10, 11, 12, 13, 14, 15};

// The type counts twelve thin-conductor tests, but the test itself is not provided: a
// call stops the process rather than report an element as never thin.
int prism_thin_test(const double*, int, int*, int*) { VX_UNSUPPORTED(); }

}  // namespace

PRISM_N6E9::PRISM_N6E9() {
  name = "PRISM_N6E9";
  short_name = "PR1";
  num_nodes = 6;
  const VX_FacetElementType* triangle = TRIANGLE_N3E3::Instance();
  const VX_FacetElementType* quad = QUAD_N4E4::Instance();
  SetFaceTypes({triangle, triangle, quad, quad, quad});
  SetFileTables(6, corner_order, femap_order, mirvo_order, 112, 7, 306);
  midside_nodes = midside;
  thin_test_count = 12;
  thin_test = prism_thin_test;
}
