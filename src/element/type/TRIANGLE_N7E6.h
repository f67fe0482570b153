#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TriangularElementType.h"

// The 7-node triangle with six edge functions. It has no second derivatives.
class TRIANGLE_N7E6 : public TRIANGLE_N7, public VX_Singleton<TRIANGLE_N7E6> {
 public:
  static constexpr int kRegistryIndex = 5;
  void SecondDerivatives(double a, double b, double* D) const override;
  int FacetFlag() const override { return 0; }

 private:
  friend class VX_Singleton<TRIANGLE_N7E6>;
  TRIANGLE_N7E6();
};
