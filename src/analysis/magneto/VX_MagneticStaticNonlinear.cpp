/*
 * Creates the Newton equation on the step matrix and, per iteration, adds the nonlinear elements'
 * tangents and residuals to the Jacobian and residual it is handed.
 */
#include "analysis/magneto/VX_MagneticStaticNonlinear.h"

#include "analysis/VX_Settings.h"
#include "basic/VX_Check.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_MeshSetPotentials.h"

std::unique_ptr<VX_Equation<double>> VX_MagneticStaticAnalysis::CreateNonlinearEquation(
    cg_iteration* settings, VX_Matrix<double>* matrices, VX_MeshSetPotentials* potentials) {
  auto* matrix = dynamic_cast<VX_DomainSymmetricMatrices<double>*>(matrices);
  VX_CHECK(matrix != nullptr);
  return std::make_unique<NonlinearEquation>(this, settings, matrix, potentials);
}

void VX_MagneticStaticAnalysis::NonlinearEquation::AssembleJacobian(
    VX_Vector<double>& u, VX_DomainSymmetricMatrices<double>& A, VX_Vector<double>& r) {
  VX_CHECK(!r.Accumulated());
  StopWatch* watch = stop_watch_at(watch_nonlinear_matrix_assembly);
  if (watch) watch->Start();
  AddNonlinearElements(u, r, &A, Analysis()->Settings().sourceScaling.region_factor);
  if (watch) watch->Stop();
  // The mark makes the next SetStepMatrix restore M from "t_matrix"; without it these tangents
  // would stay in the matrix and pile up.
  A.SetFlag(true);
}
