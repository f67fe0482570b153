#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSliding.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientNonlinear.h"
#include "analysis/magnetocurrento/VX_SurfaceImpedanceChecks.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/sliding/VX_SlidingSets.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_MeshRecords.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "prop/VX_ElementMaterials.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_SlidingElementCarry.h"
#include "potential/VX_UnknownValues.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/circuit/VX_Circuit.h"
#include "source/circuit/VX_CircuitPotentials.h"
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

bool stator_rotor(const VX_AnalysisType& type) { return type.displacement2 != 0; }

// The own block vector of a domain vector; null on a process without a domain.
VX_BlockVector<double>* own_blocks(VX_Vector<double>& v) {
  auto* domain = dynamic_cast<VX_DomainVectors<double>*>(&v);
  VX_CHECK(domain != nullptr);
  return process_rank < domain->NumDomains() ? domain->GetDomainVector(process_rank) : nullptr;
}

const VX_BlockVector<double>* own_blocks(const VX_Vector<double>& v) {
  const auto* domain = dynamic_cast<const VX_DomainVectors<double>*>(&v);
  VX_CHECK(domain != nullptr);
  return process_rank < domain->NumDomains() ? domain->GetDomainVector(process_rank) : nullptr;
}

// The one plain unknown of a potential: its position and coefficient; position -1 when
// the potential is fixed, tied to others or a sliding variable.
VARIABLE plain_unknown(const VX_PotentialRef& potential) {
  int count = 0;
  const VARIABLE* v = potential.Variables(count);
  if (count != 1 || v[0].position < 0 || v[0].name == 13 || v[0].coefficient == 0.0) {
    return blank_variable;
  }
  return v[0];
}

// The number of leading blocks of an own block vector that hold the field (and circuit)
// unknowns: all but the slide block, which is the last one when the step uses slide
// unknowns. These blocks keep their layout when the slide block is renewed.
int field_block_count(const VX_BlockVector<double>& own) {
  const int slide = system_blocks ? system_blocks->sliding : -1;
  return slide >= 0 && slide < own.NumBlocks() ? slide : own.NumBlocks();
}

// to += factor x from over the field blocks (the two vectors may differ in their slide
// block).
void add_field_blocks(VX_Vector<double>& to, VX_Vector<double>& from, double factor) {
  VX_BlockVector<double>* a = own_blocks(to);
  VX_BlockVector<double>* b = own_blocks(from);
  if (!a || !b) return;
  const int blocks = field_block_count(*a);
  VX_CHECK(blocks == field_block_count(*b));
  for (int k = 0; k < blocks; ++k) {
    VX_Vector<double>* x = a->GetBlock(k);
    const VX_Vector<double>* y = b->GetBlock(k);
    if (!x || !y) continue;
    VX_CHECK(x->GetDimension() == y->GetDimension());
    double* xv = x->GetData();
    const double* yv = y->GetData();
    for (int i = 0; i < x->GetDimension(); ++i) xv[i] += factor * yv[i];
  }
}

}  // namespace

VX_QuasiStaticMagneticTransientAnalysis::VX_QuasiStaticMagneticTransientAnalysis() = default;

VX_QuasiStaticMagneticTransientAnalysis::~VX_QuasiStaticMagneticTransientAnalysis() = default;

void VX_QuasiStaticMagneticTransientAnalysis::ReadInput(VX_TextFile* input) {
  VX_Analysis::ReadInput(input);
  check_surface_impedances(properties.get(), false);
}

void VX_QuasiStaticMagneticTransientAnalysis::AssembleLinearMatrices(
    VX_DomainSymmetricMatrixProfile* profile) {
  if (stator_rotor(AnalysisType())) FindSurfaceMaterials();
  VX_QuasiStaticMagneticField::AssembleLinearMatrices(profile);
}

void VX_QuasiStaticMagneticTransientAnalysis::FindSurfaceMaterials() {
  // The largest material id of a conducting element along the sliding surface, and of
  // one of a nonlinear material in a Newton run; 0 when there is none. What the element
  // carry cannot take: node unknowns in a conductor there (A-Phi), and materials whose
  // state follows the field's history in a run with B-H elements there.
  int conducting = 0;
  int nonlinear = 0;
  int nodeUnknowns = 0;
  int history = 0;
  VX_MeshPotentials* own = MeshSetPotentials() ? MeshSetPotentials()->OwnMeshPotentials() : nullptr;
  if (own && own->mesh && own->mesh->solids && properties && properties->solids) {
    const bool withNodes = dynamic_cast<VX_A_Phi_Potentials*>(own) != nullptr;
    const VX_SolidElementArray& solids = *own->mesh->solids;
    for (int s = 0; s < solids.Count(); ++s) {
      const VX_MagneticSolidProperty* material = (*properties->solids)[solids[s].property];
      if (AnalysisType().nonLinear && material->model && material->model->PathDependent()) {
        history = std::max(history, material->id);
      }
      if (!(solids[s].flags & VX_SolidElement::SlidingMark)) continue;
      if (material->conductivity) {
        conducting = std::max(conducting, material->id);
        if (withNodes) nodeUnknowns = std::max(nodeUnknowns, material->id);
      }
      if (AnalysisType().nonLinear && material->model && !material->model->IsLinear()) {
        nonlinear = std::max(nonlinear, material->id);
      }
    }
  }
  conductingSurface = mpi_largest_int(conducting) != 0;
  nonlinearSurface = mpi_largest_int(nonlinear) != 0;
  nodeUnknowns = mpi_largest_int(nodeUnknowns);
  history = mpi_largest_int(history);
  if (nodeUnknowns != 0) {
    stop_runf(1, StopLog::errors_and_check,
              "**** A transient analysis with sliding meshes (DISPLACEMENT 2) needs edge "
              "unknowns alone in the conductors along the sliding surface: MAT_ID %d conducts "
              "there with node unknowns (A-Phi), which the slide unknowns do not carry. Put a "
              "layer of air between the conductor and the sliding surface. Job stops. ****\n",
              nodeUnknowns);
  }
  if (nonlinearSurface && history != 0) {
    stop_runf(1, StopLog::errors_and_check,
              "**** A transient analysis with sliding meshes (DISPLACEMENT 2) and B-H materials "
              "along the sliding surface takes no hysteresis: MAT_ID %d follows the history of "
              "its field. Put a layer of air between the iron and the sliding surface. Job "
              "stops. ****\n",
              history);
  }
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
  // Conductors carry the field of the step before into each step, whose solve starts
  // from it: its residuals are measured against that field where the load is smaller.
  auto* linear = dynamic_cast<VX_LinearEquation<double>*>(equation.get());
  if (VX_MatrixSolver<double>* solver = linear ? linear->GetSolver() : nullptr) {
    solver->measureAgainstStart = any_conducting_material(properties.get());
  }
  rMatrix = std::make_unique<VX_DomainSymmetricMatrices<double>>(profile);
  // A new profile (the first one, or a renewed slide block) needs T and R formed on it.
  formedTheta = 0.0;
  if (stator_rotor(AnalysisType())) {
    std::unique_ptr<VX_Matrix<double>> terms = AnalysisServices().new_domain_matrices(profile, 1);
    slideTerms.reset(dynamic_cast<VX_DomainSymmetricMatrices<double>*>(terms.get()));
    VX_CHECK(slideTerms != nullptr);
    terms.release();
  }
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
  // Moving coils take their place of the start time: its record carries their source
  // values there, and their load there is the old level of the first step.
  if (AnalysisType().displacement1) AnalysisServices().move_field_sources(timeSteps->time);
  if (!stator_rotor(AnalysisType())) {
    write_solution_record(AnalysisServices(), AnalysisType(), solutionFile.get(), timeSteps->step,
                          timeSteps->time, *previousSolution);
    return;
  }
  // The records of a stator/rotor run are in the stored slide layout and carry the slide
  // states, the initial one as well.
  VX_AnalysisServices& services = AnalysisServices();
  solutionFile->WriteInt(timeSteps->step);
  solutionFile->WriteDouble(timeSteps->time);
  services.write_sliding_solution(solutionFile.get(), *previousSolution);
  services.write_sliding_potentials(solutionFile.get());
}

void VX_QuasiStaticMagneticTransientAnalysis::SlideBlockRenewed() {
  // The field blocks of a(n) keep their layout; its slide block does not enter R a(n)
  // (R has no slide block) and starts at zero in the new layout.
  VX_CHECK(equation && previousSolution);
  std::unique_ptr<VX_Vector<double>> laidOut = equation->CreateVector();
  laidOut->Zero();
  add_field_blocks(*laidOut, *previousSolution, 1.0);
  laidOut->SetAccumulated(true);
  previousSolution = std::move(laidOut);
}

void VX_QuasiStaticMagneticTransientAnalysis::AddSlidingTerms(
    VX_DomainSymmetricMatrices<double>& A, double factor,
    std::vector<VX_Circuit::SlideLoad>* supplyLoads, double rate) {
  VX_CHECK(properties && properties->solids && timeSteps);
  const VX_ElementMaterials materials(*properties->solids);
  const double region = Settings().sourceScaling.region_factor;
  const VX_ConductivityTable conductivities = materials.Conductivities();
  add_sliding_terms(A.GetDomainMatrix(process_rank), materials.Magnetic(), factor * region,
                    timeSteps->time, fieldSources.get(), supplyLoads,
                    rate != 0.0 ? &conductivities : nullptr, rate * region);
}

void VX_QuasiStaticMagneticTransientAnalysis::AddSlidingStepTerms(
    VX_DomainSymmetricMatrices<double>& T, double theta) {
  std::vector<VX_Circuit::SlideLoad> loads;
  AddSlidingTerms(T, theta, &loads, SlidingRate());
  AddSupplySlideCouplings(T, loads, -theta);
}

void VX_QuasiStaticMagneticTransientAnalysis::AddSupplySlideCouplings(
    VX_DomainSymmetricMatrices<double>& A, const std::vector<VX_Circuit::SlideLoad>& loads,
    double factor) {
  if (loads.empty()) return;
  VX_BlockSymmetricMatrix<double>* own = A.GetDomainMatrix(process_rank);
  VX_CHECK(own && system_blocks && fieldSources && fieldSources->circuit);
  const VX_CircuitMeshPotentials* unknowns = fieldSources->circuit->potentials->Own();
  VX_CHECK(unknowns && unknowns->blockNumber >= 0);
  // The slide block row stores the circuit block column densely.
  VX_Matrix<double>* block = own->GetBlock(system_blocks->sliding, unknowns->blockNumber);
  VX_CHECK(block != nullptr);
  for (const VX_Circuit::SlideLoad& load : loads) {
    for (size_t u = 0; u < load.values.size(); ++u) {
      if (load.values[u] != 0.0)
        block->Add(static_cast<int>(u), load.position, factor * load.values[u]);
    }
  }
}

void VX_QuasiStaticMagneticTransientAnalysis::CarrySlidingTerms() {
  VX_CHECK(slideTerms && previousSolution);
  if (VX_BlockSymmetricMatrix<double>* own = slideTerms->GetDomainMatrix(process_rank)) {
    own->Zero(0);
  }
  std::vector<VX_Circuit::SlideLoad> loads;
  AddSlidingTerms(*slideTerms, 1.0, &loads);
  slideFlux.clear();
  if (!loads.empty()) {
    VX_BlockVector<double>* own = own_blocks(*previousSolution);
    VX_CHECK(own && system_blocks && system_blocks->sliding < own->NumBlocks());
    const VX_Vector<double>* slide = own->GetBlock(system_blocks->sliding);
    VX_CHECK(slide != nullptr);
    const double* a = slide->GetData();
    for (const VX_Circuit::SlideLoad& load : loads) {
      VX_CHECK(static_cast<int>(load.values.size()) == slide->GetDimension());
      double flux = 0.0;
      for (size_t u = 0; u < load.values.size(); ++u) flux += load.values[u] * a[u];
      slideFlux.emplace_back(load.position, flux);
    }
  }
  std::unique_ptr<VX_Vector<double>> product = equation->CreateVector();
  product->SetAccumulated(false);
  slideTerms->Multiply(*previousSolution, *product, false, 1.0);
  if (VX_BlockVector<double>* own = own_blocks(*product)) {
    for (int k = field_block_count(*own); k < own->NumBlocks(); ++k) {
      if (VX_Vector<double>* block = own->GetBlock(k)) block->Zero();
    }
  }
  slideCarry = std::move(product);
}

void VX_QuasiStaticMagneticTransientAnalysis::FormFromStoredMatrices(
    VX_DomainSymmetricMatrices<double>& A, double m, double c) {
  VX_BinaryFile& stored = *ffile_system_matrices;
  stored.Open("r");
  matrixProfile->Skip(stored);
  // The record holds the blocks of the stored profile only: the slide block row of a
  // stator/rotor step would keep the gap terms of the step that formed A before.
  if (VX_BlockSymmetricMatrix<double>* own = A.GetDomainMatrix(process_rank)) own->Zero(0);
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
    if (theta != 1.0 && !staticRowsFound) FindStaticRows();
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
    if (stator_rotor(AnalysisType())) AddSlidingStepTerms(*T, theta);
    return;
  }
  if (!T->GetFlag()) return;
  StopWatchScope watch(watch_set_matrix);
  tMatrixFile->Open("r");
  T->Read(*tMatrixFile);
  T->SetFlag(false);
  // "t_matrix" holds the field part; the gap terms follow the rotor to the step's angle.
  if (stator_rotor(AnalysisType())) AddSlidingStepTerms(*T, theta);
}

void VX_QuasiStaticMagneticTransientAnalysis::SetStepRHS() {
  VX_CHECK(equation && rMatrix && previousSolution && timeSteps);
  VX_Vector<double>* load = equation->GetLoadVector();
  VX_CHECK(load != nullptr);
  load->SetAccumulated(false);
  rMatrix->Multiply(*previousSolution, *load, false, 1.0);
  const double theta = StepTheta();
  // The gap terms of the previous step at its rotor angle, weighted like M in R.
  if (stator_rotor(AnalysisType()) && slideCarry) add_field_blocks(*load, *slideCarry, theta - 1.0);
  if (elementCarry) ScatterElementCarry(theta, *load);
  if (fieldSources) {
    TransientWeights weights;
    weights.theta = theta;
    weights.network = Settings().analysis.theta.theta_network;
    weights.runStart = timeSteps->step <= 1;
    calculate_load_vector_transient(*fieldSources, timeSteps->previousTime, timeSteps->time,
                                    timeSteps->dt, weights, *previousSolution, *load);
    if (stator_rotor(AnalysisType())) {
      AddSlidingLoads(theta, *load);
      AddSupplySlideFlux(theta, *load);
    }
  }
  if (theta != 1.0 && staticRowsAnywhere) LoadStaticRowsAtNewTime(theta, *load);
  // The share of the last solve's residual that this load carries (THETA below 1/2,
  // which the run warns of, counts as 1/2).
  auto* linear = dynamic_cast<VX_LinearEquation<double>*>(equation.get());
  if (VX_MatrixSolver<double>* solver = linear ? linear->GetSolver() : nullptr) {
    solver->carriedShare = std::min(1.0, (1.0 - theta) / theta);
  }
}

void VX_QuasiStaticMagneticTransientAnalysis::FindStaticRows() {
  VX_CHECK(rMatrix && equation && system_blocks && ffile_system_matrices && matrixProfile);
  VX_BinaryFile& stored = *ffile_system_matrices;
  stored.Open("r");
  matrixProfile->Skip(stored);
  // The record of M, then that of C alone.
  VX_BlockSymmetricMatrix<double>* own = rMatrix->GetDomainMatrix(process_rank);
  if (own) own->Zero(0);
  rMatrix->Read(stored);
  if (own) own->Zero(0);
  rMatrix->ReadAndAdd(stored, 1.0);
  // |C_ii| summed over the domains that share row i: 0 only where no domain conducts.
  std::unique_ptr<VX_Vector<double>> diagonal = equation->CreateVector();
  diagonal->SetAccumulated(false);
  VX_BlockVector<double>* rows = own_blocks(*diagonal);
  const int fieldBlocks[] = {system_blocks->first, system_blocks->meshSet};
  for (const int b : fieldBlocks) {
    if (!own || !rows || b < 0 || b >= rows->NumBlocks() || !rows->GetBlock(b)) continue;
    VX_Vector<double>& d = *rows->GetBlock(b);
    const auto* C = dynamic_cast<const VX_SparseSymmetricMatrix<double>*>(own->GetBlock(b, b));
    if (!C || !C->GetProfile() || C->GetSize() == 0) continue;
    VX_CHECK(C->GetNumRows() == d.GetDimension());
    const unsigned long long* heads = C->RowHeads();
    const double* c = C->GetValues();
    double* v = d.GetData();
    for (int i = 0; i < d.GetDimension(); ++i) v[i] = std::fabs(c[heads[i + 1] - 1]);
  }
  diagonal->Accumulate();
  staticRowsFound = true;
  int found = 0;
  staticRows.assign(rows ? static_cast<size_t>(rows->NumBlocks()) : 0, {});
  for (const int b : fieldBlocks) {
    if (!rows || b < 0 || b >= rows->NumBlocks() || !rows->GetBlock(b)) continue;
    const VX_Vector<double>& d = *rows->GetBlock(b);
    std::vector<unsigned char>& flags = staticRows[static_cast<size_t>(b)];
    flags.resize(static_cast<size_t>(d.GetDimension()));
    const double* v = d.GetData();
    for (size_t i = 0; i < flags.size(); ++i) {
      flags[i] = v[i] == 0.0 ? 1 : 0;
      found |= flags[i];
    }
  }
  staticRowsAnywhere = mpi_largest_int(found) != 0;
  if (staticRowsAnywhere) FindNodeBalance();
}

void VX_QuasiStaticMagneticTransientAnalysis::LoadStaticRowsAtNewTime(double theta,
                                                                      VX_Vector<double>& load) {
  VX_CHECK(equation && previousSolution && timeSteps && staticRowsFound);
  std::unique_ptr<VX_Vector<double>> sources = equation->CreateVector();
  sources->SetAccumulated(false);
  if (fieldSources) {
    // The sources at the step's time alone: the load of an implicit step.
    TransientWeights implicit;
    implicit.theta = 1.0;
    implicit.network = Settings().analysis.theta.theta_network;
    implicit.runStart = timeSteps->step <= 1;
    calculate_load_vector_transient(*fieldSources, timeSteps->previousTime, timeSteps->time,
                                    timeSteps->dt, implicit, *previousSolution, *sources);
  }
  ReplaceStaticRows(load, sources.get(), theta);
}

void VX_QuasiStaticMagneticTransientAnalysis::ClearStaticRows(VX_Vector<double>& v) const {
  ReplaceStaticRows(v, nullptr, 0.0);
}

void VX_QuasiStaticMagneticTransientAnalysis::ReplaceStaticRows(VX_Vector<double>& v,
                                                                const VX_Vector<double>* values,
                                                                double factor) const {
  VX_BlockVector<double>* to = staticRows.empty() ? nullptr : own_blocks(v);
  const VX_BlockVector<double>* from = to && values ? own_blocks(*values) : nullptr;
  VX_CHECK(!to || !values || from);
  BalanceNodeRows(to, from, factor);
  if (!to) return;
  for (size_t b = 0; b < staticRows.size(); ++b) {
    const std::vector<unsigned char>& flags = staticRows[b];
    if (flags.empty()) continue;
    VX_Vector<double>* x = to->GetBlock(static_cast<int>(b));
    const VX_Vector<double>* y = from ? from->GetBlock(static_cast<int>(b)) : nullptr;
    VX_CHECK(x && x->GetDimension() == static_cast<int>(flags.size()));
    VX_CHECK(!from || (y && y->GetDimension() == x->GetDimension()));
    double* xv = x->GetData();
    const double* yv = y ? y->GetData() : nullptr;
    for (size_t i = 0; i < flags.size(); ++i) {
      if (flags[i]) xv[i] = yv ? factor * yv[i] : 0.0;
    }
  }
}

void VX_QuasiStaticMagneticTransientAnalysis::BalanceNodeRows(VX_BlockVector<double>* to,
                                                              const VX_BlockVector<double>* from,
                                                              double factor) const {
  double* field[2] = {nullptr, nullptr};
  const double* given[2] = {nullptr, nullptr};
  const int blocks[2] = {system_blocks ? system_blocks->first : -1,
                         system_blocks ? system_blocks->meshSet : -1};
  for (int k = 0; k < 2 && to; ++k) {
    if (blocks[k] < 0 || blocks[k] >= to->NumBlocks() || !to->GetBlock(blocks[k])) continue;
    field[k] = to->GetBlock(blocks[k])->GetData();
    if (from) given[k] = from->GetBlock(blocks[k])->GetData();
  }
  // The change of each edge row, read before the row is replaced.
  const auto change = [&](const NodeBalance::EdgeTerm& t) {
    const double now = from ? factor * given[t.edge.slot][t.edge.row] : 0.0;
    return t.weight * (now - field[t.edge.slot][t.edge.row]);
  };
  for (const NodeBalance::EdgeTerm& t : nodeBalance.terms) {
    field[t.node.slot][t.node.row] += change(t);
  }
}

void VX_QuasiStaticMagneticTransientAnalysis::FindNodeBalance() {
  nodeBalance = NodeBalance{};
  std::unique_ptr<VX_Vector<double>> layoutVector = equation->CreateVector();
  const VX_BlockVector<double>* layout = own_blocks(*layoutVector);
  // Only the potentials with node unknowns in the conductors (A-Phi) have node rows.
  VX_MeshPotentials* potentials =
      MeshSetPotentials() ? MeshSetPotentials()->OwnMeshPotentials() : nullptr;
  if (!dynamic_cast<VX_A_Phi_Potentials*>(potentials)) potentials = nullptr;
  const VX_Mesh* mesh = potentials ? potentials->mesh : nullptr;
  const bool own = layout && mesh && mesh->nodes && mesh->edges && !staticRows.empty();
  const int nodes = own ? mesh->nodes->Count() : 0;
  const int edges = own ? mesh->edges->Count() : 0;
  const int blocks[2] = {system_blocks->first, system_blocks->meshSet};
  // The field row of a position of the own domain vector; slot -1 outside the field blocks.
  const auto locate = [&](int position) {
    NodeBalance::Row row;
    const auto& shifts = layout->BlockProfile().Shifts();
    for (int k = 0; k < 2; ++k) {
      const int b = blocks[k];
      if (b < 0 || b + 1 >= shifts.Size() || !layout->GetBlock(b)) continue;
      const int first = static_cast<int>(shifts[b]);
      if (position >= first && position < static_cast<int>(shifts[b + 1])) {
        row.slot = k;
        row.row = position - first;
      }
    }
    return row;
  };
  std::vector<VARIABLE> edgeUnknown(static_cast<size_t>(edges), blank_variable);
  std::vector<VARIABLE> nodeUnknown(static_cast<size_t>(nodes), blank_variable);
  std::vector<unsigned char> hasPhi(static_cast<size_t>(nodes), 0);
  std::vector<unsigned char> closed(static_cast<size_t>(nodes), 0);
  if (own) {
    std::vector<int> uses(static_cast<size_t>(layout->GetDimension()), 0);
    const VX_EdgeElementArray& E = *mesh->edges;
    const VX_NodeArray& N = *mesh->nodes;
    // The plain unknown of a potential, blank when periodic; counted per position.
    const auto take = [&](const VX_PotentialRef& potential, bool periodic) {
      VARIABLE u = plain_unknown(potential);
      if (periodic || u.position >= layout->GetDimension()) u = blank_variable;
      if (u.position >= 0) ++uses[static_cast<size_t>(u.position)];
      return u;
    };
    const uint8_t periodicEdge = VX_EdgeElement::OnPeriodic | VX_EdgeElement::OnInterMeshPeriodic;
    for (int e = 0; e < edges; ++e) {
      edgeUnknown[static_cast<size_t>(e)] =
          take(potentials->EdgePotential(e), (E[e].flags & periodicEdge) != 0);
    }
    const uint8_t periodicNode = VX_Node::OnPeriodic | VX_Node::OnInterMeshPeriodic;
    for (int k = 0; k < nodes; ++k) {
      int count = 0;
      potentials->NodePotential(k).Variables(count);
      if (count == 0) continue;
      hasPhi[static_cast<size_t>(k)] = 1;
      nodeUnknown[static_cast<size_t>(k)] =
          take(potentials->NodePotential(k), (N[k].linkFlags & periodicNode) != 0);
    }
    // A node is closed when one of its edges or its node potential is not a free unknown
    // of its own: no gradient of it lies in the null space.
    for (int e = 0; e < edges; ++e) {
      const VARIABLE& u = edgeUnknown[static_cast<size_t>(e)];
      const size_t a = static_cast<size_t>(E[e].startNode);
      const size_t b = static_cast<size_t>(E[e].endNode);
      if (u.position < 0 || uses[static_cast<size_t>(u.position)] > 1) closed[a] = closed[b] = 1;
    }
    for (int k = 0; k < nodes; ++k) {
      const size_t n = static_cast<size_t>(k);
      const VARIABLE& u = nodeUnknown[n];
      if (hasPhi[n] && (u.position < 0 || uses[static_cast<size_t>(u.position)] > 1)) closed[n] = 1;
    }
  }
  // A node that several domains hold is closed where any of them closes it. Every domain
  // holding a conductor's node gives it a node potential (the conductor marks are
  // shared), so each domain balances its own edge rows on its own part of that row.
  // Per node of the own domain: closed, has a node potential, held (every process takes
  // part, with all its nodes, whether it lists terms or not).
  const VX_MeshSet* set = MeshSetPotentials() ? MeshSetPotentials()->meshSet : nullptr;
  const VX_Mesh* domainMesh = set ? set->OwnMesh() : nullptr;
  const int held = domainMesh ? domainMesh->nodes->Count() : 0;
  VX_CHECK(nodes == 0 || nodes == held);
  std::vector<double> marks(3 * static_cast<size_t>(held), 0.0);
  for (size_t n = 0; n < static_cast<size_t>(nodes); ++n) {
    marks[3 * n] = closed[n];
    marks[3 * n + 1] = hasPhi[n];
    marks[3 * n + 2] = 1.0;
  }
  if (set && set->interMeshBoundary) {
    set->interMeshBoundary->SumSharedNodeValues(marks.data(), 3, held);
  }
  for (size_t n = 0; n < static_cast<size_t>(nodes); ++n) {
    VX_CHECK(!hasPhi[n] || marks[3 * n + 1] == marks[3 * n + 2]);
    if (marks[3 * n] > 0.0) closed[n] = 1;
  }
  for (int e = 0; e < edges; ++e) {
    const VARIABLE& u = edgeUnknown[static_cast<size_t>(e)];
    if (u.position < 0) continue;
    const NodeBalance::Row edgeRow = locate(u.position);
    if (edgeRow.slot < 0 ||
        !staticRows[static_cast<size_t>(blocks[edgeRow.slot])][static_cast<size_t>(edgeRow.row)]) {
      continue;
    }
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    // The edge's value is coefficient x unknown and the gradient of a node's function
    // is +1 on the edges that end at it and -1 on those that start from it.
    for (const int k : {edge.startNode, edge.endNode}) {
      const double sign = k == edge.endNode ? 1.0 : -1.0;
      const VARIABLE& phi = nodeUnknown[static_cast<size_t>(k)];
      if (phi.position >= 0 && !closed[static_cast<size_t>(k)]) {
        const NodeBalance::Row nodeRow = locate(phi.position);
        VX_CHECK(nodeRow.slot >= 0);
        nodeBalance.terms.push_back({edgeRow, nodeRow, phi.coefficient * sign / u.coefficient});
      }
    }
  }
}

void VX_QuasiStaticMagneticTransientAnalysis::AddSlidingLoads(double theta,
                                                             VX_Vector<double>& load) {
  // The slide rows hold their stiffness at the new time alone (the old level of a
  // conductor along the surface comes from its element carry): theta times the rows of
  // the gap's sources at the step's time, as T holds theta times the gap terms.
  VX_BlockVector<double>* own = own_blocks(load);
  VX_Vector<double>* slide = nullptr;
  if (own) {
    const int k = field_block_count(*own);
    if (k < own->NumBlocks()) slide = own->GetBlock(k);
  }
  std::vector<double> before;
  if (slide) before.assign(slide->GetData(), slide->GetData() + slide->GetDimension());
  add_sliding_loads(*fieldSources, timeSteps->time, load, true);
  if (!slide) return;
  double* v = slide->GetData();
  for (size_t i = 0; i < before.size(); ++i) v[i] = before[i] + theta * (v[i] - before[i]);
}

void VX_QuasiStaticMagneticTransientAnalysis::AddSupplySlideFlux(double theta,
                                                                VX_Vector<double>& load) const {
  if (slideFlux.empty()) return;
  VX_CHECK(fieldSources && fieldSources->circuit && fieldSources->circuit->potentials);
  const VX_CircuitMeshPotentials* unknowns = fieldSources->circuit->potentials->Own();
  VX_BlockVector<double>* own = own_blocks(load);
  VX_CHECK(unknowns && own && unknowns->blockNumber < own->NumBlocks());
  VX_Vector<double>* rows = own->GetBlock(unknowns->blockNumber);
  VX_CHECK(rows != nullptr);
  for (const auto& [position, flux] : slideFlux) rows->At(position) -= theta * flux;
}

double VX_QuasiStaticMagneticTransientAnalysis::StepTheta() const {
  return timeSteps && timeSteps->step <= 1 ? 1.0 : Settings().analysis.theta.theta;
}

void VX_QuasiStaticMagneticTransientAnalysis::EndStep() {
  VX_CHECK(equation && previousSolution);
  *previousSolution = *equation->GetSolutionVector();
  previousSolution->SetAccumulated(true);
  if (stator_rotor(AnalysisType())) CarrySlidingTerms();
  if (conductingSurface || nonlinearSurface) GatherElementCarry();
}

double VX_QuasiStaticMagneticTransientAnalysis::SlidingRate() const {
  return conductingSurface ? 1.0 / timeSteps->dt : 0.0;
}

void VX_QuasiStaticMagneticTransientAnalysis::GatherElementCarry() {
  // CarrySlidingTerms has linked the slide unknowns for the step just taken; the edges
  // keep those links until the next step links its own.
  VX_CHECK(previousSolution && properties && properties->solids);
  if (!elementCarry) elementCarry = std::make_unique<VX_SlidingElementCarry>();
  VX_MeshPotentials* own = MeshSetPotentials() ? MeshSetPotentials()->OwnMeshPotentials() : nullptr;
  VX_BlockVector<double>* values = own_blocks(*previousSolution);
  if (!own || !values) return;
  const VX_ElementMaterials materials(*properties->solids);
  VX_SlideRows rows;
  const bool linked = own_slide_rows(rows);
  VX_SlidingElementCarry::Choice choice;
  choice.conducting = conductingSurface;
  choice.nonlinear = nonlinearSurface;
  elementCarry->Gather(*own, linked ? &rows : nullptr, *values, materials.Magnetic(),
                       materials.Conductivities(), choice, timeSteps->dt, StepTheta());
  if (!nonlinearSurface) return;
  auto* newton = dynamic_cast<NonlinearEquation*>(equation.get());
  VX_CHECK(newton != nullptr);
  newton->CarryResiduals(*previousSolution, *elementCarry);
}

void VX_QuasiStaticMagneticTransientAnalysis::ScatterElementCarry(double theta,
                                                                 VX_Vector<double>& load) {
  VX_CHECK(properties && properties->solids && timeSteps);
  VX_MeshPotentials* own = MeshSetPotentials() ? MeshSetPotentials()->OwnMeshPotentials() : nullptr;
  VX_BlockVector<double>* to = own_blocks(load);
  if (!own || !to) return;
  const VX_ElementMaterials materials(*properties->solids);
  const double region = Settings().sourceScaling.region_factor;
  VX_SlidingElementCarry::Weights weights;
  weights.rate = region / timeSteps->dt;
  weights.residual = region * (theta - 1.0);
  weights.history = region * (1.0 - theta);
  VX_SlideRows rows;
  const bool linked = own_slide_rows(rows);
  elementCarry->Scatter(*own, linked ? &rows : nullptr, materials.Magnetic(),
                        materials.Conductivities(), weights, *to);
}

void VX_QuasiStaticMagneticTransientAnalysis::FinalStep() {
  rMatrix.reset();
  slideTerms.reset();
  slideCarry.reset();
  elementCarry.reset();
  slideFlux.clear();
  VX_StaticAnalysis::FinalStep();
}
