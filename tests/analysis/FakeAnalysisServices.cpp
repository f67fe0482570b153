/*
 * Stands in for the subsystems that an analysis calls, recording each call it cares about in
 * public fields and doing no real computation. Card readers pass through one helper that logs the
 * block, mesh and output writers leave tiny files behind, and factories hand back either a
 * placeholder pointer or null. Release methods log what they were given, so building and teardown
 * can be compared afterwards. State only accumulates and nothing here resets it, so a test that
 * needs fresh counts needs a fresh object.
 */
#include "FakeAnalysisServices.h"

#include <cstring>

#include "analysis/VX_Analysis.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/vector/VX_Matrix.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_SystemPotentials.h"

namespace vxtest {

// Without cardPerBlock the file is left unread and just the name is logged, so blocks shows the
// order of the calls. With it, one card is consumed and compared with the name, which shows
// whether the reader stood at its own block.
void FakeAnalysisServices::ReadBlock(const char* name, VX_TextFile* file) {
  // Stored before the early return so that both modes leave it for the link methods. The pointer
  // is borrowed and is used again there, so the file object must outlive those calls, even if it
  // has been closed by then.
  input = file;
  if (!cardPerBlock) {
    blocks.emplace_back(name);
    return;
  }
  // The card may carry its line end and padding, which would defeat the exact comparison below.
  // The trim tests for an empty string first because back() on one is undefined, so a blank card
  // ends up as "".
  std::string line = read_card(file, nullptr);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  // A match logs the bare name. If the geometry reader meets the card "coordinates", the entry is
  // "geometry read coordinates", so a misplaced read shows both sides.
  blocks.push_back(line == name ? line : std::string(name) + " read " + line);
}

void FakeAnalysisServices::WriteFile(const char* name) {
  VX_TextFile file(name);
  file.Open("w");
  file.Close();
}

// In this reader and the ones like it, the label is also the text a card must hold, letter for
// letter, to count as a match under cardPerBlock. Changing a label changes what tests find in
// blocks.
void FakeAnalysisServices::read_time_steps(TimeSteps*, VX_TextFile* file) {
  ReadBlock("time steps", file);
}
void FakeAnalysisServices::read_output_steps(VX_TextFile* file) { ReadBlock("output steps", file); }
void FakeAnalysisServices::read_phase_material_lists(VX_TextFile* file) {
  ReadBlock("phase material lists", file);
}
void FakeAnalysisServices::create_post_file_type(const VX_MeshSettings&) {
  postFileTypeMade = true;
}
void FakeAnalysisServices::read_flux_loops(VX_TextFile* file) { ReadBlock("flux loops", file); }
void FakeAnalysisServices::read_current_surfaces(VX_TextFile* file) {
  ReadBlock("current surfaces", file);
}
void FakeAnalysisServices::read_B_integration_points(VX_TextFile* file) {
  ReadBlock("B integration points", file);
}
void FakeAnalysisServices::read_nodal_force_regions(VX_TextFile* file) {
  ReadBlock("nodal force regions", file);
}
void FakeAnalysisServices::read_iron_loss_parameters(VX_TextFile* file) {
  ReadBlock("iron loss parameters", file);
}
void FakeAnalysisServices::read_geometry(VX_TextFile* file, VX_MeshSettings&) {
  ReadBlock("geometry", file);
}
void FakeAnalysisServices::set_integration_rules(int points, int triangle, int tetrahedron,
                                                 int kind) {
  // A non-empty vector is the sign that the call came. The kind alone cannot tell, since
  // rulesGeometryKind starts at -1 and the default answer of model_geometry_kind is -1 too.
  integrationRules = {points, triangle, tetrahedron};
  rulesGeometryKind = kind;
}
void FakeAnalysisServices::select_element_types(const VX_Settings&) { elementTypesSelected = true; }
void FakeAnalysisServices::read_coordinates(VX_TextFile* file) { ReadBlock("coordinates", file); }
void FakeAnalysisServices::read_boundary_conditions(VX_Analysis*, VX_TextFile* file) {
  ReadBlock("boundary conditions", file);
}
void FakeAnalysisServices::read_regular_meshes(VX_TextFile* file) {
  ReadBlock("regular meshes", file);
}
int FakeAnalysisServices::model_geometry_kind() { return geometryKind; }
void FakeAnalysisServices::read_box_division(VX_TextFile* file, const VX_MeshSettings&) {
  ReadBlock("box division", file);
}
void FakeAnalysisServices::read_properties(VX_Analysis*, VX_TextFile* file) {
  ReadBlock("properties", file);
}
void FakeAnalysisServices::read_field_sources(VX_Analysis*, VX_TextFile* file) {
  ReadBlock("field sources", file);
}
void FakeAnalysisServices::read_time_evolutions(VX_TextFile* file) {
  ReadBlock("time evolutions", file);
}
void FakeAnalysisServices::read_motions(VX_TextFile* file, const VX_MeshSettings&) {
  ReadBlock("motions", file);
}
void FakeAnalysisServices::read_bh_curves(VX_Analysis*, VX_TextFile* file) {
  ReadBlock("B-H curves", file);
}
void FakeAnalysisServices::link_nodal_force_regions() {
  forceRegionsLinked = true;
  // The flag is sticky: once either link method has seen the input with a non-zero state, a later
  // call with a closed input does not clear it. If no block was read, input is null and counts as
  // not open.
  inputOpenAtLinks = inputOpenAtLinks || (input && input->State() != 0);
}
void FakeAnalysisServices::link_regular_meshes_to_materials() {
  regularMeshesLinked = true;
  inputOpenAtLinks = inputOpenAtLinks || (input && input->State() != 0);
}
void FakeAnalysisServices::free_equation() { equationFreed = true; }

void FakeAnalysisServices::set_field_source_time_evolutions(VX_Analysis*) {
  timeEvolutionsBound = true;
}
void FakeAnalysisServices::read_2d_to_3d_layers() { layersRead = true; }
int FakeAnalysisServices::mesh_element_count(int meshNumber, const VX_RunServices&) {
  // Logged on every call, so repeated counts of one mesh show up as repeated entries. meshNumber
  // must be 0 or 1, because it indexes the two-element answer array directly.
  meshesCounted.push_back(meshNumber);
  return elements[meshNumber];
}
VX_ServiceOwned<VX_MeshSet> FakeAnalysisServices::new_mesh_set(int meshes,
                                                                const VX_RunServices&) {
  meshSetMeshes = meshes;
  // The placeholder is not null, so its release passes the null check in delete_mesh_set and is
  // logged.
  return Own(fake<VX_MeshSet>());
}
void FakeAnalysisServices::mesh_set_pre_processing(VX_MeshSet*, const VX_RunServices&) {
  preprocessed = true;
}
// The values 1 and 2 mark which writer ran. Read back in the order written, they give meshSetRead
// 1 and boundariesRead 2; reading the boundaries first would swap them.
void FakeAnalysisServices::write_mesh_set(VX_MeshSet*, VX_BinaryFile* file) { file->WriteInt(1); }
void FakeAnalysisServices::write_boundaries(VX_BinaryFile* file) { file->WriteInt(2); }
void FakeAnalysisServices::read_mesh_set(VX_MeshSet*, VX_BinaryFile* file,
                                         const VX_RunServices&) {
  // An int takes four bytes here, so with fewer left the read is skipped and the field keeps its
  // 0, which neither writer produces.
  if (file->BytesLeft() >= 4) meshSetRead = file->ReadInt();
}
void FakeAnalysisServices::read_boundaries(VX_BinaryFile* file) {
  if (file->BytesLeft() >= 4) boundariesRead = file->ReadInt();
}
void FakeAnalysisServices::print_mesh_report(VX_MeshSet*) { meshReported = true; }
void FakeAnalysisServices::output_post_geom_file(VX_MeshSet*, const VX_FieldSources*) {
  WriteFile("post_geom");
}
void FakeAnalysisServices::write_t_r_interface(VX_MeshSet*) { WriteFile("t_r_interface"); }
void FakeAnalysisServices::write_boundary_surface(VX_MeshSet*) { WriteFile("boundary_surface"); }
void FakeAnalysisServices::delete_boundary_facet_arrays(VX_MeshSet*) { facetArraysReleased = true; }
bool FakeAnalysisServices::network_exists() { return network; }
void FakeAnalysisServices::make_network_structure() { networkBuilt = true; }
void FakeAnalysisServices::output_elem_file(VX_MeshSet*) { WriteFile("elem"); }

void FakeAnalysisServices::set_mat_properties_of_current_and_magnet() { ++sourceMaterialsMarked; }
void FakeAnalysisServices::new_global_potentials(VX_Analysis* analysis) {
  globalPotentialsBuilt = true;
  // Stays true until delete_global_potentials receives a non-null pointer. delete_mesh_set reads
  // it to detect a mesh set released too early.
  potentialsLive = true;
  analysis->globalPotentials.reset(fake<VX_GlobalPotentials>());
}
VX_MeshSetPotentials* FakeAnalysisServices::mesh_set_potentials(VX_GlobalPotentials*) {
  return fake<VX_MeshSetPotentials>();
}
VX_DomainSymmetricMatrixProfile* FakeAnalysisServices::domain_matrix_profiles(
    VX_GlobalPotentials*) {
  // fake returns the same address for a given type on every call, so this pointer equals the one
  // from read_domain_matrix_profile. Use the counters, not the address, to tell where a profile
  // came from.
  return noProfiles ? nullptr : fake<VX_DomainSymmetricMatrixProfile>();
}
void FakeAnalysisServices::release_domain_matrix_profiles(VX_GlobalPotentials*) {
  // Just the call is noted: domain_matrix_profiles goes on answering as before unless the test
  // sets noProfiles.
  profilesReleased = true;
}
int FakeAnalysisServices::mesh_set_unknown_count(VX_MeshSetPotentials*) { return unknowns; }
// No file is written. The initial -1 keeps "never called" apart from a count of 0.
void FakeAnalysisServices::write_load_vectors(int count) { loadVectorUnknowns = count; }
std::unique_ptr<VX_SystemPotentials> FakeAnalysisServices::field_source_potentials(
    VX_FieldSources*) {
  return nullptr;
}
void FakeAnalysisServices::read_potentials(VX_BinaryFile* file, VX_MeshSet*) {
  char text[64] = {};
  // Reads at most 63 bytes, so longer content is cut there. Assigning with the count n keeps zero
  // bytes inside the data and gives an empty string for an empty file.
  const size_t n = std::fread(text, 1, sizeof text - 1, file->Stream());
  potentialsRead.assign(text, n);
}
void FakeAnalysisServices::read_load_vectors() { loadVectorsRead = true; }
// The test comes before the decrement: with steps at 2 the answers are true, true, false, and
// steps is then -1. Further calls keep lowering it.
bool FakeAnalysisServices::advance_time_steps(TimeSteps*) { return steps-- > 0; }
void FakeAnalysisServices::mark_post_output_materials() { postOutputMarked = true; }
void FakeAnalysisServices::link_temperature_data(VX_MeshSet*) { temperatures = "linked"; }
void FakeAnalysisServices::set_temperature_data(VX_MeshSet*) { temperatures = "set"; }
void FakeAnalysisServices::free_nodal_force_regions(int all) { forceRegionsFreed = all; }

VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> FakeAnalysisServices::read_domain_matrix_profile(
    VX_BinaryFile*) {
  // The file is not touched, so its position stays where the caller left it.
  ++profilesReadFromFile;
  return Own(fake<VX_DomainSymmetricMatrixProfile>());
}
void FakeAnalysisServices::delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile) {
  // Null is ignored so that the count covers actual profiles and can be set against
  // profilesReadFromFile.
  if (profile) ++profilesDeleted;
}
void FakeAnalysisServices::set_domain_matrix_profiles(VX_GlobalPotentials*,
                                                      VX_DomainSymmetricMatrixProfile* profile) {
  // Keeps the pointer for comparison and takes no ownership.
  potentialsProfile = profile;
}
std::unique_ptr<VX_Matrix<double>> FakeAnalysisServices::new_domain_matrices(
    VX_DomainSymmetricMatrixProfile*, int sliding) {
  // Records the flag alone; the null result means that a test needing a real matrix must override
  // this method.
  slidingMatrices = sliding;
  return nullptr;
}
std::unique_ptr<VX_Equation<double>> FakeAnalysisServices::new_domain_equations(
    cg_iteration*, VX_Matrix<double>*, VX_MeshSetPotentials*) {
  return nullptr;
}
std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>>
FakeAnalysisServices::new_complex_domain_matrices(VX_DomainSymmetricMatrixProfile*) {
  return nullptr;
}
std::unique_ptr<VX_Equation<std::complex<double>>>
FakeAnalysisServices::new_complex_domain_equations(
    cg_iteration*, VX_DomainSymmetricMatrices<std::complex<double>>*, VX_MeshSetPotentials*) {
  return nullptr;
}
std::unique_ptr<VX_DomainVectors<std::complex<double>>>
FakeAnalysisServices::new_complex_solution_vector(VX_MeshSetPotentials*) {
  return nullptr;
}
void FakeAnalysisServices::create_sliding_potentials(VX_MeshSetPotentials*, int) {
  slidingSetsCreated = true;
}
void FakeAnalysisServices::update_sliding_profiles() { slideProfilesUpdated = true; }
void FakeAnalysisServices::add_sliding_profiles(VX_GlobalPotentials*) { ++slideProfilesAdded; }
void FakeAnalysisServices::write_sliding_potentials(VX_BinaryFile*) { ++slidingStatesWritten; }
void FakeAnalysisServices::read_sliding_potentials(VX_BinaryFile*) { ++slidingStatesRead; }
void FakeAnalysisServices::update_sliding_step() { ++slidingPosition; }
bool FakeAnalysisServices::sliding_profiles_outdated(double) {
  // Counts before comparing, so questions are numbered from 1. With outdatedPosition at 3 the
  // answers are false, false, true, false; the default 0 never matches. The time passed in plays
  // no part.
  return ++outdatedQuestions == outdatedPosition;
}
void FakeAnalysisServices::renew_sliding_profiles(VX_GlobalPotentials*) { ++slideProfilesRenewed; }
void FakeAnalysisServices::write_sliding_solution(VX_BinaryFile*, const VX_Vector<double>&) {
  ++slidingSolutionsWritten;
}
void FakeAnalysisServices::set_stored_slide_layout(VX_GlobalPotentials*) {
  storedSlideLayout = true;
}
void FakeAnalysisServices::prepare_field_sources(VX_MeshSet*) { fieldSourcesPrepared = true; }

VX_ServiceOwned<VX_DomainVectors<double>> FakeAnalysisServices::new_solution_vector(
    VX_MeshSetPotentials*) {
  // The type is spelled out because it cannot be deduced from nullptr. The owner is empty, so this
  // method gives delete_domain_vector nothing to log.
  return Own<VX_DomainVectors<double>>(nullptr);
}
void FakeAnalysisServices::heat_averaging(VX_Analysis*, VX_MeshSet*, VX_PostCalculation*) {
  averaged = true;
}
void FakeAnalysisServices::load_motion_time_tables() { motionTablesLoaded = true; }
void FakeAnalysisServices::prepare_output_sources(VX_MeshSet*) { outputSourcesPrepared = true; }
VX_ServiceOwned<VX_PostCalculation> FakeAnalysisServices::new_post_calculation(
    VX_MeshSet*, VX_MeshSetPotentials*) {
  // Pairs with postCalculationsReleased: the two counts agree once each object built here has been
  // released.
  ++postCalculationsBuilt;
  return Own(fake<VX_PostCalculation>());
}
void FakeAnalysisServices::calculate_post_step(VX_PostCalculation*, int step, double,
                                               VX_DomainVectors<double>*,
                                               VX_DomainVectors<double>*) {
  // Keeps step numbers in call order, repeats included; time and vectors are dropped.
  postSteps.push_back(step);
}
void FakeAnalysisServices::delete_post_calculation(VX_PostCalculation* post) {
  if (post) ++postCalculationsReleased;
}

std::unique_ptr<VX_MeshPotentials> FakeAnalysisServices::new_A_potentials(VX_Mesh*) {
  // Each of these three factories overwrites the kind, so the field tells the last choice and not
  // how many were made.
  meshPotentials = "A";
  return nullptr;
}
std::unique_ptr<VX_MeshPotentials> FakeAnalysisServices::new_A_Phi_potentials(VX_Mesh*) {
  meshPotentials = "A-Phi";
  return nullptr;
}
std::unique_ptr<VX_MeshPotentials> FakeAnalysisServices::new_Phi_potentials(VX_Mesh*) {
  meshPotentials = "Phi";
  return nullptr;
}

void FakeAnalysisServices::delete_global_potentials(VX_GlobalPotentials* potentials) {
  // An empty owner must not clear potentialsLive or add an entry, or the order check in
  // delete_mesh_set would be misled.
  if (!potentials) return;
  potentialsLive = false;
  released.emplace_back("global potentials");
}
void FakeAnalysisServices::delete_mesh_set(VX_MeshSet* meshSet) {
  if (!meshSet) return;
  // Releasing the mesh set while the potentials live sets this for good. In the expected order,
  // released holds "global potentials" before "mesh set" and the flag stays false.
  meshSetReleasedUnderPotentials = meshSetReleasedUnderPotentials || potentialsLive;
  released.emplace_back("mesh set");
}
void FakeAnalysisServices::delete_field_sources(VX_FieldSources* sources) {
  // Entries are appended as releases happen, so released gives the teardown order across all the
  // kinds logged, with null releases left out.
  if (sources) released.emplace_back("field sources");
}
void FakeAnalysisServices::delete_properties(VX_PropertiesSet* properties) {
  if (properties) released.emplace_back("properties");
}
void FakeAnalysisServices::delete_domain_vector(VX_DomainVectors<double>* vectors) {
  if (vectors) released.emplace_back("domain vector");
}

}  // namespace vxtest
