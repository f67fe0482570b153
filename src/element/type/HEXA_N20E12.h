#pragma once

#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"

// The 20-node hexahedron with the 12 lowest-order edge functions.
class HEXA_N20E12 : public HEXA_N20, public HEXA_E12, public VX_Singleton<HEXA_N20E12> {
 public:
  static constexpr int kRegistryIndex = 4;

  friend class VX_Singleton<HEXA_N20E12>;
  HEXA_N20E12();
};
