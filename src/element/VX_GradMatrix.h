#pragma once

#include "element/VX_ElementMatrix.h"
#include "element/VX_SolidMetric.h"

// The Laplace matrix of one solid element over its nodes: G_jk = integral of
// grad N_j . grad N_k over the element, N the nodal shape functions, no material factor
// (metres). Its rows sum to zero, so it is singular until unknowns are fixed or tied.
//
// Built once per loop for the largest node count of the mesh. The caller binds the
// reference's metric (VX_MetricSolidRef::BindMetric) to the element before Integrate.
template <class Ref>
class VX_GradMatrix
    : public VX_Integrated3dElementMatrix<VX_SymmetricNodeElementMatrix<double, Ref>> {
 public:
  explicit VX_GradMatrix(int maxNodes)
      : VX_Integrated3dElementMatrix<VX_SymmetricNodeElementMatrix<double, Ref>>(maxNodes) {}

  void AddPoint(double xi, double eta, double zeta, double weight) override;
};

extern template class VX_GradMatrix<VX_MetricSolidRef>;
