#pragma once

#include "element/type/VX_FacetElementType.h"

// The quadrilateral shape: reference square -1 <= a, b <= 1, 4 sides, centre (0, 0);
// nodes 1 to 4 at the corners, 5 to 8 at the middles of the sides 1-2, 4-3, 1-4, 2-3.
class VX_QuadrilateralElementType : public VX_ElementShape<VX_FacetElementType, 1> {
 protected:
  VX_QuadrilateralElementType();
  ~VX_QuadrilateralElementType() = default;
};

// Reference coordinates of the 8 quadrilateral nodes (two per node).
extern const double quadrilateral_node_coordinates[16];
// k = 0: (a, b); 1: (b, -a); 2: (-a, -b); 3: (-b, a); other k leave the outputs alone.
void quadrilateral_rotate(int k, double a, double b, double* a_out, double* b_out);

// Node functions of the 8-node quadrilaterals, with their node and post-file tables.
class QUAD_N8 : public virtual VX_QuadrilateralElementType {
 public:
  void ShapeFunctions(double a, double b, double* N) const override;
  void ShapeDerivatives(double a, double b, double* dN) const override;
  void SecondDerivatives(double a, double b, double* D) const override;

 protected:
  QUAD_N8();
  ~QUAD_N8() = default;
};

// The four lowest-order edge functions of the quadrilaterals: edges (1, 2), (4, 3),
// (1, 4), (2, 3). Each has a unit tangential integral along its own edge and none
// along the others: W1 = ((1 - b)/4, 0), W2 = ((1 + b)/4, 0), W3 = (0, (1 - a)/4),
// W4 = (0, (1 + a)/4).
class QUAD_E4 : public virtual VX_QuadrilateralElementType {
 public:
  void EdgeFunctions(double a, double b, double* W) const override;
  void EdgeCurls(double a, double b, double* C) const override;

 protected:
  QUAD_E4();
  ~QUAD_E4() = default;
};
