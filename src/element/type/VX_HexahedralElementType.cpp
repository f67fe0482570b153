#include "element/type/VX_HexahedralElementType.h"

#include "basic/VX_Check.h"

const VX_SolidElementType* VX_HexahedralElementType::linear_type = nullptr;
const VX_SolidElementType* VX_HexahedralElementType::selected_type = nullptr;

const double hexahedral_node_coordinates[60] = {
    -1, -1, -1,  1, -1, -1,  1, 1, -1,  -1, 1, -1,  -1, -1, 1,  1, -1, 1,  1, 1, 1,
    -1, 1,  1,   0, -1, -1,  0, 1, -1,  0,  1, 1,   0,  -1, 1,  -1, 0, -1, -1, 0, 1,
    1,  0,  1,   1, 0,  -1,  -1, -1, 0, 1,  -1, 0,  1,  1,  0,  -1, 1, 0};

namespace {

const double centre_of_cube[3] = {0.0, 0.0, 0.0};

// Per face: the four corners, then the middles of the face type's edges 1-2, 4-3, 1-4
// and 2-3.
const int face_nodes_outward[6][8] = {
    {1, 4, 3, 2, 13, 16, 9, 10},  {5, 6, 7, 8, 12, 11, 14, 15},  {1, 2, 6, 5, 9, 12, 17, 18},
    {2, 3, 7, 6, 16, 15, 18, 19}, {4, 8, 7, 3, 20, 19, 10, 11}, {1, 5, 8, 4, 17, 20, 13, 14}};
const int face_nodes_inward[6][8] = {
    {1, 2, 3, 4, 9, 10, 13, 16},  {5, 8, 7, 6, 14, 15, 12, 11}, {1, 5, 6, 2, 17, 18, 9, 12},
    {2, 6, 7, 3, 18, 19, 16, 15}, {4, 3, 7, 8, 10, 11, 20, 19}, {1, 4, 8, 5, 13, 14, 17, 20}};

const int edge_table_e12[12][2] = {{1, 2}, {4, 3}, {8, 7}, {5, 6}, {1, 4},  {5, 8},
                                   {6, 7}, {2, 3}, {1, 5}, {2, 6}, {3, 7},  {4, 8}};
// In the order of the quadrilateral edges (1, 2), (4, 3), (1, 4), (2, 3).
const int face_edges_outward_e12[6][4] = {{5, 8, 1, 2},   {4, 3, 6, 7},   {1, 4, 9, 10},
                                          {8, 7, 10, 11}, {12, 11, 2, 3}, {9, 12, 5, 6}};
const int face_edges_inward_e12[6][4] = {{1, 2, 5, 8},   {6, 7, 4, 3},   {9, 10, 1, 4},
                                         {10, 11, 8, 7}, {2, 3, 12, 11}, {5, 6, 9, 12}};

const int post_order_n20[20] = {1, 9,  2, 16, 3, 10, 4, 13, 17, 18,
                                19, 20, 5, 12, 6, 15, 7, 11, 8,  14};
const int femap_order_n20[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  16,
                                 10, 13, 17, 18, 19, 20, 12, 15, 11, 14};
const int mirvo_order_n20[20] = {5,  6,  7,  8,  1,  2,  3,  4,  12, 15,
                                 11, 14, 9,  16, 10, 13, 17, 18, 19, 20};

const int current_rows[6][2] = {{0, 0}, {1, 4}, {1, 0}, {8, 0}, {-2, 0}, {-5, 0}};

}  // namespace

VX_HexahedralElementType::VX_HexahedralElementType() {
  Register();
  num_faces = 6;
  centre = centre_of_cube;
}

int VX_HexahedralElementType::FaceNodeInward(int face, int i) const {
  return face_nodes_inward[face][i];
}

int VX_HexahedralElementType::FaceNodeOutward(int face, int i) const {
  return face_nodes_outward[face][i];
}

void VX_HexahedralElementType::EdgeWeightGradients(double, double, double, double*) const {
  VX_UNSUPPORTED();
}

void VX_HexahedralElementType::DirectionalEdgeFunctions(int count, const double G[3][3],
                                                        double* W) {
  // From the last edge down, so that no weight is overwritten before it is read.
  const int per_direction = count / 3;
  for (int e = count - 1; e >= 0; --e) {
    const double phi = W[e];
    const double* g = G[e / per_direction];
    for (int m = 0; m < 3; ++m) W[3 * e + m] = phi * g[m];
  }
}

void VX_HexahedralElementType::EdgeCurls(double xi, double eta, double zeta,
                                         const double G[3][3], double* C) const {
  EdgeWeightGradients(xi, eta, zeta, C);
  double cross[3][3];  // g2 x g3, g3 x g1, g1 x g2
  GradientCrossProducts(G, cross);
  const int per_direction = num_edges / 3;
  for (int e = 0; e < num_edges; ++e) {
    double* c = C + 3 * e;
    // curl (phi g_d) = grad phi x g_d, written with the two transverse derivatives.
    double a, b;
    const double *x, *y;
    switch (e / per_direction) {
      case 0:  // -(dphi/deta)(g1 x g2) + (dphi/dzeta)(g3 x g1)
        a = -c[1], x = cross[2], b = c[2], y = cross[1];
        break;
      case 1:  // (dphi/dxi)(g1 x g2) - (dphi/dzeta)(g2 x g3)
        a = c[0], x = cross[2], b = -c[2], y = cross[0];
        break;
      default:  // -(dphi/dxi)(g3 x g1) + (dphi/deta)(g2 x g3)
        a = -c[0], x = cross[1], b = c[1], y = cross[0];
        break;
    }
    for (int m = 0; m < 3; ++m) c[m] = a * x[m] + b * y[m];
  }
}

void hexahedral_face_map(int face, double s, double t, double* point) {
  switch (face) {
    case 0: point[0] = t, point[1] = s, point[2] = -1.0; break;
    case 1: point[0] = s, point[1] = t, point[2] = 1.0; break;
    case 2: point[0] = s, point[1] = -1.0, point[2] = t; break;
    case 3: point[0] = 1.0, point[1] = s, point[2] = t; break;
    case 4: point[0] = t, point[1] = 1.0, point[2] = s; break;
    case 5: point[0] = -1.0, point[1] = t, point[2] = s; break;
    default: break;
  }
}

void hexahedral_current_pattern(int from_face, int to_face, double* values) {
  apply_current_pattern(current_rows, 6, 12, from_face, to_face, values);
}

HEXA_N20::HEXA_N20() {
  num_nodes = 20;
  node_coordinates = hexahedral_node_coordinates;
  SetFileTables(20, post_order_n20, femap_order_n20, mirvo_order_n20, 116, 12, 320);
}

HEXA_E12::HEXA_E12() {
  num_edges = 12;
  edge_table = edge_table_e12;
}

int HEXA_E12::FaceEdgeOutward(int face, int i) const { return face_edges_outward_e12[face][i]; }

int HEXA_E12::FaceEdgeInward(int face, int i) const { return face_edges_inward_e12[face][i]; }
