#pragma once

#include "element/type/VX_PrismElementType.h"
#include "element/type/VX_Singleton.h"

// The 15-node prism with the nine edge functions of the linear prism.
class PRISM_N15E9 : public PRISM_E9, public VX_Singleton<PRISM_N15E9> {
  friend class VX_Singleton<PRISM_N15E9>;
  PRISM_N15E9();
};
