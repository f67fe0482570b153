#pragma once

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
