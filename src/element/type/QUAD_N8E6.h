#pragma once

#include "element/type/VX_QuadrilateralElementType.h"
#include "element/type/VX_Singleton.h"

// The 8-node quadrilateral with six edge functions: edges 1-3 along a ((1, 2), (4, 3),
// (7, 8)), 4-6 along b ((1, 4), (2, 3), (5, 6)). The functions of each direction are
// the quadratic interpolants across it, so each has a unit tangential integral along
// its own edge and none along the two parallel ones.
class QUAD_N8E6 : public QUAD_N8, public VX_Singleton<QUAD_N8E6> {
 public:
  static constexpr int kRegistryIndex = 3;
  void EdgeFunctions(double a, double b, double* W) const override;
  void EdgeCurls(double a, double b, double* C) const override;
  int FacetFlag() const override { return 1; }

 private:
  friend class VX_Singleton<QUAD_N8E6>;
  QUAD_N8E6();
};
