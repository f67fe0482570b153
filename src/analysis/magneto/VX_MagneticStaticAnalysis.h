#pragma once

#include <memory>

#include "analysis/VX_AnalysisFamily.h"

class VX_BinaryFile;
template <class T>
class VX_DomainSymmetricMatrices;

// The magnetostatic analysis: edge vector-potential unknowns, one static solution per
// step through the static step driver. The linear matrix M (the curl-curl terms of the
// elements with linear materials, times REGION_FACTOR) is assembled once, in the
// system-matrices phase, and kept in files: "system_matrices" (behind the domain
// matrix profile) and a copy in "system_t_matrix". When the same run goes on to solve
// (without sliding boundaries), M and its profile also stay in memory and become the
// step matrix and its profile, so the files are written but not read back. The
// initial step copies M into "t_matrix", from which the step matrix is restored
// whenever it is marked modified (by the Newton Jacobian or, in sliding runs, by the
// step driver). Elements with nonlinear materials enter only through the Newton
// iteration.
//
// Each process reads and writes its own files in its own run directory; nothing here
// communicates.
class VX_MagneticStaticAnalysis : public VX_StaticAnalysis, public VX_MagneticField {
 public:
  class NonlinearEquation;

  VX_MagneticStaticAnalysis();
  ~VX_MagneticStaticAnalysis() override;

  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_MagneticField::MeshPotentialsOf(AnalysisServices(), mesh);
  }
  // Assembles M of this process's domain on profile (under "*Matrix_Assembly") and
  // appends its matrix record to "system_matrices", which must be open for writing
  // behind the profile and is closed here, then writes the same record to
  // "system_t_matrix". A run that solves next keeps M and profile (keptMatrix,
  // keptProfile) for its initial step; both records of the kept M are then written on
  // other threads (VX_BackgroundWrites.h) until SaveMatrices waits for them.
  void AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profile) override;
  // Unless the step matrix is the kept M, reads the record of M from "system_matrices"
  // (open for reading behind the profile) into the step matrix; then clears its
  // modified mark and copies the record into "t_matrix", which stays open for reading.
  // Returns when every file copy of M is written (the solve scales the step matrix in
  // place); the equation's factor pages are mapped in while the files are written.
  void SaveMatrices() override;
  // When the step matrix is marked modified: restores M from "t_matrix" (under
  // "SetMatrix") and clears the mark; the restored matrix is distributed. Sliding
  // boundaries then add their terms for the step's position, and a deforming mesh
  // (DISPLACEMENT 3) the curl-curl terms of its deformable linear elements at the
  // nodes' current coordinates (AddDeformableTerms). Otherwise nothing.
  void SetStepMatrix() override;
  // Adds to the own block of step the curl-curl matrices of the elements with a
  // deformable linear material at the nodes' current coordinates, times REGION_FACTOR
  // (the linear matrix M leaves them out). Nothing on a process without a domain.
  void AddDeformableTerms(VX_DomainSymmetricMatrices<double>& step);
  // The equation's load vector, distributed: the field sources' terms at the current
  // time.
  void SetStepRHS() override;
  // Releases "t_matrix" (the file stays on disk).
  void ReleaseMatrices() override;
  void EndStep() override {}
  // A new NonlinearEquation on the step matrix (a domain symmetric matrix) and the
  // mesh-set potentials.
  std::unique_ptr<VX_Equation<double>> CreateNonlinearEquation(
      cg_iteration* settings, VX_Matrix<double>* matrices,
      VX_MeshSetPotentials* potentials) override;

  // The step matrix as a domain matrix; null before the initial step.
  VX_DomainSymmetricMatrices<double>* StepMatrix() const;

  std::unique_ptr<VX_BinaryFile> tMatrixFile;  // "t_matrix", from SaveMatrices
};
