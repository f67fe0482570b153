/*
 * Supplies the geometry tables of the prism shape and evaluates its nine edge functions and their
 * curls at a point. The constructors hand the static tables and the face callbacks to the base
 * class. Both evaluation methods first write reference components, in the order bottom triangle,
 * top triangle, vertical edges, and then let a base class routine transform the whole array in
 * place with G. The numbering of nodes, edges and faces is shared by all the tables, so a change
 * to one must be carried through the others.
 */
#include "element/type/VX_PrismElementType.h"

const double prism_area_gradients[3][2] = {{-1.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}};
const int prism_triangle_pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};

namespace {

constexpr int kNodeColumns = VX_SolidElementType::kFaceNodeColumns;
constexpr int kEdgeColumns = VX_SolidElementType::kFaceEdgeColumns;

const double centre_of_prism[3] = {1.0 / 3.0, 1.0 / 3.0, 0.0};

const double node_coordinates_n15[45] = {
    0.0, 0.0, -1.0,  1.0, 0.0, -1.0,  0.0, 1.0, -1.0,  0.0, 0.0, 1.0,  1.0, 0.0, 1.0,
    0.0, 1.0, 1.0,   0.5, 0.0, -1.0,  0.5, 0.5, -1.0,  0.0, 0.5, -1.0, 0.5, 0.0, 1.0,
    0.5, 0.5, 1.0,   0.0, 0.5, 1.0,   0.0, 0.0, 0.0,   1.0, 0.0, 0.0,  0.0, 1.0, 0.0};

// Per face: the corners, then the mid-side nodes in the face type's node order.
const int outward_face_nodes[5][kNodeColumns] = {{1, 3, 2, 9, 8, 7},
                                                 {4, 5, 6, 10, 11, 12},
                                                 {1, 2, 5, 4, 7, 10, 13, 14},
                                                 {2, 3, 6, 5, 8, 11, 14, 15},
                                                 {3, 1, 4, 6, 9, 12, 15, 13}};
// The same faces traversed the other way round from the same first corner. Rows of the triangular
// faces are shorter, and their remaining columns are zero.
const int inward_face_nodes[5][kNodeColumns] = {{1, 2, 3, 7, 8, 9},
                                                {4, 6, 5, 12, 11, 10},
                                                {1, 4, 5, 2, 13, 14, 7, 10},
                                                {2, 5, 6, 3, 14, 15, 8, 11},
                                                {3, 6, 4, 1, 15, 13, 9, 12}};

const int edge_table_e9[9][2] = {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6},
                                 {6, 4}, {1, 4}, {2, 5}, {3, 6}};
// Edge numbers are 1-based, and a minus sign means that the face runs along the edge against its
// direction in edge_table_e9. Face 0 outward visits nodes 1, 3, 2: 1 to 3 reverses edge 3, 3 to 2
// reverses edge 2 and 2 to 1 reverses edge 1, hence -3, -2, -1.
const int face_edges_outward_e9[5][kEdgeColumns] = {
    {-3, -2, -1}, {4, 5, 6}, {1, 4, 7, 8}, {2, 5, 8, 9}, {3, 6, 9, 7}};
const int face_edges_inward_e9[5][kEdgeColumns] = {
    {1, 2, 3}, {-6, -5, -4}, {7, 8, 1, 4}, {8, 9, 2, 5}, {9, 7, 3, 6}};

const int current_rows[5][2] = {{0, 0}, {1, 4}, {1, 0}, {2, 0}, {3, 0}};

// Corners of the face's own reference shape land on the corners of outward_face_nodes in order, so
// the cross product of the s and t tangents points out of the prism. Face 0 swaps s and t for this
// reason: (1, 0) goes to node 3 and (0, 1) to node 2. An unknown face leaves point unwritten.
void prism_face_map(int face, double s, double t, double* point) {
  switch (face) {
    case 0: point[0] = t, point[1] = s, point[2] = -1.0; break;
    case 1: point[0] = s, point[1] = t, point[2] = 1.0; break;
    case 2: point[0] = 0.5 * (1.0 + s), point[1] = 0.0, point[2] = t; break;
    case 3: point[0] = 0.5 * (1.0 - s), point[1] = 0.5 * (1.0 + s), point[2] = t; break;
    case 4: point[0] = 0.0, point[1] = 0.5 * (1.0 - s), point[2] = t; break;
    default: break;
  }
}

void prism_current_pattern(int from_face, int to_face, double* values) {
  apply_current_pattern(current_rows, 5, 9, from_face, to_face, values);
}

// The in-plane field V = L_i grad L_j - L_j grad L_i of triangle edge e (0-based) of
// either end face: its (xi, eta) components.
void triangle_edge_field(const double L[3], int e, double v[2]) {
  const int i = prism_triangle_pairs[e][0], j = prism_triangle_pairs[e][1];
  const double* gi = prism_area_gradients[i];
  const double* gj = prism_area_gradients[j];
  // For e = 0 this gives (1 - eta, xi), whose integral from node 1 to node 2 is 1 and whose
  // tangential part vanishes on the other two edges.
  v[0] = L[i] * gj[0] - L[j] * gi[0];
  v[1] = L[i] * gj[1] - L[j] * gi[1];
}

}  // namespace

VX_PrismElementType::VX_PrismElementType() {
  SetFaces(5, inward_face_nodes, outward_face_nodes);
  centre = centre_of_prism;
}

PRISM_E9::PRISM_E9() {
  SetEdges(9, edge_table_e9, face_edges_outward_e9, face_edges_inward_e9);
  node_coordinates = node_coordinates_n15;
  face_map = prism_face_map;
  current_pattern = prism_current_pattern;
}

void PRISM_E9::EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                             double* W) const {
  const double L[3] = {1.0 - xi - eta, xi, eta};
  const double bottom = 0.5 * (1.0 - zeta), top = 0.5 * (1.0 + zeta);
  for (int e = 0; e < 3; ++e) {
    double v[2];
    triangle_edge_field(L, e, v);
    double* w = W + 3 * e;
    w[0] = bottom * v[0], w[1] = bottom * v[1], w[2] = 0.0;
    // Offset 9 is three edges of three components, so this is edge e + 3, the top edge above the
    // bottom edge e.
    w[9] = top * v[0], w[10] = top * v[1], w[11] = 0.0;
    double* vertical = W + 18 + 3 * e;
    // The vertical edge has reference length 2, so the factor 0.5 makes its integral 1 where L[e]
    // is 1.
    vertical[0] = 0.0, vertical[1] = 0.0, vertical[2] = 0.5 * L[e];
  }
  CovariantEdgeFunctions(9, G, W);
}

// A triangle edge field V has the plane curl 2 grad L_i x grad L_j = 2 for every pair;
// an end-face weight f(zeta) turns it into the curl (-f' V_eta, f' V_xi, 2 f).
void PRISM_E9::EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                         double* C) const {
  const double L[3] = {1.0 - xi - eta, xi, eta};
  for (int e = 0; e < 3; ++e) {
    double v[2];
    triangle_edge_field(L, e, v);
    double* c = C + 3 * e;
    // The bottom weight (1 - zeta)/2 has derivative -1/2 and the top weight +1/2, which is why the
    // first two components of the two edges differ only in sign.
    c[0] = 0.5 * v[1], c[1] = -0.5 * v[0], c[2] = 1.0 - zeta;
    c[9] = -0.5 * v[1], c[10] = 0.5 * v[0], c[11] = 1.0 + zeta;
    const double* g = prism_area_gradients[e];
    double* vertical = C + 18 + 3 * e;
    // The curl of (L/2) grad zeta is (L_eta/2, -L_xi/2, 0); for the first vertical edge, with
    // gradient (-1, -1), it is (-0.5, 0.5, 0).
    vertical[0] = 0.5 * g[1], vertical[1] = -0.5 * g[0], vertical[2] = 0.0;
  }
  CovariantEdgeCurls(9, G, C);
}
