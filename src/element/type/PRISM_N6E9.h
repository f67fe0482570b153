#pragma once

#include "element/type/VX_PrismElementType.h"
#include "element/type/VX_Singleton.h"

// The linear prism: 6 nodes, 9 edge functions. Node functions L_i (1 -/+ zeta)/2 for
// the bottom and top corners.
class PRISM_N6E9 : public PRISM_E9, public VX_Singleton<PRISM_N6E9> {
 public:
  static constexpr int kRegistryIndex = 1;
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 private:
  friend class VX_Singleton<PRISM_N6E9>;
  PRISM_N6E9();
};
