/*
 * Evaluates the five node functions and their gradients through the collapsed coordinates (u, v),
 * and fills in the type's names, faces and file tables. The apex is handled apart, because its
 * function is zeta itself.
 */
#include "element/type/PYRAMID_N5E8.h"

#include "element/type/QUAD_N4E4.h"
#include "element/type/TRIANGLE_N3E3.h"

namespace {

const int post_order[6] = {1, 3, 2, 1, 4, 5};
const int femap_order[7] = {1, 3, 2, 0, 1, 4, 5};
const int mirvo_order[6] = {4, 5, 1, 3, 2, 1};
// The apex edges come first, with middle nodes 10 to 13, then the base edges with 6 to 9, matching
// the node numbers of PYRAMID_N13E8.
const int16_t midside[8] = {10, 11, 12, 13, 6, 7, 8, 9};

}  // namespace

PYRAMID_N5E8::PYRAMID_N5E8() {
  name = "PYRAMID_N5E8";
  short_name = "PY1";
  num_nodes = 5;
  const VX_FacetElementType* quad = QUAD_N4E4::Instance();
  const VX_FacetElementType* triangle = TRIANGLE_N3E3::Instance();
  SetFaceTypes({quad, triangle, triangle, triangle, triangle});
  SetFileTables(6, post_order, femap_order, mirvo_order, 112, 7, 306);
  midside_nodes = midside;
}

void PYRAMID_N5E8::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  double u, v;
  CollapsedCoordinates(xi, eta, zeta, &u, &v);
  const double d = 1.0 - zeta;
  N[0] = zeta;
  for (int k = 0; k < 4; ++k) {
    const double p = corner_signs[k][0], q = corner_signs[k][1];
    N[1 + k] = 0.25 * (1.0 + p * u) * (1.0 + q * v) * d;
  }
}

void PYRAMID_N5E8::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  double u, v;
  CollapsedCoordinates(xi, eta, zeta, &u, &v);
  dN[0] = 0.0, dN[1] = 0.0, dN[2] = 1.0;
  for (int k = 0; k < 4; ++k) {
    const double p = corner_signs[k][0], q = corner_signs[k][1];
    const double F = 0.25 * (1.0 + p * u) * (1.0 + q * v);
    // F has no zeta term of its own, hence the 0.0; zeta acts only through u, v and the factor 1 -
    // zeta.
    CollapsedGradient(u, v, zeta, F, 0.25 * p * (1.0 + q * v), 0.25 * q * (1.0 + p * u), 0.0,
                      dN + 3 * (1 + k));
  }
}
