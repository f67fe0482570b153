#include <gtest/gtest.h>

#include <vector>

#include "boundary/infinite/VX_InfiniteElementFill.h"
#include "prop/VX_MaterialConstants.h"

namespace {

// Facet matrices whose entries tell their matrix and position apart.
VX_InfiniteFacetMatrices distinct_matrices() {
  VX_InfiniteFacetMatrices f;
  f.Zero();
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      f.E1[a][b] = 1 + a + b;
      f.E2[a][b] = 10 + 3 * a + b;
      f.E3[a][b] = 20 + a + 5 * b;
      f.E4[a][b] = 40 + 2 * a * b;
      f.N1[a][b] = 60 + a - b;
      f.N2[a][b] = 80 + 7 * a + b;
      f.NN[a][b] = 100 + a + b;
    }
  }
  return f;
}

TEST(InfiniteFill, OrderOneTriangleIsTheLowerTriangleOfTheEdgeSums) {
  const VX_InfiniteFacetMatrices f = distinct_matrices();
  ASSERT_EQ(infinite_element_size(1, 3, 0), 3);
  std::vector<double> packed(6, -1.0);
  fill_infinite_element_matrix(f, 1, 3, 0, packed.data());
  const int pairs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};
  for (int i = 0; i < 6; ++i) {
    const int J = pairs[i][0], K = pairs[i][1];
    EXPECT_DOUBLE_EQ(packed[i], (f.E1[J][K] - f.E2[J][K] - f.E3[J][K] + f.E4[J][K]) / (3 * mu0))
        << i;
  }
}

// Radial order 2: an edge's own block holds (0,0), (1,0), (1,1); the block of edge 1
// with edge 0 holds (0,0), (0,1), (1,0), (1,1); node rows follow the edges, and a node
// block with itself has only its diagonal terms.
TEST(InfiniteFill, BlocksFollowTheRadialIndices) {
  struct Entry {
    int row, column;
  };
  std::vector<Entry> order;
  for_each_packed_entry(2, 2, [&](int i, int row, int column) {
    EXPECT_EQ(i, static_cast<int>(order.size()));
    order.push_back({row, column});
  });
  const Entry expected[] = {{0, 0}, {1, 0}, {1, 1},          // edge 0 with itself
                            {2, 0}, {2, 1}, {3, 0}, {3, 1},  // edge 1 with edge 0
                            {2, 2}, {3, 2}, {3, 3}};         // edge 1 with itself
  ASSERT_EQ(order.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(order[i].row, expected[i].row) << i;
    EXPECT_EQ(order[i].column, expected[i].column) << i;
  }

  // One edge and one node, order 2: m = 4, ten values.
  const VX_InfiniteFacetMatrices f = distinct_matrices();
  std::vector<double> packed(10);
  fill_infinite_element_matrix(f, 2, 1, 1, packed.data());
  const double D[] = {1.0 / 3, 1.0 / 5};
  const double R1[2][2] = {{1.0 / 3, 0.0}, {1.0, 2.0 / 5}};
  const double R2[2][2] = {{1.0 / 3, 1.0}, {1.0, 19.0 / 5}};
  auto edge = [&](int u, int v) {
    return ((u == v ? D[u] * f.E1[0][0] : 0.0) - R1[v][u] * f.E2[0][0] - R1[u][v] * f.E3[0][0] +
            R2[u][v] * f.E4[0][0]) /
           mu0;
  };
  auto node_edge = [&](int u, int v) {
    return ((u == v ? D[u] * f.N1[0][0] : 0.0) - R1[v][u] * f.N2[0][0]) / mu0;
  };
  const double want[] = {edge(0, 0),
                         edge(1, 0),
                         edge(1, 1),
                         node_edge(0, 0),
                         node_edge(0, 1),
                         node_edge(1, 0),
                         node_edge(1, 1),
                         D[0] * f.NN[0][0] / mu0,
                         0.0,
                         D[1] * f.NN[0][0] / mu0};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(packed[i], want[i], 1e-9 * std::abs(want[0])) << i;
}

}  // namespace
