#pragma once

#include "element/type/VX_QuadrilateralElementType.h"
#include "element/type/VX_Singleton.h"

// The 8-node quadrilateral with six edge functions: edges 1-3 along a ((1, 2), (4, 3),
// (7, 8)), 4-6 along b ((1, 4), (2, 3), (5, 6)).
class QUAD_N8E6 : public QUAD_N8, public VX_Singleton<QUAD_N8E6> {
 public:
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<QUAD_N8E6>;
  QUAD_N8E6();
};
