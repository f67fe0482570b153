#pragma once

#include <vector>

#include "basic/VX_3dVector.h"

// What the mesh needs of a periodic boundary of the run: its kind, whether it is
// antiperiodic and the map of a point to its periodic image. The periodic boundaries
// of the boundary conditions (translational, rotational, claw type, helical), built on
// the mesh library, derive from it.
class VX_PeriodicBoundary {
 public:
  virtual ~VX_PeriodicBoundary() = default;
  // 1 translational, 2 rotational (about the z axis), 3 claw type, 4 helical.
  virtual int Kind() const = 0;
  // The periodic image of a point (metres).
  virtual VX_3dPoint Image(const VX_3dPoint& point) const = 0;
  bool Antiperiodic() const { return symmetricity != 0; }

  // 0 periodic, any other value antiperiodic (-1 until the boundary is set up).
  int symmetricity = -1;
};

// The periodic boundaries of the run in input order (not owned: the boundary
// conditions own them).
class VX_PeriodicConditions {
 public:
  int Count() const { return static_cast<int>(boundaries.size()); }
  VX_PeriodicBoundary& operator[](int k) const { return *boundaries[static_cast<size_t>(k)]; }

  std::vector<VX_PeriodicBoundary*> boundaries;
};
