#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TriangularElementType.h"

// The 6-node triangle with the three lowest-order edge functions.
class TRIANGLE_N6E3 : public TRIANGLE_E3, public TRIANGLE_N6, public VX_Singleton<TRIANGLE_N6E3> {
 public:
  static constexpr int kRegistryIndex = 4;
  int FacetFlag() const override { return 0; }

 private:
  friend class VX_Singleton<TRIANGLE_N6E3>;
  TRIANGLE_N6E3();
};
