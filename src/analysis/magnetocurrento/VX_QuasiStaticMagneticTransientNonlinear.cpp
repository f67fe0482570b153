/*
 * Adds the nonlinear material elements to a theta step. Their tangents and residuals at the
 * current iterate are weighted by theta, their residuals at the previous solution by 1 - theta,
 * all through AddNonlinearElements. CarryResiduals evaluates the elements along the sliding
 * surface apart, for the next step's load, and AssembleResidual passes them over when they are
 * carried, so they do not count twice.
 */
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientNonlinear.h"

#include <memory>

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_Check.h"
#include "basic/VX_StopWatch.h"
#include "potential/VX_SlidingElementCarry.h"

VX_QuasiStaticMagneticTransientAnalysis::NonlinearEquation::NonlinearEquation(
    VX_QuasiStaticMagneticTransientAnalysis* analysis, cg_iteration* record,
    VX_DomainSymmetricMatrices<double>* matrix, VX_SystemPotentials* potentials)
    : VX_NonlinearEquation<double>(analysis, record, matrix, potentials), transient(analysis) {}

void VX_QuasiStaticMagneticTransientAnalysis::NonlinearEquation::AssembleJacobian(
    VX_Vector<double>& u, VX_DomainSymmetricMatrices<double>& A, VX_Vector<double>& r) {
  VX_CHECK(!r.Accumulated());
  VX_CHECK(u.Accumulated());
  StopWatchScope watch(watch_nonlinear_matrix_assembly);
  AddNonlinearElements(u, r, &A,
                       transient->Settings().sourceScaling.region_factor * transient->StepTheta());
  // The mark lets SetStepMatrix know that T must be read back from "t_matrix", so these tangents
  // do not stay in the next step's matrix.
  A.SetFlag(true);
}

double VX_QuasiStaticMagneticTransientAnalysis::NonlinearEquation::ElementResidualWeight() const {
  return transient->StepTheta();
}

void VX_QuasiStaticMagneticTransientAnalysis::NonlinearEquation::AssembleResidual(
    VX_Vector<double>&, VX_Vector<double>& F) {
  const double weight = 1.0 - transient->StepTheta();
  // At the first step theta is 1, so the weight is exactly 0 and a(n) is not needed.
  if (weight == 0.0) return;
  VX_Vector<double>* previous = transient->PreviousSolution();
  VX_CHECK(previous && previous->Accumulated() && !F.Accumulated());
  SlidingSplit carried;
  carried.skip = true;
  const SlidingSplit* split = transient->CarriesSurfaceResiduals() ? &carried : nullptr;
  const double factor = transient->Settings().sourceScaling.region_factor * weight;
  if (!transient->HasStaticRows()) {
    AddNonlinearElements(*previous, F, nullptr, factor, split);
    return;
  }
  // The rows without conductivity hold no old level in a step with theta below 1.
  std::unique_ptr<VX_Vector<double>> start = CreateVector();
  start->SetAccumulated(false);
  AddNonlinearElements(*previous, *start, nullptr, factor, split);
  // The part is built in a vector of its own because clearing F directly would also wipe what F
  // already holds on those rows.
  transient->ClearStaticRows(*start);
  F.Add(*start);
}

void VX_QuasiStaticMagneticTransientAnalysis::NonlinearEquation::CarryResiduals(
    VX_Vector<double>& a, VX_SlidingElementCarry& carry) {
  VX_CHECK(a.Accumulated());
  SlidingSplit split;
  split.into = [&carry](int element) {
    const int slot = carry.SlotOf(element);
    return slot >= 0 ? carry.Residual(slot) : nullptr;
  };
  // The loop subtracts nothing from its residual argument here; any distributed vector
  // of the equation's layout serves.
  std::unique_ptr<VX_Vector<double>> unused = CreateVector();
  unused->SetAccumulated(false);
  // The weight is 1 because the step that uses the carry applies its own theta, which can differ:
  // 1 at the first step, THETA after it.
  AddNonlinearElements(a, *unused, nullptr, 1.0, &split);
}
