#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "domain/VX_DomainEquations.h"

class VX_Analysis;
class VX_HysteresisStates;

// The state of the line search along one Newton correction: the residual of the
// current trial point and the directional residuals dx . R at the three abscissas,
// which stay 0, 1/2 and 1 for the whole run.
struct LineSearchState {
  std::unique_ptr<VX_Vector<double>> residualVector;  // owned; a domain vector
  double r0 = 0.0;
  double tau0 = 0.0;
  double tau1 = 0.5;
  double tau2 = 1.0;
  double r1 = 0.0;
  double r2 = 0.0;
};

// The largest change of the flux density of one Newton correction over all processes:
// the number of elements whose change reached CHECK_B, the largest change (T) and the
// number of its element.
struct DeltaBCheck {
  int32_t unsatisfiedCount = 0;
  double maxDeltaB = 0.0;
  int32_t elementNumber = 0;
};

template <class T>
class VX_NonlinearEquation;

// The domain equation of an analysis with nonlinear magnetic materials: Solve runs a
// Newton iteration on the step. Each iteration restores the linear step matrix through
// the analysis, forms the residual R(u) = f - A u - (element residuals) and the
// Jacobian (A plus the element tangents, AssembleJacobian), solves the correction with
// the domain conjugate gradients of the base, optionally searches the step length,
// prints "Non_linear iteration No.%5d   error = %13.5e \n" to "output" and stops by
// the test of StopTest. The error is the relative residual of the solve measured
// against the step's constant load with DELTA_A 0, and the relative change of the
// iterate |step x dx| / |iterate| with DELTA_A 1 (without the constant load as
// reference, every solve starts at a relative residual of exactly 1). The settings
// are the run's cg_iteration and non_linear_iteration records.
//
// The analysis supplies the element loops in a derived class. The analysis, the record,
// the matrix and the potentials are borrowed. Solve is collective: every process runs
// the same iterations.
template <>
class VX_NonlinearEquation<double> : public VX_DomainEquations<double> {
 public:
  // The domain equation on the step matrix and the system potentials, with the
  // constant load and the iterate as domain vectors of its layout, the line-search
  // state when LINE_SERACH is on and the flux-density check when CHECK_B is not 0.
  VX_NonlinearEquation(VX_Analysis* analysis, cg_iteration* record,
                       VX_DomainSymmetricMatrices<double>* matrix, VX_SystemPotentials* potentials);
  ~VX_NonlinearEquation() override;

  // The Newton iteration of one step. On entry the solution vector holds the starting
  // values and the load vector the step's load; a zero load (with no path-dependent
  // material) starts from the zero field instead, which solves it. On return the
  // solution vector holds the last iterate. Reaching the iteration limit without
  // meeting the stop test is not an error: the last iterate is kept and a warning names
  // the step, the error it reached and what to change in "check", "stderr", "output"
  // and on the terminal.
  void Solve() override { Iterate(); }
  void Iterate();

  // Adds the Jacobian of the nonlinear elements at u (accumulated) to A, which holds
  // the linear step matrix, and their residual contributions to r (distributed, holding
  // -A u), and marks A modified so that the next SetStepMatrix restores it.
  virtual void AssembleJacobian(VX_Vector<double>& u, VX_DomainSymmetricMatrices<double>& A,
                                VX_Vector<double>& r) = 0;
  // Adds to F the residual terms that belong to the start of the step; none here.
  virtual void AssembleResidual(VX_Vector<double>& u, VX_Vector<double>& F);
  // Returns the step factor tau along the correction (the solution vector) and leaves
  // the iterate at the old iterate plus tau times the correction. Entered with the
  // iterate one full correction ahead and the residual vector of the state holding
  // R(old iterate). A zero directional residual at the old iterate returns 0 (the full
  // correction is kept) with a warning naming the step; without the warning when the
  // solve was skipped because the residual was already below the tolerance.
  virtual double LineSearch();
  // Subtracts from r (distributed) the residuals of the nonlinear elements at u
  // (accumulated), weighted by REGION_FACTOR and ElementResidualWeight.
  virtual void AddElementResiduals(VX_Vector<double>& u, VX_Vector<double>& r);

  // The step factor of the line search from the directional residuals of the state
  // (r0 not 0): with r0 < 0 all three are negated in the state first; then tau = 1
  // when r1 < -10 r0, the secant through (tau0, r0), (tau1, r1) when r1 < 0, the
  // secant through (tau1, r1), (tau2, r2) when 0 <= r1 < r0 and r1 > r2, else 1;
  // clamped to [0.1, 2].
  static double ChooseStep(LineSearchState& s);

  VX_Vector<double>* ConstantLoad() const { return constantLoad.get(); }
  VX_Vector<double>* CurrentIterate() const { return iterate.get(); }
  LineSearchState* GetLineSearchState() const { return lineSearchState.get(); }
  DeltaBCheck* GetDeltaBCheck() const { return deltaBCheck.get(); }
  VX_Analysis* Analysis() const { return analysis; }
  // The magnetic states of the hysteresis materials of the own domain (null without
  // such materials): one record per evaluation point in element-loop order, made
  // demagnetised with the equation and rewound before every element loop. They are
  // committed once per step, at the iterate the Newton iteration accepts (never at a
  // trial point of the line search), by CommitHysteresisStates.
  VX_HysteresisStates* HysteresisStates() const { return hysteresisStates.get(); }
  // Evaluates the hysteresis materials at u (accumulated) with the commit switch set,
  // so that their states move to u. Nothing is assembled or communicated.
  void CommitHysteresisStates(VX_Vector<double>& u);

 protected:
  // The weight of the element residuals in the residual-only loop: the time-integration
  // weight theta. A static analysis, whose Jacobian carries no theta, answers 1.
  virtual double ElementResidualWeight() const;
  // The element loop shared by the Jacobian and the residual loops: every solid of the
  // own domain mesh with a nonlinear magnetic material is integrated at u (the own
  // mesh potentials reading their values from u's own block), its matrix and residual
  // are multiplied by weight, the matrix is added to A's own block when A is given and
  // the residual is subtracted from r. In a stator/rotor step the sliding edges of the
  // elements along the sliding surface follow the slide variables that the step's
  // sliding terms linked: their values are read from, their residuals go to, and their
  // matrix pairs (A's sliding mode) are added at the rows of the slide block.
  // Nothing is communicated.
  //
  // With split, the nonlinear elements along the sliding surface are taken apart: with
  // `skip` the loop passes them over; with `into` it integrates them alone and writes
  // weight times each one's residual vector (over its edges, in element edge order and
  // signs) to into(e) instead of subtracting it from r. Neither works with hysteresis
  // states, whose records the loop must walk in full.
  struct SlidingSplit {
    bool skip = false;
    std::function<double*(int element)> into;
  };
  void AddNonlinearElements(VX_Vector<double>& u, VX_Vector<double>& r,
                            VX_DomainSymmetricMatrices<double>* A, double weight,
                            const SlidingSplit* split = nullptr);

 private:
  // The warning of a step that used up NO_ITERATIONS without meeting the stop test.
  void ReportIterationLimit() const;
  // Whether iteration i >= 1 ends the step, from the results of its solve, the error
  // of the iteration and the step factor h.
  bool StopTest(double h) const;
  // Whether every process's part of the constant load is zero and no process holds
  // the states of a path-dependent material (collective).
  bool ZeroLoad() const;
  // |step x dx| / |iterate| over all processes (collective); 0 when both are zero.
  double RelativeChange(const VX_Vector<double>& dx, double step) const;
  // r = f - A u - (element residuals) at the current iterate; returns dx . r.
  double DirectionalResidual(VX_Vector<double>& r);
  // The analysis's SetStepMatrix; the scaling and the factor of the old values are void.
  void RestoreStepMatrix();
  // The number of the current step (0 outside a time table).
  int CurrentStep() const;
  // The state records of the hysteresis materials of the own domain mesh, when it has
  // any, installed as the run's hysteresis_states.
  void MakeHysteresisStates();

  VX_Analysis* analysis;
  std::unique_ptr<VX_Vector<double>> constantLoad;
  std::unique_ptr<VX_Vector<double>> iterate;
  std::unique_ptr<LineSearchState> lineSearchState;
  std::unique_ptr<DeltaBCheck> deltaBCheck;
  double error = 0.0;  // the error of the last iteration, as printed
  std::unique_ptr<VX_HysteresisStates> hysteresisStates;
  // Where the commit evaluation puts the element residuals it does not need.
  std::unique_ptr<VX_Vector<double>> commitResidual;
};
