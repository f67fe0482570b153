#include "element/type/QUAD_N4E4.h"

namespace {

const int corner_order[4] = {1, 2, 3, 4};
const int reversed_nodes[4 * 4] = {1, 4, 3, 2,  2, 1, 4, 3,  3, 2, 1, 4,  4, 3, 2, 1};
const int16_t midside[4] = {5, 6, 7, 8};

}  // namespace

QUAD_N4E4::QUAD_N4E4() {
  name = "QUAD_N4E4";
  short_name = "QD_N4E4";
  num_nodes = 4;
  node_coordinates = quadrilateral_node_coordinates;
  rotate = quadrilateral_rotate;
  reversed_node_orders = reversed_nodes;
  SetFileTables(corner_order, corner_order, corner_order, 94, 4, 204);
  midside_nodes = midside;
}
