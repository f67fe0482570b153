#pragma once

#include "element/type/VX_SolidElementType.h"

// The pyramid shape: square base -1 <= xi, eta <= 1 at zeta = 0, apex (0, 0, 1); 5
// faces (face 0 the quadrilateral base, faces 1 to 4 triangles), centre (0, 0, 1/3);
// node 1 the apex, 2 to 5 the base corners, 6 to 13 the edge middles.
class VX_PyramidElementType : public VX_ElementShape<VX_SolidElementType, 6> {
 protected:
  VX_PyramidElementType();
  ~VX_PyramidElementType() = default;

  // (xi, eta) of the base corners 2 to 5, each +1 or -1.
  static const double corner_signs[4][2];
  // The collapsed coordinates u = xi / (1 - zeta), v = eta / (1 - zeta); 0 and 0 at
  // the apex, where every function of this shape takes its value at u = v = 0.
  static void CollapsedCoordinates(double xi, double eta, double zeta, double* u, double* v);
  // The reference gradient of N = (1 - zeta) F(u, v, zeta) from F and its partial
  // derivatives: (F_u, F_v, u F_u + v F_v - F + (1 - zeta) F_zeta). It stays finite at
  // the apex.
  static void CollapsedGradient(double u, double v, double zeta, double F, double F_u,
                                double F_v, double F_zeta, double* dN);
};

// The eight edge functions of both pyramids, with their edge table and face edges, the
// reference nodes, face maps and the element current pattern. With d = 1 - zeta and
// the reference fields A = grad xi + u grad zeta, B = grad eta + v grad zeta,
// C = grad zeta, the apex edges 1 to 4 towards the corner (p, q) are
// [zeta (p (1 + q v) A + q (1 + p u) B) - (1 + p u)(1 + q v) C] / 4, and the base edges
// 5 to 8 are (1 - v) d A/4, (1 + v) d A/4, (1 - u) d B/4 and (1 + u) d B/4.
class PYRAMID_E8 : public VX_PyramidElementType {
 public:
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override;
  void EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                 double* C) const override;

 protected:
  PYRAMID_E8();
  ~PYRAMID_E8() = default;
};
