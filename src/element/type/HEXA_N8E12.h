#pragma once

#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"

// The linear hexahedron: 8 nodes, 12 edge functions.
class HEXA_N8E12 : public HEXA_E12, public VX_Singleton<HEXA_N8E12> {
 public:
  // N_i = (1 + a_i xi)(1 + b_i eta)(1 + c_i zeta)/8, (a_i, b_i, c_i) the corner of node i.
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

  // The ratio R of the thin-element criterion that thin_test applies. The materials
  // input stores its THIN_CRITERION value here (the card accepts 2 and more); it is 2
  // until then.
  static double thin_criterion;

 private:
  friend class VX_Singleton<HEXA_N8E12>;
  HEXA_N8E12();
};
