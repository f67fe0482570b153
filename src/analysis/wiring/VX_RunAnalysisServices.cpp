/*
 * Carries out the analysis services by handing each call to the operation that does the work, with
 * no calculation in the bodies themselves. Where the interface does not pass the run's settings,
 * the body adds them, whole or just the part the operation takes. Many methods share their name
 * with the free function they call; the leading :: is needed there, since the plain name would
 * find the member first. Newly made objects go back with their ownership, as a unique_ptr or
 * wrapped by Own.
 */
#include "analysis/wiring/VX_RunAnalysisServices.h"

#include "analysis/VX_AnalysisBoundaries.h"
#include "analysis/VX_AnalysisDomain.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisPotentials.h"
#include "analysis/VX_AnalysisSliding.h"
#include "analysis/VX_HeatAveraging.h"
#include "analysis/VX_MaterialCards.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "analysis/VX_PostFileSetup.h"
#include "analysis/VX_RegularMeshes.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SourceCards.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Error.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/gen/VX_Mesh2Dto3DTranslater.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "parser/VX_EquationParser.h"
#include "post/VX_BIntegration.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_ForceRegions.h"
#include "postfile/mesh/VX_MeshWriter.h"
#include "postfile/mesh/VX_PostGeometry.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "postfile/results/VX_PotentialOutput.h"
#include "postfile/results/VX_ResultWriter.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_NodePotentials.h"
#include "prop/VX_ElementTemperatures.h"
#include "prop/VX_MagneticProperty.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Regularization.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"
#include "source/regional/VX_MAGNET.h"

// The result can go to two places: the caller's steps and the analysis part of the run's settings.
void VX_RunAnalysisServices::read_time_steps(TimeSteps* steps, VX_TextFile* input) {
  ::read_time_steps(steps, input, settings.analysis);
}

void VX_RunAnalysisServices::read_output_steps(VX_TextFile* input) {
  ::read_output_steps(input, settings.analysis);
}

void VX_RunAnalysisServices::read_phase_material_lists(VX_TextFile* input) {
  ::read_phase_material_lists(input, settings.analysis);
}

// The parameter hides the member of the same name: plain settings is the caller's mesh settings,
// while this->settings is the run's, which supplies the mesh conversion and post file parts.
void VX_RunAnalysisServices::create_post_file_type(const VX_MeshSettings& settings) {
  ::create_post_file_type(settings, this->settings.meshConversion, this->settings.postFileOut);
}

// The called function has a name of its own, so no :: is needed. The same holds for the other
// calls here whose names differ from the method's.
void VX_RunAnalysisServices::read_flux_loops(VX_TextFile* input) {
  read_flux_loop_cards(input, settings.analysis);
}

void VX_RunAnalysisServices::read_current_surfaces(VX_TextFile* input) {
  read_current_surface_cards(input, settings.analysis);
}

// The free function has the same parameters as this method, so without the :: the line would still
// compile and call itself without end.
void VX_RunAnalysisServices::read_B_integration_points(VX_TextFile* input) {
  ::read_B_integration_points(input);
}

void VX_RunAnalysisServices::read_nodal_force_regions(VX_TextFile* input) {
  read_force_region_cards(input);
}

// Gets just the ironLoss part, so the reader cannot reach the other settings of the run through
// its arguments.
void VX_RunAnalysisServices::read_iron_loss_parameters(VX_TextFile* input) {
  ::read_iron_loss_parameters(input, settings.analysis.ironLoss);
}

// settings is the caller's object, not the member, and it is not const: what the card gives is
// written to the mesh settings passed in.
void VX_RunAnalysisServices::read_geometry(VX_TextFile* input, VX_MeshSettings& settings) {
  read_geometry_card(input, settings);
}

// The rules come wholly from the four arguments; the run's settings are not consulted, so the
// caller must pass values that agree with them.
void VX_RunAnalysisServices::set_integration_rules(int points, int triangle, int tetrahedron,
                                                   int geometryKind) {
  ::set_integration_rules(points, triangle, tetrahedron, geometryKind);
}

// The parameter hides the member, so both steps work from the settings passed in. The node order
// of the mesh goes in with the element settings, so it must be known before this call.
void VX_RunAnalysisServices::select_element_types(const VX_Settings& settings) {
  ::select_element_types(settings.element, settings.mesh.nodeOrder);
  // VX_Run's destructor calls release_metric_settings with the run's element settings, the
  // counterpart of this call.
  use_metric_settings(settings.element, settings.geometry);
}

void VX_RunAnalysisServices::read_coordinates(VX_TextFile* input) { ::read_coordinates(input); }

void VX_RunAnalysisServices::read_boundary_conditions(VX_Analysis* analysis,
                                                      VX_TextFile* input) {
  read_boundary_condition_cards(analysis, input);
}

void VX_RunAnalysisServices::read_regular_meshes(VX_TextFile* input) {
  ::read_regular_meshes(input);
}

int VX_RunAnalysisServices::model_geometry_kind() { return ::model_geometry_kind(); }

// The mesh settings are const here, unlike in read_geometry: the division is read with their help
// but cannot change them.
void VX_RunAnalysisServices::read_box_division(VX_TextFile* input,
                                               const VX_MeshSettings& settings) {
  ::read_box_division(input, settings);
}

void VX_RunAnalysisServices::read_properties(VX_Analysis* analysis, VX_TextFile* input) {
  read_material_cards(analysis, input);
}

void VX_RunAnalysisServices::read_field_sources(VX_Analysis* analysis, VX_TextFile* input) {
  read_field_source_cards(analysis, input);
}

// Passes the whole settings, not just the analysis part that the flux loop and current surface
// readers get.
void VX_RunAnalysisServices::read_time_evolutions(VX_TextFile* input) {
  read_time_evolution_cards(input, settings);
}

// Two settings go in: the caller's mesh settings, which are read-only, and the run's whole
// settings, reached through this-> because the parameter hides them.
void VX_RunAnalysisServices::read_motions(VX_TextFile* input, const VX_MeshSettings& settings) {
  read_motion_cards(input, settings, this->settings);
}

void VX_RunAnalysisServices::read_bh_curves(VX_Analysis* analysis, VX_TextFile* input) {
  read_material_bh_curves(analysis, input);
}

// Takes no argument, as the free function does, so the :: is all that keeps this from calling
// itself.
void VX_RunAnalysisServices::link_nodal_force_regions() { ::link_nodal_force_regions(); }

void VX_RunAnalysisServices::link_regular_meshes_to_materials() {
  ::link_regular_meshes_to_materials();
}

// A static function of the parser: what it frees is not tied to an object the caller holds.
void VX_RunAnalysisServices::free_equation() { VX_EquationParser::FreeEquation(); }

void VX_RunAnalysisServices::set_field_source_time_evolutions(VX_Analysis* analysis) {
  bind_field_source_time_evolutions(analysis);
}

void VX_RunAnalysisServices::read_2d_to_3d_layers() { read_model_2d_to_3d_layers(); }

int VX_RunAnalysisServices::mesh_element_count(int meshNumber, const VX_RunServices& run) {
  return ::mesh_element_count(meshNumber, run);
}

// release gives up the ownership held by the returned smart pointer and Own takes it over in the
// same expression, so the mesh set is not left without an owner in between.
VX_ServiceOwned<VX_MeshSet> VX_RunAnalysisServices::new_mesh_set(int meshes,
                                                                  const VX_RunServices& run) {
  return Own(::new_mesh_set(meshes, run).release());
}

// run comes from the caller because this class keeps only the settings, not the services table. A
// test can thus pass a table with its own fakes.
void VX_RunAnalysisServices::mesh_set_pre_processing(VX_MeshSet* meshSet,
                                                     const VX_RunServices& run) {
  run_mesh_set_pre_processing(meshSet, run);
}

void VX_RunAnalysisServices::write_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file) {
  ::write_mesh_set(meshSet, file);
}

// The boundaries are not an argument, so write_run_boundaries has to find them itself;
// read_boundaries works the same way.
void VX_RunAnalysisServices::write_boundaries(VX_BinaryFile* file) { write_run_boundaries(file); }

// Reading needs the services as well as the file, while write_mesh_set gets along without them.
void VX_RunAnalysisServices::read_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file,
                                           const VX_RunServices& run) {
  ::read_mesh_set(meshSet, file, run);
}

void VX_RunAnalysisServices::read_boundaries(VX_BinaryFile* file) { read_run_boundaries(file); }

void VX_RunAnalysisServices::print_mesh_report(VX_MeshSet* meshSet) {
  ::print_mesh_report(meshSet);
}

// The same postFileOut goes to create_post_file_type and to the other mesh outputs below, so they
// share whatever state it holds.
void VX_RunAnalysisServices::output_post_geom_file(VX_MeshSet* meshSet,
                                                   const VX_FieldSources* sources) {
  ::output_post_geom_file(meshSet, sources, settings.postFileOut);
}

void VX_RunAnalysisServices::write_t_r_interface(VX_MeshSet* meshSet) {
  ::write_t_r_interface(meshSet, settings.postFileOut);
}

void VX_RunAnalysisServices::write_boundary_surface(VX_MeshSet* meshSet) {
  ::write_boundary_surface(meshSet, settings.postFileOut);
}

void VX_RunAnalysisServices::delete_boundary_facet_arrays(VX_MeshSet* meshSet) {
  ::delete_boundary_facet_arrays(meshSet);
}

bool VX_RunAnalysisServices::network_exists() { return field_source_network_exists(); }

void VX_RunAnalysisServices::make_network_structure() { make_field_source_network_structure(); }

// The elem output setting is passed on, not tested here: the call is made whatever its value.
void VX_RunAnalysisServices::output_elem_file(VX_MeshSet* meshSet) {
  ::output_elem_file(meshSet, settings.analysis.output.elem, settings.postFileOut);
}

void VX_RunAnalysisServices::set_mat_properties_of_current_and_magnet() {
  mark_field_source_materials();
}

void VX_RunAnalysisServices::new_global_potentials(VX_Analysis* analysis) {
  ::new_global_potentials(analysis);
}

// Returns a plain pointer without Own, unlike the new_ methods, so no ownership passes to the
// caller.
VX_MeshSetPotentials* VX_RunAnalysisServices::mesh_set_potentials(VX_GlobalPotentials* potentials) {
  return global_mesh_set_potentials(potentials);
}

VX_DomainSymmetricMatrixProfile* VX_RunAnalysisServices::domain_matrix_profiles(
    VX_GlobalPotentials* potentials) {
  return global_domain_matrix_profile(potentials);
}

// Reaches the profile through the potentials that hold it. delete_domain_matrix_profile is the one
// for a profile the caller has in hand.
void VX_RunAnalysisServices::release_domain_matrix_profiles(VX_GlobalPotentials* potentials) {
  release_global_domain_matrix_profile(potentials);
}

int VX_RunAnalysisServices::mesh_set_unknown_count(VX_MeshSetPotentials* potentials) {
  return ::mesh_set_unknown_count(potentials);
}

// The whole settings go along, as in make_load_vectors and read_load_vectors, so the three work
// from the same values.
void VX_RunAnalysisServices::write_load_vectors(int unknowns) {
  write_field_source_load_vectors(unknowns, settings);
}

void VX_RunAnalysisServices::make_load_vectors(VX_FieldSources* sources,
                                               VX_MeshSetPotentials* potentials) {
  make_field_source_load_vectors(sources, potentials, settings);
}

// The unique_ptr of the called function is returned as it is; the release and Own pair is needed
// only where the interface asks for a VX_ServiceOwned.
std::unique_ptr<VX_SystemPotentials> VX_RunAnalysisServices::field_source_potentials(
    VX_FieldSources* sources) {
  return field_source_unknowns(sources);
}

void VX_RunAnalysisServices::print_source_interface_potentials(VX_FieldSources* sources,
                                                               VX_TextFile* file) {
  print_field_source_interface_potentials(sources, file);
}

void VX_RunAnalysisServices::read_potentials(VX_BinaryFile* file, VX_MeshSet* meshSet) {
  ::read_potentials(file, meshSet);
}

void VX_RunAnalysisServices::read_load_vectors() { read_field_source_load_vectors(settings); }

// steps is handed on for changing, and the answer of the time table goes back to the caller
// unchanged.
bool VX_RunAnalysisServices::advance_time_steps(TimeSteps* steps) {
  return advance_time_table(steps);
}

void VX_RunAnalysisServices::mark_post_output_materials() {
  mark_material_post_output(settings.postFileOut);
}

void VX_RunAnalysisServices::link_temperature_data(VX_MeshSet* meshSet) {
  ::link_temperature_data(meshSet);
}

void VX_RunAnalysisServices::set_temperature_data(VX_MeshSet* meshSet) {
  ::set_temperature_data(meshSet);
}

// Gets no mesh set, unlike the two methods above, so it can work only on temperature data that was
// set up before.
void VX_RunAnalysisServices::interpolate_temperature(double time) {
  ::interpolate_temperature(time);
}

void VX_RunAnalysisServices::free_nodal_force_regions(int all) { ::free_nodal_force_regions(all); }

// The profile changes owner here as in new_mesh_set: from the smart pointer of the reader to the
// VX_ServiceOwned of the caller.
VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> VX_RunAnalysisServices::read_domain_matrix_profile(
    VX_BinaryFile* file) {
  return Own(::read_domain_matrix_profile(file).release());
}

void VX_RunAnalysisServices::delete_domain_matrix_profile(
    VX_DomainSymmetricMatrixProfile* profile) {
  ::delete_domain_matrix_profile(profile);
}

void VX_RunAnalysisServices::set_domain_matrix_profiles(VX_GlobalPotentials* potentials,
                                                        VX_DomainSymmetricMatrixProfile* profile) {
  ::set_domain_matrix_profiles(potentials, profile);
}

std::unique_ptr<VX_Matrix<double>> VX_RunAnalysisServices::new_domain_matrices(
    VX_DomainSymmetricMatrixProfile* profile, int sliding) {
  return ::new_domain_matrices(profile, sliding);
}

// settings is the solver's cg_iteration here and hides the run's settings, which play no part. The
// iteration settings are therefore the caller's, and so are the matrices and potentials.
std::unique_ptr<VX_Equation<double>> VX_RunAnalysisServices::new_domain_equations(
    cg_iteration* settings, VX_Matrix<double>* matrices, VX_MeshSetPotentials* potentials) {
  return ::new_domain_equations(settings, matrices, potentials);
}

std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>>
VX_RunAnalysisServices::new_complex_domain_matrices(VX_DomainSymmetricMatrixProfile* profile) {
  return ::new_complex_domain_matrices(profile);
}

// Takes the matrices as the complex domain class itself, where the real version takes the general
// VX_Matrix; the result of new_complex_domain_matrices fits without a cast.
std::unique_ptr<VX_Equation<std::complex<double>>>
VX_RunAnalysisServices::new_complex_domain_equations(
    cg_iteration* settings, VX_DomainSymmetricMatrices<std::complex<double>>* matrices,
    VX_MeshSetPotentials* potentials) {
  return ::new_complex_domain_equations(settings, matrices, potentials);
}

// Returned as a plain unique_ptr, while the real new_solution_vector gives a VX_ServiceOwned: the
// two results have different types for the caller to store.
std::unique_ptr<VX_DomainVectors<std::complex<double>>>
VX_RunAnalysisServices::new_complex_solution_vector(VX_MeshSetPotentials* potentials) {
  return ::new_complex_solution_vector(potentials);
}

void VX_RunAnalysisServices::create_sliding_potentials(VX_MeshSetPotentials* potentials,
                                                       int sourceUnknowns) {
  ::create_sliding_potentials(potentials, sourceUnknowns);
}

// No argument says which sliding boundaries are meant; the free function works on those it knows
// of.
void VX_RunAnalysisServices::update_sliding_profiles() { ::update_sliding_profiles(); }

void VX_RunAnalysisServices::add_sliding_profiles(VX_GlobalPotentials* potentials) {
  ::add_sliding_profiles(potentials);
}

void VX_RunAnalysisServices::write_sliding_potentials(VX_BinaryFile* file) {
  ::write_sliding_potentials(file);
}

void VX_RunAnalysisServices::read_sliding_potentials(VX_BinaryFile* file) {
  ::read_sliding_potentials(file);
}

void VX_RunAnalysisServices::update_sliding_step() { ::update_sliding_step(); }

// Gives an answer and leaves the profiles to the caller, who has renew_sliding_profiles for
// bringing them up to date.
bool VX_RunAnalysisServices::sliding_profiles_outdated(double time) {
  return ::sliding_profiles_outdated(time);
}

void VX_RunAnalysisServices::renew_sliding_profiles(VX_GlobalPotentials* potentials) {
  ::renew_sliding_profiles(potentials);
}

void VX_RunAnalysisServices::write_sliding_solution(VX_BinaryFile* file,
                                                    const VX_Vector<double>& v) {
  ::write_sliding_solution(file, v);
}

void VX_RunAnalysisServices::set_stored_slide_layout(VX_GlobalPotentials* potentials) {
  ::set_stored_slide_layout(potentials);
}

// Takes the mesh set once; move_field_sources later gets just the time and the settings, so the
// sources must be prepared by then.
void VX_RunAnalysisServices::prepare_field_sources(VX_MeshSet* meshSet) {
  ::prepare_field_sources(meshSet, settings);
}

void VX_RunAnalysisServices::move_field_sources(double time) {
  ::move_field_sources(time, settings);
}

// The analysis type goes to the writer and to the reader below, so a step must be read back under
// the type it was written with.
void VX_RunAnalysisServices::write_step_sources(VX_BinaryFile* file) {
  write_step_field_sources(file, settings.analysisType);
}

bool VX_RunAnalysisServices::read_step_sources(VX_BinaryFile* file) {
  return read_step_field_sources(file, settings.analysisType);
}

VX_ServiceOwned<VX_DomainVectors<double>> VX_RunAnalysisServices::new_solution_vector(
    VX_MeshSetPotentials* potentials) {
  return Own(::new_solution_vector(potentials).release());
}

void VX_RunAnalysisServices::heat_averaging(VX_Analysis* analysis, VX_MeshSet* meshSet,
                                            VX_PostCalculation* post) {
  ::heat_averaging(analysis, meshSet, post);
}

void VX_RunAnalysisServices::load_motion_time_tables() { ::load_motion_time_tables(); }

void VX_RunAnalysisServices::prepare_output_sources(VX_MeshSet* meshSet) {
  ::prepare_output_sources(meshSet);
}

// settings is a reference, so the type passed is the one VX_Analysis::Create filled in after this
// object was built. A copy taken at construction would miss it.
void VX_RunAnalysisServices::set_source_time(double time) {
  set_field_source_time(time, settings.analysisType);
}

void VX_RunAnalysisServices::take_stored_circuit_step(double time, bool start,
                                                      const VX_DomainVectors<double>& solution) {
  ::take_stored_circuit_step(time, start, solution);
}

// The run's settings are added here, so the caller names just the mesh set and the potentials.
VX_ServiceOwned<VX_PostCalculation> VX_RunAnalysisServices::new_post_calculation(
    VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) {
  return Own(::new_post_calculation(meshSet, potentials, settings).release());
}

// solution and derivative go on as pointers without a test, so a null one reaches the called
// function as it is.
void VX_RunAnalysisServices::calculate_post_step(VX_PostCalculation* post, int step, double time,
                                                 VX_DomainVectors<double>* solution,
                                                 VX_DomainVectors<double>* derivative) {
  ::calculate_post_step(post, step, time, solution, derivative);
}

void VX_RunAnalysisServices::delete_post_calculation(VX_PostCalculation* post) {
  ::delete_post_calculation(post);
}

// The service takes pointers and the free function takes references, so change, count, largest and
// id are dereferenced here and must not be null. The results come back in the caller's count,
// largest and id.
void VX_RunAnalysisServices::check_max_delta_B(VX_MeshSet* meshSet,
                                               VX_DomainVectors<double>* change, double scale,
                                               double tolerance, int* count, double* largest,
                                               int* id) {
  ::check_max_delta_B(meshSet, *change, scale, tolerance, *count, *largest, *id);
}

// Takes by value the three results that check_max_delta_B stored.
void VX_RunAnalysisServices::print_max_delta_B(FILE* output, int count, double largest, int id) {
  ::print_max_delta_B(output, count, largest, id);
}

// This factory and the two below return the common type VX_MeshPotentials, so the caller does not
// depend on the concrete class it gets.
std::unique_ptr<VX_MeshPotentials> VX_RunAnalysisServices::new_A_potentials(VX_Mesh* mesh) {
  return ::new_A_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_RunAnalysisServices::new_A_Phi_potentials(VX_Mesh* mesh) {
  return ::new_A_Phi_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_RunAnalysisServices::new_Phi_potentials(VX_Mesh* mesh) {
  return ::new_Phi_potentials(mesh);
}

// member is a reference to the caller's pointer, so the called function can put a new vector in
// its place and the caller sees it.
void VX_RunAnalysisServices::copy_to_domain_vector(VX_DomainVectors<double>*& member,
                                                   const VX_DomainVectors<double>& v,
                                                   VX_MeshSetPotentials* potentials) {
  ::copy_to_domain_vector(member, v, potentials);
}

// Deleting through a service lets a caller with only a forward declaration free the object; a
// plain delete there would not run the class's destructor. The delete methods below serve the same
// end.
void VX_RunAnalysisServices::delete_global_potentials(VX_GlobalPotentials* potentials) {
  ::delete_global_potentials(potentials);
}

void VX_RunAnalysisServices::delete_mesh_set(VX_MeshSet* meshSet) { ::delete_mesh_set(meshSet); }

void VX_RunAnalysisServices::delete_field_sources(VX_FieldSources* sources) {
  ::delete_field_sources(sources);
}

void VX_RunAnalysisServices::delete_properties(VX_PropertiesSet* properties) {
  delete_material_properties(properties);
}

void VX_RunAnalysisServices::delete_domain_vector(VX_DomainVectors<double>* vectors) {
  ::delete_domain_vector(vectors);
}
