/*
 * Checks that the tables of function pointers and the single hooks, through which lower layers
 * reach the run, have been filled. The two macros turn each pointer into a record of its name and
 * whether it is set, and run_slots lists these records. From that list empty_run_slots keeps the
 * names of the unset ones, and check_run_wiring stops the run with a message if there are any. The
 * check reads the global tables as they stand, so it has to come after install_run_wiring in
 * VX_RunWiring.cpp. It tests for null only and calls none of the functions.
 */
#include <cstdio>

#include "analysis/VX_AnalysisServices.h"
#include "analysis/wiring/VX_RunWiring.h"
#include "basic/VX_Error.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshRunContext.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "post/VX_CoilFluxDensity.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "postfile/results/VX_ResultWriter.h"
#include "prop/VX_MagneticProperty.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Regularization.h"

// Builds one record from a table and a member of it. The # operator turns the arguments into text
// exactly as written, so names in the report always match the source: VX_SLOT(mesh_input,
// translateMesh) gives "mesh_input", "translateMesh" and true once that pointer is set. The three
// values follow the order of the fields table, slot and filled in VX_RunSlot.
#define VX_SLOT(table, slot) \
  VX_RunSlot { #table, #slot, (table).slot != nullptr }
// The same record for a pointer that belongs to no table. Its own name goes in the table field and
// the slot field is an empty string, not a null pointer, because empty_run_slots reads the first
// character of slot. The macro accepts whatever can be compared with nullptr, so it also serves
// coil_field_access, which is set to the result of a call rather than to the address of a
// function.
#define VX_HOOK(hook) \
  VX_RunSlot { #hook, "", (hook) != nullptr }

// The list is kept by hand, since C++ offers no plain way to walk the members of a struct. A
// pointer is checked only if it has a line here, so a new slot needs three edits: its declaration,
// its assignment in VX_RunWiring.cpp and its line in this list. A line whose slot is never
// assigned stops every run that makes the check. The filled flags are a snapshot taken at the
// call; after a change to the wiring the list must be built again. The order of the lines is also
// the order of the names in the error message.
std::vector<VX_RunSlot> run_slots() {
  return {
      // analysis/VX_AnalysisServices.h
      VX_SLOT(analysis_services, read_time_steps),
      VX_SLOT(analysis_services, read_output_steps),
      VX_SLOT(analysis_services, read_phase_material_lists),
      VX_SLOT(analysis_services, create_post_file_type),
      VX_SLOT(analysis_services, read_flux_loops),
      VX_SLOT(analysis_services, read_current_surfaces),
      VX_SLOT(analysis_services, read_B_integration_points),
      VX_SLOT(analysis_services, read_nodal_force_regions),
      VX_SLOT(analysis_services, read_iron_loss_parameters),
      VX_SLOT(analysis_services, read_geometry),
      VX_SLOT(analysis_services, set_integration_rules),
      VX_SLOT(analysis_services, select_element_types),
      VX_SLOT(analysis_services, read_coordinates),
      VX_SLOT(analysis_services, read_boundary_conditions),
      VX_SLOT(analysis_services, read_regular_meshes),
      VX_SLOT(analysis_services, model_geometry_kind),
      VX_SLOT(analysis_services, read_box_division),
      VX_SLOT(analysis_services, read_properties),
      VX_SLOT(analysis_services, read_field_sources),
      VX_SLOT(analysis_services, read_time_evolutions),
      VX_SLOT(analysis_services, read_motions),
      VX_SLOT(analysis_services, read_bh_curves),
      VX_SLOT(analysis_services, link_nodal_force_regions),
      VX_SLOT(analysis_services, link_regular_meshes_to_materials),
      VX_SLOT(analysis_services, free_equation),
      VX_SLOT(analysis_services, set_field_source_time_evolutions),
      VX_SLOT(analysis_services, read_2d_to_3d_layers),
      VX_SLOT(analysis_services, mesh_element_count),
      VX_SLOT(analysis_services, new_mesh_set),
      VX_SLOT(analysis_services, mesh_set_pre_processing),
      VX_SLOT(analysis_services, write_mesh_set),
      VX_SLOT(analysis_services, write_boundaries),
      VX_SLOT(analysis_services, read_mesh_set),
      VX_SLOT(analysis_services, read_boundaries),
      VX_SLOT(analysis_services, print_mesh_report),
      VX_SLOT(analysis_services, output_post_geom_file),
      VX_SLOT(analysis_services, write_t_r_interface),
      VX_SLOT(analysis_services, write_boundary_surface),
      VX_SLOT(analysis_services, delete_boundary_facet_arrays),
      VX_SLOT(analysis_services, network_exists),
      VX_SLOT(analysis_services, make_network_structure),
      VX_SLOT(analysis_services, output_elem_file),
      VX_SLOT(analysis_services, set_mat_properties_of_current_and_magnet),
      VX_SLOT(analysis_services, new_global_potentials),
      VX_SLOT(analysis_services, mesh_set_potentials),
      VX_SLOT(analysis_services, domain_matrix_profiles),
      VX_SLOT(analysis_services, release_domain_matrix_profiles),
      VX_SLOT(analysis_services, mesh_set_unknown_count),
      VX_SLOT(analysis_services, write_load_vectors),
      VX_SLOT(analysis_services, make_load_vectors),
      VX_SLOT(analysis_services, field_source_potentials),
      VX_SLOT(analysis_services, print_source_interface_potentials),
      VX_SLOT(analysis_services, read_potentials),
      VX_SLOT(analysis_services, read_load_vectors),
      VX_SLOT(analysis_services, advance_time_steps),
      VX_SLOT(analysis_services, mark_post_output_materials),
      VX_SLOT(analysis_services, link_temperature_data),
      VX_SLOT(analysis_services, set_temperature_data),
      VX_SLOT(analysis_services, interpolate_temperature),
      VX_SLOT(analysis_services, free_nodal_force_regions),
      VX_SLOT(analysis_services, read_domain_matrix_profile),
      VX_SLOT(analysis_services, delete_domain_matrix_profile),
      VX_SLOT(analysis_services, set_domain_matrix_profiles),
      VX_SLOT(analysis_services, new_domain_matrices),
      VX_SLOT(analysis_services, new_domain_equations),
      VX_SLOT(analysis_services, new_complex_domain_matrices),
      VX_SLOT(analysis_services, new_complex_domain_equations),
      VX_SLOT(analysis_services, new_complex_solution_vector),
      VX_SLOT(analysis_services, create_sliding_potentials),
      VX_SLOT(analysis_services, update_sliding_profiles),
      VX_SLOT(analysis_services, add_sliding_profiles),
      VX_SLOT(analysis_services, write_sliding_potentials),
      VX_SLOT(analysis_services, read_sliding_potentials),
      VX_SLOT(analysis_services, update_sliding_step),
      VX_SLOT(analysis_services, sliding_profiles_outdated),
      VX_SLOT(analysis_services, renew_sliding_profiles),
      VX_SLOT(analysis_services, write_sliding_solution),
      VX_SLOT(analysis_services, set_stored_slide_layout),
      VX_SLOT(analysis_services, prepare_field_sources),
      VX_SLOT(analysis_services, new_solution_vector),
      VX_SLOT(analysis_services, heat_averaging),
      VX_SLOT(analysis_services, load_motion_time_tables),
      VX_SLOT(analysis_services, prepare_output_sources),
      VX_SLOT(analysis_services, set_source_time),
      VX_SLOT(analysis_services, new_post_calculation),
      VX_SLOT(analysis_services, calculate_post_step),
      VX_SLOT(analysis_services, delete_post_calculation),
      VX_SLOT(analysis_services, check_max_delta_B),
      VX_SLOT(analysis_services, print_max_delta_B),
      VX_SLOT(analysis_services, new_A_potentials),
      VX_SLOT(analysis_services, new_A_Phi_potentials),
      VX_SLOT(analysis_services, new_Phi_potentials),
      VX_SLOT(analysis_services, copy_to_domain_vector),
      VX_SLOT(analysis_services, delete_global_potentials),
      VX_SLOT(analysis_services, delete_mesh_set),
      VX_SLOT(analysis_services, delete_field_sources),
      VX_SLOT(analysis_services, delete_properties),
      VX_SLOT(analysis_services, delete_domain_vector),
      // mesh/VX_MeshRunContext.h
      VX_SLOT(mesh_run_context, solidIsConductor),
      VX_SLOT(mesh_run_context, solidHasPermittivity),
      VX_SLOT(mesh_run_context, faceIsConductor),
      VX_SLOT(mesh_run_context, faceIsThinConductor),
      VX_SLOT(mesh_run_context, faceIsGap),
      VX_SLOT(mesh_run_context, solidPotential),
      VX_SLOT(mesh_run_context, solidConductiveFlag),
      VX_SLOT(mesh_run_context, solidIsLinear),
      VX_SLOT(mesh_run_context, solidIsMagnetic),
      VX_SLOT(mesh_run_context, printMaterialTable),
      VX_SLOT(mesh_run_context, publishControlVolumes),
      VX_SLOT(mesh_run_context, addImpedanceFaceUnknowns),
      VX_SLOT(mesh_run_context, addFarBoundaryUnknowns),
      VX_SLOT(mesh_run_context, connectFarBoundaryUnknowns),
      VX_SLOT(mesh_run_context, writeInterMeshBoundary),
      VX_SLOT(mesh_run_context, readInterMeshBoundary),
      // mesh/VX_DomainMeshLoading.h
      VX_SLOT(mesh_input, translateMesh),
      VX_SLOT(mesh_input, generateBoxMesh),
      // mesh/VX_MeshSetPreprocessing.h
      VX_SLOT(mesh_preprocessing, releaseBoxDivision),
      VX_SLOT(mesh_preprocessing, identifyTreeEdges),
      VX_SLOT(mesh_preprocessing, createFarBoundaries),
      VX_SLOT(mesh_preprocessing, setUpInterMeshBoundary),
      VX_SLOT(mesh_preprocessing, exchangeInterfaceMarks),
      VX_SLOT(mesh_preprocessing, shareFixedInterfaceItems),
      VX_SLOT(mesh_preprocessing, setUpPeriodicBoundaries),
      VX_SLOT(mesh_preprocessing, createSlidingExtrusions),
      VX_SLOT(mesh_preprocessing, setUpSlidingBoundaries),
      VX_SLOT(mesh_preprocessing, flagFixedLines),
      VX_SLOT(mesh_preprocessing, translateDeformedNodes),
      VX_SLOT(mesh_preprocessing, writeDeformMesh),
      // mesh/VX_SurfaceFacets.h
      VX_SLOT(boundary_facet_takers, bn0Planes),
      VX_SLOT(boundary_facet_takers, ht0Planes),
      VX_SLOT(boundary_facet_takers, impedanceFacets),
      VX_SLOT(boundary_facet_takers, farBoundary),
      // postfile/VX_PostMeshParts.h
      VX_SLOT(post_mesh_parts, setFarBoundaryOutputOption),
      VX_SLOT(post_mesh_parts, writeFarBoundaryMesh),
      VX_SLOT(post_mesh_parts, writeCoilMeshes),
      VX_SLOT(post_mesh_parts, writeCoilDisplacements),
      // Hooks that stand alone: basic/VX_Error.h, prop/VX_MagneticProperty.h,
      // domain/VX_MeshSetPotentials.h, postfile/VX_ResultWriter.h
      VX_HOOK(close_input_and_check_files),
      VX_HOOK(magnetization_at),
      VX_HOOK(coil_flux_density_at_point),
      VX_HOOK(make_mesh_set_put_get_profiles),
      VX_HOOK(mesh_motion_rotation),
      VX_HOOK(coil_field_access),
      VX_HOOK(new_infinite_facet_integrand),
      // source/coil/VX_COIL_Regularization.h
      VX_HOOK(write_regularization_facets),
  };
}

// Returns the names of the unset pointers in list order, and an empty vector when the wiring is
// complete. The names are copied into strings, so the result does not depend on the temporary
// list, which lives until the loop ends.
std::vector<std::string> empty_run_slots() {
  std::vector<std::string> empty;
  for (const VX_RunSlot& s : run_slots()) {
    if (s.filled) continue;
    // An empty slot text marks a single hook, which is reported by its name alone, as in
    // "magnetization_at"; a table member gets both parts, as in "mesh_input.translateMesh". The
    // first part has to become a std::string before the +, because two character pointers cannot
    // be added.
    empty.push_back(*s.slot ? std::string(s.table) + "." + s.slot : std::string(s.table));
  }
  return empty;
}

// Returns without output when nothing is empty. Otherwise it gathers every empty slot before it
// stops, so a single run shows all the assignments to add instead of one at a time.
void check_run_wiring() {
  const std::vector<std::string> empty = empty_run_slots();
  if (empty.empty()) return;
  std::string message;
  for (const std::string& name : empty) {
    message += "**** The run's wiring leaves " + name + " empty. ****\n";
  }
  // The fixed text takes 56 characters with the plural s, and a 64-bit count has at most 20
  // digits. With the closing null that makes 77, which fits in 96. A longer text would be cut by
  // snprintf, not written past the end, so enlarge the buffer together with the wording.
  char last[96];
  // The count picks the ending: 1 gives "1 empty slot." and 2 gives "2 empty slots.". It cannot be
  // 0 here because of the early return above.
  std::snprintf(last, sizeof last, "**** The run's wiring has %zu empty slot%s. Job stops. ****\n",
                empty.size(), empty.size() == 1 ? "" : "s");
  // The summary goes last, after one line for each name; each of those lines already ends in a
  // newline, so the parts join without a separator.
  stop_run(3, StopLog::errors_and_check, message + last);
}
