#pragma once

#include <cmath>
#include <vector>

#include "basic/VX_3dVector.h"

// What the mesh needs of a periodic condition of the run: its kind, whether it is
// antiperiodic and the map of a point to its periodic image. The cyclic boundaries of
// the boundary conditions (translational, rotational, claw type, helical) implement it.
class VX_PeriodicMap {
 public:
  virtual ~VX_PeriodicMap() = default;
  // 1 translational, 2 rotational (about the z axis), 3 claw type, 4 helical.
  virtual int Kind() const = 0;
  // The periodic image of a point (metres).
  virtual VX_3dPoint Image(const VX_3dPoint& point) const = 0;
  bool Antiperiodic() const { return symmetricity == 1; }
  // The role of a point in a pair that the map links both ways, where the point and its
  // image are each other's image (a half turn, so that neither face of the sector is
  // the source by the map alone): 1 the image, 0 the source; -1 when the point is on no
  // such pair (its image's image lies elsewhere, or it is its own image, as on the axis
  // of a rotation). The two points of a pair get opposite roles whichever of them is
  // asked, and every copy of a point in any domain the same one, so that each pair has
  // one image however the model is cut and in whatever order its points are met. Points
  // within tolerance (metres) in every coordinate coincide.
  int MutualPairSide(const VX_3dPoint& point, double tolerance) const {
    const VX_3dPoint image = Image(point);
    const VX_3dPoint back = Image(image);
    const auto coincide = [tolerance](const VX_3dPoint& a, const VX_3dPoint& b) {
      return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
             std::fabs(a.z - b.z) <= tolerance;
    };
    if (!coincide(back, point) || coincide(image, point)) return -1;
    // The image is the point further than its partner along a fixed direction in the
    // plane of the rotations (at 1 radian to x), to which no usual sector face is
    // perpendicular, so that the points of a face share their role; then along the
    // direction perpendicular to it, then along z (a half turn with a mirror).
    const double c = 0.54030230586813977, s = 0.8414709848078965;
    const double along[3] = {(point.x - image.x) * c + (point.y - image.y) * s,
                             (point.y - image.y) * c - (point.x - image.x) * s,
                             point.z - image.z};
    for (const double a : along) {
      if (std::fabs(a) > tolerance) return a > 0.0 ? 1 : 0;
    }
    return along[0] > 0.0 ? 1 : 0;
  }

  // 0 periodic, 1 antiperiodic, -1 a condition whose unpaired items stay free.
  int symmetricity = -1;
};

// The periodic conditions of the run in input order (not owned here: the boundary
// conditions' list derives from this one and owns them).
class VX_PeriodicMaps {
 public:
  virtual ~VX_PeriodicMaps() = default;
  int Count() const { return static_cast<int>(boundaries.size()); }
  VX_PeriodicMap& operator[](int k) const { return *boundaries[static_cast<size_t>(k)]; }

  std::vector<VX_PeriodicMap*> boundaries;
};
