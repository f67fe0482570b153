#pragma once

#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"

// The linear hexahedron: 8 nodes, 12 edge functions.
class HEXA_N8E12 : public HEXA_E12, public VX_Singleton<HEXA_N8E12> {
  friend class VX_Singleton<HEXA_N8E12>;
  HEXA_N8E12();
};
