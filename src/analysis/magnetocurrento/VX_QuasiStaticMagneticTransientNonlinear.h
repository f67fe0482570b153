#pragma once

#include "analysis/VX_NonlinearEquation.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"

// The Newton equation of a transient step. With the linear step matrix T = theta M +
// C/dt and the step's load R a(n) + theta f(n+1) + (1 - theta) f(n), the iteration
// solves
//
//   C/dt (a - a(n)) + theta (M a + Q(a)) + (1 - theta) (M a(n) + Q(a(n))) = theta f(n+1)
//   + (1 - theta) f(n),
//
// Q being the element residuals of the nonlinear materials times REGION_FACTOR. The
// Jacobian adds theta times their tangents to T; the residual of the start of the step
// adds -(1 - theta) Q(a(n)), always at the previous solution, so that the scheme holds
// whatever the iteration starts from (INIT_OPTION 1 starts it from zero).
class VX_QuasiStaticMagneticTransientAnalysis::NonlinearEquation
    : public VX_NonlinearEquation<double> {
 public:
  NonlinearEquation(VX_QuasiStaticMagneticTransientAnalysis* analysis, cg_iteration* record,
                    VX_DomainSymmetricMatrices<double>* matrix, VX_SystemPotentials* potentials);

  // Under "*Nonlin._Mat._Assembly": the nonlinear elements of the own domain at u
  // (accumulated) add REGION_FACTOR x the step's theta times their tangents to A's own block and
  // subtract as much of their residuals from r (distributed); A is marked modified.
  void AssembleJacobian(VX_Vector<double>& u, VX_DomainSymmetricMatrices<double>& A,
                        VX_Vector<double>& r) override;
  // Subtracts REGION_FACTOR x (1 - theta) times the element residuals at a(n) from F
  // (distributed); nothing with theta 1. u, the iterate the step starts from, is not
  // used.
  // In a run that carries the B-H elements along the sliding surface, their part is the
  // carry's and the loop passes them over; the rows without conductivity are left out
  // (the analysis's ClearStaticRows).
  void AssembleResidual(VX_Vector<double>& u, VX_Vector<double>& F) override;
  // The residual vectors of the B-H elements along the sliding surface at a (accumulated,
  // read through the current slide links), unweighted, written to their slots of the
  // carry, which must hold every one of them. Nothing is communicated.
  void CarryResiduals(VX_Vector<double>& a, VX_SlidingElementCarry& carry);

 protected:
  // The step's theta (1 at the first step).
  double ElementResidualWeight() const override;

 private:
  VX_QuasiStaticMagneticTransientAnalysis* transient;
};
