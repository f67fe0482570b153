#pragma once

#include "element/type/VX_SolidElementType.h"

// The prism shape: the triangle xi, eta >= 0, xi + eta <= 1 times -1 <= zeta <= 1; 5
// faces (triangles 0 and 1, quadrilaterals 2 to 4), centre (1/3, 1/3, 0); nodes 1 to 6
// at the corners and 7 to 15 at the edge middles.
class VX_PrismElementType : public VX_ElementShape<VX_SolidElementType, 4> {
 protected:
  VX_PrismElementType();
  ~VX_PrismElementType() = default;
};

// Reference gradients (d/dxi, d/deta) of the area coordinates L1 = 1 - xi - eta,
// L2 = xi, L3 = eta, and the pairs (i, j) of area coordinates (0-based) of the three
// edges of either triangular end face, in edge order.
extern const double prism_area_gradients[3][2];
extern const int prism_triangle_pairs[3][2];

// The nine edge functions of both prisms, with their edge table and face edges, the
// reference nodes, face maps and the element current pattern. With the area coordinates
// L1 = 1 - xi - eta, L2 = xi, L3 = eta: edges 1 to 3 (pairs (1, 2), (2, 3), (3, 1) of
// L) are (L_i grad L_j - L_j grad L_i)(1 - zeta)/2, edges 4 to 6 the same with
// (1 + zeta)/2, and the vertical edges 7 to 9 are L_i grad zeta / 2.
class PRISM_E9 : public VX_PrismElementType {
 public:
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override;
  void EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                 double* C) const override;

 protected:
  PRISM_E9();
  ~PRISM_E9() = default;
};
