/*
 * Defines the quadratic prism by its node-order tables, face types, node functions and their
 * reference derivatives. Both evaluations build on the area coordinates L of the triangle and on
 * zeta, and both take the triangle edges from prism_triangle_pairs, so values and derivatives stay
 * matched node by node.
 */
#include "element/type/PRISM_N15E9.h"

#include "element/type/QUAD_N8E4.h"
#include "element/type/TRIANGLE_N6E3.h"

namespace {

const int post_order[15] = {1, 7, 2, 8, 3, 9, 13, 14, 15, 4, 10, 5, 11, 6, 12};
// The zeros hold slots that have no node in this prism; the vertical middles 13 to 15 come before
// the top middles 10 to 12.
const int femap_order[19] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 13, 14, 15, 0, 10, 11, 12};
// Exchanges bottom and top, for the corners and for the triangle middles; the vertical middles
// keep their places.
const int mirvo_order[15] = {4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9, 13, 14, 15};

}  // namespace

PRISM_N15E9::PRISM_N15E9() {
  name = "PRISM_N15E9";
  short_name = "PR2";
  num_nodes = 15;
  const VX_FacetElementType* triangle = TRIANGLE_N6E3::Instance();
  const VX_FacetElementType* quad = QUAD_N8E4::Instance();
  SetFaceTypes({triangle, triangle, quad, quad, quad});
  SetFileTables(15, post_order, femap_order, mirvo_order, 113, 11, 315);
}

// Corners 1 to 3 and 4 to 6, the middles of the bottom and top triangle edges 7 to 9
// and 10 to 12, and the middles of the vertical edges 13 to 15.
void PRISM_N15E9::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  const double L[3] = {1.0 - xi - eta, xi, eta};
  const double bottom = 0.5 * (1.0 - zeta), top = 0.5 * (1.0 + zeta);
  for (int i = 0; i < 3; ++i) {
    // At the node itself, L = 1 and zeta = -1, this is 1 * 1 * 1 = 1; halfway up, at zeta = 0, the
    // last factor is 0.
    N[i] = L[i] * bottom * (2.0 * L[i] - 2.0 - zeta);
    N[i + 3] = L[i] * top * (2.0 * L[i] - 2.0 + zeta);
    // At an edge's middle both area coordinates are 1/2, so pair is 1/2 and the factor 1 - zeta =
    // 2 at the bottom brings the function to 1.
    const double pair = 2.0 * L[prism_triangle_pairs[i][0]] * L[prism_triangle_pairs[i][1]];
    N[i + 6] = pair * (1.0 - zeta);
    N[i + 9] = pair * (1.0 + zeta);
    N[i + 12] = L[i] * (1.0 - zeta * zeta);
  }
}

void PRISM_N15E9::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  const double L[3] = {1.0 - xi - eta, xi, eta};
  const double bottom = 0.5 * (1.0 - zeta), top = 0.5 * (1.0 + zeta);
  // A node function f(L_i, L_j, zeta) has the reference gradient
  // (df/dL_i grad L_i + df/dL_j grad L_j, df/dzeta).
  const auto set = [dN](int node, double by_area, const double* g, double by_zeta) {
    double* d = dN + 3 * node;
    d[0] = by_area * g[0], d[1] = by_area * g[1], d[2] = by_zeta;
  };
  for (int i = 0; i < 3; ++i) {
    const double* g = prism_area_gradients[i];
    set(i, bottom * (4.0 * L[i] - 2.0 - zeta), g, 0.5 * L[i] * (1.0 - 2.0 * L[i] + 2.0 * zeta));
    set(i + 3, top * (4.0 * L[i] - 2.0 + zeta), g, 0.5 * L[i] * (2.0 * L[i] - 1.0 + 2.0 * zeta));
    set(i + 12, 1.0 - zeta * zeta, g, -2.0 * zeta * L[i]);

    const int a = prism_triangle_pairs[i][0], b = prism_triangle_pairs[i][1];
    const double* ga = prism_area_gradients[a];
    const double* gb = prism_area_gradients[b];
    // The product rule over both area coordinates is already done here, so the calls below pass
    // only the zeta factor as by_area.
    const double pair_gradient[2] = {2.0 * (L[b] * ga[0] + L[a] * gb[0]),
                                     2.0 * (L[b] * ga[1] + L[a] * gb[1])};
    const double pair = 2.0 * L[a] * L[b];
    set(i + 6, 1.0 - zeta, pair_gradient, -pair);
    set(i + 9, 1.0 + zeta, pair_gradient, pair);
  }
}
