#include <algorithm>

#include "AnalysisFixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/wiring/VX_RunWiring.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "element/VX_ElementSettings.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/vector/VX_Matrix.h"
#include "mesh/core/VX_MeshSettings.h"
#include "source/motion/VX_DynamicMotion.h"
#include "support/TestRun.h"

namespace vxtest {

void reset_analysis_settings() {
  analysis_type = {};
  run_settings = {};
  mechanical_system_input = false;
  mesh_settings = {};
  element_settings = {};
  input_release = 9.8;
  potential_settings = {};
  analysis_mesh::release_box_division();
  named_free(post_file_out.mat_nos, "post_file_out.mat_nos");
  post_file_out = PostFileOut{};
  delete time_steps;
  time_steps = nullptr;
  free_time_step_data();
  named_free(cg_iteration_record, "cg_iteration");
  named_free(non_linear_iteration_record, "non_linear_iteration");
  cg_iteration_record = nullptr;
  non_linear_iteration_record = nullptr;
  current_analysis = nullptr;
  thread_record.threadCount = 0;
}

std::vector<std::string> ServiceLog::calls;
int ServiceLog::geometryKind = -1;
bool ServiceLog::network = false;
int ServiceLog::steps = 0;
int ServiceLog::elements[2] = {0, 0};
int ServiceLog::unknowns = 0;
bool ServiceLog::noProfiles = false;
int ServiceLog::outdatedStep = 0;

void ServiceLog::Reset() {
  calls.clear();
  geometryKind = -1;
  network = false;
  steps = 0;
  elements[0] = elements[1] = 0;
  unknowns = 0;
  noProfiles = false;
  outdatedStep = 0;
}

std::string ServiceLog::Calls() {
  std::string text;
  for (const std::string& call : calls) text += (text.empty() ? "" : ",") + call;
  return text;
}

namespace {
void record_call(const char* name) { ServiceLog::calls.emplace_back(name); }
}  // namespace

#define VX_RECORD(entry, ...) s.entry = [](__VA_ARGS__) { record_call(#entry); }
#define VX_RECORD_RELEASE(entry, type) \
  s.entry = [](type* p) {              \
    if (p) record_call(#entry);                \
  }

void record_services() {
  VX_AnalysisServices& s = analysis_services;
  VX_RECORD(read_time_steps, TimeSteps*, VX_TextFile*);
  VX_RECORD(read_output_steps, VX_TextFile*);
  VX_RECORD(read_phase_material_lists, VX_TextFile*);
  VX_RECORD(create_post_file_type);
  VX_RECORD(read_flux_loops, VX_TextFile*);
  VX_RECORD(read_current_surfaces, VX_TextFile*);
  VX_RECORD(read_B_integration_points, VX_TextFile*);
  VX_RECORD(read_nodal_force_regions, VX_TextFile*);
  VX_RECORD(read_iron_loss_parameters, VX_TextFile*);
  VX_RECORD(read_geometry, VX_TextFile*);
  s.set_integration_rules = [](int a, int b, int c, int) {
    record_call(("set_integration_rules(" + std::to_string(a) + " " + std::to_string(b) + " " +
         std::to_string(c) + ")").c_str());
  };
  VX_RECORD(select_element_types);
  VX_RECORD(read_coordinates, VX_TextFile*);
  VX_RECORD(read_boundary_conditions, VX_TextFile*);
  VX_RECORD(read_regular_meshes, VX_TextFile*);
  s.model_geometry_kind = [] { return ServiceLog::geometryKind; };
  VX_RECORD(read_box_division, VX_TextFile*);
  VX_RECORD(read_properties, VX_Analysis*, VX_TextFile*);
  VX_RECORD(read_field_sources, VX_Analysis*, VX_TextFile*);
  VX_RECORD(read_time_evolutions, VX_TextFile*);
  VX_RECORD(read_motions, VX_TextFile*);
  VX_RECORD(read_bh_curves, VX_Analysis*, VX_TextFile*);
  VX_RECORD(link_nodal_force_regions);
  VX_RECORD(link_regular_meshes_to_materials);
  VX_RECORD(free_equation);

  VX_RECORD(set_field_source_time_evolutions, VX_Analysis*);
  VX_RECORD(read_2d_to_3d_layers);
  s.mesh_element_count = [](int mesh) {
    record_call("mesh_element_count");
    return ServiceLog::elements[mesh];
  };
  s.new_mesh_set = [](int) {
    record_call("new_mesh_set");
    return VX_ServiceOwned<VX_MeshSet>(fake<VX_MeshSet>());
  };
  VX_RECORD(mesh_set_pre_processing, VX_MeshSet*);
  VX_RECORD(write_mesh_set, VX_MeshSet*, VX_BinaryFile*);
  VX_RECORD(write_boundaries, VX_BinaryFile*);
  VX_RECORD(read_mesh_set, VX_MeshSet*, VX_BinaryFile*);
  VX_RECORD(read_boundaries, VX_BinaryFile*);
  VX_RECORD(print_mesh_report, VX_MeshSet*);
  VX_RECORD(output_post_geom_file, VX_MeshSet*);
  VX_RECORD(write_t_r_interface, VX_MeshSet*);
  VX_RECORD(write_boundary_surface, VX_MeshSet*);
  VX_RECORD(delete_boundary_facet_arrays, VX_MeshSet*);
  s.network_exists = [] { return ServiceLog::network; };
  VX_RECORD(make_network_structure);
  VX_RECORD(output_elem_file, VX_MeshSet*);

  VX_RECORD(set_mat_properties_of_current_and_magnet);
  s.new_global_potentials = [](VX_Analysis* analysis) {
    record_call("new_global_potentials");
    analysis->globalPotentials.reset(fake<VX_GlobalPotentials>());
  };
  s.mesh_set_potentials = [](VX_GlobalPotentials*) {
    record_call("mesh_set_potentials");
    return fake<VX_MeshSetPotentials>();
  };
  s.domain_matrix_profiles = [](VX_GlobalPotentials*) {
    record_call("domain_matrix_profiles");
    return ServiceLog::noProfiles ? nullptr : fake<VX_DomainSymmetricMatrixProfile>();
  };
  VX_RECORD(release_domain_matrix_profiles, VX_GlobalPotentials*);
  s.mesh_set_unknown_count = [](VX_MeshSetPotentials*) {
    record_call("mesh_set_unknown_count");
    return ServiceLog::unknowns;
  };
  s.write_load_vectors = [](int n) { record_call(("write_load_vectors(" + std::to_string(n) + ")").c_str()); };
  VX_RECORD(read_potentials, VX_BinaryFile*, VX_MeshSet*);
  VX_RECORD(read_load_vectors);
  s.advance_time_steps = [](TimeSteps*) {
    record_call("advance");
    return ServiceLog::steps-- > 0;
  };
  VX_RECORD(mark_post_output_materials);
  VX_RECORD(link_temperature_data, VX_MeshSet*);
  VX_RECORD(set_temperature_data, VX_MeshSet*);
  VX_RECORD(interpolate_temperature, double);
  s.free_nodal_force_regions = [](int all) {
    record_call(("free_nodal_force_regions(" + std::to_string(all) + ")").c_str());
  };
  s.new_A_potentials = [](VX_Mesh*) {
    record_call("new_A_potentials");
    return std::unique_ptr<VX_MeshPotentials>();  // the call is recorded, nothing made
  };
  s.new_A_Phi_potentials = [](VX_Mesh*) {
    record_call("new_A_Phi_potentials");
    return std::unique_ptr<VX_MeshPotentials>();  // the call is recorded, nothing made
  };
  s.new_Phi_potentials = [](VX_Mesh*) {
    record_call("new_Phi_potentials");
    return std::unique_ptr<VX_MeshPotentials>();  // the call is recorded, nothing made
  };
  VX_RECORD(copy_to_domain_vector, VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
            VX_MeshSetPotentials*);
  s.read_domain_matrix_profile = [](VX_BinaryFile*) {
    record_call("read_domain_matrix_profile");
    return VX_ServiceOwned<VX_DomainSymmetricMatrixProfile>(
        fake<VX_DomainSymmetricMatrixProfile>());
  };
  s.set_domain_matrix_profiles = [](VX_GlobalPotentials*, VX_DomainSymmetricMatrixProfile* p) {
    record_call(p ? "set_domain_matrix_profiles" : "set_domain_matrix_profiles(null)");
  };
  VX_RECORD_RELEASE(delete_domain_matrix_profile, VX_DomainSymmetricMatrixProfile);
  s.new_domain_matrices = [](VX_DomainSymmetricMatrixProfile*, int sliding) {
    record_call(("new_domain_matrices(" + std::to_string(sliding) + ")").c_str());
    return std::unique_ptr<VX_Matrix<double>>();
  };
  s.new_domain_equations = [](cg_iteration*, VX_Matrix<double>*, VX_MeshSetPotentials*) {
    record_call("new_domain_equations");
    return std::unique_ptr<VX_Equation<double>>();
  };
  s.new_complex_domain_matrices = [](VX_DomainSymmetricMatrixProfile*) {
    record_call("new_complex_domain_matrices");
    return std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>>();
  };
  s.new_complex_domain_equations =
      [](cg_iteration*, VX_DomainSymmetricMatrices<std::complex<double>>*, VX_MeshSetPotentials*) {
        record_call("new_complex_domain_equations");
        return std::unique_ptr<VX_Equation<std::complex<double>>>();
      };
  s.new_complex_solution_vector = [](VX_MeshSetPotentials*) {
    record_call("new_complex_solution_vector");
    return std::unique_ptr<VX_DomainVectors<std::complex<double>>>();
  };
  VX_RECORD(create_sliding_potentials, VX_MeshSetPotentials*);
  VX_RECORD(update_sliding_profiles);
  VX_RECORD(add_sliding_profiles, VX_GlobalPotentials*);
  VX_RECORD(write_sliding_potentials, VX_BinaryFile*);
  VX_RECORD(read_sliding_potentials, VX_BinaryFile*);
  VX_RECORD(update_sliding_step);
  s.sliding_profiles_outdated = [](double) {
    record_call("sliding_profiles_outdated");
    const auto& calls = ServiceLog::calls;
    return std::count(calls.begin(), calls.end(), "sliding_profiles_outdated") ==
           ServiceLog::outdatedStep;
  };
  VX_RECORD(renew_sliding_profiles, VX_GlobalPotentials*);
  VX_RECORD(write_sliding_solution, VX_BinaryFile*, const VX_Vector<double>&);
  VX_RECORD(set_stored_slide_layout, VX_GlobalPotentials*);
  VX_RECORD(prepare_field_sources, VX_MeshSet*);
  s.new_solution_vector = [](VX_MeshSetPotentials*) {
    record_call("new_solution_vector");
    return VX_ServiceOwned<VX_DomainVectors<double>>();
  };
  VX_RECORD(heat_averaging, VX_Analysis*, VX_MeshSet*, VX_PostCalculation*);
  VX_RECORD(load_motion_time_tables);
  VX_RECORD(prepare_output_sources, VX_MeshSet*);
  VX_RECORD(set_source_time, double);
  s.new_post_calculation = [](VX_MeshSet*, VX_MeshSetPotentials*) {
    record_call("new_post_calculation");
    return VX_ServiceOwned<VX_PostCalculation>(fake<VX_PostCalculation>());
  };
  VX_RECORD(calculate_post_step, VX_PostCalculation*, int, double, VX_DomainVectors<double>*,
            VX_DomainVectors<double>*);
  VX_RECORD_RELEASE(delete_post_calculation, VX_PostCalculation);
  VX_RECORD(check_max_delta_B, VX_MeshSet*, VX_DomainVectors<double>*, double, double, int*,
            double*, int*);
  VX_RECORD(print_max_delta_B, FILE*, int, double, int);
  VX_RECORD_RELEASE(delete_global_potentials, VX_GlobalPotentials);
  VX_RECORD_RELEASE(delete_mesh_set, VX_MeshSet);
  VX_RECORD_RELEASE(delete_field_sources, VX_FieldSources);
  VX_RECORD_RELEASE(delete_properties, VX_PropertiesSet);
  VX_RECORD_RELEASE(delete_domain_vector, VX_DomainVectors<double>);
}

#undef VX_RECORD
#undef VX_RECORD_RELEASE

void AnalysisTest::SetUp() {
  CardFileTest::SetUp();
  // The run is built before a test puts recorders in its services.
  vxtest::test_run();
  reset_analysis_settings();
  ServiceLog::Reset();
}

void AnalysisTest::TearDown() {
  analysis.reset();
  install_run_wiring();
  ServiceLog::Reset();
  reset_analysis_settings();
  CardFileTest::TearDown();
}

VX_Analysis* AnalysisTest::CreateFrom(const std::string& content) {
  VX_TextFile* file = Open(content);
  analysis = VX_Analysis::Create(file, vxtest::run_services());
  return analysis.get();
}

AnalysisInput::AnalysisInput() {
  cards = {
      {kRelease, "r9.0 0"},
      {kPhases1, "1 1"},
      {kPhases2, "1 1 0"},
      {kKind, "1 0 0 0 0 0 0 0"},
      {kPotential, "0 0 0 0 0"},
      {kGauge, "0 0 0 0 0 0"},
      {kOrder, "1 1 0 0 0 0 1"},
      {kSolver, "1.0e-8 1.2 1.5 100 2 0 0 0"},
      {kNewton, "1.0e-3 1.0 20 0 0 0 0 0"},
      {kIntegration, "2 3 0"},
      {kInitialStep, "0 0 0 0"},
      {kFrequency, "50 0 0 0"},
      {kPhase, "0 90 10"},
      {kMesh, "2 0 1 0 0 0 0 0 0"},
      {kPost, "2 1 1 0 0 0 0 0 0"},
      {kSwitches, "1 0 1 0 0 0 0 0 0 0 0 0"},
      {kPrint, "0 0 0 0 0 0"},
      {kFlux, "0 0 0 0"},
      {kCalc, "0 0 1 0"},
  };
}

namespace {

// An AC or transient kind card (neither STATIC, STEP nor a steady current alone).
bool is_eddy_current(const std::string& kindCard) {
  std::istringstream values(kindCard);
  int v[8] = {};
  for (int& value : v) values >> value;
  return v[0] == 0 && v[1] == 0 && !(v[7] != 0 && v[3] == 0 && v[2] == 0);
}

bool is_ac(const std::string& kindCard) {
  std::istringstream values(kindCard);
  int staticValue = 0, step = 0, ac = 0;
  values >> staticValue >> step >> ac;
  return staticValue == 0 && step == 0 && ac != 0;
}

// How a card appears in the text: left out, as a raw line, or as a counted card after
// a comment line.
enum class Form { kOmitted, kRaw, kCard };

Form form_of(const std::map<AnalysisInput::Card, std::string>& cards, AnalysisInput::Card card) {
  const bool ac = is_ac(cards.at(AnalysisInput::kKind));
  if (!ac && (card == AnalysisInput::kFrequency || card == AnalysisInput::kPhase)) {
    return Form::kOmitted;
  }
  const bool old = std::strtod(cards.at(AnalysisInput::kRelease).c_str() + 1, nullptr) < 2.5;
  if (old && card == AnalysisInput::kNewton) return Form::kOmitted;
  if (old && card == AnalysisInput::kSolver) return Form::kRaw;
  return Form::kCard;
}

}  // namespace

std::string AnalysisInput::Text() const {
  std::map<Card, std::string> shown = cards;
  if (is_eddy_current(cards.at(kKind)) && cards.at(kPhases1) == "1 1" &&
      cards.at(kPhases2) == "1 1 0") {
    shown[kPhases1] = "1 0";
    shown[kPhases2] = "0 0 0";
  }
  std::string text;
  for (const auto& [card, line] : shown) {
    const Form form = form_of(cards, card);
    if (form == Form::kCard) text += "* card " + std::to_string(card) + "\n";
    if (form != Form::kOmitted) text += line + "\n";
  }
  return text + extra;
}

int AnalysisInput::Number(Card card) const {
  int number = 0;
  for (const auto& entry : cards) {
    if (form_of(cards, entry.first) == Form::kCard) ++number;
    if (entry.first == card) return number;
  }
  return -1;
}

}  // namespace vxtest
