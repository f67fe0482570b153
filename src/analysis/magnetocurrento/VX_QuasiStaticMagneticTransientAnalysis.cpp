#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"

#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientNonlinear.h"
#include "analysis/magnetocurrento/VX_SurfaceImpedanceChecks.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_Equation.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/calculate_load_vector.h"

namespace {

// Writes A as the one record of file and leaves the file open for reading.
void write_matrix_file(VX_BinaryFile& file, const VX_DomainSymmetricMatrices<double>& A) {
  file.Close();
  file.Open("w");
  A.Write(file);
  file.Close();
  file.Open("r");
}

}  // namespace

VX_QuasiStaticMagneticTransientAnalysis::VX_QuasiStaticMagneticTransientAnalysis() = default;

VX_QuasiStaticMagneticTransientAnalysis::~VX_QuasiStaticMagneticTransientAnalysis() = default;

void VX_QuasiStaticMagneticTransientAnalysis::ReadInput(VX_TextFile* input) {
  VX_Analysis::ReadInput(input);
  check_surface_impedances(properties.get(), false);
}

VX_DomainSymmetricMatrices<double>* VX_QuasiStaticMagneticTransientAnalysis::StepMatrix() const {
  if (!matrices) return nullptr;
  auto* step = dynamic_cast<VX_DomainSymmetricMatrices<double>*>(matrices.get());
  VX_CHECK(step != nullptr);
  return step;
}

void VX_QuasiStaticMagneticTransientAnalysis::CreateSystemEquation(
    VX_DomainSymmetricMatrixProfile* profile) {
  VX_StaticAnalysis::CreateSystemEquation(profile);
  VX_CHECK(StepMatrix() != nullptr);
  rMatrix = std::make_unique<VX_DomainSymmetricMatrices<double>>(profile);
}

void VX_QuasiStaticMagneticTransientAnalysis::SaveMatrices() {
  tMatrixFile = std::make_unique<VX_BinaryFile>("t_matrix");
  rMatrixFile = std::make_unique<VX_BinaryFile>("r_matrix");
}

void VX_QuasiStaticMagneticTransientAnalysis::ReleaseMatrices() {
  tMatrixFile.reset();
  rMatrixFile.reset();
}

std::unique_ptr<VX_Equation<double>>
VX_QuasiStaticMagneticTransientAnalysis::CreateNonlinearEquation(cg_iteration* settings,
                                                                 VX_Matrix<double>* matrix,
                                                                 VX_MeshSetPotentials* potentials) {
  auto* step = dynamic_cast<VX_DomainSymmetricMatrices<double>*>(matrix);
  VX_CHECK(step != nullptr);
  return std::make_unique<NonlinearEquation>(this, settings, step, potentials);
}

void VX_QuasiStaticMagneticTransientAnalysis::InitializeSolution() {
  VX_StaticAnalysis::InitializeSolution();
  VX_CHECK(equation && solutionFile && timeSteps);
  previousSolution = equation->CreateVector();
  *previousSolution = *equation->GetSolutionVector();
  previousSolution->SetAccumulated(true);
  write_solution_record(solutionFile.get(), timeSteps->step, timeSteps->time, *previousSolution);
}

void VX_QuasiStaticMagneticTransientAnalysis::FormFromStoredMatrices(
    VX_DomainSymmetricMatrices<double>& A, double m, double c) {
  VX_BinaryFile& stored = *ffile_system_matrices;
  stored.Open("r");
  matrixProfile->Skip(stored);
  A.Read(stored);
  A.SetFlag(false);
  if (VX_BlockSymmetricMatrix<double>* own = A.GetDomainMatrix(process_rank)) *own *= m;
  A.ReadAndAdd(stored, c);
}

void VX_QuasiStaticMagneticTransientAnalysis::SetStepMatrix() {
  VX_DomainSymmetricMatrices<double>* T = StepMatrix();
  VX_CHECK(T && rMatrix && timeSteps && tMatrixFile && rMatrixFile);
  VX_CHECK(ffile_system_matrices && matrixProfile);
  const double theta = StepTheta();
  if (timeSteps->dtChanged || theta != formedTheta) {
    StopWatchScope watch(watch_set_matrix);
    const double rate = 1.0 / timeSteps->dt;
    FormFromStoredMatrices(*rMatrix, theta - 1.0, rate);
    write_matrix_file(*rMatrixFile, *rMatrix);
    FormFromStoredMatrices(*T, theta, rate);
    if (fieldSources && fieldSources->circuit) {
      const double network = Settings().analysis.theta.theta_network;
      fieldSources->circuit->AddStepMatrixTerms(T->GetDomainMatrix(process_rank), -theta,
                                                -theta * network * timeSteps->dt, -theta);
    }
    write_matrix_file(*tMatrixFile, *T);
    // The step driver voids the solver's scaling and factorisation when dt changed; a
    // change of theta alone (after the first step) must void them as well.
    if (!timeSteps->dtChanged && equation) equation->MatrixChanged();
    timeSteps->dtChanged = false;
    formedTheta = theta;
    return;
  }
  if (!T->GetFlag()) return;
  StopWatchScope watch(watch_set_matrix);
  tMatrixFile->Open("r");
  T->Read(*tMatrixFile);
  T->SetFlag(false);
}

void VX_QuasiStaticMagneticTransientAnalysis::SetStepRHS() {
  VX_CHECK(equation && rMatrix && previousSolution && timeSteps);
  VX_Vector<double>* load = equation->GetLoadVector();
  VX_CHECK(load != nullptr);
  load->SetAccumulated(false);
  rMatrix->Multiply(*previousSolution, *load, false, 1.0);
  if (fieldSources) {
    TransientWeights weights;
    weights.theta = StepTheta();
    weights.network = Settings().analysis.theta.theta_network;
    calculate_load_vector_transient(*fieldSources, timeSteps->time, timeSteps->dt, weights,
                                    *previousSolution, *load);
  }
}

double VX_QuasiStaticMagneticTransientAnalysis::StepTheta() const {
  return timeSteps && timeSteps->step <= 1 ? 1.0 : Settings().analysis.theta.theta;
}

void VX_QuasiStaticMagneticTransientAnalysis::EndStep() {
  VX_CHECK(equation && previousSolution);
  *previousSolution = *equation->GetSolutionVector();
  previousSolution->SetAccumulated(true);
}

void VX_QuasiStaticMagneticTransientAnalysis::FinalStep() {
  rMatrix.reset();
  VX_StaticAnalysis::FinalStep();
}
