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

// The derivatives of the trilinear shape functions at the 2 x 2 x 2 Gauss points:
// weights[p][i][j] multiplies corner i in the derivative by reference coordinate j at
// point p. Formed once, by the same operations as at each use.
struct GaussDerivatives {
  double weights[8][8][3];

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
        weights[p][i][0] = 0.125 * s[0] * b * c;
        weights[p][i][1] = 0.125 * s[1] * a * c;
        weights[p][i][2] = 0.125 * s[2] * a * b;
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

double solid_volume(VX_SolidShape shape, const VX_3dPoint* corners) {
  const int* map = as_hexahedron(shape);
  VX_3dPoint x[8];
  for (int i = 0; i < 8; ++i) x[i] = corners[map[i]];
  const GaussDerivatives& derivatives = gauss_derivatives();
  double volume = 0.0;
  for (int p = 0; p < 8; ++p) {
    VX_3dVector d[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
      const double* w = derivatives.weights[p][i];
      d[0] = d[0] + w[0] * x[i];
      d[1] = d[1] + w[1] * x[i];
      d[2] = d[2] + w[2] * x[i];
    }
    VX_3dVector cross;
    vector_cross(&d[1], &d[2], &cross);
    volume += vector_dot(&d[0], &cross);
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
