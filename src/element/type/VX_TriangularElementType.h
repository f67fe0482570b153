#pragma once

#include "element/type/VX_FacetElementType.h"

// The triangular shape: reference triangle a, b >= 0, a + b <= 1, 3 sides, centre
// (1/3, 1/3); nodes 1 to 3 at the corners, 4 to 6 at the middles of the sides 1-2,
// 2-3, 3-1, node 7 at the centre.
class VX_TriangularElementType : public VX_ElementShape<VX_FacetElementType, 2> {
 protected:
  VX_TriangularElementType();
  ~VX_TriangularElementType() = default;
};

// Reference coordinates of the 7 triangular nodes (two per node).
extern const double triangular_node_coordinates[14];
// k = 0: (a, b); 1: (b, 1 - a - b); 2: (1 - a - b, a); other k leave the outputs alone.
void triangle_rotate(int k, double a, double b, double* a_out, double* b_out);

// Node functions of the 6-node triangle, with its node and post-file tables: corners
// N_i = L_i (2 L_i - 1), middles N4 = 4 L1 L2, N5 = 4 L2 L3, N6 = 4 L3 L1.
class TRIANGLE_N6 : public virtual VX_TriangularElementType {
 public:
  void ShapeFunctions(double a, double b, double* N) const override;
  void ShapeDerivatives(double a, double b, double* dN) const override;
  void SecondDerivatives(double a, double b, double* D) const override;

 protected:
  TRIANGLE_N6();
  ~TRIANGLE_N6() = default;
};

// The three lowest-order edge functions of the triangles: edges (1, 2), (2, 3), (3, 1),
// W = L_i grad L_j - L_j grad L_i with curl 2. Each has a unit tangential integral
// along its own edge and none along the others.
class TRIANGLE_E3 : public virtual VX_TriangularElementType {
 public:
  void EdgeFunctions(double a, double b, double* W) const override;
  void EdgeCurls(double a, double b, double* C) const override;

 protected:
  TRIANGLE_E3();
  ~TRIANGLE_E3() = default;
};

// Node and edge functions of the 7-node triangle with six edge functions: the three
// side edges and the edges from the side middles 4, 5, 6 to the centre node 7. With
// the bubble B = L1 L2 L3 the node functions are the 6-node ones corrected so that
// N7 = 27 B vanishes at the other nodes: corners + 3B, middles - 12B.
class TRIANGLE_N7 : public VX_TriangularElementType {
 public:
  void ShapeFunctions(double a, double b, double* N) const override;
  void ShapeDerivatives(double a, double b, double* dN) const override;
  void EdgeFunctions(double a, double b, double* W) const override;
  void EdgeCurls(double a, double b, double* C) const override;

 protected:
  TRIANGLE_N7();
  ~TRIANGLE_N7() = default;
};
