#pragma once

#include "element/type/VX_PrismElementType.h"
#include "element/type/VX_Singleton.h"

// The linear prism: 6 nodes, 9 edge functions.
class PRISM_N6E9 : public PRISM_E9, public VX_Singleton<PRISM_N6E9> {
  friend class VX_Singleton<PRISM_N6E9>;
  PRISM_N6E9();
};
