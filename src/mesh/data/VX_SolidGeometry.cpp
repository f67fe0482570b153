#include "mesh/data/VX_SolidGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/VX_Check.h"
#include "basic/VX_Twin.h"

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

// Per corner, the three corners at the ends of the edges that leave it, in the order
// whose triple product is positive for the reference element; -1 ends a list.
const int hexahedron_corner_edges[][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6},
                                          {3, 0, 2, 7}, {4, 7, 5, 0}, {5, 4, 6, 1},
                                          {6, 5, 7, 2}, {7, 6, 4, 3}, {-1, 0, 0, 0}};
const int prism_corner_edges[][4] = {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5}, {3, 5, 4, 0},
                                     {4, 3, 5, 1}, {5, 4, 3, 2}, {-1, 0, 0, 0}};
const int pyramid_corner_edges[][4] = {
    {1, 2, 4, 0}, {2, 3, 1, 0}, {3, 4, 2, 0}, {4, 1, 3, 0}, {-1, 0, 0, 0}};
const int no_corner_edges[][4] = {{-1, 0, 0, 0}};

const int (*corner_edges(VX_SolidShape shape))[4] {
  switch (shape) {
    case VX_SolidShape::hexahedron: return hexahedron_corner_edges;
    case VX_SolidShape::prism: return prism_corner_edges;
    case VX_SolidShape::pyramid: return pyramid_corner_edges;
    default: return no_corner_edges;
  }
}

}  // namespace

double solid_flat_volume(const VX_3dPoint* corners, int count) {
  VX_3dPoint low = corners[0];
  VX_3dPoint high = corners[0];
  for (int k = 1; k < count; ++k) {
    low = {std::min(low.x, corners[k].x), std::min(low.y, corners[k].y),
           std::min(low.z, corners[k].z)};
    high = {std::max(high.x, corners[k].x), std::max(high.y, corners[k].y),
            std::max(high.z, corners[k].z)};
  }
  const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
  return 1e-12 * extent * extent * extent;
}

int solid_bad_corner(VX_SolidShape shape, const VX_3dPoint* corners, double flat,
                     double* determinant) {
  for (const int(*edges)[4] = corner_edges(shape); (*edges)[0] >= 0; ++edges) {
    const VX_3dPoint& c = corners[(*edges)[0]];
    double e[3][3];
    for (int k = 0; k < 3; ++k) {
      const VX_3dPoint& p = corners[(*edges)[k + 1]];
      e[k][0] = p.x - c.x;
      e[k][1] = p.y - c.y;
      e[k][2] = p.z - c.z;
    }
    const double value = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) +
                         e[0][1] * (e[1][2] * e[2][0] - e[1][0] * e[2][2]) +
                         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    if (!(value > flat)) {
      *determinant = value;
      return (*edges)[0];
    }
  }
  return -1;
}

const char* jacobian_fault(double determinant) {
  return determinant < 0.0    ? "is negative: the element is tangled"
         : determinant >= 0.0 ? "is zero: the element is degenerate"
                              : "is not a number";
}

const char* volume_fault(double volume) {
  return volume < 0.0    ? "is negative: its nodes are in the other orientation"
         : volume >= 0.0 ? "is zero"
                         : "is not a number";
}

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
// weights[i][j][p] multiplies corner i in the derivative by reference coordinate j at
// point p. The points are the innermost index, so each sum over the corners runs for
// several points at once. Formed once, by the same operations as at each use.
struct GaussDerivatives {
  double weights[8][3][8];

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
        weights[i][0][p] = 0.125 * s[0] * b * c;
        weights[i][1][p] = 0.125 * s[1] * a * c;
        weights[i][2][p] = 0.125 * s[2] * a * b;
      }
    }
  }
};

// Built on first use, so a volume computed while static objects are built is right too.
const GaussDerivatives& gauss_derivatives() {
  static const GaussDerivatives table;
  return table;
}

// Four Gauss points side by side (two side by side are a VX_Twin): each operation acts
// on every lane exactly as it acts on one double.
typedef double PointQuad __attribute__((vector_size(4 * sizeof(double))));

// Per Gauss point p, the Jacobian rows d[j] are summed over the corners in corner
// order from zero, then the point's determinant d0 . (d1 x d2) is added to the volume
// in point order: every value is formed by the same operations as one point at a time
// would form it, with the points side by side in the lanes of Lanes.
template <class Lanes>
inline __attribute__((always_inline)) double gauss_volume(const int* map,
                                                          const VX_3dPoint* corners) {
  constexpr int width = sizeof(Lanes) / sizeof(double);
  constexpr int groups = 8 / width;
  const GaussDerivatives& derivatives = gauss_derivatives();
  double x[3][8];
  for (int i = 0; i < 8; ++i) {
    const VX_3dPoint& corner = corners[map[i]];
    x[0][i] = corner.x;
    x[1][i] = corner.y;
    x[2][i] = corner.z;
  }
  // d[j][c][q]: component c (x, y, z) of the derivative by reference coordinate j at
  // the points of lane group q, one sum at a time so that it stays in registers.
  Lanes d[3][3][groups];
  for (int j = 0; j < 3; ++j) {
    for (int c = 0; c < 3; ++c) {
      // The lane groups unrolled, so that their sums are registers.
      Lanes sums[groups] = {};
      for (int i = 0; i < 8; ++i) {
        const double* w = derivatives.weights[i][j];
        const double xi = x[c][i];
#pragma GCC unroll 4
        for (int q = 0; q < groups; ++q) {
          Lanes weight;
          std::memcpy(&weight, w + q * width, sizeof weight);
          sums[q] = sums[q] + weight * xi;
        }
      }
#pragma GCC unroll 4
      for (int q = 0; q < groups; ++q) d[j][c][q] = sums[q];
    }
  }
  double volume = 0.0;
  for (int q = 0; q < groups; ++q) {
    const Lanes cx = d[1][1][q] * d[2][2][q] - d[1][2][q] * d[2][1][q];
    const Lanes cy = d[1][2][q] * d[2][0][q] - d[1][0][q] * d[2][2][q];
    const Lanes cz = d[1][0][q] * d[2][1][q] - d[1][1][q] * d[2][0][q];
    const Lanes determinant = d[0][0][q] * cx + d[0][1][q] * cy + d[0][2][q] * cz;
    for (int lane = 0; lane < width; ++lane) volume += determinant[lane];
  }
  return volume;
}

}  // namespace

double solid_volume_two_lanes(VX_SolidShape shape, const VX_3dPoint* corners) {
  return gauss_volume<VX_Twin>(as_hexahedron(shape), corners);
}

__attribute__((target("avx2"))) double solid_volume_four_lanes(VX_SolidShape shape,
                                                               const VX_3dPoint* corners) {
  return gauss_volume<PointQuad>(as_hexahedron(shape), corners);
}

double solid_volume(VX_SolidShape shape, const VX_3dPoint* corners) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? solid_volume_four_lanes(shape, corners) : solid_volume_two_lanes(shape, corners);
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
