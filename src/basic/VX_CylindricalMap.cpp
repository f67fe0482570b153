/*
 * Decides whether points can be interpolated in cylindrical coordinates about the z axis, and
 * interpolates them there. The weighted point is formed on a converted copy and mapped back to
 * Cartesian, without repeating the suitability test. Angle differences go through std::remainder,
 * so the jump of atan2 does not split neighbouring points.
 */
#include "basic/VX_CylindricalMap.h"

#include <algorithm>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

}  // namespace

bool cylindrical_map_suits(const VX_3dPoint* points, int count,
                           const VX_GeometrySettings& geometry) {
  double nearest = HUGE_VAL;  // squared radii
  double farthest = 0.0;
  for (int i = 0; i < count; ++i) {
    if (point_is_on_line(&points[i], &z_axis_line, geometry)) return false;
    const double r2 = points[i].x * points[i].x + points[i].y * points[i].y;
    nearest = std::min(nearest, r2);
    farthest = std::max(farthest, r2);
  }
  // Two points lie at most twice the largest radius apart across the axis, so the
  // pairs need no look when the nearest point is farther out than half of that.
  if (16.0 * nearest <= 4.0 * farthest) {
    double widest = 0.0;
    for (int i = 0; i < count; ++i) {
      for (int j = i + 1; j < count; ++j) {
        const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
        widest = std::max(widest, dx * dx + dy * dy);
      }
    }
    // Both sides are squares, so this asks for a nearest radius above a quarter of the widest
    // distance.
    if (!(16.0 * nearest > widest)) return false;
  }
  // Offsets from the first point's angle, itself 0: angles of 170 and then -170 degrees give 20,
  // not -340.
  double lowest = 0.0, highest = 0.0;
  const double first = std::atan2(points[0].y, points[0].x);
  for (int i = 1; i < count; ++i) {
    const double offset = std::remainder(std::atan2(points[i].y, points[i].x) - first, kTwoPi);
    lowest = std::min(lowest, offset);
    highest = std::max(highest, offset);
  }
  return highest - lowest < kTwoPi / 3.0;
}

void to_cylindrical_coordinates(VX_3dPoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    const VX_3dPoint p = points[i];
    // From the second point on, points[0] is already converted, so its y is an angle.
    VX_3dPoint q = {(p.x * p.x + p.y * p.y) / 2.0, std::atan2(p.y, p.x), p.z};
    // atan2 jumps by 2 pi on the negative x axis.
    if (i > 0) q.y = points[0].y + std::remainder(q.y - points[0].y, kTwoPi);
    points[i] = q;
  }
}

VX_3dPoint cylindrical_weighted_point(const VX_3dPoint* points, const double* weights, int count) {
  constexpr int kMaxPoints = 27;
  VX_CHECK(count <= kMaxPoints);
  VX_3dPoint q[kMaxPoints];
  for (int k = 0; k < count; ++k) q[k] = points[k];
  to_cylindrical_coordinates(q, count);
  // Averaging u averages squared radii: radii 1 and 7 with weights 0.5 give u = 12.5, hence radius
  // 5.
  double u = 0.0, theta = 0.0, z = 0.0;
  for (int k = 0; k < count; ++k) {
    u += weights[k] * q[k].x;
    theta += weights[k] * q[k].y;
    z += weights[k] * q[k].z;
  }
  VX_CHECK(u > 0.0);
  return VX_CylindricalFrame(u, theta).Point(z);
}
