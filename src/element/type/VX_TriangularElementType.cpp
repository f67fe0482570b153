/*
 * Provides the triangle's tables and functions in two sets: a six-node quadratic set with three
 * lowest-order edge functions, and a seven-node set that adds a centre node and three edges from
 * the side middles to it. Evaluations go through barycentric coordinates L and the shared
 * side_corners table, which orders side edges and middle nodes alike. The seven-node functions
 * start from the simpler ones and correct them, with a bubble term for the nodes and a scale
 * factor for the side edges.
 */
#include "element/type/VX_TriangularElementType.h"

// Both node sets point here; the six-node type uses the first six pairs, so the centre must stay
// last.
const double triangular_node_coordinates[14] = {
    0.0, 0.0,  1.0, 0.0,  0.0, 1.0,  0.5, 0.0,  0.5, 0.5,  0.0, 0.5,  1.0 / 3.0, 1.0 / 3.0};

namespace {

// The centre node of the seven-node triangle is not written.
const int post_order_n6[6] = {1, 4, 2, 5, 3, 6};
const int femap_order_n6[7] = {1, 2, 3, 0, 4, 5, 6};
const int mirvo_order_n6[6] = {1, 2, 3, 4, 5, 6};

const double centre_of_triangle[2] = {1.0 / 3.0, 1.0 / 3.0};

// Row k starts at node k + 1 and runs the other way round. In row 0 the new side 1-2 joins old
// nodes 1 and 3, whose middle is node 6.
const int reversed_nodes_n6[3 * 6] = {1, 3, 2, 6, 5, 4,  2, 1, 3, 4, 6, 5,  3, 2, 1, 5, 4, 6};

const int edge_table_e3[3][2] = {{1, 2}, {2, 3}, {3, 1}};
// The side edges follow one another round the triangle, so reversing the nodes reverses each of
// them and no entry is positive.
const int reversed_edges_e3[3 * 3] = {-3, -2, -1,  -1, -3, -2,  -2, -1, -3};

// The first three edges still name the corners, not the middle nodes; the inner ones run from the
// middle towards centre node 7.
const int edge_table_n7[6][2] = {{1, 2}, {2, 3}, {3, 1}, {4, 7}, {5, 7}, {6, 7}};

// Reference gradients of L1 = 1 - a - b, L2 = a, L3 = b.
const double barycentric_gradients[3][2] = {{-1.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}};
// The two corners (0-based) of the side edges (1, 2), (2, 3), (3, 1) and of the
// middle nodes 4, 5, 6 on them.
const int side_corners[3][2] = {{0, 1}, {1, 2}, {2, 0}};

void barycentric(double a, double b, double* L) {
  L[0] = 1.0 - a - b, L[1] = a, L[2] = b;
}

// The side edge functions L_i grad L_j - L_j grad L_i.
void side_edge_functions(const double* L, double* W) {
  for (int e = 0; e < 3; ++e) {
    const int i = side_corners[e][0], j = side_corners[e][1];
    for (int m = 0; m < 2; ++m)
      W[2 * e + m] = L[i] * barycentric_gradients[j][m] - L[j] * barycentric_gradients[i][m];
  }
}

}  // namespace

VX_TriangularElementType::VX_TriangularElementType() {
  num_sides = 3;
  centre = centre_of_triangle;
}

// A cyclic shift of the barycentric coordinates: k = 1 turns (L1, L2, L3) into (L2, L3, L1), so
// corner 2 goes to corner 1. k = 2 undoes k = 1.
void triangle_rotate(int k, double a, double b, double* a_out, double* b_out) {
  switch (k) {
    case 0: *a_out = a, *b_out = b; break;
    case 1: *a_out = b, *b_out = 1.0 - a - b; break;
    case 2: *a_out = 1.0 - a - b, *b_out = a; break;
    default: break;
  }
}

TRIANGLE_N6::TRIANGLE_N6() {
  num_nodes = 6;
  node_coordinates = triangular_node_coordinates;
  reversed_node_orders = reversed_nodes_n6;
  SetFileTables(post_order_n6, femap_order_n6, mirvo_order_n6, 92, 0, 206);
}

TRIANGLE_E3::TRIANGLE_E3() {
  num_edges = 3;
  edge_table = edge_table_e3;
  reversed_edge_maps = reversed_edges_e3;
}

// Node and edge data are set together, as the inner edges refer to the middle and centre nodes.
// The post-file tables are those of the six-node type.
TRIANGLE_N7::TRIANGLE_N7() {
  num_nodes = 7;
  num_edges = 6;
  edge_table = edge_table_n7;
  node_coordinates = triangular_node_coordinates;
  SetFileTables(post_order_n6, femap_order_n6, mirvo_order_n6, 92, 0, 206);
}

void TRIANGLE_N6::ShapeFunctions(double a, double b, double* N) const {
  double L[3];
  barycentric(a, b, L);
  for (int i = 0; i < 3; ++i) N[i] = L[i] * (2.0 * L[i] - 1.0);
  for (int e = 0; e < 3; ++e) N[3 + e] = 4.0 * L[side_corners[e][0]] * L[side_corners[e][1]];
}

void TRIANGLE_N6::ShapeDerivatives(double a, double b, double* dN) const {
  double L[3];
  barycentric(a, b, L);
  for (int i = 0; i < 3; ++i) {
    for (int m = 0; m < 2; ++m) dN[2 * i + m] = (4.0 * L[i] - 1.0) * barycentric_gradients[i][m];
  }
  for (int e = 0; e < 3; ++e) {
    const int i = side_corners[e][0], j = side_corners[e][1];
    for (int m = 0; m < 2; ++m) {
      dN[6 + 2 * e + m] =
          4.0 * (L[i] * barycentric_gradients[j][m] + L[j] * barycentric_gradients[i][m]);
    }
  }
}

void TRIANGLE_N6::SecondDerivatives(double, double, double* D) const {
  // Three values per node in the order aa, ab, bb. The node functions add up to 1, so each of the
  // three columns adds up to 0: for aa, 4 + 4 - 8.
  static const double constant[18] = {4, 4, 4,   4, 0, 0,  0, 0, 4,
                                      -8, -4, 0, 0, 4, 0,  0, -4, -8};
  for (int k = 0; k < 18; ++k) D[k] = constant[k];
}

void TRIANGLE_E3::EdgeFunctions(double a, double b, double* W) const {
  double L[3];
  barycentric(a, b, L);
  side_edge_functions(L, W);
}

void TRIANGLE_E3::EdgeCurls(double, double, double* C) const {
  // Twice the cross product of the two gradients, which is 1 for every side. Equally, a
  // circulation of 1 divided by the area 1/2.
  C[0] = 2.0, C[1] = 2.0, C[2] = 2.0;
}

void TRIANGLE_N7::ShapeFunctions(double a, double b, double* N) const {
  double L[3];
  barycentric(a, b, L);
  // The bubble vanishes on the sides, so the values there stay those of the six-node triangle. At
  // the centre it is 1/27: a corner gets -1/9 + 3/27 = 0, a middle node 4/9 - 12/27 = 0, and node
  // 7 gets 1.
  const double bubble = L[0] * L[1] * L[2];
  for (int i = 0; i < 3; ++i) N[i] = L[i] * (2.0 * L[i] - 1.0) + 3.0 * bubble;
  for (int e = 0; e < 3; ++e)
    N[3 + e] = 4.0 * L[side_corners[e][0]] * L[side_corners[e][1]] - 12.0 * bubble;
  N[6] = 27.0 * bubble;
}

void TRIANGLE_N7::ShapeDerivatives(double a, double b, double* dN) const {
  double L[3];
  barycentric(a, b, L);
  // Here the gradient of the bubble, by the product rule, not its value.
  double bubble[2];
  for (int m = 0; m < 2; ++m) {
    bubble[m] = L[1] * L[2] * barycentric_gradients[0][m] +
                L[0] * L[2] * barycentric_gradients[1][m] +
                L[0] * L[1] * barycentric_gradients[2][m];
  }
  for (int i = 0; i < 3; ++i) {
    for (int m = 0; m < 2; ++m)
      dN[2 * i + m] = (4.0 * L[i] - 1.0) * barycentric_gradients[i][m] + 3.0 * bubble[m];
  }
  for (int e = 0; e < 3; ++e) {
    const int i = side_corners[e][0], j = side_corners[e][1];
    for (int m = 0; m < 2; ++m) {
      dN[6 + 2 * e + m] =
          4.0 * (L[i] * barycentric_gradients[j][m] + L[j] * barycentric_gradients[i][m]) -
          12.0 * bubble[m];
    }
  }
  for (int m = 0; m < 2; ++m) dN[12 + m] = 27.0 * bubble[m];
}

// Side edges: the lowest-order functions scaled by 2.4 (L_i + L_j) - 1.4. Inner edges
// (middle of side (i, j) to the centre): L_j (4.2 - 4.2 L_j - 22.8 L_i) grad L_i +
// L_i (4.2 - 4.2 L_i - 22.8 L_j) grad L_j.
void TRIANGLE_N7::EdgeFunctions(double a, double b, double* W) const {
  double L[3];
  barycentric(a, b, L);
  // Must come first: the loop scales these six values in place.
  side_edge_functions(L, W);
  for (int e = 0; e < 3; ++e) {
    const int i = side_corners[e][0], j = side_corners[e][1];
    // On the edge's own side L_i + L_j = 1 and the scale is 1, which keeps the unit integral.
    // Along an inner edge from another side the scaled function integrates to zero: with u falling
    // from 1/2 to 1/3, u - 1.2 u^2 is 0.2 at both ends.
    const double scale = 2.4 * (L[i] + L[j]) - 1.4;
    // On side (i, j) both factors equal -18.6 L_i L_j, and as the two L change oppositely there
    // the tangential part cancels. From the middle to the centre L_i = L_j = u, and 4.2 u^2 - 18
    // u^3 rises from -1.2 to -0.2, a unit integral.
    const double along_i = L[j] * (4.2 - 4.2 * L[j] - 22.8 * L[i]);
    const double along_j = L[i] * (4.2 - 4.2 * L[i] - 22.8 * L[j]);
    for (int m = 0; m < 2; ++m) {
      W[2 * e + m] *= scale;
      W[6 + 2 * e + m] =
          along_i * barycentric_gradients[i][m] + along_j * barycentric_gradients[j][m];
    }
  }
}

void TRIANGLE_N7::EdgeCurls(double a, double b, double* C) const {
  double L[3];
  barycentric(a, b, L);
  for (int e = 0; e < 3; ++e) {
    const int i = side_corners[e][0], j = side_corners[e][1];
    // The mean of L_i + L_j over the triangle is 2/3, so the mean curl is 4.8 - 2.8 = 2, as for
    // the lowest-order function; the inner curls average to zero.
    C[e] = 7.2 * (L[i] + L[j]) - 2.8;
    C[3 + e] = 14.4 * (L[i] - L[j]);
  }
}
