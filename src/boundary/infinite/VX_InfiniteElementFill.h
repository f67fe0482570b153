#pragma once

// The element matrix of one infinite element from the seven matrices that its facet
// integration sums. The rows of an element are grouped: the face's edges in face-edge
// order, then (with node unknowns) its nodes in face-node order; each group carries the
// radial functions 0 to n - 1, so row J n + u is radial function u of group J.

// What the facet integration of one infinite element leaves: E1 to E4 edge by edge
// (symmetric), N1 and N2 node rows by edge columns, NN node by node (symmetric).
struct VX_InfiniteFacetMatrices {
  static constexpr int maxEdges = 4;
  static constexpr int maxNodes = 4;
  double E1[maxEdges][maxEdges];
  double E2[maxEdges][maxEdges];
  double E3[maxEdges][maxEdges];
  double E4[maxEdges][maxEdges];
  double N1[maxNodes][maxEdges];
  double N2[maxNodes][maxEdges];
  double NN[maxNodes][maxNodes];
  void Zero();
};

// m = n (edges + nodes); nodes is 0 without node unknowns.
int infinite_element_size(int order, int edges, int nodes);

// Fills the m (m + 1)/2 packed values of the element, block by block: for each row
// group J and each column group K up to J, rows u = 0 .. n - 1 and within a row the
// columns v = 0 .. n - 1 (v <= u when K is J), with
//   edge J, edge K: D[u] E1 (u = v) - R1[v][u] E2 - R1[u][v] E3 + R2[u][v] E4,
//   node J, edge K: D[u] N1 (u = v) - R1[v][u] N2,
//   node J, node K: D[u] NN (u = v),
// every value divided by mu0.
void fill_infinite_element_matrix(const VX_InfiniteFacetMatrices& f, int order, int edges,
                                  int nodes, double* packed);

// The element matrix of the system's unknowns from the filled one: every radial function
// g_d of an edge is 1 on the facet, so only g_0 may carry the mesh's edge value there.
// The element works in the edge functions g_0 and g_d - g_0 (d >= 1), which vanish on
// the facet: with a = P c (a_0 = c_0 - sum of the c_d, a_d = c_d for every edge) the
// packed values become those of P^T K P. Node rows stay as they are.
void infinite_edge_basis(int order, int edges, int nodes, double* packed);
// The fill, then the change of edge basis: the matrix the records carry.
void infinite_element_matrix(const VX_InfiniteFacetMatrices& f, int order, int edges, int nodes,
                             double* packed);

// Calls visit(packedIndex, row, column) for every packed value in the order of the fill,
// row and column being element rows (J n + u, K n + v). The assembly and the profile
// walk the packed values through it.
template <class Visit>
void for_each_packed_entry(int order, int groups, Visit visit) {
  int i = 0;
  for (int J = 0; J < groups; ++J) {
    for (int K = 0; K <= J; ++K) {
      for (int u = 0; u < order; ++u) {
        const int last = K == J ? u : order - 1;
        for (int v = 0; v <= last; ++v) visit(i++, J * order + u, K * order + v);
      }
    }
  }
}
