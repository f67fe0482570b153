#pragma once

#include "element/type/VX_PyramidElementType.h"
#include "element/type/VX_Singleton.h"

// The 13-node pyramid with the eight edge functions of the linear pyramid: quadratic
// node functions in the collapsed coordinates over the corners and the middles of the
// eight edges. Post files receive it as a 15-node prism with the apex three times.
class PYRAMID_N13E8 : public PYRAMID_E8, public VX_Singleton<PYRAMID_N13E8> {
 public:
  static constexpr int kRegistryIndex = 9;
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 private:
  friend class VX_Singleton<PYRAMID_N13E8>;
  PYRAMID_N13E8();
};
