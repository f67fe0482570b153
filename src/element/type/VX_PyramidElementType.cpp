/*
 * Supplies the geometry tables of the pyramid shape and evaluates its eight edge functions and
 * their curls. Both evaluations first replace xi and eta by the collapsed coordinates u and v,
 * which keeps the formulas free of a division by 1 - zeta at the apex. The edge functions are
 * built directly from the rows of G, while the curls are written in reference components and
 * transformed in place at the end. Results are stored with the four apex edges first and the four
 * base edges after them.
 */
#include "element/type/VX_PyramidElementType.h"

// The row order is that of base nodes 2 to 5 and also of apex edges 1 to 4, so row k gives the
// signs for edge k + 1.
const double VX_PyramidElementType::corner_signs[4][2] = {
    {-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};

namespace {

constexpr int kNodeColumns = VX_SolidElementType::kFaceNodeColumns;
constexpr int kEdgeColumns = VX_SolidElementType::kFaceEdgeColumns;

const double centre_of_pyramid[3] = {0.0, 0.0, 1.0 / 3.0};

const double node_coordinates_n13[39] = {
    0.0,  0.0,  1.0,  -1.0, -1.0, 0.0,  1.0, -1.0, 0.0,  1.0,  1.0, 0.0,  -1.0, 1.0, 0.0,
    0.0,  -1.0, 0.0,  0.0,  1.0,  0.0,  -1.0, 0.0, 0.0,  1.0,  0.0, 0.0,  -0.5, -0.5, 0.5,
    0.5,  -0.5, 0.5,  0.5,  0.5,  0.5,  -0.5, 0.5, 0.5};

// Per face: the corners, then the mid-side nodes in the face type's node order.
const int outward_face_nodes[5][kNodeColumns] = {{2, 5, 4, 3, 8, 9, 6, 7},
                                                 {1, 2, 3, 10, 6, 11},
                                                 {1, 3, 4, 11, 9, 12},
                                                 {1, 4, 5, 12, 7, 13},
                                                 {1, 5, 2, 13, 8, 10}};
const int inward_face_nodes[5][kNodeColumns] = {{2, 3, 4, 5, 6, 7, 8, 9},
                                                {1, 3, 2, 11, 6, 10},
                                                {1, 4, 3, 12, 9, 11},
                                                {1, 5, 4, 13, 7, 12},
                                                {1, 2, 5, 10, 8, 13}};

const int edge_table_e8[8][2] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {5, 4}, {2, 5}, {3, 4}};
// The element edge joining the face nodes of each facet edge, with the face nodes
// taken in outward, respectively inward, order: on a triangular face the outward list
// of one order is the inward list of the other, read in reverse.
const int face_edges_outward_e8[5][kEdgeColumns] = {
    {7, 8, 5, 6}, {1, 5, -2}, {2, 8, -3}, {3, -6, -4}, {4, -7, -1}};
// A negative entry is an edge run against its direction in edge_table_e8. Face 1 inward visits
// nodes 1, 3, 2: edge 2 forwards, then edge 5 (2 to 3) and edge 1 (1 to 2) backwards, hence 2, -5,
// -1.
const int face_edges_inward_e8[5][kEdgeColumns] = {
    {5, 6, 7, 8}, {2, -5, -1}, {3, -8, -2}, {4, 6, -3}, {1, 7, -4}};

const int current_rows[5][2] = {{0, 0}, {5, 0}, {8, 0}, {-6, 0}, {-7, 0}};

// On the triangular faces s = t = 0 is the apex, and (1, 0) and (0, 1) are the next two corners of
// outward_face_nodes; on face 1 they give (-1, -1, 0) and (1, -1, 0), nodes 2 and 3. The base
// swaps s and t so that its normal, too, points outward. An unknown face leaves point unwritten.
void pyramid_face_map(int face, double s, double t, double* point) {
  const double height = 1.0 - s - t;
  switch (face) {
    case 0: point[0] = t, point[1] = s, point[2] = 0.0; break;
    case 1: point[0] = t - s, point[1] = -(s + t), point[2] = height; break;
    case 2: point[0] = s + t, point[1] = t - s, point[2] = height; break;
    case 3: point[0] = s - t, point[1] = s + t, point[2] = height; break;
    case 4: point[0] = -(s + t), point[1] = s - t, point[2] = height; break;
    default: break;
  }
}

void pyramid_current_pattern(int from_face, int to_face, double* values) {
  apply_current_pattern(current_rows, 5, 8, from_face, to_face, values);
}

}  // namespace

VX_PyramidElementType::VX_PyramidElementType() {
  SetFaces(5, inward_face_nodes, outward_face_nodes);
  centre = centre_of_pyramid;
}

void VX_PyramidElementType::CollapsedCoordinates(double xi, double eta, double zeta, double* u,
                                                 double* v) {
  // Only the exact apex needs the special case: inside the pyramid |xi| and |eta| are at most d,
  // so the quotients stay within -1 and 1 however small d becomes. For example, (0.25, -0.25, 0.5)
  // gives u = 0.5 and v = -0.5.
  const double d = 1.0 - zeta;
  *u = d == 0.0 ? 0.0 : xi / d;
  *v = d == 0.0 ? 0.0 : eta / d;
}

void VX_PyramidElementType::CollapsedGradient(double u, double v, double zeta, double F,
                                              double F_u, double F_v, double F_zeta,
                                              double* dN) {
  dN[0] = F_u;
  dN[1] = F_v;
  // Since du/dzeta = u / (1 - zeta), the factor 1 - zeta of N cancels the denominator. With F = (1
  // - u)(1 - v)/4 at u = v = 0, the gradient is (-0.25, -0.25, -0.25).
  dN[2] = u * F_u + v * F_v - F + (1.0 - zeta) * F_zeta;
}

PYRAMID_E8::PYRAMID_E8() {
  SetEdges(8, edge_table_e8, face_edges_outward_e8, face_edges_inward_e8);
  node_coordinates = node_coordinates_n13;
  face_map = pyramid_face_map;
  current_pattern = pyramid_current_pattern;
}

// Mapped directly: A, B and C are built from the rows of G.
void PYRAMID_E8::EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                               double* W) const {
  double u, v;
  CollapsedCoordinates(xi, eta, zeta, &u, &v);
  const double d = 1.0 - zeta;
  double A[3], B[3];
  for (int m = 0; m < 3; ++m) {
    // A equals (1 - zeta) times the gradient of u, and B likewise for v; in this form neither
    // needs a division.
    A[m] = G[0][m] + u * G[2][m];
    B[m] = G[1][m] + v * G[2][m];
  }
  const double* C = G[2];
  for (int k = 0; k < 4; ++k) {
    const double p = corner_signs[k][0], q = corner_signs[k][1];
    const double a = 0.25 * zeta * p * (1.0 + q * v);
    const double b = 0.25 * zeta * q * (1.0 + p * u);
    // Negative because the edge runs from the apex down, against zeta. Along its own edge both
    // brackets are 2 and A and B have no tangential part, so c = -1 gives the integral 1.
    const double c = -0.25 * (1.0 + p * u) * (1.0 + q * v);
    for (int m = 0; m < 3; ++m) W[3 * k + m] = a * A[m] + b * B[m] + c * C[m];
  }
  // Edges 5 to 8 in order: front is eta = -1, back eta = +1, left xi = -1 and right xi = +1. On
  // its own edge at zeta = 0 each weight is 0.5 over a length of 2, so the integral is 1.
  const double front = 0.25 * (1.0 - v) * d, back = 0.25 * (1.0 + v) * d;
  const double left = 0.25 * (1.0 - u) * d, right = 0.25 * (1.0 + u) * d;
  for (int m = 0; m < 3; ++m) {
    W[12 + m] = front * A[m];
    W[15 + m] = back * A[m];
    W[18 + m] = left * B[m];
    W[21 + m] = right * B[m];
  }
}

// The reference curls, from differentiating the fields through u and v: the apex edge
// towards (p, q) has (-q (1 + p u)/2, p (1 + q v)/2, 0).
void PYRAMID_E8::EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                           double* C) const {
  double u, v;
  CollapsedCoordinates(xi, eta, zeta, &u, &v);
  for (int k = 0; k < 4; ++k) {
    const double p = corner_signs[k][0], q = corner_signs[k][1];
    double* c = C + 3 * k;
    c[0] = -0.5 * q * (1.0 + p * u), c[1] = 0.5 * p * (1.0 + q * v), c[2] = 0.0;
  }
  // One row per base edge. The factor d of the weights cancels the 1/d from differentiating u and
  // v, so the values stay finite at the apex. At u = v = 0 the first row is (0, -0.5, 0.25).
  const double base[12] = {-0.25 * u,        0.25 * (v - 2.0), 0.25,
                           0.25 * u,         -0.25 * (v + 2.0), -0.25,
                           0.25 * (2.0 - u), 0.25 * v,         -0.25,
                           0.25 * (2.0 + u), -0.25 * v,        0.25};
  for (int i = 0; i < 12; ++i) C[12 + i] = base[i];
  // Must come last, since it works on all eight reference curls in C.
  CovariantEdgeCurls(8, G, C);
}
