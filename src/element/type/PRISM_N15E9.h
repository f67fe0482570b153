#pragma once

#include "element/type/VX_PrismElementType.h"
#include "element/type/VX_Singleton.h"

// The 15-node prism with the nine edge functions of the linear prism: quadratic node
// functions over the corners and the middles of the nine edges.
class PRISM_N15E9 : public PRISM_E9, public VX_Singleton<PRISM_N15E9> {
 public:
  static constexpr int kRegistryIndex = 6;
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 private:
  friend class VX_Singleton<PRISM_N15E9>;
  PRISM_N15E9();
};
