#pragma once

#include "basic/VX_Array.h"

class VX_Mesh;

// The surface-impedance boundary of a mesh: the facet elements (indices into the mesh's
// facet array) whose surface material is an impedance of TYPE 1 or 11, in the order of
// the mesh's surface facets. The mesh owns it; the boundary code collects the list when
// the surfaces are taken and assembles the terms of each facet with that facet's own
// material.
class VX_ImpedanceBoundary {
 public:
  explicit VX_ImpedanceBoundary(VX_Mesh* mesh) : mesh(mesh) {}

  VX_Mesh* mesh;  // not owned
  VX_SimpleArray<int> faces;
};
