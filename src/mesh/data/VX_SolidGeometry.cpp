#include "mesh/data/VX_SolidGeometry.h"

#include <cmath>

#include "basic/VX_Check.h"

namespace {

// The corners of each shape as the eight corners of a hexahedron: the ccw lower square,
// then the upper square above it.
const int tetrahedron_as_hexahedron[8] = {0, 1, 2, 2, 3, 3, 3, 3};
const int pyramid_as_hexahedron[8] = {1, 2, 3, 4, 0, 0, 0, 0};
const int prism_as_hexahedron[8] = {0, 1, 2, 2, 3, 4, 5, 5};
const int hexahedron_corners[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Reference coordinates of the hexahedron corners.
const double corner_signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

const int* as_hexahedron(VX_SolidShape shape) {
  switch (shape) {
    case VX_SolidShape::tetrahedron: return tetrahedron_as_hexahedron;
    case VX_SolidShape::pyramid: return pyramid_as_hexahedron;
    case VX_SolidShape::prism: return prism_as_hexahedron;
    case VX_SolidShape::hexahedron: return hexahedron_corners;
    default: break;
  }
  VX_UNSUPPORTED();
}

}  // namespace

int solid_corner_count(VX_SolidShape shape) {
  switch (shape) {
    case VX_SolidShape::tetrahedron: return 4;
    case VX_SolidShape::pyramid: return 5;
    case VX_SolidShape::prism: return 6;
    case VX_SolidShape::hexahedron: return 8;
    default: break;
  }
  VX_UNSUPPORTED();
}

namespace {

// The values of two Gauss points: each operation acts on both lanes exactly as it acts
// on one double.
typedef double PointPair __attribute__((vector_size(2 * sizeof(double))));

// The derivatives of the trilinear shape functions at the 2 x 2 x 2 Gauss points:
// lane p % 2 of weights[i][j][p / 2] multiplies corner i in the derivative by
// reference coordinate j at point p, so each sum over the corners runs for all eight
// points at once. Formed once, by the same operations as at each use.
struct GaussDerivatives {
  PointPair weights[8][3][4];

  GaussDerivatives() {
    const double g = 1.0 / std::sqrt(3.0);
    for (int p = 0; p < 8; ++p) {
      const double xi = (p & 1) ? g : -g;
      const double eta = (p & 2) ? g : -g;
      const double zeta = (p & 4) ? g : -g;
      for (int i = 0; i < 8; ++i) {
        const double* s = corner_signs[i];
        const double a = 1.0 + s[0] * xi;
        const double b = 1.0 + s[1] * eta;
        const double c = 1.0 + s[2] * zeta;
        weights[i][0][p / 2][p % 2] = 0.125 * s[0] * b * c;
        weights[i][1][p / 2][p % 2] = 0.125 * s[1] * a * c;
        weights[i][2][p / 2][p % 2] = 0.125 * s[2] * a * b;
      }
    }
  }
};

// Built on first use, so a volume computed while static objects are built is right too.
const GaussDerivatives& gauss_derivatives() {
  static const GaussDerivatives table;
  return table;
}

}  // namespace

// Per Gauss point p, the Jacobian rows d[j] are summed over the corners in corner
// order from zero, then the point's determinant d0 . (d1 x d2) is added to the volume
// in point order: every value is formed by the same operations as one point at a time
// would form it, with the points side by side in the lanes of the inner loops.
double solid_volume(VX_SolidShape shape, const VX_3dPoint* corners) {
  const int* map = as_hexahedron(shape);
  const GaussDerivatives& derivatives = gauss_derivatives();
  double x[3][8];
  for (int i = 0; i < 8; ++i) {
    const VX_3dPoint& corner = corners[map[i]];
    x[0][i] = corner.x;
    x[1][i] = corner.y;
    x[2][i] = corner.z;
  }
  // d[j][c][q]: component c (x, y, z) of the derivative by reference coordinate j at
  // points 2q and 2q + 1, one sum at a time so that it stays in registers.
  PointPair d[3][3][4];
  for (int j = 0; j < 3; ++j) {
    for (int c = 0; c < 3; ++c) {
      PointPair s0 = {0.0, 0.0}, s1 = {0.0, 0.0}, s2 = {0.0, 0.0}, s3 = {0.0, 0.0};
      for (int i = 0; i < 8; ++i) {
        const PointPair* w = derivatives.weights[i][j];
        const double xi = x[c][i];
        s0 = s0 + w[0] * xi;
        s1 = s1 + w[1] * xi;
        s2 = s2 + w[2] * xi;
        s3 = s3 + w[3] * xi;
      }
      d[j][c][0] = s0;
      d[j][c][1] = s1;
      d[j][c][2] = s2;
      d[j][c][3] = s3;
    }
  }
  double volume = 0.0;
  for (int q = 0; q < 4; ++q) {
    const PointPair cx = d[1][1][q] * d[2][2][q] - d[1][2][q] * d[2][1][q];
    const PointPair cy = d[1][2][q] * d[2][0][q] - d[1][0][q] * d[2][2][q];
    const PointPair cz = d[1][0][q] * d[2][1][q] - d[1][1][q] * d[2][0][q];
    const PointPair determinant = d[0][0][q] * cx + d[0][1][q] * cy + d[0][2][q] * cz;
    volume += determinant[0];
    volume += determinant[1];
  }
  return volume;
}

VX_3dPoint solid_centre(VX_SolidShape shape, const VX_3dPoint* corners) {
  const int n = solid_corner_count(shape);
  VX_3dPoint sum = {0.0, 0.0, 0.0};
  if (shape == VX_SolidShape::pyramid) {
    for (int i = 1; i < n; ++i) sum = sum + corners[i];
    return (1.0 / 3.0) * corners[0] + (1.0 / 6.0) * sum;
  }
  for (int i = 0; i < n; ++i) sum = sum + corners[i];
  return (1.0 / n) * sum;
}
