#pragma once

#include "element/type/VX_PyramidElementType.h"
#include "element/type/VX_Singleton.h"

// The linear pyramid: 5 nodes, 8 edge functions. Node functions N1 = zeta at the apex
// and (1 + p u)(1 + q v)(1 - zeta)/4 at the base corner (p, q). Post files receive it as
// a six-node prism with the apex twice.
class PYRAMID_N5E8 : public PYRAMID_E8, public VX_Singleton<PYRAMID_N5E8> {
 public:
  static constexpr int kRegistryIndex = 3;
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 private:
  friend class VX_Singleton<PYRAMID_N5E8>;
  PYRAMID_N5E8();
};
