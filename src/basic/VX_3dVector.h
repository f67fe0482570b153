#pragma once

#include <cmath>

// A point or a 3-vector in metres (or in the unit of the quantity it carries): three
// doubles, a plain value type. Element code calls these operations millions of times,
// so everything here is inline and allocates nothing. The named operations take their
// arguments by address, as the rest of the system calls them.
struct VX_3dVector {
  double x;
  double y;
  double z;
};
using VX_3dPoint = VX_3dVector;

static_assert(sizeof(VX_3dVector) == 3 * sizeof(double), "a 3-vector is three packed doubles");

inline VX_3dVector operator+(const VX_3dVector& a, const VX_3dVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline VX_3dVector operator-(const VX_3dVector& a, const VX_3dVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline VX_3dVector operator*(double s, const VX_3dVector& v) { return {s * v.x, s * v.y, s * v.z}; }

inline void vector_zero(VX_3dVector* v) { *v = {0.0, 0.0, 0.0}; }

inline double vector_dot(const VX_3dVector* a, const VX_3dVector* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}

inline double vector_length(const VX_3dVector* v) {
  return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// v / |v| without a zero test: a zero vector becomes NaN.
inline void vector_normalize(VX_3dVector* v) {
  const double length = vector_length(v);
  v->x /= length;
  v->y /= length;
  v->z /= length;
}

// out = a x b; out may be a or b.
inline void vector_cross(const VX_3dVector* a, const VX_3dVector* b, VX_3dVector* out) {
  const VX_3dVector c = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                         a->x * b->y - a->y * b->x};
  *out = c;
}

inline double point_distance(const VX_3dPoint* a, const VX_3dPoint* b) {
  const VX_3dVector d = *b - *a;
  return vector_length(&d);
}

inline double triangle_area(const VX_3dPoint* p0, const VX_3dPoint* p1, const VX_3dPoint* p2) {
  const VX_3dVector a = *p1 - *p0;
  const VX_3dVector b = *p2 - *p0;
  VX_3dVector n;
  vector_cross(&a, &b, &n);
  return 0.5 * vector_length(&n);
}

// global = B local B^T for 3 x 3 tensors row by row, b0, b1, b2 the columns of B (the
// axes of a frame in global components); global may be local.
inline void transform_tensor(const VX_3dVector& b0, const VX_3dVector& b1, const VX_3dVector& b2,
                             const double* local, double* global) {
  const double b[3][3] = {{b0.x, b1.x, b2.x}, {b0.y, b1.y, b2.y}, {b0.z, b1.z, b2.z}};
  double bl[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      bl[i][j] = b[i][0] * local[j] + b[i][1] * local[3 + j] + b[i][2] * local[6 + j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      global[3 * i + j] = bl[i][0] * b[j][0] + bl[i][1] * b[j][1] + bl[i][2] * b[j][2];
    }
  }
}
