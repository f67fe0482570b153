#pragma once

#include "element/type/VX_QuadrilateralElementType.h"
#include "element/type/VX_Singleton.h"

// The 8-node quadrilateral with the four lowest-order edge functions.
class QUAD_N8E4 : public QUAD_N8, public QUAD_E4, public VX_Singleton<QUAD_N8E4> {
 public:
  static constexpr int kRegistryIndex = 2;
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<QUAD_N8E4>;
  QUAD_N8E4();
};
