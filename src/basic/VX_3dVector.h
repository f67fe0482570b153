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
