#include "element/type/VX_QuadrilateralElementType.h"

const VX_FacetElementType* VX_QuadrilateralElementType::linear_type = nullptr;
const VX_FacetElementType* VX_QuadrilateralElementType::selected_type = nullptr;

const double quadrilateral_node_coordinates[16] = {
    -1.0, -1.0,  1.0, -1.0,  1.0, 1.0,  -1.0, 1.0,  0.0, -1.0,  0.0, 1.0,  -1.0, 0.0,  1.0, 0.0};

namespace {

const double centre_of_square[2] = {0.0, 0.0};

const int post_order_n8[8] = {1, 5, 2, 8, 3, 6, 4, 7};
const int femap_order_n8[8] = {1, 2, 3, 4, 5, 8, 6, 7};
const int reversed_nodes_n8[4 * 8] = {1, 4, 3, 2, 7, 8, 5, 6,  2, 1, 4, 3, 5, 6, 8, 7,
                                      3, 2, 1, 4, 8, 7, 6, 5,  4, 3, 2, 1, 6, 5, 7, 8};

const int edge_table_e4[4][2] = {{1, 2}, {4, 3}, {1, 4}, {2, 3}};
const int reversed_edges_e4[4 * 4] = {3, 4, 1, 2,  -1, -2, 4, 3,  -4, -3, -2, -1,  2, 1, -3, -4};

}  // namespace

VX_QuadrilateralElementType::VX_QuadrilateralElementType() {
  Register();
  num_sides = 4;
  centre = centre_of_square;
}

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
