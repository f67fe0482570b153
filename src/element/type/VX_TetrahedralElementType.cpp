/*
 * Supplies the tetrahedron's tables, its ten quadratic node functions and its six edge functions
 * with curls. Evaluations first turn the reference point into barycentric coordinates L. Node
 * derivatives combine these with constant reference gradients, while edge functions and curls use
 * global gradients built from G and so need no separate mapping afterwards. The edge table drives
 * both families, since middle node 5 + e lies on edge e, counted from 0.
 */
#include "element/type/VX_TetrahedralElementType.h"

const double tetrahedral_node_coordinates[30] = {
    0.0, 0.0, 0.0,  1.0, 0.0, 0.0,  0.0, 1.0, 0.0,  0.0, 0.0, 1.0,  0.5, 0.0, 0.0,
    0.0, 0.5, 0.0,  0.0, 0.0, 0.5,  0.5, 0.5, 0.0,  0.0, 0.5, 0.5,  0.5, 0.0, 0.5};

const double tetrahedral_barycentric_gradients[4][3] = {
    {-1.0, -1.0, -1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

namespace {

// A triangular face fills 6 of the 8 node columns and 3 of the 6 edge columns; the rest of a row
// is zero.
constexpr int kNodeColumns = VX_SolidElementType::kFaceNodeColumns;
constexpr int kEdgeColumns = VX_SolidElementType::kFaceEdgeColumns;

const double centre_of_tetrahedron[3] = {0.25, 0.25, 0.25};

// Per face: the three corners, then the middles of the face type's edges 1-2, 2-3
// and 3-1.
const int outward_face_nodes[4][kNodeColumns] = {
    {2, 3, 4, 8, 9, 10}, {1, 4, 3, 7, 9, 6}, {1, 2, 4, 5, 10, 7}, {1, 3, 2, 6, 8, 5}};
// Each row keeps the first corner of the outward row and swaps the other two, which reverses the
// order of the middle nodes.
const int inward_face_nodes[4][kNodeColumns] = {
    {2, 4, 3, 10, 9, 8}, {1, 3, 4, 6, 9, 7}, {1, 4, 2, 7, 10, 5}, {1, 2, 3, 5, 8, 6}};

// The last edge runs from 4 to 2. Its direction fixes the signs in the face edge tables and in
// current_rows, and its place ties it to middle node 10.
const int edge_table_e6[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {3, 4}, {4, 2}};
// In the order of the triangle edges (1, 2), (2, 3), (3, 1).
const int face_edges_outward_e6[4][kEdgeColumns] = {
    {4, 5, 6}, {3, -5, -2}, {1, -6, -3}, {2, -4, -1}};
// Face 0 lists its corners inward as 2, 4, 3. Going from 2 to 4 runs against edge 6, which is (4,
// 2), hence -6.
const int face_edges_inward_e6[4][kEdgeColumns] = {
    {-6, -5, -4}, {2, 5, -3}, {3, 6, -1}, {1, 4, -2}};

// Goes round the face of nodes 1, 2, 3 with its middles, then the middles of the edges leading to
// node 4, then node 4.
const int post_order_n10[10] = {1, 5, 2, 8, 3, 6, 7, 10, 9, 4};
const int femap_order_n10[15] = {1, 2, 3, 0, 4, 0, 0, 0, 5, 8, 6, 0, 7, 10, 9};
// Corners 3 and 4 change places, and the middles follow: the third corner is now node 4, so the
// middle of 1-3 becomes node 7.
const int mirvo_order_n10[10] = {1, 2, 4, 3, 5, 7, 6, 10, 9, 8};

// Row k - 1 holds the one edge that face k shares with face 1. Edge 5 with value -1 has
// circulation -1 round face 1 and +1 round face 2, both taken outward, so the current enters by
// face 1 and leaves by face 2; the other two faces do not contain that edge.
const int current_rows[4][2] = {{0, 0}, {-5, 0}, {-6, 0}, {-4, 0}};

// The global gradients of L1 .. L4: the rows of G, and for L1 their negative sum.
// Mapping the reference edge functions and curls covariantly gives the same as
// forming them from these gradients, which is what the edge functions do.
void global_barycentric_gradients(const double G[3][3], double grad[4][3]) {
  for (int m = 0; m < 3; ++m) {
    grad[1][m] = G[0][m], grad[2][m] = G[1][m], grad[3][m] = G[2][m];
    // L1 .. L4 add up to 1 everywhere, so their gradients add up to zero.
    grad[0][m] = -(G[0][m] + G[1][m] + G[2][m]);
  }
}

}  // namespace

VX_TetrahedralElementType::VX_TetrahedralElementType() {
  SetFaces(4, inward_face_nodes, outward_face_nodes);
  centre = centre_of_tetrahedron;
}

void tetrahedral_barycentric(double xi, double eta, double zeta, double* L) {
  L[0] = 1.0 - xi - eta - zeta, L[1] = xi, L[2] = eta, L[3] = zeta;
}

// (0, 0), (1, 0) and (0, 1) land on the face's corners in outward order. Face 1 gives nodes 1, 4,
// 3, which is why s goes to zeta and t to eta there.
void tetrahedral_face_map(int face, double s, double t, double* point) {
  switch (face) {
    case 0: point[0] = 1.0 - s - t, point[1] = s, point[2] = t; break;
    case 1: point[0] = 0.0, point[1] = t, point[2] = s; break;
    case 2: point[0] = s, point[1] = 0.0, point[2] = t; break;
    case 3: point[0] = t, point[1] = s, point[2] = 0.0; break;
    default: break;
  }
}

void tetrahedral_current_pattern(int from_face, int to_face, double* values) {
  apply_current_pattern(current_rows, 4, 6, from_face, to_face, values);
}

TETRA_N10::TETRA_N10() {
  num_nodes = 10;
  node_coordinates = tetrahedral_node_coordinates;
  SetFileTables(10, post_order_n10, femap_order_n10, mirvo_order_n10, 118, 10, 310);
}

// The mid-side node 4 + e sits on edge e, so the edge table gives its two corners.
void TETRA_N10::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  double L[4];
  tetrahedral_barycentric(xi, eta, zeta, L);
  for (int i = 0; i < 4; ++i) N[i] = L[i] * (2.0 * L[i] - 1.0);
  for (int e = 0; e < 6; ++e)
    N[4 + e] = 4.0 * L[edge_table_e6[e][0] - 1] * L[edge_table_e6[e][1] - 1];
}

void TETRA_N10::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  double L[4];
  tetrahedral_barycentric(xi, eta, zeta, L);
  const double(*g)[3] = tetrahedral_barycentric_gradients;
  for (int i = 0; i < 4; ++i) {
    // At node 1, L1 = 1, so its own derivatives are 3 * (-1, -1, -1).
    for (int m = 0; m < 3; ++m) dN[3 * i + m] = (4.0 * L[i] - 1.0) * g[i][m];
  }
  for (int e = 0; e < 6; ++e) {
    const int i = edge_table_e6[e][0] - 1, j = edge_table_e6[e][1] - 1;
    for (int m = 0; m < 3; ++m) dN[12 + 3 * e + m] = 4.0 * (L[i] * g[j][m] + L[j] * g[i][m]);
  }
}

TETRA_E6::TETRA_E6() { SetEdges(6, edge_table_e6, face_edges_outward_e6, face_edges_inward_e6); }

// With G the identity, the middle of edge (1, 2) gives W = (1, 0.5, 0.5): component 1 along an
// edge of length 1, hence the unit integral.
void TETRA_E6::EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                             double* W) const {
  double L[4], grad[4][3];
  tetrahedral_barycentric(xi, eta, zeta, L);
  global_barycentric_gradients(G, grad);
  for (int e = 0; e < 6; ++e) {
    const int i = edge_table_e6[e][0] - 1, j = edge_table_e6[e][1] - 1;
    for (int m = 0; m < 3; ++m) W[3 * e + m] = L[i] * grad[j][m] - L[j] * grad[i][m];
  }
}

// The gradients of L do not vary within the reference element, so only G matters. For G the
// identity, edge (2, 3) gives (0, 0, 2).
void TETRA_E6::EdgeCurls(double, double, double, const double G[3][3], double* C) const {
  double grad[4][3];
  global_barycentric_gradients(G, grad);
  for (int e = 0; e < 6; ++e) {
    const double* a = grad[edge_table_e6[e][0] - 1];
    const double* b = grad[edge_table_e6[e][1] - 1];
    C[3 * e] = 2.0 * (a[1] * b[2] - a[2] * b[1]);
    C[3 * e + 1] = 2.0 * (a[2] * b[0] - a[0] * b[2]);
    C[3 * e + 2] = 2.0 * (a[0] * b[1] - a[1] * b[0]);
  }
}
