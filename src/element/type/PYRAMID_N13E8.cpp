/*
 * Evaluates the 13 node functions and their reference gradients, and fills in the type's names,
 * faces and file tables. Both evaluations turn (xi, eta, zeta) into collapsed coordinates (u, v)
 * and call collapsed_factors for nodes 2 to 13. The values then multiply F by 1 - zeta, while the
 * gradients hand F and its partial derivatives to CollapsedGradient. The apex function depends on
 * zeta alone and is computed directly.
 */
#include "element/type/PYRAMID_N13E8.h"

#include "element/type/QUAD_N8E4.h"
#include "element/type/TRIANGLE_N6E3.h"

namespace {

const int post_order[15] = {1, 11, 3, 6, 2, 10, 1, 9, 8, 1, 12, 4, 7, 5, 13};
// The four zeros are empty slots; the other 15 entries match the node count in the code 315.
const int femap_order[19] = {1, 3, 2, 0, 1, 4, 5, 0, 11, 6, 10, 0, 1, 9, 8, 0, 12, 7, 13};
const int mirvo_order[15] = {4, 5, 1, 3, 2, 1, 7, 13, 12, 6, 10, 11, 9, 8, 1};

}  // namespace

PYRAMID_N13E8::PYRAMID_N13E8() {
  name = "PYRAMID_N13E8";
  short_name = "PY2";
  num_nodes = 13;
  const VX_FacetElementType* quad = QUAD_N8E4::Instance();
  const VX_FacetElementType* triangle = TRIANGLE_N6E3::Instance();
  SetFaceTypes({quad, triangle, triangle, triangle, triangle});
  SetFileTables(15, post_order, femap_order, mirvo_order, 113, 11, 315);
}

namespace {

// Nodes 2 to 13 as N = (1 - zeta) F(u, v, zeta): F and its partial derivatives
// (F_u, F_v, F_zeta) per node.
void collapsed_factors(const double (*signs)[2], double u, double v, double zeta,
                       double F[12], double dF[12][3]) {
  for (int k = 0; k < 4; ++k) {
    const double p = signs[k][0], q = signs[k][1];
    const double a = 1.0 + p * u, b = 1.0 + q * v;
    // Corner k + 2.
    const double s = p * u + q * v - 1.0 - 2.0 * zeta;
    // s is 1 at the node's own corner and 0 at the middles of its edges. Corner 2 has p = q = -1,
    // so u = v = -1 and zeta = 0 give F = 0.25 * 2 * 2 * 1 = 1.
    F[k] = 0.25 * a * b * s;
    dF[k][0] = 0.25 * p * b * (s + a);
    dF[k][1] = 0.25 * q * a * (s + b);
    dF[k][2] = -0.5 * a * b;
    // The middle of the apex edge towards corner k + 2: node k + 10.
    F[8 + k] = a * b * zeta;
    dF[8 + k][0] = p * b * zeta;
    dF[8 + k][1] = q * a * zeta;
    dF[8 + k][2] = a * b;
  }
  // The middles of the base edges 2-3, 5-4 (nodes 6, 7) and 2-5, 3-4 (nodes 8, 9).
  for (int k = 0; k < 2; ++k) {
    const double side = k == 0 ? -1.0 : 1.0;
    const double b = 1.0 + side * v;
    F[4 + k] = 0.5 * (1.0 - u * u) * b;
    dF[4 + k][0] = -u * b;
    dF[4 + k][1] = 0.5 * side * (1.0 - u * u);
    dF[4 + k][2] = 0.0;
    const double a = 1.0 + side * u;
    F[6 + k] = 0.5 * a * (1.0 - v * v);
    dF[6 + k][0] = 0.5 * side * (1.0 - v * v);
    dF[6 + k][1] = -v * a;
    dF[6 + k][2] = 0.0;
  }
}

}  // namespace

void PYRAMID_N13E8::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  double u, v;
  CollapsedCoordinates(xi, eta, zeta, &u, &v);
  double F[12], dF[12][3];
  collapsed_factors(corner_signs, u, v, zeta, F, dF);
  N[0] = zeta * (2.0 * zeta - 1.0);
  // Halfway up an apex edge a = b = 2 and zeta = 0.5, so F = 2 and the factor 1 - zeta brings N to
  // 1.
  for (int i = 0; i < 12; ++i) N[1 + i] = (1.0 - zeta) * F[i];
}

void PYRAMID_N13E8::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  double u, v;
  CollapsedCoordinates(xi, eta, zeta, &u, &v);
  double F[12], dF[12][3];
  collapsed_factors(corner_signs, u, v, zeta, F, dF);
  dN[0] = 0.0, dN[1] = 0.0, dN[2] = 4.0 * zeta - 1.0;
  for (int i = 0; i < 12; ++i)
    CollapsedGradient(u, v, zeta, F[i], dF[i][0], dF[i][1], dF[i][2], dN + 3 * (1 + i));
}
