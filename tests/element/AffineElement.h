#pragma once

#include "element/type/VX_SolidElementType.h"

namespace vxtest {

// An affine element: x = x0 + sum_k xi_k J[k] (row k of J is dx/dxi_k), with its
// gradient matrix G = J^-T (row k of G is the global gradient of xi_k).
struct AffineMap {
  double J[3][3] = {{2.0, 0.3, -0.1}, {0.2, 1.5, 0.4}, {-0.3, 0.1, 0.8}};
  double G[3][3];
  AffineMap() {
    const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                       J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                       J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
    for (int k = 0; k < 3; ++k) {
      for (int m = 0; m < 3; ++m) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3, m1 = (m + 1) % 3, m2 = (m + 2) % 3;
        G[k][m] = (J[k1][m1] * J[k2][m2] - J[k1][m2] * J[k2][m1]) / det;
      }
    }
  }
};

// Edge counts of the solid types stay within this.
constexpr int kMaxSolidEdges = 24;

// The global curl of the mapped edge functions by central differences: a step h along
// x_m moves the reference point by h times column m of G. curls[3 * num_edges].
inline void numerical_curls(const VX_SolidElementType& type, const AffineMap& map,
                            const double* xi, double* curls) {
  const double h = 1e-5;
  double gradient[kMaxSolidEdges][3][3];  // [edge][m][i] = dE_i / dx_m
  double plus[3 * kMaxSolidEdges], minus[3 * kMaxSolidEdges];
  for (int m = 0; m < 3; ++m) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = xi[k] + h * map.G[k][m];
      b[k] = xi[k] - h * map.G[k][m];
    }
    type.EdgeFunctions(a[0], a[1], a[2], map.G, plus);
    type.EdgeFunctions(b[0], b[1], b[2], map.G, minus);
    for (int e = 0; e < type.num_edges; ++e) {
      for (int i = 0; i < 3; ++i)
        gradient[e][m][i] = (plus[3 * e + i] - minus[3 * e + i]) / (2 * h);
    }
  }
  for (int e = 0; e < type.num_edges; ++e) {
    curls[3 * e + 0] = gradient[e][1][2] - gradient[e][2][1];
    curls[3 * e + 1] = gradient[e][2][0] - gradient[e][0][2];
    curls[3 * e + 2] = gradient[e][0][1] - gradient[e][1][0];
  }
}

}  // namespace vxtest
