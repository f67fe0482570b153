/*
 * Builds the packed matrix of an infinite element by multiplying radial table values, picked by
 * the degrees u and v, with facet matrices, picked by edge or node. The caller provides packed
 * with room for every index the entry walk delivers.
 */
#include "boundary/VX_InfiniteElementFill.h"

#include <cstring>

#include "basic/VX_Check.h"
#include "boundary/VX_InfiniteElementRadial.h"
#include "prop/VX_MaterialConstants.h"

void VX_InfiniteFacetMatrices::Zero() { std::memset(this, 0, sizeof *this); }

int infinite_element_size(int order, int edges, int nodes) { return order * (edges + nodes); }

void fill_infinite_element_matrix(const VX_InfiniteFacetMatrices& f, int order, int edges,
                                  int nodes, double* packed) {
  using namespace infinite_radial;
  VX_CHECK(order >= 1 && order <= max_degree);
  VX_CHECK(edges >= 0 && edges <= VX_InfiniteFacetMatrices::maxEdges);
  VX_CHECK(nodes >= 0 && nodes <= VX_InfiniteFacetMatrices::maxNodes);
  for_each_packed_entry(order, edges + nodes, [&](int i, int row, int column) {
    // Unknowns are grouped by edge, then by node, with order degrees each: for order 3 and edges
    // 3, row 10 gives J = 3, u = 1, the second degree of node 0.
    const int J = row / order, u = row % order;
    const int K = column / order, v = column % order;
    const double d = u == v ? table_d(u) : 0.0;
    double value;
    if (J < edges) {
      value = d * f.E1[J][K] - table_r1(v, u) * f.E2[J][K] - table_r1(u, v) * f.E3[J][K] +
              table_r2(u, v) * f.E4[J][K];
    } else if (K < edges) {
      value = d * f.N1[J - edges][K] - table_r1(v, u) * f.N2[J - edges][K];
    } else {
      value = d * f.NN[J - edges][K - edges];
    }
    packed[i] = value / mu0;
  });
}
