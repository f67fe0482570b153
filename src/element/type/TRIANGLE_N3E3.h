#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TriangularElementType.h"

// The linear triangle: 3 nodes, 3 edge functions.
class TRIANGLE_N3E3 : public TRIANGLE_E3, public VX_Singleton<TRIANGLE_N3E3> {
 public:
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<TRIANGLE_N3E3>;
  TRIANGLE_N3E3();
};
