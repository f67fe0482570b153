#include <cstdint>
#include <cstdio>
#include <memory>

#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_SlidingEdgeRates.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/vector/VX_Matrix.h"
#include "post/VX_PostField.h"
#include "postfile/VX_PostCalculation.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_HysteresisModel.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_Motion.h"

int number_of_unknowns = 0;

namespace {

bool stator_rotor(const VX_AnalysisType& type) { return type.displacement2 != 0; }

// The own domain's unknowns of the field sources (the currents of a circuit's
// voltage-driven supplies): those of the run's vector profile beyond the mesh set's,
// before the slide block joins it. 0 on a process without a domain.
int own_source_unknowns(VX_GlobalPotentials* potentials) {
  VX_MeshSetPotentials* set = global_mesh_set_potentials(potentials);
  VX_MeshPotentials* field = set ? set->OwnMeshPotentials() : nullptr;
  const VX_BlockVectorProfile* all = potentials && potentials->domainVectorProfile
                                         ? potentials->domainVectorProfile->OwnProfile()
                                         : nullptr;
  if (!field || !field->VectorProfile() || !all) return 0;
  const int sources = all->GetDimension() - field->VectorProfile()->GetDimension();
  VX_CHECK(sources >= 0);
  return sources;
}

// A stored step of the output window.
struct StoredStep {
  VX_ServiceOwned<VX_DomainVectors<double>> vector;
  int step = 0;
  double time = 0.0;
  long slideState = -1;  // offset of the record's slide states in "solution"
  long sourceState = -1;  // offset of the record's moving-coil values in "solution"
};

// The rates the theta scheme solved the stored steps with, formed over every stored step
// in order from the zero start (the first step is implicit, theta 1; THETA after it), so
// that the current surfaces carry the currents the steps were solved for: a fixed-current
// surface's cut its prescribed current at every step, whatever TIME_DIFF. Two rates are
// kept, as the output window reads one step ahead.
class SchemeRates {
 public:
  SchemeRates(VX_AnalysisServices& services, VX_MeshSetPotentials* potentials, double theta)
      : theta(theta),
        last(services.new_solution_vector(potentials)),
        work(services.new_solution_vector(potentials)) {
    for (auto& rate : rates) rate = services.new_solution_vector(potentials);
  }
  // The stored step just read; start: it is the zero start of the run.
  void Take(const StoredStep& slot, bool start, const TimeSteps* table) {
    const size_t into = slot.step % 2 == 0 ? 0 : 1;
    if (start) {
      steps[0] = steps[1] = -1;
      rates[into]->Zero();
      rates[into]->SetAccumulated(true);
    } else if (lastStep >= 0 && slot.step == lastStep + 1) {
      const int numbers[2] = {lastStep, slot.step};
      const double times[2] = {lastTime, slot.time};
      double elapsed[2] = {0.0, 0.0};
      level_times(table, 2, numbers, times, elapsed);
      *rates[into] = *rates[1 - into];
      theta_step_rate(slot.step <= 1 ? 1.0 : theta, elapsed[1] - elapsed[0], *last, *slot.vector,
                      *rates[into], *work);
    } else {
      lastStep = -1;
      return;
    }
    *last = *slot.vector;
    lastStep = slot.step;
    lastTime = slot.time;
    steps[into] = slot.step;
  }
  // The rate of the stored step, null where the chain from the zero start does not reach it.
  VX_DomainVectors<double>* At(int step) {
    for (size_t k = 0; k < 2; ++k) {
      if (steps[k] == step && step > 0) return rates[k].get();
    }
    return nullptr;
  }

 private:
  double theta;
  VX_ServiceOwned<VX_DomainVectors<double>> last, work, rates[2];
  int steps[2] = {-1, -1};
  int lastStep = -1;
  double lastTime = 0.0;
};

// Reads the moving coils' source values of the record at `at` again and returns to where
// the file stood: the output window has read the records after a step before its results.
void read_step_sources_again(VX_AnalysisServices& services, VX_BinaryFile* file, long at) {
  FILE* stream = file ? file->Stream() : nullptr;
  VX_CHECK(stream != nullptr && at >= 0);
  const long end = std::ftell(stream);
  VX_CHECK(end >= 0 && std::fseek(stream, at, SEEK_SET) == 0);
  const bool read = services.read_step_sources(file);
  VX_CHECK(read);
  VX_CHECK(std::fseek(stream, end, SEEK_SET) == 0);
}

// Levels of the time differences of the stored-step output: none in static runs (their
// steps are load steps), two with the reduced-everywhere potential of a DISPLACEMENT 1
// run, else TIME_DIFF's.
int output_levels(const VX_AnalysisType& type, const TimeSteps* t, const AnalysisOptions& options) {
  if (type.staticKind != 0) return 1;
  if (type.displacement1 && options.reduced_everywhere_option) return 2;
  return t && t->timeDiffLevels == 2 ? 2 : 3;
}

}  // namespace

void write_solution_record(VX_AnalysisServices& services, const VX_AnalysisType& type,
                           VX_BinaryFile* file, int step, double time, const VX_Vector<double>& v) {
  if (type.displacement1) services.write_step_sources(file);
  file->WriteInt(step);
  file->WriteDouble(time);
  v.Write(*file);
}

bool read_solution_record(VX_AnalysisServices& services, const VX_AnalysisType& type,
                          VX_BinaryFile* file, int* step, double* time, VX_Vector<double>& v,
                          long* slideState) {
  FILE* stream = file->Stream();
  // The seal of the records follows the last one.
  if (!stream || file->AtDataEnd()) return false;
  int32_t number = 0;
  double at = 0.0;
  if (type.displacement1 && !services.read_step_sources(file)) return false;
  if (!stream || std::fread(&number, sizeof number, 1, stream) != 1 ||
      std::fread(&at, sizeof at, 1, stream) != 1) {
    return false;
  }
  *step = number;
  *time = at;
  const bool read = v.Read(*file);
  if (slideState) *slideState = -1;
  // Every record of a stator/rotor run carries the slide states (static, stepped or
  // transient), so they are read with each record to keep the file aligned.
  if (read && stator_rotor(type)) {
    if (slideState) *slideState = std::ftell(stream);
    services.read_sliding_potentials(file);
  }
  v.SetAccumulated(true);
  return read;
}

namespace {

// Collective: reads every record of the opened file once, before any result file is
// opened, and stops every process unless all hold the same steps, those of the time
// table up to its last step (lastStep), in order; the file is opened again at its first
// record.
void refuse_missing_stored_steps(VX_AnalysisServices& services, const VX_AnalysisType& type,
                                 VX_SolutionFile& file, VX_Vector<double>& scratch,
                                 int lastStep) {
  int count = 0;
  int last = 0;
  std::string reason;
  for (;;) {
    int step = 0;
    double time = 0.0;
    const bool read = read_solution_record(services, type, &file, &step, &time, scratch, nullptr);
    if (!agree_stored_step(file, read, step)) break;
    if (count > 0 && step <= last) {
      reason = "its record of step " + std::to_string(step) + " follows that of step " +
               std::to_string(last);
      break;
    }
    last = step;
    ++count;
  }
  const std::string table = std::to_string(lastStep) + (lastStep == 1 ? " step" : " steps");
  if (reason.empty() && count == 0) {
    reason = "it holds no whole step, and its time table has " + table;
  } else if (reason.empty() && last < lastStep) {
    reason = "its whole records end at step " + std::to_string(last) + " of the " + table +
             " of its time table (the rest is missing or cut short)";
  } else if (reason.empty() && last > lastStep) {
    reason = "it holds step " + std::to_string(last) + ", beyond the " + table +
             " of its time table";
  }
  refuse_stored_solution(file, reason);
  file.OpenRecords();
}

}  // namespace

VX_StaticAnalysis::~VX_StaticAnalysis() = default;

void VX_StaticAnalysis::CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile) {
  VX_AnalysisServices& services = AnalysisServices();
  if (keptMatrix && profile == keptProfile.get()) {
    matrices = std::move(keptMatrix);
  } else {
    matrices = services.new_domain_matrices(profile, stator_rotor(AnalysisType()) ? 1 : 0);
  }
  VX_MeshSetPotentials* potentials = MeshSetPotentials();
  if (AnalysisType().effectiveNonLinear == 0) {
    equation = services.new_domain_equations(cg_iteration_record, matrices.get(), potentials);
    return;
  }
  equation = CreateNonlinearEquation(cg_iteration_record, matrices.get(), potentials);
  VX_CHECK(equation != nullptr && non_linear_iteration_record != nullptr);
  if (non_linear_iteration_record->deltaA == 0) {
    referenceVector = equation->CreateVector();
    equation->SetReferenceVector(referenceVector.get());
  }
}

void VX_StaticAnalysis::InitialStep() {
  VX_AnalysisServices& services = AnalysisServices();
  StopWatchScope watch(watch_total_step_initial);
  VX_CHECK(timeSteps != nullptr && ffile_system_matrices != nullptr);
  if (!keptMatrix || stator_rotor(AnalysisType())) {
    keptMatrix.reset();
    keptProfile.reset();
    ffile_system_matrices->Open("r");
    matrixProfile = services.read_domain_matrix_profile(ffile_system_matrices);
  }
  VX_DomainSymmetricMatrixProfile* profile = keptProfile ? keptProfile.get() : matrixProfile.get();
  services.set_domain_matrix_profiles(globalPotentials.get(), profile);
  if (stator_rotor(AnalysisType())) {
    services.create_sliding_potentials(MeshSetPotentials(),
                                       own_source_unknowns(globalPotentials.get()));
    services.update_sliding_profiles();
    services.add_sliding_profiles(globalPotentials.get());
  }
  CreateSystemEquation(profile);
  VX_CHECK(equation != nullptr && matrices != nullptr && !keptMatrix);
  SaveMatrices();
  number_of_unknowns = equation->GetDimension();
  timeSteps->Reset();
  solutionFile = std::make_unique<VX_SolutionFile>("solution");
  solutionFile->Create(solution_stamp(*this));
  // The sources' load vectors and the coils' regularisation equations come first: a
  // transient run's initial solution moves its coils to the start time through them.
  services.prepare_field_sources(meshSet.get());
  InitializeSolution();
  if (AnalysisType().displacement3) prepare_deformed_mesh(meshSet.get(), Settings().mesh.meshUnit);
  // The nonlinear assembly of the first step already evaluates the temperature-
  // dependent materials at their element temperatures.
  if (AnalysisType().tempDepend) services.set_temperature_data(meshSet.get());
  timeSteps->Reset();
}

void VX_StaticAnalysis::InitializeSolution() {
  VX_Vector<double>* x = equation->GetSolutionVector();
  x->Zero();
  x->SetAccumulated(true);
}

void VX_StaticAnalysis::Step() {
  VX_AnalysisServices& services = AnalysisServices();
  const TimeSteps& t = *timeSteps;
  if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr) {
    std::fprintf(output, "----- Time step %5d  Time %13.5e ------- \n", t.step, t.time);
    std::fflush(output);
  }
  if (AnalysisType().tempDepend) services.interpolate_temperature(t.time);
  if (stator_rotor(AnalysisType())) {
    if (services.sliding_profiles_outdated(t.time)) RenewSlideBlock();
    matrices->SetFlag(true);
  }
  if (AnalysisType().displacement3) {
    // The deformable nodes move to the step's motion value; the step matrix is restored
    // and takes the deformable elements at their new shape.
    update_motions(t.time);
    interpolate_deformed_mesh();
    check_deformed_solids(t.step);
    matrices->SetFlag(true);
  }
  // SetStepMatrix forms the step matrix anew when the increment changed and restores
  // it when it was marked modified; either way the solver's scaling and factorisation
  // of the old values are void.
  const bool matrixChanges = t.dtChanged || matrices->GetFlag();
  {
    StopWatchScope watch(watch_time_step_set_matrix);
    SetStepMatrix();
  }
  if (matrixChanges) equation->MatrixChanged();
  {
    StopWatchScope watch(watch_time_step_set_rhs);
    // Moving coils load the step at their positions of its time.
    if (AnalysisType().displacement1) services.move_field_sources(t.time);
    SetStepRHS();
  }
  if (non_linear_iteration_record && non_linear_iteration_record->initOption) {
    equation->GetSolutionVector()->Zero();
  }
  {
    StopWatchScope watch(watch_total_solver);
    equation->Solve();
  }
  NoteFieldSolve(t.step, *cg_iteration_record);
  {
    StopWatchScope watch(watch_time_step_write);
    if (stator_rotor(AnalysisType())) {
      solutionFile->WriteInt(t.step);
      solutionFile->WriteDouble(t.time);
      services.write_sliding_solution(solutionFile.get(), *equation->GetSolutionVector());
      services.write_sliding_potentials(solutionFile.get());
      if (!Settings().analysis.timePeriodicCorrection.Get()) services.update_sliding_step();
    } else {
      write_solution_record(services, AnalysisType(), solutionFile.get(), t.step, t.time,
                            *equation->GetSolutionVector());
    }
  }
  EndStep();
}

void VX_StaticAnalysis::RenewSlideBlock() {
  VX_AnalysisServices& services = AnalysisServices();
  StopWatchScope watch(watch_set_matrix_profile);
  equation.reset();
  referenceVector.reset();
  matrices.reset();
  services.renew_sliding_profiles(globalPotentials.get());
  VX_CHECK(ffile_system_matrices != nullptr);
  ffile_system_matrices->Open("r");
  VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> profile =
      services.read_domain_matrix_profile(ffile_system_matrices);
  services.set_domain_matrix_profiles(globalPotentials.get(), profile.get());
  matrixProfile = std::move(profile);
  services.add_sliding_profiles(globalPotentials.get());
  CreateSystemEquation(matrixProfile.get());
  VX_CHECK(equation != nullptr && matrices != nullptr);
  SaveMatrices();
  number_of_unknowns = equation->GetDimension();
  // Only the start of the solve: the initial record of a transient run is not written again.
  VX_StaticAnalysis::InitializeSolution();
  SlideBlockRenewed();
}

void VX_StaticAnalysis::SlideBlockRenewed() {}

void VX_StaticAnalysis::FinalStep() {
  StopWatchScope watch(watch_total_step_final);
  ReleaseMatrices();
  if (ffile_system_matrices) ffile_system_matrices->Close();
  if (solutionFile) {
    solutionFile->Seal();
    solutionFile->Close();
  }
  equation.reset();
  referenceVector.reset();
  matrices.reset();
  // The stored steps are read back into vectors of the stored layout (no vector of the
  // steps' layout is left).
  if (stator_rotor(AnalysisType()))
    AnalysisServices().set_stored_slide_layout(globalPotentials.get());
  // The global potentials only borrow the profile.
  AnalysisServices().set_domain_matrix_profiles(globalPotentials.get(), nullptr);
  matrixProfile.reset();
  keptProfile.reset();
}

void VX_StaticAnalysis::transient_output_control(VX_MeshSet* set) {
  VX_AnalysisServices& services = AnalysisServices();
  VX_MeshSetPotentials* potentials = MeshSetPotentials();
  // The stored steps are opened before the post calculation opens its result files, so
  // a run without a usable "solution" (one that skips the solve and finds no file of an
  // earlier run, or one cut short) stops while the results of that earlier run are
  // still whole.
  if (!solutionFile) solutionFile = std::make_unique<VX_SolutionFile>("solution");
  solutionFile->OpenRecords();
  if (Settings().analysis.analysis.solve_equation == 0) {
    VX_ServiceOwned<VX_DomainVectors<double>> scratch = services.new_solution_vector(potentials);
    refuse_missing_stored_steps(services, AnalysisType(), *solutionFile, *scratch,
                                solution_stamp(*this).head.steps);
  }
  VX_ServiceOwned<VX_PostCalculation> post = services.new_post_calculation(set, potentials);
  const MULTI_OUTPUT_STEPS& outputSteps = Settings().analysis.outputSteps;
  const int last = last_output_step(outputSteps);
  if (Settings().postFileOut.average) {
    services.heat_averaging(this, set, post.get());
    return;
  }
  const int levels = output_levels(AnalysisType(), timeSteps ? timeSteps : time_steps,
                                   Settings().analysis.analysis);
  const bool transient = AnalysisType().staticKind == 0;

  // Four slots: the step before the previous one is kept so that the last stored step,
  // which has no following record, gets a second-order derivative from the three steps
  // up to it.
  StoredStep slots[4];
  for (StoredStep& slot : slots) slot.vector = services.new_solution_vector(potentials);
  VX_ServiceOwned<VX_DomainVectors<double>> derivative, work;
  if (transient) {
    derivative = services.new_solution_vector(potentials);
    work = services.new_solution_vector(potentials);
  }
  services.prepare_output_sources(set);
  if (AnalysisType().displacement3) prepare_deformed_mesh(set, Settings().mesh.meshUnit);

  // Each process reads its own file; a step counts as read only when every process has
  // read the same one, so that all of them leave the step loop together. A circuit forms
  // its loop rates over every stored step in order, from the zero start; a run whose
  // loads follow each step's slide state or coil position keeps the difference of the
  // derivative instead.
  const bool loopRates =
      transient && !stator_rotor(AnalysisType()) && !AnalysisType().displacement1;
  std::unique_ptr<SchemeRates> schemeRates;
  if (loopRates && Settings().analysis.output.cur_flux) {
    schemeRates =
        std::make_unique<SchemeRates>(services, potentials, Settings().analysis.theta.theta);
  }
  const TimeSteps* table = timeSteps ? timeSteps : time_steps;
  bool zeroStart = true;
  auto read = [this, &services, loopRates, &zeroStart, &schemeRates, table](StoredStep* slot) {
    FILE* stream = solutionFile->Stream();
    slot->sourceState = stream ? std::ftell(stream) : -1;
    const bool own = read_solution_record(services, AnalysisType(), solutionFile.get(), &slot->step,
                                          &slot->time, *slot->vector, &slot->slideState);
    const bool agreed = agree_stored_step(*solutionFile, own, slot->step);
    if (agreed && loopRates) {
      const bool start = zeroStart && slot->step == 0;
      services.take_stored_circuit_step(slot->time, start, *slot->vector);
      if (schemeRates) schemeRates->Take(*slot, start, table);
      zeroStart = false;
    }
    return agreed;
  };
  auto unreadable = [](int slot) {
    stop_runf(1, StopLog::errors, "****  time step %d cannot be read from file_solutions ****\n",
              slot);
  };

  VX_EdgeRates edgeRates;
  StoredStep* older = nullptr;
  StoredStep* previous = nullptr;
  StoredStep* current = &slots[0];
  StoredStep* next = &slots[1];
  bool first = true;
  bool haveCurrent = read(current);
  if (!haveCurrent && levels > 1) unreadable(0);
  // The stored steps that may be levels of a derivative: all but a start left out.
  const int leftOut =
      transient && haveCurrent ? start_record_left_out(*this, current->step, current->time) : -1;
  auto level_of = [leftOut](const StoredStep* step) {
    return step && step->step != leftOut ? step : nullptr;
  };
  while (haveCurrent) {
    bool haveNext = false;
    if (levels > 1) {
      haveNext = read(next);
      if (!haveNext && first) unreadable(1);
    }
    first = false;
    if (current->step > last) break;
    if (is_output_step(outputSteps, current->step)) {
      VX_DomainVectors<double>* rate = nullptr;
      if (transient) {
        // Three levels: the central difference over the neighbours, at the last stored
        // step the second-order backward one; otherwise (two levels, or too few stored
        // steps) the one-step difference with the previous step, or with the next one at
        // the first stored step that is a level.
        const StoredStep* before = level_of(previous);
        const StoredStep* oldest = level_of(older);
        const StoredStep* level[3] = {nullptr, nullptr, nullptr};
        bool backward = false;
        if (levels == 3 && before && haveNext) {
          level[0] = before, level[1] = current, level[2] = next;
        } else if (levels == 3 && oldest && before) {
          level[0] = oldest, level[1] = before, level[2] = current;
          backward = true;
        } else if (before) {
          level[0] = before, level[1] = current;
        } else if (haveNext) {
          level[0] = current, level[1] = next;
        }
        const int used = level[2] ? 3 : level[1] ? 2 : 0;
        VX_Vector<double>* x[3] = {nullptr, nullptr, nullptr};
        double t[3] = {0.0, 0.0, 0.0};
        int numbers[3] = {0, 0, 0};
        for (int i = 0; i < used; ++i) {
          x[i] = level[i]->vector.get();
          t[i] = level[i]->time;
          numbers[i] = level[i]->step;
        }
        double elapsed[3] = {0.0, 0.0, 0.0};
        level_times(timeSteps ? timeSteps : time_steps, used, numbers, t, elapsed);
        // The supplies of the circuits take their functions' differences over the same
        // steps; a single stored step has the derivative 0: one level.
        VX_StepDifference steps;
        steps.levels = used ? used : 1;
        steps.backward = backward;
        steps.zeroStart = used && numbers[0] == 0;
        steps.times[0] = used ? t[0] : current->time;
        steps.times[1] = t[1];
        steps.times[2] = t[2];
        if (backward) {
          backward_time_derivative_of_vectors(elapsed, x, *derivative, *work);
        } else if (used) {
          time_derivative_of_vectors(used, number_of_unknowns, elapsed, x, *derivative, *work);
        } else {
          // A single stored step: the derivative is zero on every process's blocks.
          derivative->Zero();
          derivative->SetAccumulated(true);
        }
        SetSolutionDerivative(*derivative, steps);
        rate = solutionDerivative.get();
        // The sliding edges difference their own values, each step's through its links.
        if (stator_rotor(AnalysisType()) && used > 1) {
          long states[3] = {-1, -1, -1};
          for (int i = 0; i < used; ++i) states[i] = level[i]->slideState;
          form_sliding_edge_rates(services, solutionFile.get(), potentials->OwnMeshPotentials(),
                                  used, backward, elapsed, x, states, edgeRates);
          post->field.edgeRates = &edgeRates;
        }
      }
      // The window has read the slide states of the records after this one: the step's
      // own links are read again before its results.
      if (stator_rotor(AnalysisType()) && levels > 1)
        read_slide_states_at(services, solutionFile.get(), current->slideState);
      // Likewise the moving coils' source values of the step.
      if (AnalysisType().displacement1 && levels > 1)
        read_step_sources_again(services, solutionFile.get(), current->sourceState);
      SetSolution(*current->vector);
      services.set_source_time(current->time);
      // The hysteresis materials start from the states they had reached at this step.
      hysteresis_states = hysteresisHistory ? hysteresisHistory->Restore(current->step) : nullptr;
      post->field.stepRate = schemeRates ? schemeRates->At(current->step) : nullptr;
      services.calculate_post_step(post.get(), current->step, current->time, solution.get(), rate);
      post->field.edgeRates = nullptr;
      post->field.stepRate = nullptr;
      hysteresis_states = nullptr;
    }
    if (levels == 1) haveNext = read(next);
    if (!haveNext) {
      if (current->step < last) {
        if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr) {
          std::fprintf(output, "\n****  time step %d cannot be read from file_solutions ****\n",
                       current->step + 1);
        }
      }
      break;
    }
    StoredStep* free = older ? older : previous ? &slots[3] : &slots[2];
    older = previous;
    previous = current;
    current = next;
    next = free;
  }
}
