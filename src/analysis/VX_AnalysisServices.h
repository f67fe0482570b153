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
struct VX_MeshSettings;
struct VX_RunServices;
struct VX_Settings;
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
// member each, named after the operation. The run (analysis/wiring) owns the
// implementation with the system's own operations and hands it to the analysis through
// VX_RunServices::analysis; a test hands a fake that records or replaces single
// operations instead.
class VX_AnalysisServices {
 public:
  virtual ~VX_AnalysisServices() = default;

  // Card blocks of the analysis input, in the order in which they are read. Each reads
  // from the input file and leaves it after its last card.
  virtual void read_time_steps(TimeSteps*, VX_TextFile*) = 0;
  virtual void read_output_steps(VX_TextFile*) = 0;
  virtual void read_phase_material_lists(VX_TextFile*) = 0;
  // The post-file type, and the conversion of foreign meshes in the format and unit of
  // the mesh settings.
  virtual void create_post_file_type(const VX_MeshSettings&) = 0;
  virtual void read_flux_loops(VX_TextFile*) = 0;
  virtual void read_current_surfaces(VX_TextFile*) = 0;
  virtual void read_B_integration_points(VX_TextFile*) = 0;
  virtual void read_nodal_force_regions(VX_TextFile*) = 0;
  virtual void read_iron_loss_parameters(VX_TextFile*) = 0;
  // Sets the geometry kind of the mesh settings.
  virtual void read_geometry(VX_TextFile*, VX_MeshSettings&) = 0;
  // Points per direction, triangle rule, tetrahedron rule, model geometry kind.
  virtual void set_integration_rules(int, int, int, int) = 0;
  virtual void select_element_types(const VX_Settings&) = 0;
  virtual void read_coordinates(VX_TextFile*) = 0;
  virtual void read_boundary_conditions(VX_Analysis*, VX_TextFile*) = 0;
  virtual void read_regular_meshes(VX_TextFile*) = 0;
  // Kind of the model geometry made by read_geometry (0 to 4); 0 when there is none.
  virtual int model_geometry_kind() = 0;
  // Makes box_division and reads the division cards into it.
  virtual void read_box_division(VX_TextFile*, const VX_MeshSettings&) = 0;
  // Makes the analysis's properties and reads the material block into it.
  virtual void read_properties(VX_Analysis*, VX_TextFile*) = 0;
  // Makes the analysis's (empty) field sources and reads the SOURCE block into them.
  virtual void read_field_sources(VX_Analysis*, VX_TextFile*) = 0;
  virtual void read_time_evolutions(VX_TextFile*) = 0;
  // The mesh count of the mesh settings bounds the motions.
  virtual void read_motions(VX_TextFile*, const VX_MeshSettings&) = 0;
  // Reads the B-H curves into the analysis's properties and gives them to the solid
  // materials.
  virtual void read_bh_curves(VX_Analysis*, VX_TextFile*) = 0;
  virtual void link_nodal_force_regions() = 0;
  virtual void link_regular_meshes_to_materials() = 0;
  // Releases the definition text of the expression parser.
  virtual void free_equation() = 0;

  // Pre-processing.
  virtual void set_field_source_time_evolutions(VX_Analysis*) = 0;
  virtual void read_2d_to_3d_layers() = 0;
  // Reads mesh meshNumber from its files and gives its number of solid plus facet
  // elements (process 0 of a stator/rotor analysis).
  virtual int mesh_element_count(int meshNumber, const VX_RunServices& run) = 0;
  // The mesh set and its pre-processing, with the run's mesh services.
  virtual VX_ServiceOwned<VX_MeshSet> new_mesh_set(int meshes, const VX_RunServices& run) = 0;
  virtual void mesh_set_pre_processing(VX_MeshSet*, const VX_RunServices& run) = 0;
  virtual void write_mesh_set(VX_MeshSet*, VX_BinaryFile*) = 0;
  virtual void write_boundaries(VX_BinaryFile*) = 0;
  virtual void read_mesh_set(VX_MeshSet*, VX_BinaryFile*, const VX_RunServices& run) = 0;
  virtual void read_boundaries(VX_BinaryFile*) = 0;
  virtual void print_mesh_report(VX_MeshSet*) = 0;
  virtual void output_post_geom_file(VX_MeshSet*, const VX_FieldSources*) = 0;
  virtual void write_t_r_interface(VX_MeshSet*) = 0;
  virtual void write_boundary_surface(VX_MeshSet*) = 0;
  virtual void delete_boundary_facet_arrays(VX_MeshSet*) = 0;
  virtual bool network_exists() = 0;
  virtual void make_network_structure() = 0;
  virtual void output_elem_file(VX_MeshSet*) = 0;

  // System matrices, solution and post-processing.
  virtual void set_mat_properties_of_current_and_magnet() = 0;
  // Builds the global potentials of the analysis (its mesh set and field sources); the
  // constructor stores them in the analysis's globalPotentials.
  virtual void new_global_potentials(VX_Analysis*) = 0;
  virtual VX_MeshSetPotentials* mesh_set_potentials(VX_GlobalPotentials*) = 0;
  virtual VX_DomainSymmetricMatrixProfile* domain_matrix_profiles(VX_GlobalPotentials*) = 0;
  virtual void release_domain_matrix_profiles(VX_GlobalPotentials*) = 0;
  virtual int mesh_set_unknown_count(VX_MeshSetPotentials*) = 0;
  virtual void write_load_vectors(int) = 0;
  // The field sources' unknowns and load vectors on the mesh-set potentials, their own
  // part of the system (null without a circuit) and the print of their A-source
  // interface potentials (null sources: nothing).
  virtual void make_load_vectors(VX_FieldSources*, VX_MeshSetPotentials*) = 0;
  virtual std::unique_ptr<VX_SystemPotentials> field_source_potentials(VX_FieldSources*) = 0;
  virtual void print_source_interface_potentials(VX_FieldSources*, VX_TextFile*) = 0;
  virtual void read_potentials(VX_BinaryFile*, VX_MeshSet*) = 0;
  virtual void read_load_vectors() = 0;
  // Advances the time table by one step; false when the table has ended.
  virtual bool advance_time_steps(TimeSteps*) = 0;
  virtual void mark_post_output_materials() = 0;
  // The element temperatures of the temperature-dependent materials: read from
  // "temperature.dat" and linked, linked to the record already read, and set for a time.
  virtual void link_temperature_data(VX_MeshSet*) = 0;
  virtual void set_temperature_data(VX_MeshSet*) = 0;
  virtual void interpolate_temperature(double) = 0;
  virtual void free_nodal_force_regions(int) = 0;

  // Step drivers. The domain matrix profile read from "system_matrices" (owned by the
  // caller) and its release.
  virtual VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> read_domain_matrix_profile(
      VX_BinaryFile*) = 0;
  virtual void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile*) = 0;
  // The profile becomes the domain matrix profiles of the global potentials.
  virtual void set_domain_matrix_profiles(VX_GlobalPotentials*,
                                          VX_DomainSymmetricMatrixProfile*) = 0;
  // The system matrix on the profile (owned by the caller): one entry per domain,
  // modified, not accumulated; a sliding matrix when sliding is 1.
  virtual std::unique_ptr<VX_Matrix<double>> new_domain_matrices(VX_DomainSymmetricMatrixProfile*,
                                                                 int sliding) = 0;
  // The distributed linear equation on the matrix (not owned by it) and the potentials.
  virtual std::unique_ptr<VX_Equation<double>> new_domain_equations(cg_iteration*,
                                                                    VX_Matrix<double>*,
                                                                    VX_MeshSetPotentials*) = 0;
  // The complex step matrix of the AC analysis on the profile (owned by the caller): one
  // entry per domain, modified, not accumulated; the complex distributed equation on
  // it (the matrix not owned by it); a new complex solution vector laid out like the
  // mesh-set potentials' profile (owned by the caller).
  virtual std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>>
  new_complex_domain_matrices(VX_DomainSymmetricMatrixProfile*) = 0;
  virtual std::unique_ptr<VX_Equation<std::complex<double>>> new_complex_domain_equations(
      cg_iteration*, VX_DomainSymmetricMatrices<std::complex<double>>*, VX_MeshSetPotentials*) = 0;
  virtual std::unique_ptr<VX_DomainVectors<std::complex<double>>> new_complex_solution_vector(
      VX_MeshSetPotentials*) = 0;
  // Sliding sets of a stator/rotor analysis: their potentials (after the own domain's
  // given number of field-source unknowns), profiles, per-step state in the solution
  // file and their advance to the next position.
  virtual void create_sliding_potentials(VX_MeshSetPotentials*, int) = 0;
  virtual void update_sliding_profiles() = 0;
  virtual void add_sliding_profiles(VX_GlobalPotentials*) = 0;
  virtual void write_sliding_potentials(VX_BinaryFile*) = 0;
  virtual void read_sliding_potentials(VX_BinaryFile*) = 0;
  virtual void update_sliding_step() = 0;
  // Collective: whether the rotor position at the time needs new slide profiles; their
  // renewal (the old slide block dropped from the global potentials, the sets profiled
  // anew; add_sliding_profiles merges them); the step's solution record in the stored
  // layout; the global vector profile set to that layout for reading the steps back.
  virtual bool sliding_profiles_outdated(double) = 0;
  virtual void renew_sliding_profiles(VX_GlobalPotentials*) = 0;
  virtual void write_sliding_solution(VX_BinaryFile*, const VX_Vector<double>&) = 0;
  virtual void set_stored_slide_layout(VX_GlobalPotentials*) = 0;
  virtual void prepare_field_sources(VX_MeshSet*) = 0;
  // Moving coils (DISPLACEMENT 1): their load vectors at the motions' positions of a
  // step's time (collective); the field-source block of a stored step record, written
  // before the step's number and read back before it (false when the record does not
  // hold it). Nothing in other runs.
  virtual void move_field_sources(double) = 0;
  virtual void write_step_sources(VX_BinaryFile*) = 0;
  virtual bool read_step_sources(VX_BinaryFile*) = 0;

  // Stored-step output. A new solution vector laid out like the mesh-set potentials'
  // profile (owned by the caller).
  virtual VX_ServiceOwned<VX_DomainVectors<double>> new_solution_vector(VX_MeshSetPotentials*) = 0;
  // The period averaging in place of the per-step output (AVERAGE set).
  virtual void heat_averaging(VX_Analysis*, VX_MeshSet*, VX_PostCalculation*) = 0;
  virtual void load_motion_time_tables() = 0;
  // What the field sources need before the steps are read back (source vectors of coil
  // potentials, outside-simulator results, deformed positions, given potentials).
  virtual void prepare_output_sources(VX_MeshSet*) = 0;
  // Circuit currents and source vectors at a time.
  virtual void set_source_time(double) = 0;
  // A stored step of a transient run read back (time, whether it is the zero start, its
  // solution): the circuit's loop rates of the step.
  virtual void take_stored_circuit_step(double, bool, const VX_DomainVectors<double>&) = 0;
  // The post calculation on the mesh set and its potentials (owned by the caller), the
  // results of one step with its solution and derivative (null in static runs), and
  // its release.
  virtual VX_ServiceOwned<VX_PostCalculation> new_post_calculation(VX_MeshSet*,
                                                                   VX_MeshSetPotentials*) = 0;
  virtual void calculate_post_step(VX_PostCalculation*, int step, double time,
                                   VX_DomainVectors<double>* solution,
                                   VX_DomainVectors<double>* derivative) = 0;
  virtual void delete_post_calculation(VX_PostCalculation*) = 0;
  // The largest change of the flux density, scale x |curl change|, over the elements of
  // the own domain with nonlinear materials, combined over all processes: the count of
  // elements whose change reached tolerance is added to count, the largest change and
  // its element number replace largest and id when larger. Collective.
  virtual void check_max_delta_B(VX_MeshSet*, VX_DomainVectors<double>* change, double scale,
                                 double tolerance, int* count, double* largest, int* id) = 0;
  // The "Max delta B = ..." line of the three results.
  virtual void print_max_delta_B(FILE*, int count, double largest, int id) = 0;

  // Potentials of one mesh: edge, edge and node, node.
  virtual std::unique_ptr<VX_MeshPotentials> new_A_potentials(VX_Mesh*) = 0;
  virtual std::unique_ptr<VX_MeshPotentials> new_A_Phi_potentials(VX_Mesh*) = 0;
  virtual std::unique_ptr<VX_MeshPotentials> new_Phi_potentials(VX_Mesh*) = 0;
  // Creates member on first use, laid out like the vector profile of the mesh-set
  // potentials, and copies v into it with its accumulated state.
  virtual void copy_to_domain_vector(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                                     VX_MeshSetPotentials*) = 0;

  // Releases of the analysis's members (null is accepted).
  virtual void delete_global_potentials(VX_GlobalPotentials*) = 0;
  virtual void delete_mesh_set(VX_MeshSet*) = 0;
  virtual void delete_field_sources(VX_FieldSources*) = 0;
  virtual void delete_properties(VX_PropertiesSet*) = 0;
  virtual void delete_domain_vector(VX_DomainVectors<double>*) = 0;

 protected:
  // object, owned so that its release goes through these services (delete_...).
  template <typename T>
  VX_ServiceOwned<T> Own(T* object) {
    return VX_ServiceOwned<T>(object, VX_ServiceRelease{this});
  }
};
