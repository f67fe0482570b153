#pragma once

#include "element/type/VX_QuadrilateralElementType.h"
#include "element/type/VX_Singleton.h"

// The linear quadrilateral: 4 nodes, 4 edge functions.
class QUAD_N4E4 : public QUAD_E4, public VX_Singleton<QUAD_N4E4> {
 public:
  static constexpr int kRegistryIndex = 0;
  // N_i = (1 + a_i a)(1 + b_i b)/4 with (a_i, b_i) the corner of node i.
  void ShapeFunctions(double a, double b, double* N) const override;
  void ShapeDerivatives(double a, double b, double* dN) const override;
  void SecondDerivatives(double a, double b, double* D) const override;
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<QUAD_N4E4>;
  QUAD_N4E4();
};
