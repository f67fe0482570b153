/*
 * Evaluates the bilinear node functions with their first and second derivatives, using the corner
 * coordinates as the signs in each product, and fills in the type's tables.
 */
#include "element/type/QUAD_N4E4.h"

namespace {

const int corner_order[4] = {1, 2, 3, 4};
// Each row reverses the sense of traversal but keeps its own starting corner: row 1 starts at node
// 2 and runs 2, 1, 4, 3.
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

void QUAD_N4E4::ShapeFunctions(double a, double b, double* N) const {
  for (int i = 0; i < 4; ++i) {
    const double* corner = quadrilateral_node_coordinates + 2 * i;
    N[i] = (1.0 + corner[0] * a) * (1.0 + corner[1] * b) / 4.0;
  }
}

void QUAD_N4E4::ShapeDerivatives(double a, double b, double* dN) const {
  for (int i = 0; i < 4; ++i) {
    const double* corner = quadrilateral_node_coordinates + 2 * i;
    dN[2 * i] = corner[0] * (1.0 + corner[1] * b) / 4.0;
    dN[2 * i + 1] = corner[1] * (1.0 + corner[0] * a) / 4.0;
  }
}

void QUAD_N4E4::SecondDerivatives(double, double, double* D) const {
  for (int i = 0; i < 4; ++i) {
    const double* corner = quadrilateral_node_coordinates + 2 * i;
    D[3 * i] = 0.0;
    // Each function is linear in a and in b separately, so only the mixed derivative is non-zero,
    // and it is constant.
    D[3 * i + 1] = corner[0] * corner[1] / 4.0;
    D[3 * i + 2] = 0.0;
  }
}
