#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TriangularElementType.h"

// The linear triangle: 3 nodes, 3 edge functions.
class TRIANGLE_N3E3 : public TRIANGLE_E3, public VX_Singleton<TRIANGLE_N3E3> {
 public:
  static constexpr int kRegistryIndex = 1;
  // N_i = L_i: L1 = 1 - a - b, L2 = a, L3 = b.
  void ShapeFunctions(double a, double b, double* N) const override;
  void ShapeDerivatives(double a, double b, double* dN) const override;
  void SecondDerivatives(double a, double b, double* D) const override;
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<TRIANGLE_N3E3>;
  TRIANGLE_N3E3();
};
