#pragma once

#include <memory>

#include "basic/VX_Array.h"
#include "basic/VX_Geometry.h"

class VX_Mesh;

// The lines on which the vector potential is fixed (A = 0), in card order.
class A_FixedLines : public VX_SimpleArray<VX_InfiniteLine> {
 public:
  using VX_SimpleArray<VX_InfiniteLine>::VX_SimpleArray;
  // Sets bit 0 of the boundary byte of every edge end node that lies on a line (within
  // DISTANCE_JUDGE of geometry), and bit 0 of the flags of every edge whose two end
  // nodes lie on the same line.
  void FlagFixedEdges(VX_Mesh* mesh, const VX_GeometrySettings& geometry) const;
};

// The run's A = 0 lines; null while the cards named none.
extern std::unique_ptr<A_FixedLines> A_fixed_lines;
