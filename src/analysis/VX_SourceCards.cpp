/*
 * Connects the phases of a run with its field sources: it reads the source, time-function and
 * motion cards, refuses or warns of unsuitable models, and sets the sources' loads and values for
 * each time. The cards build on each other in that order, since the time functions are checked
 * against the sources already read and the motions take input that the time-function reader was
 * given. Load vectors pass through a file from the phase that forms them to the one that solves.
 * Many of the functions reach the sources through the global current_analysis and do nothing when
 * it has none.
 */
#include "analysis/VX_SourceCards.h"

#include <cstdio>
#include <string>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "post/VX_CoilFluxDensity.h"
#include "prop/VX_PropertiesSet.h"
#include "source/circuit/VX_Circuit.h"
#include "source/circuit/VX_CircuitPotentials.h"
#include "source/circuit/VX_Network.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"
#include "source/regional/VX_PHICOIL.h"
#include "source/surface/VX_SurfaceSources.h"

// Gathers the settings that the sources need into one structure. Some members point into run (the
// mesh conversion, deformed mesh, frequency and geometry), so run must outlive the result. The
// pointers through which card readers write settings are not set here; read_field_source_cards
// adds them.
SourceAnalysis source_analysis(const VX_Settings& run) {
  const AnalysisOptions& options = run.analysis.analysis;
  SourceAnalysis settings;
  settings.refine = run.mesh.refineLevel;
  settings.inputMeshFile = run.mesh.inputMeshFile;
  settings.meshUnit = run.mesh.meshUnit;
  settings.domains = run.mesh.noMeshes;
  settings.divisionMethod = run.mesh.divisionMethod;
  settings.meshConversion = &run.meshConversion;
  settings.deformedMesh = &run.deformedMesh;
  settings.regularization = options.regularization_on != 0;
  const VX_AnalysisType& type = run.analysisType;
  settings.electric = type.electricKind != 0;
  // Stands for DISPLACEMENT 1 alone: DISPLACEMENT 2 goes into rotorStator below, and 3 sets
  // neither of the two.
  settings.displacement = type.displacement1 != 0;
  settings.staticAnalysis = type.staticKind != 0;
  settings.release = run.analysis.inputRelease;
  settings.ac = type.ac != 0;
  settings.transient = type.transient != 0;
  settings.rotorStator = type.displacement2 != 0;
  settings.frequency = &run.analysis.ac;
  // Without an iteration record the tolerance and the scaling keep the defaults of the structure.
  if (cg_iteration_record) {
    settings.iccgConvergence = cg_iteration_record->tolerance;
    settings.scaling = cg_iteration_record->scaling;
  }
  settings.aSourceMethod = options.a_source_method;
  settings.regularizationDiagnostics = options.regularization_second != 0;
  settings.farBoundaryCondition = run.boundary.far_boundary_condition;
  // Just the value 1 switches this on, whereas the regularisation options above take any value but
  // 0.
  settings.calculateInductances = options.calc_ind == 1;
  settings.regionFactor = run.sourceScaling.region_factor;
  settings.edgeOnlyOption = run.potential.edge_only_option;
  settings.geometry = &run.geometry;
  return settings;
}

void read_field_source_cards(VX_Analysis* analysis, VX_TextFile* input) {
  // Made before the input is tested, so that the analysis has a set of sources, if an empty one,
  // even when the block is missing. A set from before is deleted.
  analysis->fieldSources.reset(new VX_FieldSources(*analysis->Services().regularizationFacets));
  VX_Settings& run = analysis->Settings();
  if (input_ends_before(input, "SOURCE block", "no field sources")) {
    // A run without sources writes "SOURCE" and "END"; an input that ends here was cut.
    if (run.inputEnd.need == VX_InputEnd::Need::none) {
      // The stop is recorded with the kind of run that needs the cards and is not made here. The
      // test above keeps the first cut that was found, so a later block does not replace its
      // message.
      run.inputEnd.need = VX_InputEnd::Need::matrices;
      run.inputEnd.stop = input_insufficient_text(
          input, "*SOURCE *\n",
          "a run that makes its system matrices needs (a run without field sources writes "
          "the SOURCE block as \"SOURCE\" and \"END\")");
    }
    return;
  }
  SourceAnalysis settings = source_analysis(run);
  // The settings that the card readers of the block write.
  settings.coil = &run.coil;
  settings.sourceScaling = &run.sourceScaling;
  settings.potential = &run.potential;
  analysis->fieldSources->Read(input, settings);
}

namespace {

// The first source that asks for a time function: "the TIME_ID n of MAGNET SERIES_NO m",
// or empty when none does.
std::string first_time_function_asker() {
  // Looks at the sources of the current analysis, so these must have been read before the time
  // functions.
  if (!current_analysis || !current_analysis->fieldSources) return {};
  const VX_FieldSources& sources = *current_analysis->fieldSources;
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    // TIME_ID 0 means that the source names no function.
    if (!source->TakesTimeFunction() || source->TIME_ID == 0) continue;
    // A type code other than the three listed is reported as EPOTSUF.
    const int code = source->typeCode;
    const char* kind = code == coil_source     ? "COIL"
                       : code == magnet_source ? "MAGNET"
                       : code == sufcur_source ? "SUFCUR"
                                               : "EPOTSUF";
    return "the TIME_ID " + std::to_string(source->TIME_ID) + " of " + kind + " SERIES_NO " +
           std::to_string(source->ID);
  }
  return {};
}

}  // namespace

void read_time_evolution_cards(VX_TextFile* input, VX_Settings& run) {
  if (input_ends_before(input, "time-function cards", "skipped")) {
    // Without time functions every source keeps amplitude 1; a source that names one
    // was cut from its function.
    const std::string asker = first_time_function_asker();
    // Both conditions matter: an input cut before the time functions is fine when no source names
    // one, and a need recorded by an earlier block keeps its own message.
    if (!asker.empty() && run.inputEnd.need == VX_InputEnd::Need::none) {
      run.inputEnd.need = VX_InputEnd::Need::always;
      run.inputEnd.stop = input_insufficient_text(input, "* NO_DATA *\n",
                                                  "begins the time functions that " + asker +
                                                      " asks for");
    }
    return;
  }
  TimeFunctionContext context;
  context.ac = run.analysisType.ac != 0;
  context.motion = run.analysisType.anyMotion != 0;
  context.frequency = &run.analysis.ac;
  context.release = run.analysis.inputRelease;
  // Handed over by address; read_motion_cards later takes the same member of run into its own
  // context, so the time functions must be read before the motions.
  context.mechanicalSystemInput = &run.mechanicalSystemInput;
  time_evolutions.Read(input, context);
  // Functions driven by the circuit simulator take its result table at once, so that
  // every step sees the simulator's values.
  if (psim_function_count != 0) read_psim_results();
}

namespace {

// Every motion's values at the initial time and at every step time of the table are
// checked before anything is formed, so a motion that runs away stops at input.
void check_motions_at_steps() {
  if (!time_steps) return;
  // A copy is stepped through, so the run's own table keeps its place.
  TimeSteps steps = *time_steps;
  steps.Reset();
  check_motions_at(steps.time);
  // Without step groups there is just the initial time, which has been checked by now.
  if (steps.groups.empty()) return;
  while (steps.Advance()) check_motions_at(steps.time);
}

// A source's load is formed once, on the mesh as read, and a deformable region changes
// its elements' shape at every step, so a source region may be rigid or fixed but not
// deformable: such a run is refused at input.
void refuse_sources_in_deformable_materials() {
  // Any missing part, be it the sources, the properties or the solids, leaves nothing to compare.
  if (!current_analysis || !current_analysis->fieldSources || !current_properties ||
      !current_properties->solids) {
    return;
  }
  const VX_FieldSources& sources = *current_analysis->fieldSources;
  VX_SolidProperties& materials = *current_properties->solids;
  for (int m = 0; m < materials.Count(); ++m) {
    VX_MagneticSolidProperty* material = materials[m];
    // A bit test, since solidFlags can carry other flags beside this one.
    if (!(material->solidFlags & deformable_flag)) continue;
    for (int i = 0; i < sources.Count(); ++i) {
      VX_FieldSource* source = sources.Source(i);
      // Each deformable material is held against each source, and the first pair that matches
      // stops the run. A material that no source uses as its region may deform.
      if (!source->FindRegion(material)) continue;
      // Types outside the four listed are called just "source" in the message.
      const char* kind = source->typeCode == magnet_source     ? "MAGNET"
                         : source->typeCode == elmcur_source   ? "ELMCUR"
                         : source->typeCode == sdefcoil_source ? "SDEFCOIL"
                         : source->typeCode == phicoil_source  ? "PHICOIL"
                                                               : "source";
      stop_runf(1, StopLog::errors_and_check,
                "**** MAT_ID %d is deformable (DEFORM_MAT_IDS of DISPLACEMENT 3) and is the "
                "region of %s SERIES_NO %d: a source's load is formed on the mesh as read, not "
                "at each step's shape, so a source region must be rigid or fixed. Job stops. "
                "****\n",
                material->id, kind, source->ID);
    }
  }
}

}  // namespace

// Reads the motions, then judges them: first their values over the time table, then whether the
// kind of analysis and the sources allow a deforming mesh. The sources and the time table must be
// in place by then, because both checks return quietly without them.
void read_motion_cards(VX_TextFile* input, const VX_MeshSettings& mesh, VX_Settings& run) {
  const VX_AnalysisType& type = run.analysisType;
  VX_MotionContext context;
  context.release = run.analysis.inputRelease;
  context.ac = type.ac != 0;
  // Turns the three flags into the card's number; the first that is set decides, as in
  // solution_stamp.
  context.displacement = type.displacement1   ? 1
                         : type.displacement2 ? 2
                         : type.displacement3 ? 3
                                              : 0;
  context.noMeshes = mesh.noMeshes;
  context.motionInput = run.mechanicalSystemInput;
  context.deformedMesh = &run.deformedMesh;
  read_motions(input, context);
  check_motions_at_steps();
  if (type.displacement3) refuse_sources_in_deformable_materials();
  // One of the three flags is enough to refuse the run, so DISPLACEMENT 3 passes for a
  // magnetostatic analysis.
  if (type.displacement3 && (type.ac || type.transient || type.electricKind)) {
    stop_runf(1, StopLog::errors_and_check,
              "**** DISPLACEMENT 3 (mesh deformation) is solved in magnetostatic runs only: "
              "this program does not solve the motional terms (the eddy currents) of a "
              "deforming region, which an AC, transient or electrostatic run would need. Deform "
              "the mesh in a magnetostatic run (STATIC 1), or move rigid parts with DISPLACEMENT "
              "1 or 2. Job stops. ****\n");
  }
}

// A step of its own because the sources are read before the time functions they name; it has to
// wait until both are there.
void bind_field_source_time_evolutions(VX_Analysis* analysis) {
  if (analysis->fieldSources) analysis->fieldSources->BindTimeEvolutions();
}

bool field_source_network_exists() {
  return current_analysis && current_analysis->fieldSources &&
         current_analysis->fieldSources->network;
}

// The caller must have asked field_source_network_exists first, since a missing network fails the
// check here.
void make_field_source_network_structure() {
  VX_CHECK(field_source_network_exists());
  // Without a print-out file the network gets a null stream.
  current_analysis->fieldSources->network->MakeStructure(ffile_print_out ? ffile_print_out->Stream()
                                                                         : nullptr);
}

void mark_field_source_materials() {
  VX_Analysis* analysis = current_analysis;
  if (!analysis || !analysis->fieldSources || !analysis->properties) return;
  if (analysis->properties->solids) {
    // Refusal goes before marking, so the regions are judged before this call has marked any
    // material.
    analysis->fieldSources->RefuseMagneticCoilRegions(*analysis->properties->solids);
    analysis->fieldSources->MarkMaterials(*analysis->properties->solids);
  }
}

// Warns of each coil that lies in a reduced-potential region while the regularisation is off; the
// run goes on.
void warn_unregularized_coils(VX_Analysis* analysis) {
  if (!analysis->fieldSources || !analysis->properties || !analysis->properties->solids) return;
  if (analysis->Settings().analysis.analysis.regularization_on) return;
  const VX_SolidProperties& materials = *analysis->properties->solids;
  const VX_FieldSources& sources = *analysis->fieldSources;
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode != coil_source) continue;
    // A coil counts as lying in a reduced region when some solid material carries its potential
    // number. With materials of numbers 1, 1 and 2, a coil of number 2 is warned of and a coil of
    // number 3 is not.
    const int k = source->PotentialNumber();
    bool reduced = false;
    for (int m = 0; m < materials.Count() && !reduced; ++m) reduced = materials[m]->Potential() == k;
    if (!reduced) continue;
    // Without the regularisation the coil's source potentials leave a singular load on
    // the reduced region's interface, and the solver stalls far above its tolerance.
    char message[320];
    std::snprintf(message, sizeof message,
                  "**** Warning: COIL SERIES_NO %d lies in reduced-potential region No.%d "
                  "and REGULARIZATION is 0: such a model needs the regularisation "
                  "(REGULARIZATION 1 or 2) for its solution to converge. ****\n",
                  source->ID, k);
    // The terminal gets the text from process 0 alone, so it appears there once, while the two
    // files get it from each process that has them open. Flushing brings it out before a long
    // solve begins.
    for (FILE* stream : {process_rank == 0 ? stderr : nullptr, stderr_stream, check_stream}) {
      if (!stream) continue;
      std::fputs(message, stream);
      std::fflush(stream);
    }
  }
}

void tie_field_source_cut_surfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials) {
  if (current_analysis && current_analysis->fieldSources) {
    current_analysis->fieldSources->TieCutSurfaces(mesh, potentials);
  }
}

// Null sources mean nothing to do, but with sources the potentials must not be null, as they are
// used unchecked.
void make_field_source_load_vectors(VX_FieldSources* sources, VX_MeshSetPotentials* potentials,
                                    const VX_Settings& settings) {
  if (!sources) return;
  // The surface sources' own unknowns, now that the unknowns of the mesh set are
  // numbered.
  sources->AssignPotentials(potentials->OwnMeshPotentials());
  sources->MakeLoadVectors(potentials->meshSet, potentials->OwnMeshPotentials(),
                           source_analysis(settings));
}

// Null tells the caller that no circuit adds unknowns, be it for want of sources, of a circuit or
// of the circuit's potentials. Otherwise the caller owns a new part that carries the circuit's
// vector and matrix profiles.
std::unique_ptr<VX_SystemPotentials> field_source_unknowns(VX_FieldSources* sources) {
  const VX_CircuitPotentials* circuit =
      sources && sources->circuit ? sources->circuit->potentials.get() : nullptr;
  if (!circuit) return nullptr;
  // The global potentials take the circuit unknowns' profiles and lists; the circuit
  // keeps its potentials for the right-hand sides and the currents.
  auto part = std::make_unique<VX_SystemPotentials>();
  part->domainVectorProfile = circuit->domainVectorProfile;
  part->domainMatrixProfile = circuit->domainMatrixProfile;
  part->vectorPutGetProfiles = circuit->vectorPutGetProfiles;
  part->matrixPutGetProfiles = circuit->matrixPutGetProfiles;
  return part;
}

void print_field_source_interface_potentials(VX_FieldSources* sources, VX_TextFile* file) {
  if (sources && sources->sourcePotentials)
    sources->sourcePotentials->PrintInterfacePotentials(file);
}

// Brings the sources to time t in a fixed order: first the currents or amplitudes, then the coils'
// flux linkages and the surface current results, and last the source vectors, which are updated
// when the values of t are set.
void set_field_source_time(double t, const VX_AnalysisType& type) {
  VX_CHECK(current_analysis != nullptr);
  VX_FieldSources* sources = current_analysis->fieldSources.get();
  if (!sources) return;
  // With a circuit, SetCurrents takes the place of SetTime. It gets the solution and its
  // derivative as plain pointers, which are null as long as the analysis holds none.
  if (sources->circuit) {
    // The series' loads on sliding edges take their values through the own domain's
    // potentials, whose sliding edges hold the slide state of the step read back.
    VX_MeshSetPotentials* potentials = current_analysis->MeshSetPotentials();
    sources->circuit->SetCurrents(t, *sources, current_analysis->solution.get(),
                                  current_analysis->solutionDerivative.get(), type.staticKind != 0,
                                  potentials ? potentials->OwnMeshPotentials() : nullptr,
                                  &current_analysis->solutionSteps);
  } else {
    sources->SetTime(t);
  }
  // Flux linkages need a solved field, so they are left out until there is a solution. A static
  // run passes no derivative even if one is stored.
  if (const VX_DomainVectors<double>* solution = current_analysis->solution.get()) {
    VX_MeshSetPotentials* potentials = current_analysis->MeshSetPotentials();
    sources->SetCoilFluxLinkages(
        t, *solution, type.staticKind != 0 ? nullptr : current_analysis->solutionDerivative.get(),
        potentials ? potentials->OwnMeshPotentials() : nullptr, &current_analysis->solutionSteps);
  }
  set_surface_current_results(*sources, current_analysis->solutionDerivative.get());
  sources->UpdateSourceVectors();
}

// Concerns runs with a circuit and does nothing for others. The stored solution comes as a
// reference, so the step has to be read back before this call.
void take_stored_circuit_step(double t, bool start, const VX_DomainVectors<double>& solution) {
  VX_CHECK(current_analysis != nullptr);
  VX_FieldSources* sources = current_analysis->fieldSources.get();
  if (!sources || !sources->circuit) return;
  VX_MeshSetPotentials* potentials = current_analysis->MeshSetPotentials();
  sources->circuit->TakeStoredStep(t, start, *sources, solution,
                                   potentials ? potentials->OwnMeshPotentials() : nullptr,
                                   current_analysis->Settings().analysis.theta.theta_network);
}

void write_field_source_load_vectors(int unknowns, const VX_Settings& settings) {
  VX_CHECK(current_analysis && ffile_load_vector);
  // Stands in when the analysis has no sources, so that the file is written all the same;
  // read_field_source_load_vectors opens it without asking whether there were any.
  const VX_FieldSources empty;
  const VX_FieldSources* sources =
      current_analysis->fieldSources ? current_analysis->fieldSources.get() : &empty;
  ffile_load_vector->Open("w");
  sources->WriteLoadVectors(ffile_load_vector, unknowns, source_analysis(settings));
  ffile_load_vector->Close();
}

void read_field_source_load_vectors(const VX_Settings& settings) {
  VX_CHECK(current_analysis && ffile_load_vector);
  // Reading needs a set to read into, so an analysis that has none gets an empty one.
  if (!current_analysis->fieldSources) {
    current_analysis->fieldSources.reset(
        new VX_FieldSources(*current_analysis->Services().regularizationFacets));
  }
  ffile_load_vector->Open("r");
  current_analysis->fieldSources->ReadLoadVectors(ffile_load_vector, source_analysis(settings));
  ffile_load_vector->Close();
}

namespace {

// The current analysis's field sources, or null.
VX_FieldSources* run_field_sources() {
  // The pointer is lent: the analysis keeps ownership, and callers must test for null.
  return current_analysis ? current_analysis->fieldSources.get() : nullptr;
}

// Whether the sources hold a coil; with freeOnly, a coil that no circuit drives.
bool has_coil(const VX_FieldSources& sources, bool freeOnly) {
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    // A coil driven by a circuit is passed over when freeOnly is set, and the search goes on to
    // the next source.
    if (source->typeCode == coil_source && !(freeOnly && source->inCircuit)) return true;
  }
  return false;
}

}  // namespace

namespace {

// Collective: warns on the terminal, in "stderr" and in "check" of every field source
// whose load vector is zero on every process. Such a source drives no unknown, so
// whatever its amplitude it adds nothing to the load, and a run of such sources writes
// a zero field. Moving sources make their loads at every step and are not judged here.
void warn_sources_without_load(const VX_FieldSources& sources, const VX_Settings& settings) {
  if (settings.analysisType.displacement1) return;
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    // Squares cannot cancel each other, neither between blocks nor between processes, so the sum
    // tells a zero load from one whose entries add up to zero: entries 1 and -1 give 2.
    double own = 0.0;
    const VX_BlockVector<double>* blocks = source->loadVector ? source->loadVector->Own() : nullptr;
    for (int b = 0; blocks && b < blocks->NumBlocks(); ++b) {
      if (const VX_Vector<double>* block = blocks->GetBlock(b)) own += block->SquaredNorm();
    }
    // The sum is collective and is skipped for a source without a load vector. The processes must
    // therefore agree on which sources have one, or some would wait in the sum.
    if (!source->loadVector || global_sum(own) != 0.0) continue;
    char message[400];
    std::snprintf(message, sizeof message,
                  "**** Warning: the load vector of field source SERIES_NO %d is zero, so "
                  "the source adds no field whatever its amplitude (a zero magnetisation, a "
                  "region whose every unknown is fixed, or a mesh file cut short). ****\n",
                  source->ID);
    for (FILE* stream : {process_rank == 0 ? stderr : nullptr, stderr_stream, check_stream}) {
      if (!stream) continue;
      std::fputs(message, stream);
      std::fflush(stream);
    }
  }
}

}  // namespace

void prepare_field_sources(VX_MeshSet*, const VX_Settings& settings) {
  // Comes first because it fills the load vectors that the warning below judges, and creates the
  // set of sources if there is none.
  read_field_source_load_vectors(settings);
  VX_FieldSources* sources = run_field_sources();
  if (sources) warn_sources_without_load(*sources, settings);
  if (!sources || settings.mesh.totalReducedOption) return;
  // Moving coils make their loads at every step through the regularisations that the
  // load-vector phase kept for them.
  const bool moving = settings.analysisType.displacement1 != 0;
  // In a run without motion a coil counts if no circuit drives it; with DISPLACEMENT 1 any coil
  // does. A model whose single coil is in a circuit thus returns here when it is fixed and goes on
  // when it moves.
  if (!has_coil(*sources, !moving)) return;
  if (settings.analysis.analysis.reduced_everywhere_option) return;
  if (sources->sourcePotentials) sources->sourcePotentials->SetEquations();
}

// To be called for each step of a DISPLACEMENT 1 run; for other runs the load vectors that were
// read from the file stay as they are.
void move_field_sources(double t, const VX_Settings& settings) {
  VX_FieldSources* sources = run_field_sources();
  if (!sources || !settings.analysisType.displacement1) return;
  // The motions go to time t first, because the load vectors are then made for the positions they
  // give.
  update_motions(t);
  VX_MeshSetPotentials* potentials = current_analysis->MeshSetPotentials();
  sources->MakeMovingLoadVectors(t, potentials ? potentials->OwnMeshPotentials() : nullptr,
                                 source_analysis(settings));
}

// The condition must stay the same as in read_step_field_sources: a record holds these values just
// when DISPLACEMENT 1 is set, and a reader that judged otherwise would lose its place in the file.
void write_step_field_sources(VX_BinaryFile* file, const VX_AnalysisType& type) {
  VX_FieldSources* sources = run_field_sources();
  if (sources && type.displacement1) sources->WriteStepValues(*file);
}

// True also when the record holds no such values; false means that the values were due and could
// not be read.
bool read_step_field_sources(VX_BinaryFile* file, const VX_AnalysisType& type) {
  VX_FieldSources* sources = run_field_sources();
  return !sources || !type.displacement1 || sources->ReadStepValues(*file);
}

// Coils alone are judged, and the first that cannot follow its motion stops the run. A coil
// outside any circuit passes in an analysis that is not AC.
void refuse_unprovided_moving_coils(const VX_Analysis* analysis) {
  const VX_AnalysisType& type = analysis->AnalysisType();
  if (!type.displacement1 || !analysis->fieldSources) return;
  const VX_FieldSources& sources = *analysis->fieldSources;
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode != coil_source) continue;
    const char* reason = nullptr;
    // Asked before the circuit, so a coil to which both apply is refused for the AC analysis.
    if (type.ac) {
      reason = "an AC analysis solves for phasors, which hold the coil at one position";
    } else if (source->inCircuit) {
      reason =
          "the circuit takes the coil's inductances and source values once, at its rest "
          "position";
    }
    if (!reason) continue;
    stop_runf(1, StopLog::errors_and_check,
              "**** COIL SERIES_NO %d cannot move (DISPLACEMENT 1): %s. Job stops. ****\n",
              source->ID, reason);
  }
}

void refuse_phicoils_without_input_face(const VX_Analysis* analysis, const VX_MeshSet& meshSet) {
  if (!analysis->fieldSources) return;
  const VX_FieldSources& sources = *analysis->fieldSources;
  for (int i = 0; i < sources.Count(); ++i) {
    if (sources.Source(i)->typeCode != phicoil_source) continue;
    // The type code tested above is what makes this cast valid.
    static_cast<const VX_PHICOIL*>(sources.Source(i))->RefuseMissingInputFaces(meshSet);
  }
}

void prepare_output_sources(VX_MeshSet*) {
  if (VX_FieldSources* sources = run_field_sources()) sources->MakeSourceVectors();
}

// Null without sources or without source potentials; the object remains the property of the
// sources.
VX_ASourcePotentials* run_coil_source_potentials() {
  VX_FieldSources* sources = run_field_sources();
  return sources ? sources->sourcePotentials.get() : nullptr;
}

// Stands where the class is fully defined: deleting through a mere forward declaration would not
// run its destructor.
void delete_field_sources(VX_FieldSources* sources) { delete sources; }

namespace {

// The coils of the current analysis's field sources, in source order.
class RunCoilFieldAccess : public VX_CoilFieldAccess {
 public:
  // Keeps a reference to type, so the analysis type must outlive this object.
  explicit RunCoilFieldAccess(const VX_AnalysisType& type) : type(type) {}
  // Counted anew at each call, so the number follows the sources that the current analysis holds
  // at that moment. Valid coil indices run from 0 to one less than this count, and other kinds of
  // source are left out of it.
  int Count() const override {
    const VX_FieldSources* sources = Sources();
    int n = 0;
    for (int i = 0; sources && i < sources->Count(); ++i) {
      if (sources->Source(i)->typeCode == coil_source) ++n;
    }
    return n;
  }
  int PotentialNumber(int coil) const override { return Coil(coil)->PotentialNumber(); }
  double Amplitude(int coil) const override { return Coil(coil)->amplitude; }
  // Writes three values, so B needs room for them. No amplitude is applied at this place;
  // Amplitude hands it out separately.
  void FluxDensityAt(int coil, const VX_3dPoint& point, double* B) const override {
    const VX_3dVector b = Coil(coil)->FluxDensityAt(point);
    B[0] = b.x;
    B[1] = b.y;
    B[2] = b.z;
  }
  // Means DISPLACEMENT 1 alone; a sliding or deforming mesh does not count as moving here.
  bool Moving() const override { return type.displacement1 != 0; }
  bool ConductorMayMeet(int coil, const VX_3dPoint& low, const VX_3dPoint& high) const override {
    return Coil(coil)->ConductorMayMeet({low, high});
  }
  // Takes the whole set of sources and leaves the choice among them to source_A_on_edge, while
  // RegionSourceAOnEdge below picks the coils itself.
  double SourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge) const override {
    const VX_FieldSources* sources = Sources();
    return sources ? source_A_on_edge(*sources, mesh, edge) : 0.0;
  }
  double RegionSourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge, int number) const override {
    const VX_FieldSources* sources = Sources();
    // One integration rule for lines serves all coils of the sum; the table must hold it, even if
    // no coil turns out to match.
    const GaussRule* rule = integration_rule_table[kLineShape];
    VX_CHECK(rule != nullptr);
    // Adds up the coils of the given potential number, each times its amplitude. Amplitudes 2 and
    // 3 with edge values 0.5 and 0.1 give 1.0 + 0.3 = 1.3; without a matching coil the result is
    // 0.
    double sum = 0.0;
    for (int i = 0; sources && i < sources->Count(); ++i) {
      const VX_FieldSource* source = sources->Source(i);
      if (source->typeCode != coil_source) continue;
      const VX_COIL& coil = *static_cast<const VX_COIL*>(source);
      if (coil.PotentialNumber() == number)
        sum += coil.amplitude * coil_A_on_edge(coil, mesh, edge, *rule);
    }
    return sum;
  }

 private:
  // Looked up at each call and not stored, so that no pointer outlives a change of the current
  // analysis or its sources.
  static const VX_FieldSources* Sources() {
    return current_analysis ? current_analysis->fieldSources.get() : nullptr;
  }
  // The coil-th coil of the sources.
  static const VX_COIL* Coil(int coil) {
    const VX_FieldSources* sources = Sources();
    VX_CHECK(sources);
    for (int i = 0; i < sources->Count(); ++i) {
      const VX_FieldSource* source = sources->Source(i);
      if (source->typeCode != coil_source) continue;
      // Counts the index down over the coils. With a coil, a magnet and a coil, index 1 drops to 0
      // at the first, skips the magnet and returns the third source.
      if (coil-- == 0) return static_cast<const VX_COIL*>(source);
    }
    // Reached by an index that is negative or not below Count, as the countdown then does not meet
    // 0 at a coil.
    VX_CHECK_FAILED("coil index in [0, Count())");
  }

  const VX_AnalysisType& type;  // the run's analysis kind
};

}  // namespace

// The caller owns the object, but not the type it refers to, nor the sources, which are those
// current at each call.
std::unique_ptr<VX_CoilFieldAccess> new_run_coil_field_access(const VX_AnalysisType& type) {
  return std::make_unique<RunCoilFieldAccess>(type);
}
