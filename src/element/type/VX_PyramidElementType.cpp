#include "element/type/VX_PyramidElementType.h"

const VX_SolidElementType* VX_PyramidElementType::linear_type = nullptr;
const VX_SolidElementType* VX_PyramidElementType::selected_type = nullptr;

namespace {

const double centre_of_pyramid[3] = {0.0, 0.0, 1.0 / 3.0};

const double node_coordinates_n13[39] = {
    0.0,  0.0,  1.0,  -1.0, -1.0, 0.0,  1.0, -1.0, 0.0,  1.0,  1.0, 0.0,  -1.0, 1.0, 0.0,
    0.0,  -1.0, 0.0,  0.0,  1.0,  0.0,  -1.0, 0.0, 0.0,  1.0,  0.0, 0.0,  -0.5, -0.5, 0.5,
    0.5,  -0.5, 0.5,  0.5,  0.5,  0.5,  -0.5, 0.5, 0.5};

// Per face: the corners, then the mid-side nodes in the face type's node order.
const int face_nodes_outward[5][8] = {{2, 5, 4, 3, 8, 9, 6, 7}, {1, 2, 3, 10, 6, 11},
                                      {1, 3, 4, 11, 9, 12},     {1, 4, 5, 12, 7, 13},
                                      {1, 5, 2, 13, 8, 10}};
const int face_nodes_inward[5][8] = {{2, 3, 4, 5, 6, 7, 8, 9}, {1, 3, 2, 11, 6, 10},
                                     {1, 4, 3, 12, 9, 11},     {1, 5, 4, 13, 7, 12},
                                     {1, 2, 5, 10, 8, 13}};

const int edge_table_e8[8][2] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {5, 4}, {2, 5}, {3, 4}};
// The element edge joining the face nodes of each facet edge, with the face nodes
// taken in outward, respectively inward, order: on a triangular face the outward list
// of one order is the inward list of the other, read in reverse.
const int face_edges_outward_e8[5][4] = {
    {7, 8, 5, 6}, {1, 5, -2}, {2, 8, -3}, {3, -6, -4}, {4, -7, -1}};
const int face_edges_inward_e8[5][4] = {
    {5, 6, 7, 8}, {2, -5, -1}, {3, -8, -2}, {4, 6, -3}, {1, 7, -4}};

const int current_rows[5][2] = {{0, 0}, {5, 0}, {8, 0}, {-6, 0}, {-7, 0}};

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
  Register();
  num_faces = 5;
  centre = centre_of_pyramid;
}

int VX_PyramidElementType::FaceNodeInward(int face, int i) const {
  return face_nodes_inward[face][i];
}

int VX_PyramidElementType::FaceNodeOutward(int face, int i) const {
  return face_nodes_outward[face][i];
}

PYRAMID_E8::PYRAMID_E8() {
  num_edges = 8;
  edge_table = edge_table_e8;
  node_coordinates = node_coordinates_n13;
  face_map = pyramid_face_map;
  current_pattern = pyramid_current_pattern;
}

int PYRAMID_E8::FaceEdgeOutward(int face, int i) const { return face_edges_outward_e8[face][i]; }

int PYRAMID_E8::FaceEdgeInward(int face, int i) const { return face_edges_inward_e8[face][i]; }
