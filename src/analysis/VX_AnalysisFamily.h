#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "analysis/VX_Analysis.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/vector/VX_Vector.h"

template <class T>
class VX_DomainSymmetricMatrices;

// The analysis class family (the magnetostatic analysis has its own header in
// analysis/magneto). Every analysis has VX_Analysis as a virtual base, so that
// it has one VX_Analysis part whatever the path of derivation. The field mix-ins decide
// the kind of unknowns of a mesh; the drivers decide how the steps run.

// Field mix-in: the kind of potentials the meshes of an analysis get.
class VX_AnalysisField {
 public:
  virtual ~VX_AnalysisField() = default;
  // The potentials of mesh (owned by the caller), made through services.
  virtual std::unique_ptr<VX_MeshPotentials> MeshPotentialsOf(VX_AnalysisServices& services,
                                                              VX_Mesh* mesh) = 0;
};

// Magnetic field: edge potentials.
class VX_MagneticField : public VX_AnalysisField {
 public:
  std::unique_ptr<VX_MeshPotentials> MeshPotentialsOf(VX_AnalysisServices& services,
                                                      VX_Mesh* mesh) override;
};

// Current field: adds nothing of its own.
class VX_CurrentField : public VX_AnalysisField {};

// Electric field: node (scalar) potentials.
class VX_ElectricField : public virtual VX_AnalysisField {
 public:
  std::unique_ptr<VX_MeshPotentials> MeshPotentialsOf(VX_AnalysisServices& services,
                                                      VX_Mesh* mesh) override;
};

// Quasi-static magnetic field with eddy currents: edge potentials, or edge and node
// potentials unless edge_only_option is set.
class VX_QuasiStaticMagneticField : public VX_MagneticField,
                                    public VX_CurrentField,
                                    public virtual VX_Analysis {
 public:
  std::unique_ptr<VX_MeshPotentials> MeshPotentialsOf(VX_AnalysisServices& services,
                                                      VX_Mesh* mesh) override;
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;
  // Assembles the magnetic matrix M and the conductivity matrix C of this process's
  // domain on profile (under "*Matrix_Assembly", both times REGION_FACTOR) and appends
  // their records, M then C, to "system_matrices", which must be open for writing
  // behind the profile and is closed here. Local: each process writes its own file.
  void AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profile) override;
};

// Driver of static analyses (and, through VX_TransientAnalysis, of transient ones): it
// builds the system matrix and its equation at the initial step, solves one system per
// step with the step matrix and right-hand side of the concrete analysis, appends every
// step's solution to the file "solution", and in post-processing reads the stored steps
// back to write their results. The step operations are collective over the processes.
class VX_StaticAnalysis : public virtual VX_Analysis {
 public:
  // Releases the equation, then its reference vector, then the matrix.
  ~VX_StaticAnalysis() override;
  // Builds the system matrix of this process's domain on profile (the kept matrix when
  // profile is the kept profile) and the equation on it (the analysis's nonlinear
  // equation when Newton iterations run).
  virtual void CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile);
  // Takes the kept profile and matrix when the run has them (without sliding
  // boundaries), else reads the domain matrix profile from "system_matrices" (left open
  // at the stored matrices for SaveMatrices); builds the equation, resets the time
  // table, opens "solution" for writing and sets the initial solution.
  void InitialStep() override;
  // The solution vector zeroed and accumulated.
  void InitializeSolution() override;
  // Prints the step line, forms the step matrix and right-hand side, solves and
  // appends the step's record to "solution". In a stator/rotor run whose rotor has moved
  // beyond what the slide profiles cover, the slide block is first renumbered and the
  // equation rebuilt on the new profiles (RenewSlideBlock). Whenever the step matrix is re-formed
  // or restored (a new time increment, or the matrix marked modified), the equation is told, so
  // that the solve scales and factorises the new values.
  void Step() override;
  // Releases the matrices, closes "system_matrices" and "solution", releases the
  // equation, the matrix and the profile.
  void FinalStep() override;
  // Reads the stored steps back from "solution" and writes the results of every output
  // step. Transient runs give each step the time derivative over its neighbours (central
  // inside the file; at its last record the second-order backward difference over the
  // last three records with TIME_DIFF 3; one-sided at its first record and with
  // TIME_DIFF 2), never over a start that sources switched on at it leave out
  // (start_record_left_out); static runs none.
  void transient_output_control(VX_MeshSet* meshSet) override;

  // Collective: drops the slide block from the run's profiles, reads the field profile
  // of "system_matrices" again, profiles the slide unknowns for the motions as they
  // stand and builds the matrices and the equation on the merged profile; the stored
  // field matrix is copied back (SaveMatrices) and the step matrix marked for restoring.
  void RenewSlideBlock();
  // Called at the end of RenewSlideBlock, with the new equation in place: what the
  // concrete analysis keeps in the layout of the old profiles is laid out again.
  virtual void SlideBlockRenewed();

  // The domain matrix profile and the linear matrix as this run's system-matrices phase
  // made them and wrote them to "system_matrices" (the analysis fills them when the run
  // goes on to solve): the initial step takes them instead of reading the file back,
  // and the step matrix is then the kept matrix itself. A run that starts from the file,
  // or one that renews its profile from it, reads it. The profile is held until the
  // final step; the matrix only until the initial step takes it.
  std::shared_ptr<VX_DomainSymmetricMatrixProfile> keptProfile;
  std::unique_ptr<VX_Matrix<double>> keptMatrix;
  // Owned, null outside the initial-to-final step span; the equation borrows matrices.
  std::unique_ptr<VX_Matrix<double>> matrices;
  std::unique_ptr<VX_Vector<double>> referenceVector;  // Newton runs with DELTA_A 0
  std::unique_ptr<VX_Equation<double>> equation;
};

// The transient driver: the static driver's steps over time.
class VX_TransientAnalysis : public VX_StaticAnalysis {};

// Driver of AC (complex) analyses: one complex symmetric solve of the step matrix K at
// the run's angular frequency, stored as the one record of "solution" (int32 1, float64
// 0.0, the complex solution vector). The step matrix, the equation and the matrix
// profile exist only while TimeLoop runs. The solve is collective over the processes.
class VX_AC_Analysis : public virtual VX_Analysis {
 public:
  VX_AC_Analysis();
  ~VX_AC_Analysis() override;
  // The complex step matrix on profile (modified, distributed) and the complex domain
  // equation on it with the cg_iteration record and the mesh-set potentials.
  virtual void CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile);
  // Reads the profile from "system_matrices", builds the equation, forms K and the
  // right-hand side, solves from a zero start and writes the solution record; then
  // closes "system_matrices" and "solution" and releases the step matrix, the equation
  // and the profile. Collective.
  void TimeLoop() override;
  // The equation's solution vector zeroed and accumulated.
  void InitializeSolution() override;

  // Owned, null outside TimeLoop; the equation borrows the matrix.
  std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> stepMatrix;
  std::unique_ptr<VX_Equation<std::complex<double>>> equation;
};

// Electrostatic and steady-current fields (STATIC 2 or 3): node potentials and the
// static step driver. Its linear matrices, step matrix and right-hand side are not
// provided; the analysis input refuses runs that would need them.
class VX_ElectroStaticAnalysis : public VX_StaticAnalysis, public VX_ElectricField {
 public:
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_ElectricField::MeshPotentialsOf(AnalysisServices(), mesh);
  }
  void EndStep() override {}
};

// Eddy-current analysis in the time domain: analysis/magnetocurrento.
class VX_QuasiStaticMagneticTransientAnalysis;

// Eddy-current analysis in the frequency domain: (M + j omega C) a = f with the real M
// and C of the field mix-in and the phasors of the field sources; the output samples the
// time-domain field Re(a e^(j phi)) over the phase sweep of the FREQUENCY cards.
class VX_QuasiStaticMagneticAC_Analysis : public VX_AC_Analysis,
                                          public VX_QuasiStaticMagneticField {
 public:
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_QuasiStaticMagneticField::CreateMeshPotentials(mesh);
  }
  // Refuses nonlinear materials and sliding meshes (by the head cards) before the
  // analysis cards are read, reads the input as every analysis does, then refuses
  // averaged heat output and surface-impedance materials: on every process, with one
  // line in "check" and "stderr", before any mesh is built.
  void ReadInput(VX_TextFile* input) override;
  // K = M + j omega C from the records of "system_matrices" (open for reading), under
  // "SetMatrix"; the modified mark is cleared.
  void SetStepMatrix() override;
  // The equation's load vector, distributed: every source outside a circuit adds its
  // phasor times its load vector.
  void SetStepRHS() override;
  // The phase sweep: reads the record of "solution" (a missing or short record stops
  // the job naming the file) and runs the post calculation for every phase angle of the
  // sweep with v = Re(a e^(j phi)) and w = dv/dt, as step 1, 2, ... at time phi/omega.
  // Nothing with AVERAGE set. Collective.
  void transient_output_control(VX_MeshSet* meshSet) override;
};

// One sample of the AC phase sweep: its step number, phase angle (rad) and time (s).
struct AcPhaseSample {
  int step;
  double phase;
  double time;
};
// The most samples of a phase sweep; the phase card refuses a sweep of more.
constexpr int ac_phase_sample_limit = 1000000;
// The samples of the sweep from initial to last (degrees) by interval (degrees, > 0) at
// angular frequency omega: sample k (from 0) is at the angle initial + k x interval in
// radians, and an angle past the end by no more than a relative 1e-6 (an absolute
// 1e-18 when the end is 0) is still taken. At most ac_phase_sample_limit samples.
std::vector<AcPhaseSample> ac_phase_samples(double initial, double last, double interval,
                                            double omega);
