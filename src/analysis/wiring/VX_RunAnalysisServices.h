/*
 * Declares the real implementation of the analysis service interface, through which the analysis
 * reaches operations of other layers without calling them directly. The object holds nothing but a
 * reference to the run's settings: the objects being worked on come in as arguments or are known
 * to the called functions. Two calls made one after the other therefore share state only through
 * the settings, the arguments or those functions, and this class checks no order of calls.
 */
#pragma once

#include "analysis/VX_AnalysisServices.h"

// A forward declaration is enough because the class holds just a reference; the bodies that reach
// into the settings include the full type.
struct VX_Settings;

// The analysis services of a run: every operation is the system's own. VX_Run owns
// one; a test fake derives from it to record or replace single operations and keeps
// the others.
class VX_RunAnalysisServices : public VX_AnalysisServices {
 public:
  // settings are the run's (borrowed: the run outlives its services). The card blocks
  // read here write them; the other operations hand them on to what they call.
  explicit VX_RunAnalysisServices(VX_Settings& settings) : settings(settings) {}

  // A card reader goes on from where the text file stands, so the caller must make these calls in
  // the order of the cards in the input.
  void read_time_steps(TimeSteps* steps, VX_TextFile* input) override;
  void read_output_steps(VX_TextFile* input) override;
  void read_phase_material_lists(VX_TextFile* input) override;
  // settings means the caller's mesh settings in this method and in the others that have such a
  // parameter; it hides the member of the same name.
  void create_post_file_type(const VX_MeshSettings& settings) override;
  void read_flux_loops(VX_TextFile* input) override;
  void read_current_surfaces(VX_TextFile* input) override;
  void read_B_integration_points(VX_TextFile* input) override;
  void read_nodal_force_regions(VX_TextFile* input) override;
  void read_iron_loss_parameters(VX_TextFile* input) override;
  // The one method with mesh settings that are not const: the geometry card may change them, so it
  // must be read before the calls that depend on its values.
  void read_geometry(VX_TextFile* input, VX_MeshSettings& settings) override;
  void set_integration_rules(int points, int triangle, int tetrahedron, int geometryKind) override;
  // Takes the whole settings as an argument, so a caller could pass others than the run's; the
  // member is not used.
  void select_element_types(const VX_Settings& settings) override;
  void read_coordinates(VX_TextFile* input) override;
  void read_boundary_conditions(VX_Analysis* analysis, VX_TextFile* input) override;
  void read_regular_meshes(VX_TextFile* input) override;
  int model_geometry_kind() override;
  void read_box_division(VX_TextFile* input, const VX_MeshSettings& settings) override;
  void read_properties(VX_Analysis* analysis, VX_TextFile* input) override;
  void read_field_sources(VX_Analysis* analysis, VX_TextFile* input) override;
  void read_time_evolutions(VX_TextFile* input) override;
  void read_motions(VX_TextFile* input, const VX_MeshSettings& settings) override;
  void read_bh_curves(VX_Analysis* analysis, VX_TextFile* input) override;
  // The two link methods take no argument, so what they link must have been read before.
  void link_nodal_force_regions() override;
  void link_regular_meshes_to_materials() override;
  void free_equation() override;
  void set_field_source_time_evolutions(VX_Analysis* analysis) override;
  void read_2d_to_3d_layers() override;
  int mesh_element_count(int meshNumber, const VX_RunServices& run) override;
  // VX_ServiceOwned marks a result that the caller owns. The method taking it from a smart pointer
  // must release that pointer, or the object would have two owners.
  VX_ServiceOwned<VX_MeshSet> new_mesh_set(int meshes, const VX_RunServices& run) override;
  void mesh_set_pre_processing(VX_MeshSet* meshSet, const VX_RunServices& run) override;
  void write_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file) override;
  void write_boundaries(VX_BinaryFile* file) override;
  void read_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file,
                     const VX_RunServices& run) override;
  void read_boundaries(VX_BinaryFile* file) override;
  void print_mesh_report(VX_MeshSet* meshSet) override;
  void output_post_geom_file(VX_MeshSet* meshSet, const VX_FieldSources* sources) override;
  void write_t_r_interface(VX_MeshSet* meshSet) override;
  void write_boundary_surface(VX_MeshSet* meshSet) override;
  void delete_boundary_facet_arrays(VX_MeshSet* meshSet) override;
  bool network_exists() override;
  void make_network_structure() override;
  void output_elem_file(VX_MeshSet* meshSet) override;
  void set_mat_properties_of_current_and_magnet() override;
  void new_global_potentials(VX_Analysis* analysis) override;
  // A plain pointer marks an object that stays with the potentials; the caller must not delete it.
  VX_MeshSetPotentials* mesh_set_potentials(VX_GlobalPotentials* potentials) override;
  VX_DomainSymmetricMatrixProfile* domain_matrix_profiles(VX_GlobalPotentials* potentials) override;
  void release_domain_matrix_profiles(VX_GlobalPotentials* potentials) override;
  int mesh_set_unknown_count(VX_MeshSetPotentials* potentials) override;
  void write_load_vectors(int unknowns) override;
  void make_load_vectors(VX_FieldSources* sources, VX_MeshSetPotentials* potentials) override;
  std::unique_ptr<VX_SystemPotentials> field_source_potentials(VX_FieldSources* sources) override;
  void print_source_interface_potentials(VX_FieldSources* sources, VX_TextFile* file) override;
  void read_potentials(VX_BinaryFile* file, VX_MeshSet* meshSet) override;
  void read_load_vectors() override;
  // steps is changed through the pointer, so a fake that replaces this method has to move the
  // steps on itself if the caller is to see a new time.
  bool advance_time_steps(TimeSteps* steps) override;
  void mark_post_output_materials() override;
  void link_temperature_data(VX_MeshSet* meshSet) override;
  void set_temperature_data(VX_MeshSet* meshSet) override;
  void interpolate_temperature(double time) override;
  void free_nodal_force_regions(int all) override;
  VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> read_domain_matrix_profile(
      VX_BinaryFile* file) override;
  // For a profile the caller holds by plain pointer; one that belongs to global potentials goes
  // through release_domain_matrix_profiles.
  void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile) override;
  void set_domain_matrix_profiles(VX_GlobalPotentials* potentials,
                                  VX_DomainSymmetricMatrixProfile* profile) override;
  // Returned as the general matrix type, so the caller need not know which class the sliding
  // argument leads to.
  std::unique_ptr<VX_Matrix<double>> new_domain_matrices(VX_DomainSymmetricMatrixProfile* profile,
                                                         int sliding) override;
  std::unique_ptr<VX_Equation<double>> new_domain_equations(
      cg_iteration* settings, VX_Matrix<double>* matrices,
      VX_MeshSetPotentials* potentials) override;
  std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> new_complex_domain_matrices(
      VX_DomainSymmetricMatrixProfile* profile) override;
  std::unique_ptr<VX_Equation<std::complex<double>>> new_complex_domain_equations(
      cg_iteration* settings, VX_DomainSymmetricMatrices<std::complex<double>>* matrices,
      VX_MeshSetPotentials* potentials) override;
  std::unique_ptr<VX_DomainVectors<std::complex<double>>> new_complex_solution_vector(
      VX_MeshSetPotentials* potentials) override;
  // This class keeps no sliding state. The sliding methods without a potentials argument act on
  // what the called functions hold, so a fake that replaces one of them may have to replace the
  // others too.
  void create_sliding_potentials(VX_MeshSetPotentials* potentials, int sourceUnknowns) override;
  void update_sliding_profiles() override;
  void add_sliding_profiles(VX_GlobalPotentials* potentials) override;
  void write_sliding_potentials(VX_BinaryFile* file) override;
  void read_sliding_potentials(VX_BinaryFile* file) override;
  void update_sliding_step() override;
  bool sliding_profiles_outdated(double time) override;
  void renew_sliding_profiles(VX_GlobalPotentials* potentials) override;
  void write_sliding_solution(VX_BinaryFile* file, const VX_Vector<double>& v) override;
  void set_stored_slide_layout(VX_GlobalPotentials* potentials) override;
  void prepare_field_sources(VX_MeshSet* meshSet) override;
  void move_field_sources(double time) override;
  void write_step_sources(VX_BinaryFile* file) override;
  // The answer of the reader must be passed on, as it is the only result the caller gets directly.
  bool read_step_sources(VX_BinaryFile* file) override;
  VX_ServiceOwned<VX_DomainVectors<double>> new_solution_vector(
      VX_MeshSetPotentials* potentials) override;
  void heat_averaging(VX_Analysis* analysis, VX_MeshSet* meshSet,
                      VX_PostCalculation* post) override;
  void load_motion_time_tables() override;
  void prepare_output_sources(VX_MeshSet* meshSet) override;
  void set_source_time(double time) override;
  // solution is const: the circuit step is taken from a stored solution, which stays as it was.
  void take_stored_circuit_step(double time, bool start,
                                const VX_DomainVectors<double>& solution) override;
  VX_ServiceOwned<VX_PostCalculation> new_post_calculation(
      VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) override;
  void calculate_post_step(VX_PostCalculation* post, int step, double time,
                           VX_DomainVectors<double>* solution,
                           VX_DomainVectors<double>* derivative) override;
  void delete_post_calculation(VX_PostCalculation* post) override;
  // count, largest and id are outputs, and like change they must point to something: the body
  // dereferences them without a test.
  void check_max_delta_B(VX_MeshSet* meshSet, VX_DomainVectors<double>* change, double scale,
                         double tolerance, int* count, double* largest, int* id) override;
  void print_max_delta_B(FILE* output, int count, double largest, int id) override;
  std::unique_ptr<VX_MeshPotentials> new_A_potentials(VX_Mesh* mesh) override;
  std::unique_ptr<VX_MeshPotentials> new_A_Phi_potentials(VX_Mesh* mesh) override;
  std::unique_ptr<VX_MeshPotentials> new_Phi_potentials(VX_Mesh* mesh) override;
  // A reference to a pointer, because the vector that the caller's pointer names may be made or
  // replaced in the call.
  void copy_to_domain_vector(VX_DomainVectors<double>*& member, const VX_DomainVectors<double>& v,
                             VX_MeshSetPotentials* potentials) override;
  // The delete methods take plain pointers; after the call the caller's pointer still holds the
  // old address and must not be used.
  void delete_global_potentials(VX_GlobalPotentials* potentials) override;
  void delete_mesh_set(VX_MeshSet* meshSet) override;
  void delete_field_sources(VX_FieldSources* sources) override;
  void delete_properties(VX_PropertiesSet* properties) override;
  void delete_domain_vector(VX_DomainVectors<double>* vectors) override;

 private:
  // A reference, not a copy: the cards fill the settings after this object is built, and later
  // operations must see those values. The settings must outlive the object, and the reference also
  // rules out assigning one such object to another.
  VX_Settings& settings;
};
