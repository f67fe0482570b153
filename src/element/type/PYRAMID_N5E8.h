#pragma once

#include "element/type/VX_PyramidElementType.h"
#include "element/type/VX_Singleton.h"

// The linear pyramid: 5 nodes, 8 edge functions. Post files receive it as a
// six-node prism with the apex twice.
class PYRAMID_N5E8 : public PYRAMID_E8, public VX_Singleton<PYRAMID_N5E8> {
  friend class VX_Singleton<PYRAMID_N5E8>;
  PYRAMID_N5E8();
};
