#include "element/type/TRIANGLE_N3E3.h"

namespace {

const int corner_order[3] = {1, 2, 3};
const int reversed_nodes[3 * 3] = {1, 3, 2,  2, 1, 3,  3, 2, 1};
const int16_t midside[3] = {4, 5, 6};

}  // namespace

TRIANGLE_N3E3::TRIANGLE_N3E3() {
  name = "TRIANGLE_N3E3";
  short_name = "TR_N3E3";
  num_nodes = 3;
  node_coordinates = triangular_node_coordinates;
  rotate = triangle_rotate;
  reversed_node_orders = reversed_nodes;
  SetFileTables(corner_order, corner_order, corner_order, 91, 2, 203);
  midside_nodes = midside;
}
