/*
 * Turns the facet sums of an infinite element into its packed element matrix and rewrites it in
 * edge functions that suit the mesh. infinite_element_matrix runs the fill and then the change of
 * basis on the same packed array. Both walk that array through for_each_packed_entry, so they
 * agree on where each value lies.
 */
#include "boundary/infinite/VX_InfiniteElementFill.h"

#include <cstring>
#include <vector>

#include "basic/VX_Check.h"
#include "boundary/infinite/VX_InfiniteElementRadial.h"
#include "prop/VX_MaterialConstants.h"

void VX_InfiniteFacetMatrices::Zero() { std::memset(this, 0, sizeof *this); }

int infinite_element_size(int order, int edges, int nodes) { return order * (edges + nodes); }

void fill_infinite_element_matrix(const VX_InfiniteFacetMatrices& f, int order, int edges,
                                  int nodes, double* packed) {
  using namespace infinite_radial;
  // The radial tables and the arrays in f have fixed sizes, so order and group counts are checked
  // before indexing.
  VX_CHECK(order >= 1 && order <= max_degree);
  VX_CHECK(edges >= 0 && edges <= VX_InfiniteFacetMatrices::maxEdges);
  VX_CHECK(nodes >= 0 && nodes <= VX_InfiniteFacetMatrices::maxNodes);
  for_each_packed_entry(order, edges + nodes, [&](int i, int row, int column) {
    const int J = row / order, u = row % order;
    const int K = column / order, v = column % order;
    const double d = u == v ? table_d(u) : 0.0;
    double value;
    if (J < edges) {
      // For u = 1, v = 0 the factors are 0, 0, 1 and 1, which leaves E4 - E3.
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

// Works on a full m by m copy because a column step touches both triangles. With one edge and
// order 2, the last diagonal value k11 becomes k11 - 2 k10 + k00. Order 1 changes nothing.
void infinite_edge_basis(int order, int edges, int nodes, double* packed) {
  const int m = order * (edges + nodes);
  std::vector<double> K(static_cast<size_t>(m) * m);
  auto at = [&](int r, int c) -> double& { return K[static_cast<size_t>(r) * m + c]; };
  for_each_packed_entry(order, edges + nodes, [&](int i, int r, int c) {
    at(r, c) = packed[i];
    at(c, r) = packed[i];
  });
  // Columns, then rows: the column of c_d (d >= 1) of edge J is that of a_d less that of
  // a_0.
  for (int pass = 0; pass < 2; ++pass) {
    for (int J = 0; J < edges; ++J) {
      const int first = J * order;
      for (int d = 1; d < order; ++d) {
        for (int k = 0; k < m; ++k) {
          if (pass == 0) {
            at(k, first + d) -= at(k, first);
          } else {
            at(first + d, k) -= at(first, k);
          }
        }
      }
    }
  }
  for_each_packed_entry(order, edges + nodes, [&](int i, int r, int c) { packed[i] = at(r, c); });
}

void infinite_element_matrix(const VX_InfiniteFacetMatrices& f, int order, int edges, int nodes,
                             double* packed) {
  fill_infinite_element_matrix(f, order, edges, nodes, packed);
  infinite_edge_basis(order, edges, nodes, packed);
}
