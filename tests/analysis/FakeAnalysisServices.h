#pragma once

#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/VX_AnalysisServices.h"

namespace vxtest {

// Opaque objects for the fakes to hand out; never dereferenced.
template <typename T>
T* fake() {
  static char object;
  return reinterpret_cast<T*>(&object);
}

// The other subsystems as the analysis tests see them: a small model whose state says
// what the analysis made them do (card blocks read, files written, objects built and
// released, values handed over), with answers that a test sets. It builds opaque
// objects (fake<T>()) and no real mesh, matrix or result. A test that needs a real
// operation in one place derives from it and overrides that operation.
class FakeAnalysisServices : public VX_AnalysisServices {
 public:
  // Answers.
  int geometryKind = -1;     // model_geometry_kind
  bool network = false;      // network_exists
  int steps = 0;             // steps that advance_time_steps grants
  int elements[2] = {0, 0};  // element counts of meshes 0 and 1
  int unknowns = 0;          // mesh_set_unknown_count
  bool noProfiles = false;   // domain_matrix_profiles answers null
  int outdatedPosition = 0;  // the question of sliding_profiles_outdated (1, 2, ...) that
                             // answers true
  // Each card-block reader reads one card of the input, so that what it read shows
  // whether it met its own block.
  bool cardPerBlock = false;

  // The input. blocks: per reader, its card line (cardPerBlock) or its block's name.
  std::vector<std::string> blocks;
  std::vector<int> integrationRules;  // points, triangle and tetrahedron rules
  int rulesGeometryKind = -1;
  bool postFileTypeMade = false;
  bool elementTypesSelected = false;
  // The links made after the card blocks, and whether the input was still open then.
  bool forceRegionsLinked = false;
  bool regularMeshesLinked = false;
  bool inputOpenAtLinks = false;
  bool equationFreed = false;

  // Pre-processing.
  bool timeEvolutionsBound = false;
  bool layersRead = false;
  std::vector<int> meshesCounted;  // meshes whose elements were counted
  int meshSetMeshes = 0;           // meshes of the set built (0: none built)
  bool preprocessed = false;
  int meshSetRead = 0;     // what read_mesh_set and read_boundaries found in
  int boundariesRead = 0;  // "mesh_data" (the write puts 1 and 2 there)
  bool meshReported = false;
  bool facetArraysReleased = false;
  bool networkBuilt = false;

  // Matrices, solution and results.
  int sourceMaterialsMarked = 0;
  bool globalPotentialsBuilt = false;
  bool profilesReleased = false;
  int loadVectorUnknowns = -1;  // the count write_load_vectors wrote
  std::string potentialsRead;   // what read_potentials read from "potentials"
  bool loadVectorsRead = false;
  bool postOutputMarked = false;
  std::string temperatures;  // "linked" or "set"
  int forceRegionsFreed = -1;
  std::string meshPotentials;  // kind of the last mesh potentials made
  int profilesReadFromFile = 0;
  int profilesDeleted = 0;
  VX_DomainSymmetricMatrixProfile* potentialsProfile = nullptr;  // last set
  int slidingMatrices = -1;  // sliding flag of the last domain matrices
  bool slidingSetsCreated = false;
  bool slideProfilesUpdated = false;
  int slideProfilesAdded = 0;
  int slideProfilesRenewed = 0;
  int outdatedQuestions = 0;
  int slidingPosition = 0;  // positions the sliding sets advanced
  int slidingSolutionsWritten = 0;
  int slidingStatesWritten = 0;
  int slidingStatesRead = 0;
  bool storedSlideLayout = false;
  bool fieldSourcesPrepared = false;
  bool outputSourcesPrepared = false;
  bool motionTablesLoaded = false;
  bool averaged = false;
  int postCalculationsBuilt = 0;
  int postCalculationsReleased = 0;
  std::vector<int> postSteps;  // steps given to calculate_post_step
  // What was released, and whether the mesh set went while global potentials that
  // borrow it still lived.
  std::vector<std::string> released;
  bool meshSetReleasedUnderPotentials = false;

  void read_time_steps(TimeSteps*, VX_TextFile* input) override;
  void read_output_steps(VX_TextFile* input) override;
  void read_phase_material_lists(VX_TextFile* input) override;
  void create_post_file_type(const VX_MeshSettings& settings) override;
  void read_flux_loops(VX_TextFile* input) override;
  void read_current_surfaces(VX_TextFile* input) override;
  void read_B_integration_points(VX_TextFile* input) override;
  void read_nodal_force_regions(VX_TextFile* input) override;
  void read_iron_loss_parameters(VX_TextFile* input) override;
  void read_geometry(VX_TextFile* input, VX_MeshSettings& settings) override;
  void set_integration_rules(int points, int triangle, int tetrahedron, int kind) override;
  void select_element_types(const VX_Settings& settings) override;
  void read_coordinates(VX_TextFile* input) override;
  void read_boundary_conditions(VX_Analysis*, VX_TextFile* input) override;
  void read_regular_meshes(VX_TextFile* input) override;
  int model_geometry_kind() override;
  void read_box_division(VX_TextFile* input, const VX_MeshSettings& settings) override;
  void read_properties(VX_Analysis*, VX_TextFile* input) override;
  void read_field_sources(VX_Analysis*, VX_TextFile* input) override;
  void read_time_evolutions(VX_TextFile* input) override;
  void read_motions(VX_TextFile* input, const VX_MeshSettings& settings) override;
  void read_bh_curves(VX_Analysis*, VX_TextFile* input) override;
  void link_nodal_force_regions() override;
  void link_regular_meshes_to_materials() override;
  void free_equation() override;

  void set_field_source_time_evolutions(VX_Analysis*) override;
  void read_2d_to_3d_layers() override;
  int mesh_element_count(int meshNumber, const VX_RunServices& run) override;
  VX_ServiceOwned<VX_MeshSet> new_mesh_set(int meshes, const VX_RunServices& run) override;
  void mesh_set_pre_processing(VX_MeshSet*, const VX_RunServices& run) override;
  void write_mesh_set(VX_MeshSet*, VX_BinaryFile* file) override;
  void write_boundaries(VX_BinaryFile* file) override;
  void read_mesh_set(VX_MeshSet*, VX_BinaryFile* file, const VX_RunServices& run) override;
  void read_boundaries(VX_BinaryFile* file) override;
  void print_mesh_report(VX_MeshSet*) override;
  void output_post_geom_file(VX_MeshSet*, const VX_FieldSources*) override;
  void write_t_r_interface(VX_MeshSet*) override;
  void write_boundary_surface(VX_MeshSet*) override;
  void delete_boundary_facet_arrays(VX_MeshSet*) override;
  bool network_exists() override;
  void make_network_structure() override;
  void output_elem_file(VX_MeshSet*) override;

  void set_mat_properties_of_current_and_magnet() override;
  void new_global_potentials(VX_Analysis* analysis) override;
  VX_MeshSetPotentials* mesh_set_potentials(VX_GlobalPotentials*) override;
  VX_DomainSymmetricMatrixProfile* domain_matrix_profiles(VX_GlobalPotentials*) override;
  void release_domain_matrix_profiles(VX_GlobalPotentials*) override;
  int mesh_set_unknown_count(VX_MeshSetPotentials*) override;
  void write_load_vectors(int unknowns) override;
  void make_load_vectors(VX_FieldSources*, VX_MeshSetPotentials*) override {}
  std::unique_ptr<VX_SystemPotentials> field_source_potentials(VX_FieldSources*) override;
  void print_source_interface_potentials(VX_FieldSources*, VX_TextFile*) override {}
  void read_potentials(VX_BinaryFile* file, VX_MeshSet*) override;
  void read_load_vectors() override;
  bool advance_time_steps(TimeSteps*) override;
  void mark_post_output_materials() override;
  void link_temperature_data(VX_MeshSet*) override;
  void set_temperature_data(VX_MeshSet*) override;
  void interpolate_temperature(double) override {}
  void free_nodal_force_regions(int all) override;

  VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> read_domain_matrix_profile(
      VX_BinaryFile*) override;
  void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile) override;
  void set_domain_matrix_profiles(VX_GlobalPotentials*,
                                  VX_DomainSymmetricMatrixProfile* profile) override;
  std::unique_ptr<VX_Matrix<double>> new_domain_matrices(VX_DomainSymmetricMatrixProfile*,
                                                         int sliding) override;
  std::unique_ptr<VX_Equation<double>> new_domain_equations(cg_iteration*, VX_Matrix<double>*,
                                                            VX_MeshSetPotentials*) override;
  std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> new_complex_domain_matrices(
      VX_DomainSymmetricMatrixProfile*) override;
  std::unique_ptr<VX_Equation<std::complex<double>>> new_complex_domain_equations(
      cg_iteration*, VX_DomainSymmetricMatrices<std::complex<double>>*,
      VX_MeshSetPotentials*) override;
  std::unique_ptr<VX_DomainVectors<std::complex<double>>> new_complex_solution_vector(
      VX_MeshSetPotentials*) override;
  void create_sliding_potentials(VX_MeshSetPotentials*, int) override;
  void update_sliding_profiles() override;
  void add_sliding_profiles(VX_GlobalPotentials*) override;
  void write_sliding_potentials(VX_BinaryFile*) override;
  void read_sliding_potentials(VX_BinaryFile*) override;
  void update_sliding_step() override;
  bool sliding_profiles_outdated(double) override;
  void renew_sliding_profiles(VX_GlobalPotentials*) override;
  void write_sliding_solution(VX_BinaryFile*, const VX_Vector<double>&) override;
  void set_stored_slide_layout(VX_GlobalPotentials*) override;
  void prepare_field_sources(VX_MeshSet*) override;
  void move_field_sources(double) override {}
  void write_step_sources(VX_BinaryFile*) override {}
  bool read_step_sources(VX_BinaryFile*) override { return true; }

  VX_ServiceOwned<VX_DomainVectors<double>> new_solution_vector(VX_MeshSetPotentials*) override;
  void heat_averaging(VX_Analysis*, VX_MeshSet*, VX_PostCalculation*) override;
  void load_motion_time_tables() override;
  void prepare_output_sources(VX_MeshSet*) override;
  void set_source_time(double) override {}
  void take_stored_circuit_step(double, bool, const VX_DomainVectors<double>&) override {}
  VX_ServiceOwned<VX_PostCalculation> new_post_calculation(VX_MeshSet*,
                                                           VX_MeshSetPotentials*) override;
  void calculate_post_step(VX_PostCalculation*, int step, double time,
                           VX_DomainVectors<double>* solution,
                           VX_DomainVectors<double>* derivative) override;
  void delete_post_calculation(VX_PostCalculation* post) override;
  void check_max_delta_B(VX_MeshSet*, VX_DomainVectors<double>*, double, double, int*, double*,
                         int*) override {}
  void print_max_delta_B(FILE*, int, double, int) override {}

  std::unique_ptr<VX_MeshPotentials> new_A_potentials(VX_Mesh*) override;
  std::unique_ptr<VX_MeshPotentials> new_A_Phi_potentials(VX_Mesh*) override;
  std::unique_ptr<VX_MeshPotentials> new_Phi_potentials(VX_Mesh*) override;
  void copy_to_domain_vector(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                             VX_MeshSetPotentials*) override {}

  void delete_global_potentials(VX_GlobalPotentials* potentials) override;
  void delete_mesh_set(VX_MeshSet* meshSet) override;
  void delete_field_sources(VX_FieldSources* sources) override;
  void delete_properties(VX_PropertiesSet* properties) override;
  void delete_domain_vector(VX_DomainVectors<double>* vectors) override;

  // The owners a test hands the analysis, released through this fake.
  template <typename T>
  VX_ServiceOwned<T> Owned(T* object) {
    return Own(object);
  }

 private:
  void ReadBlock(const char* name, VX_TextFile* input);
  // Writes an empty file of that name in the run directory.
  static void WriteFile(const char* name);

  VX_TextFile* input = nullptr;  // the input of the last block read
  bool potentialsLive = false;
};

}  // namespace vxtest
