/*
 * Solves one linear time-harmonic system for a complex vector, stores it as the single record of
 * "solution", and later turns that record into real fields over a sweep of phase angles. TimeLoop
 * reads the matrix profile, builds the matrix and equation on it, has SetStepMatrix and SetStepRHS
 * fill them, then solves and writes. The output phase takes the result from the file, not from the
 * equation, which TimeLoop has released by then. Nonlinear, temperature-dependent and sliding runs
 * are refused at input, since one linear solve cannot hold them.
 */
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magnetocurrento/VX_SurfaceImpedanceChecks.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "postfile/VX_PostCalculation.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/calculate_load_vector.h"

using Complex = std::complex<double>;

namespace {

constexpr double pi = 3.141592653589793;

// Stops the run on every process together: the AC analysis cannot solve what it names.
[[noreturn]] void refuse(const char* combination) {
  stop_run_together(
      1, StopLog::errors_and_check,
      std::string("**** An AC analysis cannot have ") + combination + ". Job stops. ****\n");
}

// What the head cards already tell the AC analysis cannot solve.
void refuse_unsupported_ac_kinds(const VX_AnalysisType& type) {
  // TEMP_DEPEND 1 makes the materials nonlinear by itself; name the card that did.
  if (type.tempDepend) refuse("temperature-dependent materials (TEMP_DEPEND 1)");
  if (type.effectiveNonLinear) refuse("nonlinear materials (NON_LINEAR 1)");
  if (type.displacement2) refuse("sliding meshes (DISPLACEMENT 2)");
}

// What the output switches and the material block tell the AC analysis cannot solve.
void refuse_unsupported_ac_cards(const VX_PropertiesSet* properties, const PostOutputOptions& out,
                                 const PostFileOut& file) {
  if (file.average && (out.heat || out.q_heat)) {
    refuse("averaged heat output (AVERAGE with HEAT)");
  }
  check_surface_impedances(properties, true);
}

}  // namespace

// Lists the output angles from initial to last, given in degrees, as radians with the time phi /
// omega at which each is reached. For 0, 90 and 30 the samples are steps 1 to 4 at 0, pi/6, pi/3
// and pi/2. Equal first and last angles give one sample, a last angle clearly below the first
// gives none, and the list ends at ac_phase_sample_limit.
std::vector<AcPhaseSample> ac_phase_samples(double initial, double last, double interval,
                                            double omega) {
  // A zero or negative interval would repeat one angle or move away from last until the limit, and
  // omega is a divisor below.
  VX_CHECK(interval > 0.0 && omega > 0.0);
  std::vector<AcPhaseSample> samples;
  const double end = last * pi / 180.0;
  const double increment = interval * pi / 180.0;
  const double start = initial * pi / 180.0;
  // Each angle from its index, so that rounding does not add up over the sweep.
  for (int step = 1; step <= ac_phase_sample_limit; ++step) {
    const double phi = start + (step - 1) * increment;
    // The last angle still counts when rounding puts phi slightly above it. The tolerance is
    // relative to end, except that for end 0 the quotient cannot be formed and an absolute one is
    // used.
    const bool within =
        phi <= end || (end == 0.0 ? std::fabs(phi) < 1e-18 : std::fabs(phi / end - 1.0) < 1e-6);
    if (!within) break;
    samples.push_back({step, phi, phi / omega});
  }
  return samples;
}

VX_AC_Analysis::VX_AC_Analysis() = default;

VX_AC_Analysis::~VX_AC_Analysis() {
  // The equation was built on a bare pointer to the step matrix, so it has to go first.
  equation.reset();
  stepMatrix.reset();
}

void VX_AC_Analysis::CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile) {
  VX_AnalysisServices& services = AnalysisServices();
  stepMatrix = services.new_complex_domain_matrices(profile);
  if (AnalysisType().effectiveNonLinear) refuse("nonlinear materials (NON_LINEAR 1)");
  equation = services.new_complex_domain_equations(cg_iteration_record, stepMatrix.get(),
                                                   MeshSetPotentials());
}

// The solution is kept accumulated, unlike the load vector, which SetStepRHS marks as distributed.
void VX_AC_Analysis::InitializeSolution() {
  VX_Vector<Complex>* x = equation->GetSolutionVector();
  x->Zero();
  x->SetAccumulated(true);
}

// Makes one solve and writes one record; no steps are looped over. "system_matrices" stays open
// for reading after the profile is read, because SetStepMatrix checks for that state before it
// goes back to the matrix records.
void VX_AC_Analysis::TimeLoop() {
  VX_AnalysisServices& services = AnalysisServices();
  VX_CHECK(time_steps != nullptr && ffile_system_matrices != nullptr);
  timeSteps = time_steps;
  ffile_system_matrices->Open("r");
  matrixProfile = services.read_domain_matrix_profile(ffile_system_matrices);
  services.set_domain_matrix_profiles(globalPotentials.get(), matrixProfile.get());
  CreateSystemEquation(matrixProfile.get());
  VX_CHECK(equation != nullptr && stepMatrix != nullptr);
  number_of_unknowns = equation->GetDimension();
  solutionFile = std::make_unique<VX_SolutionFile>("solution");
  solutionFile->Create(solution_stamp(*this));
  InitializeSolution();
  services.prepare_field_sources(meshSet.get());
  {
    StopWatchScope watch(watch_time_step_set_matrix);
    SetStepMatrix();
  }
  if (AnalysisType().displacement2) refuse("sliding meshes (DISPLACEMENT 2)");
  {
    StopWatchScope watch(watch_time_step_set_rhs);
    SetStepRHS();
  }
  VX_Vector<Complex>* x = equation->GetSolutionVector();
  x->Zero();
  {
    StopWatchScope watch(watch_total_solver);
    equation->Solve();
  }
  NoteFieldSolve(1, *cg_iteration_record);
  {
    StopWatchScope watch(watch_time_step_write);
    // transient_output_control reads step, time and vector back in this order. Step 1 and time 0
    // are fixed: the phases get their own steps and times only at output.
    solutionFile->WriteInt(1);
    solutionFile->WriteDouble(0.0);
    x->Write(*solutionFile);
  }
  ffile_system_matrices->Close();
  solutionFile->Seal();
  // Released in reverse order of creation: the equation points at the matrix, the matrix was made
  // on the profile, and globalPotentials was given a bare pointer to that profile, which is
  // replaced by null before the profile goes.
  equation.reset();
  stepMatrix.reset();
  services.set_domain_matrix_profiles(globalPotentials.get(), nullptr);
  matrixProfile.reset();
}

void VX_QuasiStaticMagneticAC_Analysis::ReadInput(VX_TextFile* input) {
  // Every process reads the same cards, so every process refuses alike.
  refuse_unsupported_ac_kinds(AnalysisType());
  // The analysis kinds are tested before this read; the output switches and the properties can be
  // tested only after it has filled them.
  VX_Analysis::ReadInput(input);
  refuse_unsupported_ac_cards(properties.get(), Settings().analysis.output, Settings().postFileOut);
}

// Forms M + j omega C from the two stored records, then adds the impedance boundary and circuit
// terms. With omega 100, entries 2 in M and 0.01 in C give 2 + 1j.
void VX_QuasiStaticMagneticAC_Analysis::SetStepMatrix() {
  VX_CHECK(stepMatrix && matrixProfile && ffile_system_matrices &&
           ffile_system_matrices->State() == 1);
  StopWatchScope watch(watch_set_matrix);
  // Opening again goes back to the front of the file, so that Skip passes the profile and the next
  // two reads meet M and then C.
  ffile_system_matrices->Open("r");
  matrixProfile->Skip(*ffile_system_matrices);
  stepMatrix->Read(*ffile_system_matrices);
  stepMatrix->SetFlag(false);
  const double omega = Settings().analysis.ac.AngularFrequency();
  // The time derivative of a harmonic field is j omega times the field, hence the factor on C.
  stepMatrix->ReadAndAdd(*ffile_system_matrices, Complex(0.0, omega));
  // The stored records already carry REGION_FACTOR, so it is handed over only for the terms added
  // here.
  assemble_impedance_matrix(omega, Settings().sourceScaling.region_factor, *MeshSetPotentials(),
                            *stepMatrix);
  if (fieldSources && fieldSources->circuit) {
    // The middle factor has the place of -theta * network * dt in the transient step: integrating
    // a harmonic quantity over time divides it by j omega. For omega 2 it is 0.5j.
    fieldSources->circuit->AddStepMatrixTerms(stepMatrix->GetDomainMatrix(process_rank),
                                              Complex(-1.0), -1.0 / Complex(0.0, omega),
                                              Complex(-1.0));
  }
}

void VX_QuasiStaticMagneticAC_Analysis::SetStepRHS() {
  VX_CHECK(equation != nullptr);
  VX_Vector<Complex>* load = equation->GetLoadVector();
  VX_CHECK(load != nullptr);
  load->SetAccumulated(false);
  load->Zero();
  if (fieldSources)
    calculate_load_vector_ac(*fieldSources, Settings().analysis.ac.AngularFrequency(), *load);
}

void VX_QuasiStaticMagneticAC_Analysis::transient_output_control(VX_MeshSet* set) {
  // Averaged output has no phase sweep (and averaged heat output is refused at input).
  if (Settings().postFileOut.average) return;
  VX_AnalysisServices& services = AnalysisServices();
  VX_MeshSetPotentials* potentials = MeshSetPotentials();
  std::unique_ptr<VX_DomainVectors<Complex>> a = services.new_complex_solution_vector(potentials);
  // The record is read before the post calculation opens its result files, so a run
  // that finds no usable "solution" stops with the results of an earlier run whole.
  if (!solutionFile) solutionFile = std::make_unique<VX_SolutionFile>("solution");
  solutionFile->OpenRecords();
  FILE* stream = solutionFile->Stream();
  int32_t step = 0;
  double time = 0.0;
  // The one record ends where the records end, before their seal.
  const bool read = stream && std::fread(&step, sizeof step, 1, stream) == 1 &&
                    std::fread(&time, sizeof time, 1, stream) == 1 && a->Read(*solutionFile) &&
                    solutionFile->AtDataEnd();
  // A missing stream, a short record and further data behind the record all lead to the same
  // refusal.
  solutionFile->Close();
  refuse_stored_solution(*solutionFile,
                         read ? std::string() : "it holds no whole AC solution record after its stamp");
  // Restores the form InitializeSolution gave the solution vector; v and w take over this mark
  // before a is added to them.
  a->SetAccumulated(true);
  // These values hold only while the post calculation is set up; the loop replaces them with each
  // sample's own.
  time_steps->step = step;
  time_steps->time = time;

  VX_ServiceOwned<VX_PostCalculation> post = services.new_post_calculation(set, potentials);
  VX_ServiceOwned<VX_DomainVectors<double>> v = services.new_solution_vector(potentials);
  VX_ServiceOwned<VX_DomainVectors<double>> w = services.new_solution_vector(potentials);
  services.prepare_output_sources(set);

  const VX_AcFrequency& f = Settings().analysis.ac;
  const double omega = f.AngularFrequency();
  for (const AcPhaseSample& sample :
       ac_phase_samples(f.initial_phase, f.last_phase, f.phase_interval, omega)) {
    const double s = std::sin(sample.phase);
    const double c = std::cos(sample.phase);
    v->Zero();
    v->SetAccumulated(a->Accumulated());
    v->AddScaled(*a, Complex(c, s));
    w->Zero();
    w->SetAccumulated(a->Accumulated());
    // This factor is j omega (c + j s), so w is the time derivative of v. At phase 0 the factors
    // are 1 for v and j omega for w; at 90 degrees they are j and -omega.
    w->AddScaled(*a, Complex(-omega * s, omega * c));
    time_steps->step = sample.step;
    time_steps->time = sample.time;
    // Solution, derivative and source time must all belong to this sample before the post step is
    // calculated from them.
    SetSolution(*v);
    SetSolutionDerivative(*w);
    services.set_source_time(sample.time);
    services.calculate_post_step(post.get(), sample.step, sample.time, solution.get(),
                                 solutionDerivative.get());
  }
}
