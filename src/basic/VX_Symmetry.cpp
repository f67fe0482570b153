/*
 * Builds the matrices that carry points and field values of the model to each of its symmetric
 * images. make_symmetry_matrices combines every rotation step with every subset of the active
 * mirrors and fills three parallel arrays, in which index n means the same image. The record it
 * returns frees those arrays in its destructor.
 */
#include "basic/VX_Symmetry.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "basic/VX_Array.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"

SYMMETRY_MATRICES* symmetry_matrices = nullptr;

SYMMETRY_MATRICES::~SYMMETRY_MATRICES() {
  untracked_free(point);
  untracked_free(pseudoVector);
  untracked_free(vector);
}

namespace {

using Matrix3 = double[3][3];

[[noreturn]] void symmetry_allocation_failed() {
  stop_runf(1, StopLog::errors, "*** symmetry matrices in symmetry  cannot be allocated ****\n");
}

// out = factor * m
void scaled(Matrix3& out, const Matrix3& m, double factor) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = factor * m[i][j];
  }
}

}  // namespace

SYMMETRY_MATRICES* make_symmetry_matrices(int x, int y, int z, int rotation) {
  VX_CHECK(std::abs(x) <= 1 && std::abs(y) <= 1 && std::abs(z) <= 1);
  if (rotation == 0) rotation = 1;
  // Widening before taking the absolute value keeps the most negative int valid; the product in
  // count is then also formed in 64 bits.
  const long long steps = std::llabs(static_cast<long long>(rotation));
  const long long count = (std::abs(x) + 1) * (std::abs(y) + 1) * (std::abs(z) + 1) * steps;
  if (count > INT_MAX) symmetry_allocation_failed();

  SYMMETRY_MATRICES* record = new SYMMETRY_MATRICES;
  record->x = x;
  record->y = y;
  record->z = z;
  record->rotation = rotation;
  record->count = static_cast<int32_t>(count);
  const size_t bytes = static_cast<size_t>(count) * sizeof(Matrix3);
  record->point = static_cast<Matrix3*>(untracked_malloc(bytes));
  record->pseudoVector = static_cast<Matrix3*>(untracked_malloc(bytes));
  record->vector = static_cast<Matrix3*>(untracked_malloc(bytes));
  if (!record->point || !record->pseudoVector || !record->vector) {
    delete record;
    symmetry_allocation_failed();
  }

  const double pi = 3.14159265358979323846;
  int n = 0;
  // The first image, n = 0, is the identity. With x = 1, y = 0, z = 1 and rotation = 2 there are 8
  // images, and n = 5 is the second rotation step with the x mirror alone.
  for (long long i = 0; i < steps; ++i) {
    const double theta = 2.0 * pi * static_cast<double>(i) / static_cast<double>(steps);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double rotationSign = (rotation < 0 && i % 2 == 1) ? -1.0 : 1.0;
    for (int k = 0; k <= std::abs(z); ++k) {
      for (int l = 0; l <= std::abs(y); ++l) {
        for (int m = 0; m <= std::abs(x); ++m) {
          const double sx = m == 1 ? -1.0 : 1.0;
          const double sy = l == 1 ? -1.0 : 1.0;
          const double sz = k == 1 ? -1.0 : 1.0;
          double f = rotationSign;
          if (m == 1) f *= -x;
          if (l == 1) f *= -y;
          if (k == 1) f *= -z;
          // P = Rz(theta) diag(sx, sy, sz)
          Matrix3& p = record->point[n];
          p[0][0] = c * sx;
          p[0][1] = -s * sy;
          p[0][2] = 0.0;
          p[1][0] = s * sx;
          p[1][1] = c * sy;
          p[1][2] = 0.0;
          p[2][0] = 0.0;
          p[2][1] = 0.0;
          p[2][2] = sz;
          // sx * sy * sz is the determinant of P. For x = 1 the unrotated x mirror alone has P =
          // diag(-1, 1, 1) and f = -1, so vector is diag(1, -1, -1) and pseudoVector is diag(-1,
          // 1, 1).
          scaled(record->vector[n], p, f);
          scaled(record->pseudoVector[n], p, f * sx * sy * sz);
          ++n;
        }
      }
    }
  }
  return record;
}
