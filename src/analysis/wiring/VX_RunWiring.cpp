/*
 * Connects the lower layers to the run by storing the addresses of its functions in global tables
 * and hooks. Code in those layers calls through a pointer and so needs no include of the code that
 * does the work. One function fills the table of the analysis phases, one the four tables of the
 * mesh library and one the single hooks with the table of the post geometry; install_run_wiring
 * calls all three. Apart from the call that yields coil_field_access, installing runs none of the
 * functions. It must be done before anything calls through a slot, and check_run_wiring can then
 * confirm that the listed slots are set.
 */
#include "analysis/wiring/VX_RunWiring.h"

#include "analysis/VX_AnalysisBoundaries.h"
#include "analysis/VX_AnalysisDomain.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisPotentials.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_AnalysisSliding.h"
#include "analysis/VX_HeatAveraging.h"
#include "analysis/VX_MaterialCards.h"
#include "analysis/VX_PendingServices.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "analysis/VX_PostFileSetup.h"
#include "analysis/VX_RegularMeshes.h"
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
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshRunContext.h"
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

namespace {

// The analysis input and phases: card readers, mesh, matrices, steps and results.
void install_analysis_services(VX_AnalysisServices& s) {
  // The leading :: names the function at global scope, which often shares its name with the slot.
  // Each assignment is also a type check: a function whose parameters no longer fit its slot fails
  // to compile here, and then either the slot or a small lambda, as used twice below, has to
  // bridge the difference.
  s.read_time_steps = &::read_time_steps;
  s.read_output_steps = &::read_output_steps;
  s.read_phase_material_lists = &::read_phase_material_lists;
  s.create_post_file_type = &::create_post_file_type;
  // Several slots are served by functions with another name, as here. When tracing a call, look up
  // the right-hand side instead of searching for the slot's name.
  s.read_flux_loops = &read_flux_loop_cards;
  s.read_current_surfaces = &read_current_surface_cards;
  s.read_B_integration_points = &::read_B_integration_points;
  s.read_nodal_force_regions = &read_force_region_cards;
  s.read_iron_loss_parameters = &::read_iron_loss_parameters;
  s.read_geometry = &read_geometry_card;
  s.set_integration_rules = &::set_integration_rules;
  s.select_element_types = &::select_element_types;
  s.read_coordinates = &::read_coordinates;
  s.read_boundary_conditions = &read_boundary_condition_cards;
  s.read_regular_meshes = &::read_regular_meshes;
  s.model_geometry_kind = &::model_geometry_kind;
  s.read_box_division = &::read_box_division;
  // Properties come from the material cards, so this slot pairs with delete_properties below,
  // which is bound to delete_material_properties. Change the two together.
  s.read_properties = &::read_material_cards;
  s.read_field_sources = &read_field_source_cards;
  s.read_time_evolutions = &read_time_evolution_cards;
  s.read_motions = &read_motion_cards;
  s.read_bh_curves = &::read_material_bh_curves;
  s.link_nodal_force_regions = &::link_nodal_force_regions;
  s.link_regular_meshes_to_materials = &::link_regular_meshes_to_materials;
  s.free_equation = &VX_EquationParser::FreeEquation;
  s.set_field_source_time_evolutions = &bind_field_source_time_evolutions;
  s.read_2d_to_3d_layers = &read_model_2d_to_3d_layers;
  s.mesh_element_count = &::mesh_element_count;
  s.new_mesh_set = &::new_mesh_set;
  s.mesh_set_pre_processing = &run_mesh_set_pre_processing;
  s.write_mesh_set = &::write_mesh_set;
  s.write_boundaries = &write_run_boundaries;
  s.read_mesh_set = &::read_mesh_set;
  s.read_boundaries = &read_run_boundaries;
  s.print_mesh_report = &::print_mesh_report;
  s.output_post_geom_file = &::output_post_geom_file;
  s.write_t_r_interface = &::write_t_r_interface;
  s.write_boundary_surface = &::write_boundary_surface;
  s.delete_boundary_facet_arrays = &::delete_boundary_facet_arrays;
  s.network_exists = &field_source_network_exists;
  s.make_network_structure = &make_field_source_network_structure;
  // The slot passes only the mesh set, while the function also wants the output choice, so the
  // lambda adds it. It reads run_settings when it is called, not when it is installed; a choice
  // made after the wiring still counts. It captures nothing, which lets it convert to a plain
  // function pointer.
  s.output_elem_file = [](VX_MeshSet* meshSet) {
    output_elem_file(meshSet, run_settings.output.elem);
  };
  s.set_mat_properties_of_current_and_magnet = &mark_field_source_materials;
  s.new_global_potentials = &::new_global_potentials;
  s.mesh_set_potentials = &global_mesh_set_potentials;
  // The slot has a plural name and the function a singular one. This slot and the next belong to
  // the global potentials' functions; the similarly named read, delete and set slots further down
  // go to different functions, so they cannot be swapped.
  s.domain_matrix_profiles = &global_domain_matrix_profile;
  s.release_domain_matrix_profiles = &release_global_domain_matrix_profile;
  s.mesh_set_unknown_count = &::mesh_set_unknown_count;
  s.write_load_vectors = &write_field_source_load_vectors;
  s.make_load_vectors = &make_field_source_load_vectors;
  s.field_source_potentials = &field_source_unknowns;
  s.print_source_interface_potentials = &print_field_source_interface_potentials;
  s.read_potentials = &::read_potentials;
  s.read_load_vectors = &read_field_source_load_vectors;
  s.advance_time_steps = &advance_time_table;
  s.mark_post_output_materials = &::mark_material_post_output;
  s.link_temperature_data = &::link_temperature_data;
  s.set_temperature_data = &::set_temperature_data;
  s.interpolate_temperature = &::interpolate_temperature;
  s.free_nodal_force_regions = &::free_nodal_force_regions;
  s.read_domain_matrix_profile = &::read_domain_matrix_profile;
  s.delete_domain_matrix_profile = &::delete_domain_matrix_profile;
  s.set_domain_matrix_profiles = &::set_domain_matrix_profiles;
  s.new_domain_matrices = &::new_domain_matrices;
  s.new_domain_equations = &::new_domain_equations;
  s.new_complex_domain_matrices = &::new_complex_domain_matrices;
  s.new_complex_domain_equations = &::new_complex_domain_equations;
  s.new_complex_solution_vector = &::new_complex_solution_vector;
  s.create_sliding_potentials = &::create_sliding_potentials;
  s.update_sliding_profiles = &::update_sliding_profiles;
  s.add_sliding_profiles = &::add_sliding_profiles;
  s.write_sliding_potentials = &::write_sliding_potentials;
  s.read_sliding_potentials = &::read_sliding_potentials;
  s.update_sliding_step = &::update_sliding_step;
  s.sliding_profiles_outdated = &::sliding_profiles_outdated;
  s.renew_sliding_profiles = &::renew_sliding_profiles;
  s.write_sliding_solution = &::write_sliding_solution;
  s.set_stored_slide_layout = &::set_stored_slide_layout;
  s.prepare_field_sources = &::prepare_field_sources;
  s.new_solution_vector = &::new_solution_vector;
  s.heat_averaging = &::heat_averaging;
  s.load_motion_time_tables = &::load_motion_time_tables;
  s.prepare_output_sources = &::prepare_output_sources;
  s.set_source_time = &set_field_source_time;
  s.new_post_calculation = &::new_post_calculation;
  s.calculate_post_step = &::calculate_post_step;
  s.delete_post_calculation = &::delete_post_calculation;
  // Adapts pointers to references: the slot's callers pass addresses, while the function takes
  // change, count, largest and id by reference. All four are dereferenced without a test and must
  // not be null. Scale and tolerance go by value. The last three refer to the caller's own
  // variables, so whatever the function stores in them is there when the call returns.
  s.check_max_delta_B = [](VX_MeshSet* meshSet, VX_DomainVectors<double>* change, double scale,
                           double tolerance, int* count, double* largest, int* id) {
    ::check_max_delta_B(meshSet, *change, scale, tolerance, *count, *largest, *id);
  };
  s.print_max_delta_B = &::print_max_delta_B;
  s.new_A_potentials = &::new_A_potentials;
  s.new_A_Phi_potentials = &::new_A_Phi_potentials;
  s.new_Phi_potentials = &::new_Phi_potentials;
  s.copy_to_domain_vector = &::copy_to_domain_vector;
  s.delete_global_potentials = &::delete_global_potentials;
  s.delete_mesh_set = &::delete_mesh_set;
  s.delete_field_sources = &::delete_field_sources;
  s.delete_properties = &::delete_material_properties;
  s.delete_domain_vector = &::delete_domain_vector;
}

// The run as the mesh library sees it: the material questions, the mesh loading, the
// pre-processing steps and the takers of the surface facets.
void install_mesh_slots() {
  // The & matters: run is another name for the global table. Without it the assignments would fill
  // a local copy, and the global pointers would stay as they were. The same holds for pre and
  // takers below.
  VX_MeshRunContext& run = mesh_run_context;
  // These are the functions that VX_RunMeshServices calls for the same questions, so both routes
  // give the same answers. If one is bound to another function, change the other too.
  run.solidIsConductor = &analysis_mesh::solid_is_conductor;
  run.solidHasPermittivity = &analysis_mesh::solid_has_permittivity;
  run.faceIsConductor = &analysis_mesh::face_is_conductor;
  run.faceIsThinConductor = &analysis_mesh::face_is_thin_conductor;
  run.faceIsGap = &analysis_mesh::face_is_gap;
  run.solidPotential = &analysis_mesh::solid_potential_kind;
  run.solidConductiveFlag = &analysis_mesh::solid_conductive_flag;
  run.solidIsLinear = &analysis_mesh::solid_is_linear;
  run.solidIsMagnetic = &analysis_mesh::solid_is_magnetic;
  run.printMaterialTable = &analysis_mesh::print_material_table;
  run.publishControlVolumes = &::publish_control_volumes;
  run.addImpedanceFaceUnknowns = &add_impedance_face_unknowns;
  // A slot holds the bare address, so its caller supplies every argument, the boundaries included.
  // VX_RunMeshServices::AddFarBoundaryUnknowns instead fetches them from run_boundaries for its
  // caller.
  run.addFarBoundaryUnknowns = &add_far_boundary_unknowns;
  run.connectFarBoundaryUnknowns = &connect_far_boundary_unknowns;
  run.writeInterMeshBoundary = &write_inter_mesh_boundary;
  run.readInterMeshBoundary = &read_inter_mesh_boundary;

  mesh_input.translateMesh = &translate_2d_mesh_file;
  mesh_input.generateBoxMesh = &analysis_mesh::generate_box_mesh;

  VX_MeshPreprocessing& pre = mesh_preprocessing;
  // The order of these assignments has no effect on the order in which the steps run; that is up
  // to the code that calls them.
  pre.releaseBoxDivision = &analysis_mesh::release_box_division;
  pre.identifyTreeEdges = &analysis_mesh::identify_tree_edges;
  pre.createFarBoundaries = &create_far_boundaries;
  pre.setUpInterMeshBoundary = &set_up_inter_mesh_boundary;
  pre.exchangeInterfaceMarks = &exchange_interface_marks;
  pre.shareFixedInterfaceItems = &share_fixed_interface_items;
  pre.setUpPeriodicBoundaries = &set_up_periodic_boundaries;
  pre.createSlidingExtrusions = &create_sliding_extrusions;
  pre.setUpSlidingBoundaries = &set_up_sliding_boundaries;
  pre.flagFixedLines = &flag_fixed_lines;
  pre.translateDeformedNodes = &translate_2d_deformed_nodes;
  pre.writeDeformMesh = &::write_deform_mesh;

  VX_BoundaryFacetTakers& takers = boundary_facet_takers;
  takers.bn0Planes = &take_bn0_facets;
  takers.ht0Planes = &take_ht0_facets;
  // Three of the takers are bound to take_ functions and this one to a collect_ function, the same
  // four that the Take methods of VX_RunMeshServices call.
  takers.impedanceFacets = &collect_impedance_facets;
  takers.farBoundary = &take_far_boundary_facets;
}

// The single hooks of the lower layers: the stop path, the materials, the domains of the
// mesh-set potentials and the result writers; the meshes that the post geometry joins.
void install_hooks() {
  close_input_and_check_files = &close_input_and_check;
  // RunMagnetization::At in VX_RunOperations.cpp calls the same function and passes moved_solid as
  // its third argument. A change to its parameters affects both places.
  magnetization_at = &magnets_at;
  coil_flux_density_at_point = &B_at_a_point;
  // Covers the periodic conditions as well as the inter-mesh boundary; RunDomainExchanges calls
  // the same function. Binding one that handles the inter-mesh boundary alone would drop the
  // periodic part from the profiles.
  make_mesh_set_put_get_profiles = &connect_mesh_set_domains_with_periodic;
  mesh_motion_rotation = &motion_rotation_of_mesh;
  new_infinite_facet_integrand = &new_point_infinite_integrand;

  post_mesh_parts.setFarBoundaryOutputOption = &set_far_boundary_output_option;
  post_mesh_parts.writeFarBoundaryMesh = &write_far_boundary_mesh;
  post_mesh_parts.writeCoilMeshes = &write_coil_meshes;
  post_mesh_parts.writeCoilDisplacements = &write_coil_displacements;
  // Unlike the hooks around it, this one stores the result of a call. The function runs now,
  // during the wiring, so whatever it relies on must be ready by this point. If it returned null,
  // check_run_wiring would report coil_field_access as empty.
  coil_field_access = run_coil_field_access();
  // The cast spells out the signature wanted, a FILE* and a VX_MeshSet*, and so picks that version
  // where the name has overloads. It cannot force a mismatch through: static_cast does not convert
  // between function pointers with different parameters, so a wrong one fails to compile.
  write_regularization_facets =
      static_cast<void (*)(FILE*, VX_MeshSet*)>(&write_potential_interface_facets);
}

}  // namespace

// The three groups write to separate variables, so none overwrites what another has set. A second
// call assigns the same function addresses again and asks run_coil_field_access for its result
// once more. A test that puts its own function in a slot has to do so after this call, or it is
// overwritten.
void install_run_wiring() {
  install_analysis_services(analysis_services);
  install_mesh_slots();
  install_hooks();
}
