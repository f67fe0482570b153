#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TetrahedralElementType.h"

// The linear tetrahedron: 4 nodes, 6 edge functions.
class TETRA_N4E6 : public TETRA_E6, public VX_Singleton<TETRA_N4E6> {
  friend class VX_Singleton<TETRA_N4E6>;
  TETRA_N4E6();
};
