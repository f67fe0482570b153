#include "analysis/magneto/VX_MagneticStaticAnalysis.h"

#include "analysis/VX_AnalysisSliding.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_BackgroundWrites.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_Equation.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_ElementMaterials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/calculate_load_vector.h"

namespace {

// Writes the matrix record of M to the open file on another thread, which then closes
// the file; M must not change until the writes are waited for. The run reads these
// copies back later if at all (a restored step matrix reads "t_matrix", the first time
// from the disk), so their values are written behind: the files take a few chunks of
// page cache rather than their size in fresh memory.
void queue_record(const VX_DomainSymmetricMatrices<double>& M, VX_BinaryFile* file) {
  queue_background_write([&M, file] {
    file->SetWriteBehind(true);
    M.Write(*file);
    file->SetWriteBehind(false);
    file->Close();
  });
}

}  // namespace

VX_MagneticStaticAnalysis::VX_MagneticStaticAnalysis() = default;

// Pending writes read the kept or step matrix, which the bases release.
VX_MagneticStaticAnalysis::~VX_MagneticStaticAnalysis() { wait_for_background_writes(); }

VX_DomainSymmetricMatrices<double>* VX_MagneticStaticAnalysis::StepMatrix() const {
  if (!matrices) return nullptr;
  auto* step = dynamic_cast<VX_DomainSymmetricMatrices<double>*>(matrices.get());
  VX_CHECK(step != nullptr);
  return step;
}

void VX_MagneticStaticAnalysis::AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profile) {
  VX_CHECK(profile && ffile_system_matrices && ffile_system_t_matrix);
  auto kept = std::make_unique<VX_DomainSymmetricMatrices<double>>(profile);
  VX_DomainSymmetricMatrices<double>& M = *kept;
  VX_BlockSymmetricMatrix<double>* own =
      process_rank < M.NumDomains() ? M.GetDomainMatrix(process_rank) : nullptr;
  if (own) {
    StopWatchScope watch(watch_matrix_assembly);
    VX_MeshPotentials* potentials = MeshSetPotentials()->OwnMeshPotentials();
    VX_CHECK(potentials && properties && properties->solids);
    const VX_ElementMaterials materials(*properties->solids);
    potentials->AssembleMagneticMatrix(materials.Magnetic(), *own);
    assemble_infinite_elements(run_boundaries.get(), *potentials, *own);
    const double factor = Settings().sourceScaling.region_factor;
    if (factor != 1.0) *own *= factor;
  }
  VX_CHECK(ffile_system_matrices->State() == 2);
  queue_record(M, ffile_system_matrices);
  try {
    ffile_system_t_matrix->Open("w");
  } catch (...) {
    // A stop that unwinds (as under a test's stop handler) must not take M from the
    // pending write.
    wait_for_background_writes();
    throw;
  }
  queue_record(M, ffile_system_t_matrix);
  // A run that goes on to solve takes the profile and M from here rather than reading
  // back what was just written; sliding runs renew their profile from the file. The
  // kept M does not change before SaveMatrices waits for the writes; otherwise M goes
  // here and later phases read the files.
  if (Settings().analysis.analysis.solve_equation != 0 && !AnalysisType().displacement2 &&
      globalPotentials && globalPotentials->domainMatrixProfile.get() == profile) {
    keptProfile = globalPotentials->domainMatrixProfile;
    keptMatrix = std::move(kept);
  } else {
    wait_for_background_writes();
  }
}

void VX_MagneticStaticAnalysis::SaveMatrices() {
  VX_DomainSymmetricMatrices<double>* step = StepMatrix();
  VX_CHECK(step && ffile_system_matrices);
  tMatrixFile = std::make_unique<VX_BinaryFile>("t_matrix");
  tMatrixFile->Open("w");
  // On the kept profile the step matrix is the kept M; otherwise M is read back.
  if (!keptProfile) {
    VX_CHECK(ffile_system_matrices->State() == 1);
    step->Read(*ffile_system_matrices);
  }
  step->SetFlag(false);
  queue_record(*step, tMatrixFile.get());
  // The solver scales and factorises the step matrix in place: every copy of M must be
  // on file first. The factor's pages are mapped in meanwhile.
  if (auto* domain = dynamic_cast<VX_DomainEquations<double>*>(equation.get())) {
    domain->PopulateFactor();
  }
  wait_for_background_writes();
  tMatrixFile->Open("r");
}

void VX_MagneticStaticAnalysis::SetStepMatrix() {
  VX_DomainSymmetricMatrices<double>* step = StepMatrix();
  VX_CHECK(step != nullptr);
  if (!step->GetFlag()) return;
  {
    StopWatchScope watch(watch_set_matrix);
    VX_CHECK(tMatrixFile != nullptr);
    tMatrixFile->Open("r");
    step->Read(*tMatrixFile);
    step->SetFlag(false);
  }
  if (AnalysisType().displacement2) {
    VX_CHECK(properties && properties->solids && timeSteps);
    const VX_ElementMaterials materials(*properties->solids);
    add_sliding_terms(step->GetDomainMatrix(process_rank), materials.Magnetic(),
                      Settings().sourceScaling.region_factor, timeSteps->time);
  }
  if (AnalysisType().displacement3) AddDeformableTerms(*step);
}

void VX_MagneticStaticAnalysis::AddDeformableTerms(VX_DomainSymmetricMatrices<double>& step) {
  VX_BlockSymmetricMatrix<double>* own =
      process_rank < step.NumDomains() ? step.GetDomainMatrix(process_rank) : nullptr;
  VX_MeshPotentials* potentials = MeshSetPotentials()->OwnMeshPotentials();
  if (!own || !potentials) return;
  VX_CHECK(properties && properties->solids);
  StopWatchScope watch(watch_matrix_assembly);
  const VX_ElementMaterials materials(*properties->solids);
  assemble_deformable_magnetic_matrix(*potentials, materials.Magnetic(), *own,
                                      Settings().sourceScaling.region_factor);
}

void VX_MagneticStaticAnalysis::SetStepRHS() {
  VX_CHECK(equation != nullptr && timeSteps != nullptr);
  VX_Vector<double>* load = equation->GetLoadVector();
  VX_CHECK(load != nullptr);
  load->SetAccumulated(false);
  load->Zero();
  if (fieldSources) calculate_load_vector(*fieldSources, timeSteps->time, *load);
  if (fieldSources && AnalysisType().displacement2) {
    add_sliding_loads(*fieldSources, timeSteps->time, *load);
  }
}

void VX_MagneticStaticAnalysis::ReleaseMatrices() { tMatrixFile.reset(); }
