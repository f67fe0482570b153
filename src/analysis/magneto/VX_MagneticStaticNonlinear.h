#pragma once

#include "analysis/VX_NonlinearEquation.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"

// The Newton equation of the magnetostatic analysis. Its residual is the step's load
// minus the linear matrix times u minus the element residuals of the nonlinear
// materials; its Jacobian is the linear matrix plus their element tangents, both
// multiplied by REGION_FACTOR. Nothing belongs to the start of a step, so
// AssembleResidual adds nothing, and the line search weighs the element residuals
// like the Jacobian (by REGION_FACTOR alone, without the time weight theta).
class VX_MagneticStaticAnalysis::NonlinearEquation : public VX_NonlinearEquation<double> {
 public:
  using VX_NonlinearEquation<double>::VX_NonlinearEquation;

  // Under "*Nonlin._Mat._Assembly": the nonlinear elements of the own domain at u
  // (accumulated) add their tangents to A's own block and subtract their residuals
  // from r (distributed); A is then marked modified. The material is evaluated at every
  // integration point with MAT_POINTS 1, else once per element.
  void AssembleJacobian(VX_Vector<double>& u, VX_DomainSymmetricMatrices<double>& A,
                        VX_Vector<double>& r) override;

 protected:
  double ElementResidualWeight() const override { return 1.0; }
};
