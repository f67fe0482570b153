/*
 * Evaluates the three linear node functions and their derivatives, and fills in the type's tables.
 */
#include "element/type/TRIANGLE_N3E3.h"

namespace {

const int corner_order[3] = {1, 2, 3};
// Row k starts at corner k + 1 and runs backwards: row 1 is 2, 1, 3.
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

void TRIANGLE_N3E3::ShapeFunctions(double a, double b, double* N) const {
  N[0] = 1.0 - a - b, N[1] = a, N[2] = b;
}

void TRIANGLE_N3E3::ShapeDerivatives(double, double, double* dN) const {
  dN[0] = -1.0, dN[1] = -1.0;
  dN[2] = 1.0, dN[3] = 0.0;
  dN[4] = 0.0, dN[5] = 1.0;
}

void TRIANGLE_N3E3::SecondDerivatives(double, double, double* D) const {
  // Three second derivatives for each of three nodes, zero because the functions are linear.
  for (int k = 0; k < 9; ++k) D[k] = 0.0;
}
