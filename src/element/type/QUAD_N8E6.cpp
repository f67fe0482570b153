/*
 * Supplies six edge functions and their curls, with the edge table that fixes their order.
 */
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

void QUAD_N8E6::EdgeFunctions(double a, double b, double* W) const {
  // On edge 1, b = -1 gives -(-1) * 2 / 4 = 0.5, which integrates to 1 over a from -1 to 1.
  W[0] = -b * (1.0 - b) / 4.0, W[1] = 0.0;
  W[2] = b * (1.0 + b) / 4.0, W[3] = 0.0;
  W[4] = (1.0 - b * b) / 2.0, W[5] = 0.0;
  W[6] = 0.0, W[7] = -a * (1.0 - a) / 4.0;
  W[8] = 0.0, W[9] = a * (1.0 + a) / 4.0;
  W[10] = 0.0, W[11] = (1.0 - a * a) / 2.0;
}

void QUAD_N8E6::EdgeCurls(double a, double b, double* C) const {
  C[0] = (1.0 - 2.0 * b) / 4.0;
  C[1] = -(1.0 + 2.0 * b) / 4.0;
  C[2] = b;
  C[3] = (2.0 * a - 1.0) / 4.0;
  C[4] = (1.0 + 2.0 * a) / 4.0;
  C[5] = -a;
}
