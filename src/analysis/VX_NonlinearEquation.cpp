/*
 * Solves the nonlinear field equation of a time step by Newton iteration. Each pass puts the
 * residual of the current iterate on the right-hand side, adds the material tangent to the step
 * matrix, solves for a correction, and moves the iterate by it, with an optional line search and
 * relaxation. The solver's matrix and vectors are reused for this, so the step matrix has to be
 * restored before each assembly and before each residual. One element loop serves the Jacobian,
 * the line search and the final commit of the hysteresis states, whose records it walks in a fixed
 * order.
 */
#include "analysis/VX_NonlinearEquation.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/sliding/VX_SlidingSets.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockElementAssembly.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"
#include "prop/VX_ElementMaterials.h"
#include "prop/VX_HysteresisModel.h"
#include "source/core/VX_FieldSources.h"

namespace {

// Null when there is no print file, so callers test the result before they write.
FILE* output_stream() { return ffile_print_out ? ffile_print_out->Stream() : nullptr; }

// A warning line of the Newton iteration in "check" and "stderr"; the run goes on.
__attribute__((format(printf, 1, 2))) void warn(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (check_stream) std::fputs(line, check_stream);
  std::fputs(line, error_log());
}

// The pairs of an element along the sliding surface into the own sliding matrix: those
// of two ordinary unknowns in its normal mode, then those with a slide variable, mapped
// to the slide block's rows, in its sliding mode.
void add_sliding_element_pairs(VX_BlockSymmetricMatrix<double>& A, const VX_SlideRows& rows, int n,
                               const VX_PotentialRef* potentials, const double* signs,
                               const double* packed) {
  // The map and offset must be in place before the pairs are added in either mode. Sliding mode is
  // switched off at the end because the same matrix goes on to take the pairs of ordinary
  // elements.
  A.SetIndexMap(rows.compactIndex);
  A.SetIndexOffset(rows.offset);
  add_potential_pairs(A, n, potentials, signs, packed, 1.0);
  A.SetSlidingMode(true);
  add_potential_pairs(A, n, potentials, signs, packed, 1.0);
  A.SetSlidingMode(false);
}

VX_DomainVectors<double>& domain_vector(VX_Vector<double>& v) {
  // The solver hands over vectors by their base type; one that is not a domain vector stops here
  // and is not misread later.
  auto* d = dynamic_cast<VX_DomainVectors<double>*>(&v);
  VX_CHECK(d != nullptr);
  return *d;
}

}  // namespace

VX_NonlinearEquation<double>::VX_NonlinearEquation(VX_Analysis* analysis_, cg_iteration* record,
                                                   VX_DomainSymmetricMatrices<double>* matrix,
                                                   VX_SystemPotentials* potentials)
    : VX_DomainEquations<double>(record, matrix, potentials), analysis(analysis_) {
  VX_CHECK(non_linear_iteration_record != nullptr);
  // The work vectors are made once and reused by each call of Iterate. The line search and the
  // check of B get their state only when the settings ask for them, and a null pointer later means
  // "switched off".
  constantLoad = CreateVector();
  iterate = CreateVector();
  if (non_linear_iteration_record->lineSearch != 0) {
    lineSearchState = std::make_unique<LineSearchState>();
    lineSearchState->residualVector = CreateVector();
  }
  if (non_linear_iteration_record->checkB != 0.0) deltaBCheck = std::make_unique<DeltaBCheck>();
  MakeHysteresisStates();
}

VX_NonlinearEquation<double>::~VX_NonlinearEquation() {
  // The global pointer is cleared only when it still points to this object's states, so the states
  // of another equation stay reachable.
  if (hysteresis_states == hysteresisStates.get()) hysteresis_states = nullptr;
}

// Sets up one record for each integration point of each hysteresis element, in element order.
// AddNonlinearElements steps through the records in that same order, so a change to the order here
// has to be made there too.
void VX_NonlinearEquation<double>::MakeHysteresisStates() {
  auto* meshSetPotentials = dynamic_cast<VX_MeshSetPotentials*>(SystemPotentials());
  VX_MeshPotentials* potentials =
      meshSetPotentials ? meshSetPotentials->OwnMeshPotentials() : nullptr;
  if (!potentials || !analysis || !analysis->properties || !analysis->properties->solids) return;
  const VX_SolidProperties& materials = *analysis->properties->solids;
  VX_Mesh& mesh = *potentials->mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  auto states = std::make_unique<VX_HysteresisStates>();
  std::vector<double> points;
  for (int e = 0; e < solids.Count(); ++e) {
    ref.index = e;
    const VX_SolidElement& element = ref.Element();
    VX_CHECK(element.property >= 0 && element.property < materials.Count());
    const VX_MagneticProperty* model = materials[element.property]->model.get();
    if (!model || model->kind != hysteresis_model) continue;
    // One record per rule point whatever MAT_POINTS says (see PathDependent).
    const GaussRule* rule = integration_rule_table[integration_shape_code(ref)];
    VX_CHECK(rule != nullptr);
    points.clear();
    for (int p = 0; p < rule->count; ++p) {
      // Each point takes three places x, y, z, with 0 for a coordinate the rule does not have, so
      // point 1 fills entries 3 to 5.
      for (int c = 0; c < 3; ++c)
        points.push_back(rule->coordinates[c] ? rule->coordinates[c][p] : 0.0);
    }
    states->AddElement(&solids, e, rule->count, points.data());
  }
  // Without a hysteresis element the pointer stays null, which the other methods read as "no
  // path-dependent material on this process".
  if (states->states.empty()) return;
  hysteresisStates = std::move(states);
  hysteresis_states = hysteresisStates.get();
  commitResidual = CreateVector();
}

// Runs the element loop once more with the commit switch on, so that the states are taken over at
// the given field. The residual that comes out is scratch, which is why the weight of 1 does not
// matter.
void VX_NonlinearEquation<double>::CommitHysteresisStates(VX_Vector<double>& u) {
  if (!hysteresisStates) return;
  hysteresisStates->commit = true;
  commitResidual->SetAccumulated(false);
  commitResidual->Zero();
  AddNonlinearElements(u, *commitResidual, nullptr, 1.0);
  hysteresisStates->commit = false;
}

// Adds nothing, so with this version the constant load in Iterate is the right-hand side alone.
void VX_NonlinearEquation<double>::AssembleResidual(VX_Vector<double>&, VX_Vector<double>&) {}

double VX_NonlinearEquation<double>::ElementResidualWeight() const {
  return analysis->Settings().analysis.theta.theta;
}

// The analysis's own time steps come before the global ones; without either the step is 0.
int VX_NonlinearEquation<double>::CurrentStep() const {
  const TimeSteps* t = analysis && analysis->timeSteps ? analysis->timeSteps : time_steps;
  return t ? t->step : 0;
}

// Undoes what the last Jacobian added to the matrix. The two flags are cleared because a
// factorization or scaling of the old values does not fit the restored ones.
void VX_NonlinearEquation<double>::RestoreStepMatrix() {
  analysis->SetStepMatrix();
  factorized = false;
  scaled = false;
}

// On entry b holds the load of the step and x the starting field; on return x holds the solution.
// In between b is overwritten by residuals and x by corrections, so the load and the iterate are
// kept in vectors of their own.
void VX_NonlinearEquation<double>::Iterate() {
  cg_iteration& cg = *parameters;
  non_linear_iteration& newton = *non_linear_iteration_record;
  VX_Vector<double>& load = *b;
  VX_Vector<double>& dx = *x;
  VX_DomainSymmetricMatrices<double>& A = *DomainMatrix();

  cg.newtonMode = 1;
  *iterate = dx;
  // The part of the residual that does not change with the iterate, gathered once before the loop
  // starts to overwrite b.
  constantLoad->SetAccumulated(false);
  constantLoad->Zero();
  AssembleResidual(*iterate, *constantLoad);
  constantLoad->Add(load);
  // A zero load is solved by the zero field, where the residual of single-valued
  // materials is exactly 0: start there. From the last step's field every solve would
  // be measured against the zero norm of the load, which reports a zero correction, so
  // the iteration would keep that field.
  if (ZeroLoad()) iterate->Zero();

  bool stopped = false;
  for (int i = 0; i < newton.maxIterations; ++i) {
    ++newton.totalIterations;
    RestoreStepMatrix();
    load.SetAccumulated(false);
    // Has to come before the Jacobian is assembled: the product belongs to the step matrix alone,
    // and the material's part of the residual comes from the element loop.
    A.Multiply(*iterate, load, false, -1.0);
    AssembleJacobian(*iterate, A, load);
    load.Add(*constantLoad);
    // Saved before the solve, because the line search needs the residual at the point the
    // correction starts from.
    if (lineSearchState) *lineSearchState->residualVector = load;
    // With DELTA_A 0 the solves are measured against the constant load, set once in the first
    // pass. The solver's initial error is then the size of the Newton residual relative to that
    // load and can serve as the error of the iteration.
    if (i == 0 && newton.deltaA == 0) {
      if (VX_Vector<double>* reference = solver ? solver->referenceVector : nullptr) {
        reference->Copy(*constantLoad);
        reference->SetAccumulated(false);
        reference->Accumulate();
      }
    }

    // A solve that returns before looking at the system (a zero right-hand side or a
    // system without unknowns) leaves these results as set here: an exact zero
    // residual, which ends the iteration instead of reusing the last solve's figures.
    cg.initialError = 0.0;
    cg.finalError = 0.0;
    cg.status = cg_converged;
    dx.Zero();
    SolveICCG(load, dx);

    const double g = newton.relaxation;
    double h = 1.0;
    double step = g;  // the multiple of dx by which the iterate moved
    if (lineSearchState) {
      iterate->AddScaled(dx, 1.0);
      // The line search multiplies by the step matrix, so the Jacobian has to be out of it by now.
      RestoreStepMatrix();
      const double tau = LineSearch();
      // The search leaves the iterate at tau times the correction, and this takes it on to g *
      // tau. With g 0.5 and tau 1.2 it adds -0.6 of the correction, which leaves 0.6.
      if (g != 1.0) iterate->AddScaled(dx, (g - 1.0) * tau);
      h = g * tau;
      step = h;
    } else {
      iterate->AddScaled(dx, g);
    }
    error = newton.deltaA == 0 ? cg.initialError : RelativeChange(dx, step);

    FILE* output = output_stream();
    if (output) {
      std::fprintf(output, "Non_linear iteration No.%5d   error = %13.5e \n", i + 1, error);
    }
    if (deltaBCheck) {
      DeltaBCheck& check = *deltaBCheck;
      // Cleared in each pass, so the stop test sees the figures of this correction only.
      check = DeltaBCheck{};
      int count = 0, element = 0;
      double largest = 0.0;
      VX_AnalysisServices& services = analysis->AnalysisServices();
      services.check_max_delta_B(analysis->MeshSet(), &domain_vector(dx), h, newton.checkB, &count,
                                 &largest, &element);
      check.unsatisfiedCount = count;
      check.maxDeltaB = largest;
      check.elementNumber = element;
      if (output) services.print_max_delta_B(output, count, largest, element);
    }
    // Process 0's test ends the iteration of every process at the same iterate.
    if (i >= 1 && mpi_broadcast_int(StopTest(h) ? 1 : 0, 0) != 0) {
      // The test is made from the second pass on, so one correction alone does not count as
      // convergence.
      stopped = true;
      break;
    }
  }
  // With a limit of one iteration no test is made, so there is nothing to report.
  if (!stopped && newton.maxIterations > 1) ReportIterationLimit();

  // Done once, at the final iterate. A commit inside the loop would make the history depend on the
  // trial fields on the way.
  CommitHysteresisStates(*iterate);
  // The post calculations of the stored steps run after the step loop: they need the
  // states of every output step.
  if (hysteresisStates && analysis &&
      is_output_step(analysis->Settings().analysis.outputSteps, CurrentStep())) {
    if (!analysis->hysteresisHistory) {
      analysis->hysteresisHistory = std::make_unique<VX_HysteresisHistory>();
    }
    // Kept after the commit, so the history holds the states that belong to the solution of this
    // step.
    analysis->hysteresisHistory->Keep(CurrentStep(), *hysteresisStates);
  }
  dx = *iterate;
  if (FILE* output = output_stream()) std::fflush(output);
  if (check_stream) std::fflush(check_stream);
}

void VX_NonlinearEquation<double>::ReportIterationLimit() const {
  const non_linear_iteration& newton = *non_linear_iteration_record;
  char reached[160];
  // Follows the same switch as StopTest, so the message names the criterion that was in force.
  if (newton.checkBStop == 1) {
    std::snprintf(reached, sizeof reached,
                  "the largest change of B of its last iteration is %.5e T, CHECK_B asks "
                  "below %.5e T",
                  deltaBCheck ? deltaBCheck->maxDeltaB : 0.0, std::fabs(newton.checkB));
  } else {
    std::snprintf(reached, sizeof reached,
                  "the error of its last iteration is %.5e, NON_LINERAR_CONV asks below %.5e",
                  error, newton.convergence);
  }
  // The run goes on with the last iterate, so the warning goes where its results are
  // read as well (the terminal and "output"), with what the step reached and what lets
  // the iteration converge.
  char text[1024];
  std::snprintf(text, sizeof text,
                " *** warning *** Newton iteration of step %d ended at its limit of %d "
                "iterations without convergence. \n"
                " *** warning *** The results of step %d are those of its last iterate: %s. "
                "MAT_POINTS 1 (the material at every integration point) lets an iteration "
                "converge that MAT_POINTS 0 sends round a cycle; a RELAXATION below 1 or "
                "LINE_SERACH 1 damps one that oscillates; a larger NO_ITERATIONS (up to 100) "
                "gives a slow one the iterations it needs. \n",
                CurrentStep(), newton.maxIterations, CurrentStep(), reached);
  // Process 0 also writes to the terminal, unless the error log is stderr itself and would show
  // the text twice.
  FILE* terminal = process_rank == 0 && error_log() != stderr ? stderr : nullptr;
  for (FILE* stream : {check_stream, error_log(), output_stream(), terminal}) {
    if (!stream) continue;
    std::fputs(text, stream);
    std::fflush(stream);
  }
}

// Judges the last correction in two ways: by the chosen criterion, when the solve qualifies for
// it, or by a solve that changed nothing. The caller broadcasts the answer of process 0, so
// nothing here may communicate.
bool VX_NonlinearEquation<double>::StopTest(double h) const {
  const cg_iteration& cg = *parameters;
  const non_linear_iteration& newton = *non_linear_iteration_record;
  const double e0 = cg.initialError;
  const double eN = cg.finalError;
  // With DELTA_A 1 each solve is measured against its own right-hand side, so it never
  // reaches the solver's tolerance: the change of the iterate alone decides.
  if (cg.tolerance > eN || cg.status != cg_converged || newton.deltaA != 0) {
    if (newton.checkBStop == 1) {
      // The limit shrinks with the step factor: with h 0.5 and a CHECK_B of 0.01 the largest
      // change has to be below 0.005.
      if (deltaBCheck && h * newton.checkB > deltaBCheck->maxDeltaB) return true;
    } else if (newton.convergence > error) {
      return true;
    }
  }
  // Equal errors before and after mean that the solve did no work on the residual, so further
  // passes would repeat it. A skipped solve, with both set to 0 by Iterate, ends here too.
  return e0 == eN;
}

bool VX_NonlinearEquation<double>::ZeroLoad() const {
  double s = 0.0;
  // A process without a block of its own adds 0 but must still reach both sums below.
  if (const VX_BlockVector<double>* own = domain_vector(*constantLoad).Own()) {
    for (int i = 0; i < own->NumBlocks(); ++i) {
      if (const VX_Vector<double>* block = own->GetBlock(i)) s += block->SquaredNorm();
    }
  }
  // Only processes with hysteresis elements hold states, so the veto of a
  // path-dependent material is decided over all processes too.
  const double pathDependent = global_sum(hysteresisStates ? 1.0 : 0.0);
  // Both sums are formed before the comparison, so no process leaves out one of them by
  // short-circuit evaluation.
  return global_sum(s) == 0.0 && pathDependent == 0.0;
}

double VX_NonlinearEquation<double>::RelativeChange(const VX_Vector<double>& dx,
                                                    double step) const {
  // The iterate has already moved when this is called, so the change is set against the new field:
  // step 0.5, a correction of norm 2 and a field of norm 100 give 0.01.
  const double change = std::fabs(step) * std::sqrt(dx.SquaredNorm());
  const double size = std::sqrt(iterate->SquaredNorm());
  if (size > 0.0) return change / size;
  // A zero field has no size to divide by: a change then counts as 1, no change as 0.
  return change > 0.0 ? 1.0 : 0.0;
}

// Computes the residual at the current iterate and returns its product with the correction. It is
// zero where the residual has no part left along the correction, which is the point the line
// search looks for. The matrix must be the step matrix, without the Jacobian.
double VX_NonlinearEquation<double>::DirectionalResidual(VX_Vector<double>& r) {
  r.SetAccumulated(false);
  DomainMatrix()->Multiply(*iterate, r, false, -1.0);
  r.Add(*constantLoad);
  AddElementResiduals(*iterate, r);
  return x->Dot(r);
}

// Samples the directional residual at three step factors and moves the iterate to the chosen one.
// The caller has already added the full correction, so the iterate stands at factor 1 on entry.
double VX_NonlinearEquation<double>::LineSearch() {
  VX_CHECK(lineSearchState != nullptr);
  LineSearchState& s = *lineSearchState;
  VX_Vector<double>& dx = *x;
  VX_Vector<double>& r = *s.residualVector;
  auto trace = [](double tau, double residual) {
    if (check_stream) std::fprintf(check_stream, "tau= %12.4e  residual= %12.4e\n", tau, residual);
  };

  // Taken first, because the samples below overwrite r with residuals at other points.
  s.r0 = dx.Dot(r);
  trace(0.0, s.r0);
  if (s.r0 == 0.0) {
    // A solve skipped because the residual was already below the tolerance left no
    // correction to search along: nothing to warn about.
    if (parameters->status == cg_not_solved) return 0.0;
    warn(
        " *** warning *** line search of step %d: the correction is orthogonal to the "
        "residual; step factor 0 taken, the full correction kept. \n",
        CurrentStep());
    return 0.0;
  }
  // The iterate is moved by the difference of the factors, from 1 to tau1, then to tau2 and at
  // last to tau, so no copy of the starting field is needed.
  iterate->AddScaled(dx, s.tau1 - 1.0);
  s.r1 = DirectionalResidual(r);
  trace(s.tau1, s.r1);
  iterate->AddScaled(dx, s.tau2 - s.tau1);
  s.r2 = DirectionalResidual(r);
  trace(s.tau2, s.r2);

  const double tau = ChooseStep(s);
  iterate->AddScaled(dx, tau - s.tau2);
  if (check_stream) std::fprintf(check_stream, "searched tau= %12.4e\n\n", tau);
  if (FILE* output = output_stream()) std::fprintf(output, "searched tau= %12.4e\n", tau);
  return tau;
}

double VX_NonlinearEquation<double>::ChooseStep(LineSearchState& s) {
  // Only the course relative to the start matters, so the signs are turned to make r0 positive.
  // LineSearch has already sorted out r0 equal to 0.
  if (s.r0 < 0.0) {
    s.r0 = -s.r0;
    s.r1 = -s.r1;
    s.r2 = -s.r2;
  }
  double tau = 1.0;
  if (s.r1 < 0.0) {
    // A residual that overshoots by more than ten times its start is too steep for a straight line
    // to be trusted, and the full step is kept.
    if (s.r1 < -10.0 * s.r0) {
      tau = 1.0;
    } else {
      // The zero of the straight line between the first two samples: with factors 0 and 1 and
      // residuals 4 and -4 it lies at 0.5. The divisor is negative here, so it cannot be 0.
      tau = s.tau0 - s.r0 * (s.tau1 - s.tau0) / (s.r1 - s.r0);
    }
  } else if (s.r1 < s.r0 && s.r1 > s.r2) {
    // The residual falls but has not reached zero at tau1, so the line through the last two
    // samples is used: factors 1 and 2 with residuals 2 and -2 give 1.5.
    tau = s.tau1 - s.r1 * (s.tau2 - s.tau1) / (s.r2 - s.r1);
  }
  // Bounds the step to 0.1 at least and 2 at most, so an estimate of 3 becomes 2.
  if (tau < 0.1) return 0.1;
  return tau < 2.0 ? tau : 2.0;
}

// Adds the nonlinear elements' part of the residual without touching a matrix. The contributions
// are local to each process, so r must not be summed over the processes yet, while u must already
// hold full values.
void VX_NonlinearEquation<double>::AddElementResiduals(VX_Vector<double>& u, VX_Vector<double>& r) {
  VX_CHECK(!r.Accumulated());
  VX_CHECK(u.Accumulated());
  AddNonlinearElements(u, r, nullptr,
                       analysis->Settings().sourceScaling.region_factor * ElementResidualWeight());
}

// Integrates each element of a nonlinear material at the field u, subtracts its terms from r and,
// when A is given, adds its matrix to A. With a split, the caller chooses whether the elements
// along the sliding surface are skipped or handed over one by one.
void VX_NonlinearEquation<double>::AddNonlinearElements(VX_Vector<double>& u, VX_Vector<double>& r,
                                                        VX_DomainSymmetricMatrices<double>* A,
                                                        double weight, const SlidingSplit* split) {
  auto* meshSetPotentials = dynamic_cast<VX_MeshSetPotentials*>(SystemPotentials());
  VX_CHECK(meshSetPotentials != nullptr);
  VX_MeshPotentials* potentials = meshSetPotentials->OwnMeshPotentials();
  VX_BlockVector<double>* ownU = domain_vector(u).Own();
  VX_BlockVector<double>* ownR = domain_vector(r).Own();
  // A process without a mesh or a block of its own has no elements to add.
  if (!potentials || !ownU || !ownR) return;
  VX_CHECK(analysis && analysis->properties && analysis->properties->solids);
  VX_BlockSymmetricMatrix<double>* ownA = A ? A->GetDomainMatrix(process_rank) : nullptr;
  if (A && !ownA) return;

  const VX_ElementMaterials materials(*analysis->properties->solids);
  const VX_MagneticMaterialTable table = materials.Magnetic();
  VX_Mesh& mesh = *potentials->mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  // In a stator/rotor step the sliding edges follow slide variables, which stand for
  // the unknowns of the slide block.
  VX_SlideRows slideRows;
  const bool sliding = own_slide_rows(slideRows);
  VX_PotentialValues values(*potentials, *ownU, sliding ? &slideRows : nullptr);
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  using PointMatrix = VX_NonlinearMagnetoElementMatrix<VX_MetricSolidRef>;
  using CentreMatrix = VX_NonlinearMagnetoElementMatrix_OnePointEval<VX_MetricSolidRef>;
  // The materials evaluated once per element (MAT_POINTS 0) still evaluate a
  // path-dependent model at every point.
  const VX_SolidProperties& properties = *analysis->properties->solids;
  PointMatrix atPoints(solids.maxEdges, table, &values);
  std::unique_ptr<CentreMatrix> atCentre;
  // The second integrator exists only when the materials are evaluated once per element; a null
  // pointer sends each element to the point-by-point one.
  if (analysis->Settings().analysis.analysis.mat_points != 1) {
    atCentre = std::make_unique<CentreMatrix>(solids.maxEdges, table, &values);
  }
  std::unique_ptr<VX_BlockElementAssembly> assembly;
  if (ownA) assembly = std::make_unique<VX_BlockElementAssembly>(*ownA);
  std::vector<VX_PotentialRef> edgePotentials(static_cast<size_t>(solids.maxEdges));
  std::vector<double> signs(static_cast<size_t>(solids.maxEdges));
  // Opens once per element: timed by the clock that costs no system call.
  StopWatch* others = stop_watch_at(watch_element_matrix_others);

  VX_MetricSolidRef ref(0, &mesh, &metric);
  // A split leaves elements out, and the hysteresis records would then no longer line up with the
  // elements.
  VX_CHECK(!split || !hysteresisStates);
  // The records are read by a running cursor, so each loop has to begin at the first one.
  if (hysteresisStates) hysteresisStates->Rewind();
  const int count = solids.Count();
  for (int e = 0; e < count; ++e) {
    ref.index = e;
    const VX_SolidElement& element = ref.Element();
    VX_CHECK(element.property >= 0 && element.property < table.count);
    const VX_MagneticMaterial* material = table.entries[element.property];
    if (!material || material->IsLinear()) continue;
    const bool slidingElement = sliding && (element.flags & VX_SolidElement::SlidingMark);
    if (split) {
      const bool along = (element.flags & VX_SolidElement::SlidingMark) != 0;
      // Elements along the surface are left out when the split says skip, the others when it has a
      // receiver, so a receiver gets elements along the surface only.
      if (along ? split->skip : static_cast<bool>(split->into)) continue;
    }
    const VX_MagneticProperty* model = properties[element.property]->model.get();
    // A path-dependent model keeps one state per integration point, so it goes to the point
    // integrator even when the other materials are evaluated once per element.
    PointMatrix* K = atCentre && !(model && model->PathDependent()) ? atCentre.get() : &atPoints;
    ref.BindMetric();
    K->Integrate(ref);

    if (others) others->StartShort();
    K->Scale(weight);
    const int edges = ref.Type()->num_edges;
    for (int i = 0; i < edges; ++i) {
      edgePotentials[static_cast<size_t>(i)] = potentials->EdgePotential(ref.EdgeIndex(i));
      signs[static_cast<size_t>(i)] = ref.EdgeSign(i);
    }
    // These pairs need the slide block's rows, so they bypass the ordinary assembly.
    if (slidingElement && ownA) {
      add_sliding_element_pairs(*ownA, slideRows, edges, edgePotentials.data(), signs.data(),
                                K->GetData());
    } else if (assembly) {
      assembly->AddSymmetric(edges, edgePotentials.data(), signs.data(), K->GetData());
    }
    const double* q = K->ResidualVector()->GetData();
    if (split && split->into) {
      double* to = split->into(e);
      VX_CHECK(to != nullptr);
      // The receiver gets the values in the element's own edge order, without the edge signs, and
      // r is left alone.
      for (int i = 0; i < edges; ++i) to[i] = q[i];
      if (others) others->StopShort();
      continue;
    }
    for (int i = 0; i < edges; ++i) {
      int n = 0;
      const VARIABLE* v = edgePotentials[static_cast<size_t>(i)].Variables(n);
      // The sign turns the value from the element's edge direction to that of the shared edge.
      const double f = q[i] * signs[static_cast<size_t>(i)];
      for (int k = 0; k < n; ++k) {
        const int row = slidingElement ? slideRows.RowOf(v[k]) : v[k].position;
        // An edge potential can be a combination of several unknowns, and each takes its share by
        // its coefficient: q 2 with sign -1 and coefficient 1 adds 2 to its row. A negative row
        // has no place in the vector and is passed over.
        if (row >= 0) ownR->At(row) -= f * v[k].coefficient;
      }
    }
    if (others) others->StopShort();
  }
  // Every element loop walks all the records in their order.
  VX_CHECK(!hysteresisStates || hysteresisStates->cursor == hysteresisStates->states.size());
}
