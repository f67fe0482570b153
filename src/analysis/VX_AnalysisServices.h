#pragma once

#include <cstdio>

#include "analysis/VX_AnalysisBoundaries.h"
#include "analysis/VX_AnalysisDomain.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisPotentials.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_MaterialCards.h"
#include "analysis/VX_PendingServices.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "analysis/VX_PostFileSetup.h"
#include "analysis/VX_SourceCards.h"
#include "analysis/VX_TimeSteps.h"
#include "domain/VX_GlobalPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_CoordinateCards.h"
#include "mesh/gen/VX_Geometry.h"
#include "post/VX_ElementFluxDensity.h"
#include "postfile/VX_MeshWriter.h"
#include "postfile/VX_PostGeometry.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_NodePotentials.h"

// The operations of other subsystems that the analysis input and the phases call, one
// entry each, named after the operation. The analysis reaches them only through the
// process's table analysis_services, so that a test can put recorders in their place;
// a default-constructed table holds the system's own operations (stand-ins where a
// subsystem is not built yet).
struct VX_AnalysisServices {
  // Card blocks of the analysis input, in the order in which they are read. Each reads
  // from the input file and leaves it after its last card.
  void (*read_time_steps)(TimeSteps*, VX_TextFile*) = &::read_time_steps;
  void (*read_output_steps)(VX_TextFile*) = &::read_output_steps;
  void (*read_phase_material_lists)(VX_TextFile*) = &::read_phase_material_lists;
  void (*create_post_file_type)() = &::create_post_file_type;
  void (*read_flux_loops)(VX_TextFile*) = &pending::read_flux_loops;
  void (*read_current_surfaces)(VX_TextFile*) = &pending::read_current_surfaces;
  void (*read_B_integration_points)(VX_TextFile*) = &pending::read_B_integration_points;
  void (*read_nodal_force_regions)(VX_TextFile*) = &pending::read_nodal_force_regions;
  void (*read_iron_loss_parameters)(VX_TextFile*) = &pending::read_iron_loss_parameters;
  void (*read_geometry)(VX_TextFile*) = &read_geometry_card;
  // Points per direction, triangle rule, tetrahedron rule, model geometry kind.
  void (*set_integration_rules)(int, int, int, int) = &::set_integration_rules;
  void (*select_element_types)() = &::select_element_types;
  void (*read_coordinates)(VX_TextFile*) = &::read_coordinates;
  void (*read_boundary_conditions)(VX_TextFile*) = &read_boundary_condition_cards;
  void (*read_regular_meshes)(VX_TextFile*) = &pending::read_regular_meshes;
  // Kind of the model geometry made by read_geometry (0 to 4); 0 when there is none.
  int (*model_geometry_kind)() = &::model_geometry_kind;
  // Makes box_division and reads the division cards into it.
  void (*read_box_division)(VX_TextFile*) = &::read_box_division;
  // Makes the analysis's properties and reads the material block into it.
  void (*read_properties)(VX_Analysis*, VX_TextFile*) = &::read_material_cards;
  // Makes the analysis's (empty) field sources and reads the SOURCE block into them.
  void (*read_field_sources)(VX_Analysis*, VX_TextFile*) = &read_field_source_cards;
  void (*read_time_evolutions)(VX_TextFile*) = &read_time_evolution_cards;
  void (*read_motions)(VX_TextFile*) = &pending::read_motions;
  // Reads the B-H curves into the analysis's properties and gives them to the solid
  // materials.
  void (*read_bh_curves)(VX_Analysis*, VX_TextFile*) = &::read_material_bh_curves;
  void (*link_nodal_force_regions)() = &pending::link_nodal_force_regions;
  void (*link_regular_meshes_to_materials)() = &pending::link_regular_meshes_to_materials;
  // Releases the definition text of the expression parser.
  void (*free_equation)() = &pending::free_equation;

  // Pre-processing.
  void (*set_field_source_time_evolutions)(VX_Analysis*) = &bind_field_source_time_evolutions;
  void (*read_2d_to_3d_layers)() = &read_model_2d_to_3d_layers;
  // Reads mesh meshNumber from its files and gives its number of solid plus facet
  // elements (process 0 of a stator/rotor analysis).
  int (*mesh_element_count)(int meshNumber) = &::mesh_element_count;
  VX_ServiceOwned<VX_MeshSet> (*new_mesh_set)(int meshes) = &::new_mesh_set;
  void (*mesh_set_pre_processing)(VX_MeshSet*) = &run_mesh_set_pre_processing;
  void (*write_mesh_set)(VX_MeshSet*, VX_BinaryFile*) = &::write_mesh_set;
  void (*write_boundaries)(VX_BinaryFile*) = &write_run_boundaries;
  void (*read_mesh_set)(VX_MeshSet*, VX_BinaryFile*) = &::read_mesh_set;
  void (*read_boundaries)(VX_BinaryFile*) = &read_run_boundaries;
  void (*print_mesh_report)(VX_MeshSet*) = &::print_mesh_report;
  void (*output_post_geom_file)(VX_MeshSet*) = &::output_post_geom_file;
  void (*write_t_r_interface)(VX_MeshSet*) = &::write_t_r_interface;
  void (*write_boundary_surface)(VX_MeshSet*) = &::write_boundary_surface;
  void (*delete_boundary_facet_arrays)(VX_MeshSet*) = &::delete_boundary_facet_arrays;
  bool (*network_exists)() = &pending::network_exists;
  void (*make_network_structure)() = &pending::make_network_structure;
  void (*output_elem_file)(VX_MeshSet*) = &pending::output_elem_file;

  // System matrices, solution and post-processing.
  void (*set_mat_properties_of_current_and_magnet)() = &mark_field_source_materials;
  // Builds the global potentials of the analysis (its mesh set and field sources); the
  // constructor stores them in the analysis's globalPotentials.
  void (*new_global_potentials)(VX_Analysis*) = &::new_global_potentials;
  VX_MeshSetPotentials* (*mesh_set_potentials)(VX_GlobalPotentials*) = &global_mesh_set_potentials;
  VX_DomainSymmetricMatrixProfile* (*domain_matrix_profiles)(VX_GlobalPotentials*) =
      &global_domain_matrix_profile;
  void (*release_domain_matrix_profiles)(VX_GlobalPotentials*) =
      &release_global_domain_matrix_profile;
  int (*mesh_set_unknown_count)(VX_MeshSetPotentials*) = &::mesh_set_unknown_count;
  void (*write_load_vectors)(int) = &write_field_source_load_vectors;
  // The field sources' unknowns and load vectors on the mesh-set potentials, their own
  // part of the system (null without a circuit) and the print of their A-source
  // interface potentials (null sources: nothing).
  void (*make_load_vectors)(VX_FieldSources*,
                            VX_MeshSetPotentials*) = &make_field_source_load_vectors;
  std::unique_ptr<VX_SystemPotentials> (*field_source_potentials)(VX_FieldSources*) =
      &field_source_unknowns;
  void (*print_source_interface_potentials)(VX_FieldSources*, VX_TextFile*) =
      &print_field_source_interface_potentials;
  void (*read_potentials)(VX_BinaryFile*, VX_MeshSet*) = &pending::read_potentials;
  void (*read_load_vectors)() = &read_field_source_load_vectors;
  // Advances the time table by one step; false when the table has ended.
  bool (*advance_time_steps)(TimeSteps*) = &advance_time_table;
  void (*mark_post_output_materials)() = &::mark_material_post_output;
  void (*link_temperature_data)() = &pending::link_temperature_data;
  void (*set_temperature_data)() = &pending::set_temperature_data;
  void (*free_nodal_force_regions)(int) = &pending::free_nodal_force_regions;

  // Step drivers. The domain matrix profile read from "system_matrices" (owned by the
  // caller) and its release.
  VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> (*read_domain_matrix_profile)(VX_BinaryFile*) =
      &::read_domain_matrix_profile;
  void (*delete_domain_matrix_profile)(VX_DomainSymmetricMatrixProfile*) =
      &::delete_domain_matrix_profile;
  // The profile becomes the domain matrix profiles of the global potentials.
  void (*set_domain_matrix_profiles)(VX_GlobalPotentials*, VX_DomainSymmetricMatrixProfile*) =
      &::set_domain_matrix_profiles;
  // The system matrix on the profile (owned by the caller): one entry per domain,
  // modified, not accumulated; a sliding matrix when sliding is 1.
  std::unique_ptr<VX_Matrix<double>> (*new_domain_matrices)(VX_DomainSymmetricMatrixProfile*,
                                                            int sliding) = &::new_domain_matrices;
  // The distributed linear equation on the matrix (not owned by it) and the potentials.
  std::unique_ptr<VX_Equation<double>> (*new_domain_equations)(
      cg_iteration*, VX_Matrix<double>*, VX_MeshSetPotentials*) = &::new_domain_equations;
  // Sliding sets of a stator/rotor analysis: their potentials, profiles, per-step state
  // in the solution file and their advance to the next position.
  void (*create_sliding_potentials)(VX_MeshSetPotentials*) = &pending::create_sliding_potentials;
  void (*update_sliding_profiles)() = &pending::update_sliding_profiles;
  void (*add_sliding_profiles)(VX_GlobalPotentials*) = &::add_sliding_profiles;
  void (*write_sliding_potentials)(VX_BinaryFile*) = &pending::write_sliding_potentials;
  void (*read_sliding_potentials)(VX_BinaryFile*) = &pending::read_sliding_potentials;
  void (*update_sliding_step)() = &pending::update_sliding_step;
  void (*prepare_field_sources)(VX_MeshSet*) = &::prepare_field_sources;

  // Stored-step output. A new solution vector laid out like the mesh-set potentials'
  // profile (owned by the caller).
  VX_ServiceOwned<VX_DomainVectors<double>> (*new_solution_vector)(VX_MeshSetPotentials*) =
      &::new_solution_vector;
  void (*heat_averaging)(VX_MeshSet*) = &pending::heat_averaging;
  void (*load_motion_time_tables)() = &pending::load_motion_time_tables;
  // What the field sources need before the steps are read back (source vectors of coil
  // potentials, outside-simulator results, deformed positions, given potentials).
  void (*prepare_output_sources)(VX_MeshSet*) = &::prepare_output_sources;
  // Circuit currents and source vectors at a time.
  void (*set_source_time)(double) = &set_field_source_time;
  // The post calculation on the mesh set and its potentials (owned by the caller), the
  // results of one step with its solution and derivative (null in static runs), and
  // its release.
  VX_ServiceOwned<VX_PostCalculation> (*new_post_calculation)(VX_MeshSet*, VX_MeshSetPotentials*) =
      &::new_post_calculation;
  void (*calculate_post_step)(VX_PostCalculation*, int step, double time,
                              VX_DomainVectors<double>* solution,
                              VX_DomainVectors<double>* derivative) = &::calculate_post_step;
  void (*delete_post_calculation)(VX_PostCalculation*) = &::delete_post_calculation;
  // The largest change of the flux density, scale x |curl change|, over the elements of
  // the own domain with nonlinear materials, combined over all processes: the count of
  // elements whose change reached tolerance is added to count, the largest change and
  // its element number replace largest and id when larger. Collective.
  void (*check_max_delta_B)(VX_MeshSet*, VX_DomainVectors<double>* change, double scale,
                            double tolerance, int* count, double* largest, int* id) =
      [](VX_MeshSet* meshSet, VX_DomainVectors<double>* change, double scale, double tolerance,
         int* count, double* largest, int* id) {
        ::check_max_delta_B(meshSet, *change, scale, tolerance, *count, *largest, *id);
      };
  // The "Max delta B = ..." line of the three results.
  void (*print_max_delta_B)(FILE*, int count, double largest, int id) = &::print_max_delta_B;

  // Potentials of one mesh: edge, edge and node, node.
  VX_MeshPotentials* (*new_A_potentials)(VX_Mesh*) = &::new_A_potentials;
  VX_MeshPotentials* (*new_A_Phi_potentials)(VX_Mesh*) = &::new_A_Phi_potentials;
  VX_MeshPotentials* (*new_Phi_potentials)(VX_Mesh*) = &::new_Phi_potentials;
  // Creates member on first use, laid out like the vector profile of the mesh-set
  // potentials, and copies v into it with its accumulated state.
  void (*copy_to_domain_vector)(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                                VX_MeshSetPotentials*) = &::copy_to_domain_vector;

  // Releases of the analysis's members (null is accepted).
  void (*delete_global_potentials)(VX_GlobalPotentials*) = &::delete_global_potentials;
  void (*delete_mesh_set)(VX_MeshSet*) = &::delete_mesh_set;
  void (*delete_field_sources)(VX_FieldSources*) = &::delete_field_sources;
  void (*delete_properties)(VX_PropertiesSet*) = &::delete_material_properties;
  void (*delete_domain_vector)(VX_DomainVectors<double>*) = &::delete_domain_vector;
};

extern VX_AnalysisServices analysis_services;
