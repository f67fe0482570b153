/*
 * Drives one analysis through its phases: preprocessing fills the mesh set from the mesh data
 * file, then come the system matrices, the time loop and the post-processing. Options switch the
 * phases on and off, and a later phase can take the potentials, load vectors or solution of an
 * earlier run from files instead. UseServices must come first, since the phases, the settings and
 * the release of the owned objects go through the services it stores. The base class fixes the
 * order of the steps, while derived analyses supply the matrices, the steps and the output.
 * Process-wide pointers to the current analysis, its stop-watches and its time steps are shared
 * with other code, so the destructor clears those that still point to its own objects.
 */
#include "analysis/VX_Analysis.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/VX_AnalysisCards.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_SourceCards.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/stress/VX_StressAnalysis.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_File.h"
#include "io/VX_FrameHash.h"
#include "io/VX_FramedFile.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "postfile/VX_PostCalculation.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_HysteresisModel.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"
#include "source/motion/VX_DynamicMotion.h"

// Not an owner: whoever creates the analysis sets it, and the destructor of that analysis resets
// it to null.
VX_Analysis* current_analysis = nullptr;

namespace {

// The hash (VX_FrameHash) of the file's bytes from offset `from` up to where its stream
// stands; 0 when `from` is not before it or the bytes cannot be read again.
uint64_t hash_up_to_position(VX_BinaryFile& file, int64_t from) {
  FILE* stream = file.Stream();
  // The end must be taken before the fseek below moves the stream. On success exactly end - from
  // bytes are read, so the stream stands at its old position again; after a failed read it does
  // not.
  const int64_t end = stream ? std::ftell(stream) : -1;
  if (from < 0 || end <= from || std::fseek(stream, static_cast<long>(from), SEEK_SET) != 0) {
    return 0;
  }
  VX_FrameHash hash;
  // The range is read in pieces of at most 1 MiB, so memory stays bounded for large meshes: 2.5
  // MiB are hashed as 1, 1 and 0.5 MiB.
  std::vector<unsigned char> buffer(size_t{1} << 20);
  for (int64_t left = end - from; left > 0;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
    // A short read gives up the whole hash instead of returning that of a part, which would look
    // like a valid value for other contents.
    if (std::fread(buffer.data(), 1, want, stream) != want) return 0;
    hash.Add(buffer.data(), want);
    left -= static_cast<int64_t>(want);
  }
  return hash.Value();
}

// A position without a registered watch is passed over, so timing can never stop a run.
void start_watch(int position) {
  if (StopWatch* watch = stop_watch_at(position)) watch->Start();
}

void stop_watch(int position) {
  if (StopWatch* watch = stop_watch_at(position)) watch->Stop();
}

// Reloads the solution potentials stored by an earlier run in "potentials".
void reload_potentials(VX_AnalysisServices& services, VX_MeshSet* meshSet) {
  // The file object must exist already; it is opened and closed here, so each call reads from the
  // beginning.
  VX_CHECK(ffile_potentials != nullptr);
  ffile_potentials->Open("r");
  services.read_potentials(ffile_potentials, meshSet);
  ffile_potentials->Close();
}

// The nodal forces leave out the force of a gap element (the field of the solids on both
// sides of its facet), so a model with gap elements would get wrong ones. The count is
// known once the meshes are read, before any matrix is formed; it is the sum over the
// processes, so all refuse in step and end together.
void refuse_nodal_forces_with_gap_elements(const VX_MeshSet& meshSet, const VX_Settings& settings) {
  const PostOutputOptions& output = settings.analysis.output;
  // Calculating nodal forces is enough by itself, but the request to write them counts only when
  // the post data file is on, since otherwise nothing would be written.
  const bool nodalForces = output.calc_force_nodal != 0 ||
                           (output.force_nodal != 0 && settings.postFileOut.post_data_file != 0);
  if (settings.analysis.analysis.post_processing == 0 || !nodalForces ||
      meshSet.gapElementTotal == 0) {
    return;
  }
  stop_run_together(
      1, StopLog::errors_and_check,
      "**** Nodal forces of a model with gap elements are not available. The nodal forces "
      "leave out the force on a gap element (the field of the solids on both sides of its "
      "facet), so every force near a gap would be wrong: set FORCE_NODAL 0 on the print and "
      "file cards, or mesh the gap with solid elements. Job stops. ****\n");
}

}  // namespace

// The watches are made here, before any services are known, because Preprocessing starts timing at
// once and stop_watch_at would otherwise find none of this analysis.
VX_Analysis::VX_Analysis() { CreateStopWatches(); }

// Only the pointer to `run` is kept, so `run` must outlive this analysis. The deleters get their
// own copy of the analysis services and must have it before the members own anything: a deleter
// without services fails its check. Empty members are harmless, because unique_ptr does not call
// the deleter for null.
void VX_Analysis::UseServices(const VX_RunServices& run) {
  services = &run;
  const VX_ServiceRelease release{run.analysis};
  meshSet.get_deleter() = release;
  properties.get_deleter() = release;
  fieldSources.get_deleter() = release;
  globalPotentials.get_deleter() = release;
  matrixProfile.get_deleter() = release;
  solution.get_deleter() = release;
  solutionDerivative.get_deleter() = release;
}

VX_AnalysisServices& VX_Analysis::AnalysisServices() const {
  VX_CHECK(services != nullptr && services->analysis != nullptr);
  return *services->analysis;
}

VX_Settings& VX_Analysis::Settings() const {
  VX_CHECK(services != nullptr && services->settings != nullptr);
  return *services->settings;
}

const VX_AnalysisType& VX_Analysis::AnalysisType() const { return Settings().analysisType; }

// The owned types are deleted by the services, so this code needs no knowledge of how they are
// destroyed. The overloads let one deleter type serve all the owning pointers.
void VX_ServiceRelease::operator()(VX_MeshSet* meshSet) const {
  VX_CHECK(services != nullptr);
  services->delete_mesh_set(meshSet);
}
void VX_ServiceRelease::operator()(VX_PropertiesSet* properties) const {
  VX_CHECK(services != nullptr);
  services->delete_properties(properties);
}
void VX_ServiceRelease::operator()(VX_FieldSources* sources) const {
  VX_CHECK(services != nullptr);
  services->delete_field_sources(sources);
}
void VX_ServiceRelease::operator()(VX_GlobalPotentials* potentials) const {
  VX_CHECK(services != nullptr);
  services->delete_global_potentials(potentials);
}
void VX_ServiceRelease::operator()(VX_DomainSymmetricMatrixProfile* profile) const {
  VX_CHECK(services != nullptr);
  services->delete_domain_matrix_profile(profile);
}
void VX_ServiceRelease::operator()(VX_DomainVectors<double>* vectors) const {
  VX_CHECK(services != nullptr);
  services->delete_domain_vector(vectors);
}
void VX_ServiceRelease::operator()(VX_PostCalculation* post) const {
  VX_CHECK(services != nullptr);
  services->delete_post_calculation(post);
}

// The members go in the order of the run's release, not that of their declaration.
VX_Analysis::~VX_Analysis() {
  // The potentials are released before the mesh set, and the stop-watches stay alive through these
  // releases, so that a watch used in them is still valid and its time is in the report below.
  globalPotentials.reset();
  meshSet.reset();
  fieldSources.reset();
  properties.reset();
  if (stop_watches && ffile_print_out && ffile_print_out->Stream()) {
    stop_watches->PrintTimePerformances(ffile_print_out->Stream());
  }
  // An analysis created later has already put its own watches into the global pointer; clearing it
  // without this test would take them away from the living analysis. The same holds for
  // current_analysis below.
  if (stop_watches == stopWatches.get()) stop_watches = nullptr;
  stopWatches.reset();
  solution.reset();
  solutionDerivative.reset();
  if (current_analysis == this) current_analysis = nullptr;
}

// Registers the standard watches before the set is published through the global pointer, so
// start_watch and stop_watch from now on act on this analysis.
void VX_Analysis::CreateStopWatches() {
  stopWatches = std::make_unique<VX_StopWatches>();
  stopWatches->RegisterStandardWatches();
  stop_watches = stopWatches.get();
}

namespace {

// One process solves each domain; the processes after the last domain hold none and
// solve nothing, which the user is told rather than left to find in empty results.
void warn_processes_without_domain(int domains) {
  // Nothing is said when there are no domains at all, or when every process has at least one.
  if (domains <= 0 || process_count <= domains) return;
  // Ranks count from 0, so the first idle process has the number of domains as its rank. With 3
  // domains and 5 processes, idle is 2 and the text names processes 3 to 4.
  const int idle = process_count - domains;
  const std::string idleProcesses =
      idle == 1 ? "process " + std::to_string(domains) + " holds no domain and solves"
                : "processes " + std::to_string(domains) + " to " +
                      std::to_string(process_count - 1) + " hold no domain and solve";
  const std::string n = std::to_string(domains);
  const std::string message =
      "**** Warning: the model has " + n + (domains == 1 ? " domain" : " domains") +
      " (NO_MESH) and the run " + std::to_string(process_count) + " processes: " + idleProcesses +
      " nothing; run it with " + n + (domains == 1 ? " process" : " processes") + " (mpiexec -n " +
      n + "). ****\n";
  const char* text = message.c_str();
  // The terminal gets the warning once, from rank 0, while each process also writes it to the log
  // streams it has open.
  if (process_rank == 0) std::fputs(text, stderr);
  if (stderr_stream) std::fputs(text, stderr_stream);
  if (check_stream) std::fputs(text, check_stream);
}

}  // namespace

void VX_Analysis::Preprocessing() {
  VX_AnalysisServices& services = AnalysisServices();
  const VX_AnalysisSettings& settings = Settings().analysis;
  VX_MeshSettings& meshSettings = Settings().mesh;
  check_line("enter VX_Analysis::Preprocessing()\n");
  start_watch(watch_total_preprocessing);
  services.set_field_source_time_evolutions(this);
  start_watch(watch_mesh_generation);
  // Processes whose rank lies beyond the last mesh hold no domain and need no layers.
  if (services.model_geometry_kind() == 4 && meshSettings.noMeshes > process_rank) {
    services.read_2d_to_3d_layers();
  }
  // With no meshes the mesh set stays empty and the whole block is skipped; the network structure
  // below is still made.
  if (meshSettings.noMeshes != 0) {
    if (AnalysisType().displacement2) {
      const int parts = settings.analysis.parallel_no;
      // The "* NO_STATOR_MESH * NO_ROTOR_MESH *" card, when the run reads it, gives the
      // split; otherwise the meshes' element counts do.
      if (process_rank == 0 && meshSettings.noStatorMeshes == 0) {
        // Only rank 0 counts the elements and decides the split; the other processes get the
        // result through the maximum taken below.
        const int stator = services.mesh_element_count(0, Services());
        const int rotor = services.mesh_element_count(1, Services());
        const StatorRotorMeshes split = split_stator_rotor_meshes(parts, stator, rotor);
        meshSettings.noMeshes = split.meshes;
        meshSettings.noStatorMeshes = split.stator;
        meshSettings.noRotorMeshes = split.rotor;
      }
      if (parts > 1) {
        meshSettings.noMeshes = parts;
        // Taking the largest value over the processes hands rank 0's counts to those that still
        // hold a smaller one, such as zero. All processes must reach these two calls in the same
        // order.
        meshSettings.noStatorMeshes = mpi_largest_int(meshSettings.noStatorMeshes);
        meshSettings.noRotorMeshes = mpi_largest_int(meshSettings.noRotorMeshes);
      }
    } else {
      // Without a moving part all meshes count as stator meshes.
      meshSettings.noStatorMeshes = meshSettings.noMeshes;
    }

    // The mesh counts must be final here, because the mesh set is created for that number of
    // meshes.
    meshSet = services.new_mesh_set(meshSettings.noMeshes, Services());
    if (check_stream) {
      std::fprintf(check_stream,
                   "\n *** no_meshes=%d, no_stator_meshes=%d, no_rotor_meshes=%d ***\n\n",
                   meshSettings.noMeshes, meshSettings.noStatorMeshes, meshSettings.noRotorMeshes);
    }
    warn_processes_without_domain(meshSettings.noMeshes);
    VX_CHECK(ffile_mesh_data != nullptr);
    // A run that makes its meshes writes them to the file and then reads them back below. Both
    // kinds of run therefore get their mesh set through the same reading and the same checks.
    if (settings.analysis.pre_processing) {
      services.mesh_set_pre_processing(meshSet.get(), Services());
      start_watch(watch_rw_mesh_data);
      ffile_mesh_data->Open("w");
      // The frame must enclose both the mesh set and the boundaries, and be ended before the file
      // is closed, as the reading below expects one frame with both in this order.
      begin_frame(*ffile_mesh_data, mesh_data_frame, mesh_data_owner());
      services.write_mesh_set(meshSet.get(), ffile_mesh_data);
      services.write_boundaries(ffile_mesh_data);
      end_frame(*ffile_mesh_data);
      ffile_mesh_data->Close();
      stop_watch(watch_rw_mesh_data);
    }
    start_watch(watch_rw_mesh_data);
    const VX_FrameSeal seal = open_framed_for_reading(*ffile_mesh_data, mesh_data_frame,
                                                      mesh_data_owner(), mesh_data_remedy);
    services.read_mesh_set(meshSet.get(), ffile_mesh_data, Services());
    services.read_boundaries(ffile_mesh_data);
    // The bytes read are those checked, or every process stops here; a reader that met a
    // broken count of a file changed meanwhile has stopped its process (and so the job)
    // already.
    end_framed_read(*ffile_mesh_data, seal);
    // The file stores no settings: bytes left over mean it was written for other mesh
    // cards (more domains, interfaces or boundaries than this run reads).
    if (!ffile_mesh_data->AtDataEnd()) {
      stop_runf(1, StopLog::errors_and_check,
                "**** File %s does not match the mesh cards of this run: it holds more than "
                "this run reads. Job stops. ****\n",
                ffile_mesh_data->Name().c_str());
    }
    // The hash covers the bytes from the start of the meshes to the end of what was read. It has
    // to be taken after the reading and before Close, since it uses the stream and its present
    // position.
    meshDataHash = hash_up_to_position(*ffile_mesh_data, meshSet->meshesStart);
    runIdentity = draw_run_identity();
    ffile_mesh_data->Close();
    stop_watch(watch_rw_mesh_data);
    // A run that post-processes a stored solution checks it before it writes a file of
    // its meshes (post_geom) beside the earlier run's results; the unknowns, not known
    // yet, are compared again before the post-processing.
    if (settings.analysis.solve_equation == 0 && settings.analysis.post_processing != 0) {
      refuse_stored_solution_of_another_model(*this);
    }
    // Both refusals need the meshes just read and come before the report and the geometry files,
    // so a refused run writes none of them.
    refuse_nodal_forces_with_gap_elements(*meshSet, Settings());
    refuse_phicoils_without_input_face(this, *meshSet);
    services.print_mesh_report(meshSet.get());

    if (settings.output.mesh && Settings().postFileOut.post_data_file) {
      if (!settings.analysis.pre_processing) {
        check_line("**** The post geometry has no boundary facets: PRE_PROCESSING 0 takes the "
                   "meshes from file mesh_data, which does not keep them. ****\n");
      }
      start_watch(watch_output_geom);
      services.output_post_geom_file(meshSet.get(), fieldSources.get());
      stop_watch(watch_output_geom);
      services.write_t_r_interface(meshSet.get());
      services.write_boundary_surface(meshSet.get());
    }
    // The facet arrays are needed by the geometry output above and must not be dropped earlier;
    // from here on no later phase can rely on them.
    services.delete_boundary_facet_arrays(meshSet.get());
  }
  if (services.network_exists()) services.make_network_structure();
  if (settings.output.elem && Settings().postFileOut.post_data_file)
    services.output_elem_file(meshSet.get());
  stop_watch(watch_total_preprocessing);
}

void VX_Analysis::MakeSystemMatrices() {
  VX_AnalysisServices& services = AnalysisServices();
  check_line(" enter MakeSystemMatrices()\n");
  start_watch(watch_make_system_matrices);
  if (Settings().analysis.analysis.make_system_matrices == 0) return;

  services.set_mat_properties_of_current_and_magnet();
  check_line(" set_mat_properties_of_current_and_magnet()\n");
  // The potentials must exist before the matrix profiles are asked for, since these are obtained
  // from them.
  services.new_global_potentials(this);
  check_line("new VX_GlobalPotentials(\n");
  check_line("  globalPotentials->MeshSetPotentials()\n");
  // Borrowed from the global potentials, not owned here: the pointer must not be used after
  // release_domain_matrix_profiles below.
  VX_DomainSymmetricMatrixProfile* domainSymmetricMatrixProfiles =
      services.domain_matrix_profiles(globalPotentials.get());
  VX_CHECK(domainSymmetricMatrixProfiles);
  check_line("  AssembleLinearMatrices\n");
  AssembleLinearMatrices(domainSymmetricMatrixProfiles);
  check_line("  AssembleLinearMatrices\n");
  // Stores the load vectors so that a later run that only post-processes can read them back in
  // PostProcessing.
  services.write_load_vectors(services.mesh_set_unknown_count(MeshSetPotentials()));
  services.release_domain_matrix_profiles(globalPotentials.get());
  stop_watch(watch_make_system_matrices);
  check_line(" exit MakeSystemMatrices()\n");
}

void VX_Analysis::SolveEquation() {
  const AnalysisOptions& options = Settings().analysis.analysis;
  if (options.solve_equation == 0) return;
  VX_AnalysisServices& services = AnalysisServices();
  // When this run made no matrices it has no potentials either, so those of an earlier run are
  // loaded before anything uses them.
  if (options.make_system_matrices == 0) reload_potentials(services, meshSet.get());
  services.set_mat_properties_of_current_and_magnet();
  VX_CHECK(cg_iteration_record && non_linear_iteration_record);
  // The records are shared by the whole process; without this reset the totals printed at the end
  // would include earlier solves.
  cg_iteration_record->totalIterations = 0;
  non_linear_iteration_record->totalIterations = 0;
  cg_iteration_record->nodeUnknowns = Settings().potential.edge_only_option == 0 ? 1 : 0;
  // Positions of mechanical systems come from the "motion" table before any step
  // evaluates them.
  if (Settings().mechanicalSystemInput) services.load_motion_time_tables();
  TimeLoop();
  FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr;
  if (!output) return;
  std::fprintf(output, "**** Total number of ICCG interations:      %d *********\n",
               cg_iteration_record->totalIterations);
  if (AnalysisType().effectiveNonLinear == 1) {
    std::fprintf(output, "**** Total number of nonlinear interations: %d *********\n",
                 non_linear_iteration_record->totalIterations);
  }
  std::fputs("\n", output);
}

// The initial step comes before the first advance of the step table, and Step runs once for each
// successful advance. A table that cannot advance thus gives an initial and a final step only. The
// table is noted first so that the steps can use it.
void VX_Analysis::TimeLoop() {
  timeSteps = time_steps;
  InitialStep();
  while (AnalysisServices().advance_time_steps(timeSteps)) Step();
  FinalStep();
}

void VX_Analysis::PostProcessing(VX_MeshSet* set) {
  VX_AnalysisServices& services = AnalysisServices();
  const AnalysisOptions& options = Settings().analysis.analysis;
  if (options.post_processing == 0) return;
  // A run that has just solved holds its potentials, solution and material data in memory; one
  // that has not must fetch or set them here.
  if (options.solve_equation == 0) {
    if (options.make_system_matrices == 0) {
      reload_potentials(services, set);
      services.read_load_vectors();
    }
    // The stored solution must be this model's before any result file is opened.
    refuse_stored_solution_of_another_model(*this);
    services.set_mat_properties_of_current_and_magnet();
  }
  services.mark_post_output_materials();
  // A solving run only links the temperature data, while a run on a stored solution has to set it
  // up.
  if (AnalysisType().tempDepend) {
    if (options.solve_equation) {
      services.link_temperature_data(set);
    } else {
      services.set_temperature_data(set);
    }
  }
  if (Settings().mechanicalSystemInput) services.load_motion_time_tables();
  transient_output_control(set);
  services.free_nodal_force_regions(1);
}

void VX_Analysis::NoteFieldSolve(int step, const cg_iteration& record) {
  // The record counts over the whole run, so one step's share is the difference from the last
  // total seen: 500 after 380 gives 120. The new total is noted before any return, or the next
  // step would be charged with this one's iterations too.
  const int iterations = record.totalIterations - notedIterations;
  notedIterations = record.totalIterations;
  // Convergence and slowness are judged here for linear analyses only.
  if (AnalysisType().effectiveNonLinear != 0) return;
  if (record.status == cg_not_converged) unconvergedSteps.push_back(step);
  const bool eddyCurrents = AnalysisType().ac || AnalysisType().transient;
  // The note is for converged but slow eddy-current solves with edge unknowns alone. The scan of
  // the materials stands last, so it runs only when all the cheaper conditions hold.
  if (slowSolveNoted || record.status != cg_converged || iterations < slow_solve_iterations ||
      !eddyCurrents || !Settings().potential.edge_only_option ||
      !any_conducting_material(properties.get())) {
    return;
  }
  slowSolveNoted = true;
  if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr) {
    std::fprintf(output,
                 "**** Note: the solve of step %d took %d iterations. Its conductors carry "
                 "edge unknowns alone (formulation POTENTIAL 0); with POTENTIAL 2 (edge and "
                 "node unknowns), the formulation for conductors in AC and transient runs, "
                 "such solves take far fewer iterations (a coil over iron at low frequency: "
                 "145 against 11987) and give the same results. (Said once per run.) ****\n",
                 step, iterations);
    // Flushed at once so that a user can read the note while the slow run is still going.
    std::fflush(output);
  }
}

// Any nonzero conductivity of a solid counts, then any conducting face. A missing property set or
// list counts as having no conductor.
bool any_conducting_material(const VX_PropertiesSet* properties) {
  if (!properties) return false;
  if (const VX_SolidProperties* solids = properties->solids.get()) {
    for (int i = 0; i < solids->Count(); ++i) {
      if ((*solids)[i]->conductivity) return true;
    }
  }
  if (const VX_FaceProperties* faces = properties->faces.get()) {
    for (int i = 0; i < faces->Count(); ++i) {
      if ((*faces)[i]->IsConductor()) return true;
    }
  }
  return false;
}

// Returns `step` when its record is to be left out and -1 when it is kept. Only a model without
// conductors, whose sources report a drive just after t0, loses the record; with a conductor or
// without sources the answer is -1.
int start_record_left_out(const VX_Analysis& analysis, int step, double t0) {
  if (any_conducting_material(analysis.properties.get())) return -1;
  const VX_FieldSources* sources = analysis.fieldSources.get();
  if (!sources) return -1;
  // The analysis has a table of its own only once TimeLoop has begun; before that the global one
  // serves, and with neither the sources get an empty list of times.
  const TimeSteps* table = analysis.timeSteps ? analysis.timeSteps : time_steps;
  const std::vector<double> runTimes = table ? step_times(*table) : std::vector<double>();
  return sources->DriveJustAfter(t0, runTimes) ? step : -1;
}

// Expects at least one step. Steps 3, 7 and 9 give "steps 3, 7 and 9"; of 25 steps the first 20
// are listed, followed by "and 5 more".
std::string unconverged_steps_message(const std::vector<int>& steps) {
  constexpr size_t listed = 20;
  const size_t shown = std::min(steps.size(), listed);
  std::string list;
  for (size_t i = 0; i < shown; ++i) {
    // "and" goes before the last number only when the list is complete; in a shortened list it is
    // kept for the count of the remaining steps.
    if (i > 0) list += i + 1 == shown && steps.size() <= listed ? " and " : ", ";
    list += std::to_string(steps[i]);
  }
  if (steps.size() > listed) {
    list += " and " + std::to_string(steps.size() - listed) + " more";
  }
  return std::string("**** The equation did not converge at step") +
         (steps.size() > 1 ? "s " : " ") + list +
         ": the result files hold its best iterates. Job ends with code 1. ****\n";
}

VX_MeshSetPotentials* VX_Analysis::MeshSetPotentials() {
  return AnalysisServices().mesh_set_potentials(globalPotentials.get());
}

// The vector is taken out of its owner for the copy and whatever the pointer holds afterwards is
// put back. Were the service to replace the vector, the owner would not free the old one a second
// time. The deleter stays in place through release and reset.
void VX_Analysis::SetSolution(const VX_DomainVectors<double>& v) {
  VX_DomainVectors<double>* copy = solution.release();
  AnalysisServices().copy_to_domain_vector(copy, v, MeshSetPotentials());
  solution.reset(copy);
}

void VX_Analysis::SetSolutionDerivative(const VX_DomainVectors<double>& v,
                                        const VX_StepDifference& steps) {
  // Kept with the derivative because its values have meaning only together with the steps they
  // were formed from.
  solutionSteps = steps;
  VX_DomainVectors<double>* copy = solutionDerivative.release();
  AnalysisServices().copy_to_domain_vector(copy, v, MeshSetPotentials());
  solutionDerivative.reset(copy);
}

// Operations that every analysis reaching them must provide.
void VX_Analysis::AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile*) { VX_UNSUPPORTED(); }
void VX_Analysis::SetStepMatrix() { VX_UNSUPPORTED(); }
std::unique_ptr<VX_Equation<double>> VX_Analysis::CreateNonlinearEquation(cg_iteration*,
                                                                          VX_Matrix<double>*,
                                                                          VX_MeshSetPotentials*) {
  VX_UNSUPPORTED();
}
void VX_Analysis::InitializeSolution() { VX_UNSUPPORTED(); }
void VX_Analysis::SetStepRHS() { VX_UNSUPPORTED(); }
void VX_Analysis::InitialStep() { VX_UNSUPPORTED(); }
void VX_Analysis::Step() { VX_UNSUPPORTED(); }
void VX_Analysis::FinalStep() { VX_UNSUPPORTED(); }
void VX_Analysis::transient_output_control(VX_MeshSet*) { VX_UNSUPPORTED(); }

// Operations that only some analyses need.
void VX_Analysis::SaveMatrices() {}
void VX_Analysis::ReleaseMatrices() {}
void VX_Analysis::EndStep() {}

// The caller owns the returned file object. Index 0 is the main geometry; any other index names a
// rotor mesh.
VX_TextFile* mesh_geometry_file(int index) {
  return new VX_TextFile(mesh_file_name(index == 0 ? "pre_geom" : "rotor_mesh", index, false).c_str());
}

// Shares the parts in proportion to the elements, rounding the stator down but giving it at least
// one mesh. With 4 parts and 3000 to 1000 elements, 4 * 3000 / 4000 gives 3 stator meshes and 1
// rotor mesh.
StatorRotorMeshes split_stator_rotor_meshes(int parts, long long statorElements,
                                            long long rotorElements) {
  StatorRotorMeshes split = {};
  const long long total = statorElements + rotorElements;
  // Multiplying before dividing keeps the proportion in integer arithmetic; the test avoids a
  // division by zero for empty meshes.
  const long long stator = total > 0 ? parts * statorElements / total : 0;
  split.stator = stator < 1 ? 1 : static_cast<int>(stator);
  // A single part still needs two meshes, one on each side of the sliding interface, so the result
  // is then 1 and 1.
  split.meshes = parts == 1 ? 2 : parts;
  split.rotor = split.meshes - split.stator;
  return split;
}
