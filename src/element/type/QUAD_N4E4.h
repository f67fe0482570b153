#pragma once

#include "element/type/VX_QuadrilateralElementType.h"
#include "element/type/VX_Singleton.h"

// The linear quadrilateral: 4 nodes, 4 edge functions.
class QUAD_N4E4 : public QUAD_E4, public VX_Singleton<QUAD_N4E4> {
 public:
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<QUAD_N4E4>;
  QUAD_N4E4();
};
