#pragma once

#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"

// The 20-node hexahedron with 24 edge functions, two unknowns per edge: edges 1-8
// along xi, 9-16 along eta, 17-24 along zeta; edges 5-8, 13-16 and 21-24 join two
// mid-side nodes across a face. With (u, v) the transverse coordinates taken
// cyclically, the eight weights of a direction are
//   -(1 - u)(1 - v)(1 + u + v)/8, -(1 + u)(1 - v)(1 - u + v)/8,
//   (1 + u)(1 + v)(u + v - 1)/8,  (1 - u)(1 + v)(v - u - 1)/8,
//   (1 - u^2)(1 - v)/4, (1 + u)(1 - v^2)/4, (1 - u^2)(1 + v)/4, (1 - u)(1 - v^2)/4:
// each is 1/2 on the line of its own edge and 0 on the lines of the other seven.
class HEXA_N20E24 : public HEXA_N20, public VX_Singleton<HEXA_N20E24> {
 public:
  static constexpr int kRegistryIndex = 5;
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override;
  void EdgeWeightGradients(double xi, double eta, double zeta, double* S) const override;

 private:
  friend class VX_Singleton<HEXA_N20E24>;
  HEXA_N20E24();
};
