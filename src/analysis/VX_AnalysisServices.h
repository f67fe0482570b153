#pragma once

#include <complex>
#include <cstdio>
#include <memory>

#include "analysis/VX_ServiceOwned.h"

class VX_Analysis;
class VX_BinaryFile;
class VX_DomainSymmetricMatrixProfile;
class VX_FieldSources;
class VX_GlobalPotentials;
class VX_Mesh;
class VX_MeshPotentials;
class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_PostCalculation;
class VX_PropertiesSet;
class VX_SystemPotentials;
class VX_TextFile;
struct TimeSteps;
struct cg_iteration;
template <class T>
class VX_DomainSymmetricMatrices;
template <class T>
class VX_DomainVectors;
template <class T>
class VX_Equation;
template <class T>
class VX_Matrix;
template <class T>
class VX_Vector;

// The operations of other subsystems that the analysis input and the phases call, one
// entry each, named after the operation. The analysis reaches them only through the
// process's table analysis_services, so that a test can put recorders in their place.
// A default-constructed table is empty; install_run_wiring (analysis/wiring) fills
// every entry with the system's own operation, or its stand-in of analysis/pending
// while the subsystem is not built.
struct VX_AnalysisServices {
  // Card blocks of the analysis input, in the order in which they are read. Each reads
  // from the input file and leaves it after its last card.
  void (*read_time_steps)(TimeSteps*, VX_TextFile*) = nullptr;
  void (*read_output_steps)(VX_TextFile*) = nullptr;
  void (*read_phase_material_lists)(VX_TextFile*) = nullptr;
  void (*create_post_file_type)() = nullptr;
  void (*read_flux_loops)(VX_TextFile*) = nullptr;
  void (*read_current_surfaces)(VX_TextFile*) = nullptr;
  void (*read_B_integration_points)(VX_TextFile*) = nullptr;
  void (*read_nodal_force_regions)(VX_TextFile*) = nullptr;
  void (*read_iron_loss_parameters)(VX_TextFile*) = nullptr;
  void (*read_geometry)(VX_TextFile*) = nullptr;
  // Points per direction, triangle rule, tetrahedron rule, model geometry kind.
  void (*set_integration_rules)(int, int, int, int) = nullptr;
  void (*select_element_types)() = nullptr;
  void (*read_coordinates)(VX_TextFile*) = nullptr;
  void (*read_boundary_conditions)(VX_Analysis*, VX_TextFile*) = nullptr;
  void (*read_regular_meshes)(VX_TextFile*) = nullptr;
  // Kind of the model geometry made by read_geometry (0 to 4); 0 when there is none.
  int (*model_geometry_kind)() = nullptr;
  // Makes box_division and reads the division cards into it.
  void (*read_box_division)(VX_TextFile*) = nullptr;
  // Makes the analysis's properties and reads the material block into it.
  void (*read_properties)(VX_Analysis*, VX_TextFile*) = nullptr;
  // Makes the analysis's (empty) field sources and reads the SOURCE block into them.
  void (*read_field_sources)(VX_Analysis*, VX_TextFile*) = nullptr;
  void (*read_time_evolutions)(VX_TextFile*) = nullptr;
  void (*read_motions)(VX_TextFile*) = nullptr;
  // Reads the B-H curves into the analysis's properties and gives them to the solid
  // materials.
  void (*read_bh_curves)(VX_Analysis*, VX_TextFile*) = nullptr;
  void (*link_nodal_force_regions)() = nullptr;
  void (*link_regular_meshes_to_materials)() = nullptr;
  // Releases the definition text of the expression parser.
  void (*free_equation)() = nullptr;

  // Pre-processing.
  void (*set_field_source_time_evolutions)(VX_Analysis*) = nullptr;
  void (*read_2d_to_3d_layers)() = nullptr;
  // Reads mesh meshNumber from its files and gives its number of solid plus facet
  // elements (process 0 of a stator/rotor analysis).
  int (*mesh_element_count)(int meshNumber) = nullptr;
  VX_ServiceOwned<VX_MeshSet> (*new_mesh_set)(int meshes) = nullptr;
  void (*mesh_set_pre_processing)(VX_MeshSet*) = nullptr;
  void (*write_mesh_set)(VX_MeshSet*, VX_BinaryFile*) = nullptr;
  void (*write_boundaries)(VX_BinaryFile*) = nullptr;
  void (*read_mesh_set)(VX_MeshSet*, VX_BinaryFile*) = nullptr;
  void (*read_boundaries)(VX_BinaryFile*) = nullptr;
  void (*print_mesh_report)(VX_MeshSet*) = nullptr;
  void (*output_post_geom_file)(VX_MeshSet*, const VX_FieldSources*) = nullptr;
  void (*write_t_r_interface)(VX_MeshSet*) = nullptr;
  void (*write_boundary_surface)(VX_MeshSet*) = nullptr;
  void (*delete_boundary_facet_arrays)(VX_MeshSet*) = nullptr;
  bool (*network_exists)() = nullptr;
  void (*make_network_structure)() = nullptr;
  void (*output_elem_file)(VX_MeshSet*) = nullptr;

  // System matrices, solution and post-processing.
  void (*set_mat_properties_of_current_and_magnet)() = nullptr;
  // Builds the global potentials of the analysis (its mesh set and field sources); the
  // constructor stores them in the analysis's globalPotentials.
  void (*new_global_potentials)(VX_Analysis*) = nullptr;
  VX_MeshSetPotentials* (*mesh_set_potentials)(VX_GlobalPotentials*) = nullptr;
  VX_DomainSymmetricMatrixProfile* (*domain_matrix_profiles)(VX_GlobalPotentials*) = nullptr;
  void (*release_domain_matrix_profiles)(VX_GlobalPotentials*) = nullptr;
  int (*mesh_set_unknown_count)(VX_MeshSetPotentials*) = nullptr;
  void (*write_load_vectors)(int) = nullptr;
  // The field sources' unknowns and load vectors on the mesh-set potentials, their own
  // part of the system (null without a circuit) and the print of their A-source
  // interface potentials (null sources: nothing).
  void (*make_load_vectors)(VX_FieldSources*, VX_MeshSetPotentials*) = nullptr;
  std::unique_ptr<VX_SystemPotentials> (*field_source_potentials)(VX_FieldSources*) = nullptr;
  void (*print_source_interface_potentials)(VX_FieldSources*, VX_TextFile*) = nullptr;
  void (*read_potentials)(VX_BinaryFile*, VX_MeshSet*) = nullptr;
  void (*read_load_vectors)() = nullptr;
  // Advances the time table by one step; false when the table has ended.
  bool (*advance_time_steps)(TimeSteps*) = nullptr;
  void (*mark_post_output_materials)() = nullptr;
  // The element temperatures of the temperature-dependent materials: read from
  // "temperature.dat" and linked, linked to the record already read, and set for a time.
  void (*link_temperature_data)(VX_MeshSet*) = nullptr;
  void (*set_temperature_data)(VX_MeshSet*) = nullptr;
  void (*interpolate_temperature)(double) = nullptr;
  void (*free_nodal_force_regions)(int) = nullptr;

  // Step drivers. The domain matrix profile read from "system_matrices" (owned by the
  // caller) and its release.
  VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> (*read_domain_matrix_profile)(VX_BinaryFile*) = nullptr;
  void (*delete_domain_matrix_profile)(VX_DomainSymmetricMatrixProfile*) = nullptr;
  // The profile becomes the domain matrix profiles of the global potentials.
  void (*set_domain_matrix_profiles)(VX_GlobalPotentials*,
                                     VX_DomainSymmetricMatrixProfile*) = nullptr;
  // The system matrix on the profile (owned by the caller): one entry per domain,
  // modified, not accumulated; a sliding matrix when sliding is 1.
  std::unique_ptr<VX_Matrix<double>> (*new_domain_matrices)(VX_DomainSymmetricMatrixProfile*,
                                                            int sliding) = nullptr;
  // The distributed linear equation on the matrix (not owned by it) and the potentials.
  std::unique_ptr<VX_Equation<double>> (*new_domain_equations)(
      cg_iteration*, VX_Matrix<double>*, VX_MeshSetPotentials*) = nullptr;
  // The complex step matrix of the AC analysis on the profile (owned by the caller): one
  // entry per domain, modified, not accumulated; the complex distributed equation on
  // it (the matrix not owned by it); a new complex solution vector laid out like the
  // mesh-set potentials' profile (owned by the caller).
  std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> (*new_complex_domain_matrices)(
      VX_DomainSymmetricMatrixProfile*) = nullptr;
  std::unique_ptr<VX_Equation<std::complex<double>>> (*new_complex_domain_equations)(
      cg_iteration*, VX_DomainSymmetricMatrices<std::complex<double>>*,
      VX_MeshSetPotentials*) = nullptr;
  std::unique_ptr<VX_DomainVectors<std::complex<double>>> (*new_complex_solution_vector)(
      VX_MeshSetPotentials*) = nullptr;
  // Sliding sets of a stator/rotor analysis: their potentials, profiles, per-step state
  // in the solution file and their advance to the next position.
  void (*create_sliding_potentials)(VX_MeshSetPotentials*) = nullptr;
  void (*update_sliding_profiles)() = nullptr;
  void (*add_sliding_profiles)(VX_GlobalPotentials*) = nullptr;
  void (*write_sliding_potentials)(VX_BinaryFile*) = nullptr;
  void (*read_sliding_potentials)(VX_BinaryFile*) = nullptr;
  void (*update_sliding_step)() = nullptr;
  // Collective: whether the rotor position at the time needs new slide profiles; their
  // renewal (the old slide block dropped from the global potentials, the sets profiled
  // anew; add_sliding_profiles merges them); the step's solution record in the stored
  // layout; the global vector profile set to that layout for reading the steps back.
  bool (*sliding_profiles_outdated)(double) = nullptr;
  void (*renew_sliding_profiles)(VX_GlobalPotentials*) = nullptr;
  void (*write_sliding_solution)(VX_BinaryFile*, const VX_Vector<double>&) = nullptr;
  void (*set_stored_slide_layout)(VX_GlobalPotentials*) = nullptr;
  void (*prepare_field_sources)(VX_MeshSet*) = nullptr;

  // Stored-step output. A new solution vector laid out like the mesh-set potentials'
  // profile (owned by the caller).
  VX_ServiceOwned<VX_DomainVectors<double>> (*new_solution_vector)(VX_MeshSetPotentials*) = nullptr;
  // The period averaging in place of the per-step output (AVERAGE set).
  void (*heat_averaging)(VX_Analysis*, VX_MeshSet*, VX_PostCalculation*) = nullptr;
  void (*load_motion_time_tables)() = nullptr;
  // What the field sources need before the steps are read back (source vectors of coil
  // potentials, outside-simulator results, deformed positions, given potentials).
  void (*prepare_output_sources)(VX_MeshSet*) = nullptr;
  // Circuit currents and source vectors at a time.
  void (*set_source_time)(double) = nullptr;
  // The post calculation on the mesh set and its potentials (owned by the caller), the
  // results of one step with its solution and derivative (null in static runs), and
  // its release.
  VX_ServiceOwned<VX_PostCalculation> (*new_post_calculation)(VX_MeshSet*, VX_MeshSetPotentials*) = nullptr;
  void (*calculate_post_step)(VX_PostCalculation*, int step, double time,
                              VX_DomainVectors<double>* solution,
                              VX_DomainVectors<double>* derivative) = nullptr;
  void (*delete_post_calculation)(VX_PostCalculation*) = nullptr;
  // The largest change of the flux density, scale x |curl change|, over the elements of
  // the own domain with nonlinear materials, combined over all processes: the count of
  // elements whose change reached tolerance is added to count, the largest change and
  // its element number replace largest and id when larger. Collective.
  void (*check_max_delta_B)(VX_MeshSet*, VX_DomainVectors<double>* change, double scale,
                            double tolerance, int* count, double* largest, int* id) = nullptr;
  // The "Max delta B = ..." line of the three results.
  void (*print_max_delta_B)(FILE*, int count, double largest, int id) = nullptr;

  // Potentials of one mesh: edge, edge and node, node.
  std::unique_ptr<VX_MeshPotentials> (*new_A_potentials)(VX_Mesh*) = nullptr;
  std::unique_ptr<VX_MeshPotentials> (*new_A_Phi_potentials)(VX_Mesh*) = nullptr;
  std::unique_ptr<VX_MeshPotentials> (*new_Phi_potentials)(VX_Mesh*) = nullptr;
  // Creates member on first use, laid out like the vector profile of the mesh-set
  // potentials, and copies v into it with its accumulated state.
  void (*copy_to_domain_vector)(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                                VX_MeshSetPotentials*) = nullptr;

  // Releases of the analysis's members (null is accepted).
  void (*delete_global_potentials)(VX_GlobalPotentials*) = nullptr;
  void (*delete_mesh_set)(VX_MeshSet*) = nullptr;
  void (*delete_field_sources)(VX_FieldSources*) = nullptr;
  void (*delete_properties)(VX_PropertiesSet*) = nullptr;
  void (*delete_domain_vector)(VX_DomainVectors<double>*) = nullptr;
};

extern VX_AnalysisServices analysis_services;
