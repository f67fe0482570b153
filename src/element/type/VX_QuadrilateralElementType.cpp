/*
 * Holds the constant tables and polynomials of the square reference element: eight quadratic node
 * functions with first and second derivatives, and four edge functions with their curls. The node
 * and edge constructors fill separate fields of one virtually inherited base, so a class deriving
 * from both has a single set. Evaluations read constant tables and their arguments and write into
 * the caller's array. The tables rest on one numbering of nodes and edges, so a changed order must
 * be carried through them together.
 */
#include "element/type/VX_QuadrilateralElementType.h"

// The first four pairs also serve as the signs a_i, b_i in the corner formulas, so the corners
// must stay first and at +-1.
const double quadrilateral_node_coordinates[16] = {
    -1.0, -1.0,  1.0, -1.0,  1.0, 1.0,  -1.0, 1.0,  0.0, -1.0,  0.0, 1.0,  -1.0, 0.0,  1.0, 0.0};

namespace {

const double centre_of_square[2] = {0.0, 0.0};

// Walks round the boundary, each corner followed by the middle of the next side: 1, 5, 2, 8 (side
// 2-3), 3, 6, 4, 7.
const int post_order_n8[8] = {1, 5, 2, 8, 3, 6, 4, 7};
const int femap_order_n8[8] = {1, 2, 3, 4, 5, 8, 6, 7};
// Row k starts at node k + 1 and runs round the other way. In row 0 the new side 1-2 joins old
// nodes 1 and 4, so position 5 holds their middle node 7.
const int reversed_nodes_n8[4 * 8] = {1, 4, 3, 2, 7, 8, 5, 6,  2, 1, 4, 3, 5, 6, 8, 7,
                                      3, 2, 1, 4, 8, 7, 6, 5,  4, 3, 2, 1, 6, 5, 7, 8};

const int edge_table_e4[4][2] = {{1, 2}, {4, 3}, {1, 4}, {2, 3}};
// Signed edges matching the rows of reversed_nodes_n8. In row 1 the new nodes 1, 2 are the old 2,
// 1, so edge 1 maps to -1.
const int reversed_edges_e4[4 * 4] = {3, 4, 1, 2,  -1, -2, 4, 3,  -4, -3, -2, -1,  2, 1, -3, -4};

}  // namespace

VX_QuadrilateralElementType::VX_QuadrilateralElementType() {
  num_sides = 4;
  centre = centre_of_square;
}

// Quarter turns: k = 1 takes corner 2, (1, -1), to corner 1, (-1, -1), and k = 3 undoes it.
void quadrilateral_rotate(int k, double a, double b, double* a_out, double* b_out) {
  switch (k) {
    case 0: *a_out = a, *b_out = b; break;
    case 1: *a_out = b, *b_out = -a; break;
    case 2: *a_out = -a, *b_out = -b; break;
    case 3: *a_out = -b, *b_out = a; break;
    default: break;
  }
}

QUAD_N8::QUAD_N8() {
  num_nodes = 8;
  node_coordinates = quadrilateral_node_coordinates;
  reversed_node_orders = reversed_nodes_n8;
  SetFileTables(post_order_n8, femap_order_n8, femap_order_n8, 95, 5, 208);
}

QUAD_E4::QUAD_E4() {
  num_edges = 4;
  edge_table = edge_table_e4;
  reversed_edge_maps = reversed_edges_e4;
}

// Corners N_i = (1 + a_i a)(1 + b_i b)(a_i a + b_i b - 1)/4; middles of the sides 1-2,
// 4-3 (along a) and 1-4, 2-3 (along b) are quadratic across their side and linear
// along the other direction.
void QUAD_N8::ShapeFunctions(double a, double b, double* N) const {
  for (int i = 0; i < 4; ++i) {
    const double ai = quadrilateral_node_coordinates[2 * i];
    const double bi = quadrilateral_node_coordinates[2 * i + 1];
    // The last factor is 1 at the node's own corner and 0 at the two adjacent middles; for node 1
    // at (0, -1) it is 0 + 1 - 1.
    N[i] = (1.0 + ai * a) * (1.0 + bi * b) * (ai * a + bi * b - 1.0) / 4.0;
  }
  N[4] = (1.0 - a * a) * (1.0 - b) / 2.0;
  N[5] = (1.0 - a * a) * (1.0 + b) / 2.0;
  N[6] = (1.0 - a) * (1.0 - b * b) / 2.0;
  N[7] = (1.0 + a) * (1.0 - b * b) / 2.0;
}

void QUAD_N8::ShapeDerivatives(double a, double b, double* dN) const {
  for (int i = 0; i < 4; ++i) {
    const double ai = quadrilateral_node_coordinates[2 * i];
    const double bi = quadrilateral_node_coordinates[2 * i + 1];
    const double pa = 1.0 + ai * a, pb = 1.0 + bi * b, s = ai * a + bi * b - 1.0;
    // Product rule with ds/da = a_i. Node 1 at its own corner has pa = pb = 2 and s = 1, giving -1
    // * 2 * 3 / 4 = -1.5.
    dN[2 * i] = ai * pb * (s + pa) / 4.0;
    dN[2 * i + 1] = bi * pa * (s + pb) / 4.0;
  }
  dN[8] = -a * (1.0 - b), dN[9] = -(1.0 - a * a) / 2.0;
  dN[10] = -a * (1.0 + b), dN[11] = (1.0 - a * a) / 2.0;
  dN[12] = -(1.0 - b * b) / 2.0, dN[13] = -b * (1.0 - a);
  dN[14] = (1.0 - b * b) / 2.0, dN[15] = -b * (1.0 + a);
}

void QUAD_N8::SecondDerivatives(double a, double b, double* D) const {
  for (int i = 0; i < 4; ++i) {
    const double ai = quadrilateral_node_coordinates[2 * i];
    const double bi = quadrilateral_node_coordinates[2 * i + 1];
    // a_i^2 = b_i^2 = 1 at the corners.
    D[3 * i] = (1.0 + bi * b) / 2.0;
    // Three values per node, in the order aa, ab, bb.
    D[3 * i + 1] = ai * bi * (2.0 * ai * a + 2.0 * bi * b + 1.0) / 4.0;
    D[3 * i + 2] = (1.0 + ai * a) / 2.0;
  }
  D[12] = -(1.0 - b), D[13] = a, D[14] = 0.0;
  D[15] = -(1.0 + b), D[16] = -a, D[17] = 0.0;
  D[18] = 0.0, D[19] = b, D[20] = -(1.0 - a);
  D[21] = 0.0, D[22] = -b, D[23] = -(1.0 + a);
}

void QUAD_E4::EdgeFunctions(double a, double b, double* W) const {
  W[0] = (1.0 - b) / 4.0, W[1] = 0.0;
  W[2] = (1.0 + b) / 4.0, W[3] = 0.0;
  W[4] = 0.0, W[5] = (1.0 - a) / 4.0;
  W[6] = 0.0, W[7] = (1.0 + a) / 4.0;
}

void QUAD_E4::EdgeCurls(double, double, double* C) const {
  // dW_b/da - dW_a/db; the functions are linear, so the point does not matter.
  C[0] = 0.25, C[1] = -0.25, C[2] = -0.25, C[3] = 0.25;
}
