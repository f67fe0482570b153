#pragma once

#include <vector>

#include "basic/VX_3dVector.h"

class VX_Mesh;

// The solids of the own domain mesh that may hold a global point: their node bounding
// boxes sorted into a uniform grid over the mesh, built once for a set of point
// requests. The mesh must not move or change while the locator is used.
class VX_SolidLocator {
 public:
  // Null or an empty mesh locates nothing.
  explicit VX_SolidLocator(const VX_Mesh* mesh);

  // The solid of lowest element id that holds p (within a relative tolerance of its
  // reference domain), with the reference point of p in it; false when no solid of the
  // mesh holds p.
  bool Locate(const VX_3dPoint& p, int* element, double* reference) const;

 private:
  bool Cell(const VX_3dPoint& p, int* cell) const;
  bool Holds(int element, const VX_3dPoint& p, double* reference) const;

  const VX_Mesh* mesh;
  double low[3] = {0.0, 0.0, 0.0};
  double step[3] = {1.0, 1.0, 1.0};
  int cells[3] = {0, 0, 0};
  std::vector<double> boxes;   // per solid: x, y, z low, then x, y, z high
  std::vector<int> cellStart;  // per grid cell the start of its solids in cellSolids
  std::vector<int> cellSolids;
};
