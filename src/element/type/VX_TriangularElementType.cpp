#include "element/type/VX_TriangularElementType.h"

const VX_FacetElementType* VX_TriangularElementType::linear_type = nullptr;
const VX_FacetElementType* VX_TriangularElementType::selected_type = nullptr;

const double triangular_node_coordinates[14] = {
    0.0, 0.0,  1.0, 0.0,  0.0, 1.0,  0.5, 0.0,  0.5, 0.5,  0.0, 0.5,  1.0 / 3.0, 1.0 / 3.0};

namespace {

// The centre node of the seven-node triangle is not written.
const int post_order_n6[6] = {1, 4, 2, 5, 3, 6};
const int femap_order_n6[7] = {1, 2, 3, 0, 4, 5, 6};
const int mirvo_order_n6[6] = {1, 2, 3, 4, 5, 6};

const double centre_of_triangle[2] = {1.0 / 3.0, 1.0 / 3.0};

const int reversed_nodes_n6[3 * 6] = {1, 3, 2, 6, 5, 4,  2, 1, 3, 4, 6, 5,  3, 2, 1, 5, 4, 6};

const int edge_table_e3[3][2] = {{1, 2}, {2, 3}, {3, 1}};
const int reversed_edges_e3[3 * 3] = {-3, -2, -1,  -1, -3, -2,  -2, -1, -3};

const int edge_table_n7[6][2] = {{1, 2}, {2, 3}, {3, 1}, {4, 7}, {5, 7}, {6, 7}};

}  // namespace

VX_TriangularElementType::VX_TriangularElementType() {
  Register();
  num_sides = 3;
  centre = centre_of_triangle;
}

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
  SetFileTables(post_order_n6, femap_order_n6, mirvo_order_n6, 0, 0, 206);
}

TRIANGLE_E3::TRIANGLE_E3() {
  num_edges = 3;
  edge_table = edge_table_e3;
  reversed_edge_maps = reversed_edges_e3;
}

TRIANGLE_N7::TRIANGLE_N7() {
  num_nodes = 7;
  num_edges = 6;
  edge_table = edge_table_n7;
  node_coordinates = triangular_node_coordinates;
  SetFileTables(post_order_n6, femap_order_n6, mirvo_order_n6, 0, 0, 206);
}
