#include "element/type/QUAD_N8E6.h"

namespace {

const int edges[6][2] = {{1, 2}, {4, 3}, {7, 8}, {1, 4}, {2, 3}, {5, 6}};

}  // namespace

QUAD_N8E6::QUAD_N8E6() {
  name = "QUAD_N8E6";
  short_name = "QD_N8E6";
  num_edges = 6;
  edge_table = edges;
}
