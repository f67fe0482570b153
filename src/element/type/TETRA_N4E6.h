/*
 * Declares the linear tetrahedron, which adds node functions to the edge functions it inherits.
 */
#pragma once

#include "element/type/VX_Singleton.h"
#include "element/type/VX_TetrahedralElementType.h"

// The linear tetrahedron: 4 nodes with N_i = L_i, 6 edge functions.
class TETRA_N4E6 : public TETRA_E6, public VX_Singleton<TETRA_N4E6> {
 public:
  static constexpr int kRegistryIndex = 2;
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 private:
  // Lets the singleton template reach the private constructor, so other code cannot create
  // objects.
  friend class VX_Singleton<TETRA_N4E6>;
  TETRA_N4E6();
};
