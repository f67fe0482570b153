#include "element/type/VX_TetrahedralElementType.h"

const VX_SolidElementType* VX_TetrahedralElementType::linear_type = nullptr;
const VX_SolidElementType* VX_TetrahedralElementType::selected_type = nullptr;

const double tetrahedral_node_coordinates[30] = {
    0.0, 0.0, 0.0,  1.0, 0.0, 0.0,  0.0, 1.0, 0.0,  0.0, 0.0, 1.0,  0.5, 0.0, 0.0,
    0.0, 0.5, 0.0,  0.0, 0.0, 0.5,  0.5, 0.5, 0.0,  0.0, 0.5, 0.5,  0.5, 0.0, 0.5};

namespace {

const double centre_of_tetrahedron[3] = {0.25, 0.25, 0.25};

// Per face: the three corners, then the middles of the face type's edges 1-2, 2-3
// and 3-1.
const int face_nodes_outward[4][6] = {
    {2, 3, 4, 8, 9, 10}, {1, 4, 3, 7, 9, 6}, {1, 2, 4, 5, 10, 7}, {1, 3, 2, 6, 8, 5}};
const int face_nodes_inward[4][6] = {
    {2, 4, 3, 10, 9, 8}, {1, 3, 4, 6, 9, 7}, {1, 4, 2, 7, 10, 5}, {1, 2, 3, 5, 8, 6}};

const int edge_table_e6[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {3, 4}, {4, 2}};
// In the order of the triangle edges (1, 2), (2, 3), (3, 1).
const int face_edges_outward_e6[4][3] = {{4, 5, 6}, {3, -5, -2}, {1, -6, -3}, {2, -4, -1}};
const int face_edges_inward_e6[4][3] = {{-6, -5, -4}, {2, 5, -3}, {3, 6, -1}, {1, 4, -2}};

const int post_order_n10[10] = {1, 5, 2, 8, 3, 6, 7, 10, 9, 4};
const int femap_order_n10[15] = {1, 2, 3, 0, 4, 0, 0, 0, 5, 8, 6, 0, 7, 10, 9};
const int mirvo_order_n10[10] = {1, 2, 4, 3, 5, 7, 6, 10, 9, 8};

const int current_rows[4][2] = {{0, 0}, {-5, 0}, {-6, 0}, {-4, 0}};

}  // namespace

VX_TetrahedralElementType::VX_TetrahedralElementType() {
  Register();
  num_faces = 4;
  centre = centre_of_tetrahedron;
}

int VX_TetrahedralElementType::FaceNodeInward(int face, int i) const {
  return face_nodes_inward[face][i];
}

int VX_TetrahedralElementType::FaceNodeOutward(int face, int i) const {
  return face_nodes_outward[face][i];
}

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
  SetFileTables(10, post_order_n10, femap_order_n10, mirvo_order_n10, 0, 10, 310);
}

TETRA_E6::TETRA_E6() {
  num_edges = 6;
  edge_table = edge_table_e6;
}

int TETRA_E6::FaceEdgeOutward(int face, int i) const { return face_edges_outward_e6[face][i]; }

int TETRA_E6::FaceEdgeInward(int face, int i) const { return face_edges_inward_e6[face][i]; }
