#pragma once

#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"

// The linear hexahedron: 8 nodes, 12 edge functions.
class HEXA_N8E12 : public HEXA_E12, public VX_Singleton<HEXA_N8E12> {
 public:
  static constexpr int kRegistryIndex = 0;
  // N_i = (1 + a_i xi)(1 + b_i eta)(1 + c_i zeta)/8, (a_i, b_i, c_i) the corner of node i.
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 private:
  friend class VX_Singleton<HEXA_N8E12>;
  HEXA_N8E12();
};
