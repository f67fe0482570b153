#pragma once

#include "element/type/VX_PyramidElementType.h"
#include "element/type/VX_Singleton.h"

// The 13-node pyramid with the eight edge functions of the linear pyramid. Post files
// receive it as a 15-node prism with the apex three times.
class PYRAMID_N13E8 : public PYRAMID_E8, public VX_Singleton<PYRAMID_N13E8> {
  friend class VX_Singleton<PYRAMID_N13E8>;
  PYRAMID_N13E8();
};
