#include "analysis/VX_AnalysisSettings.h"

#include <cstdio>
#include <cstdlib>

#include "basic/VX_Error.h"
#include "io/VX_RunFiles.h"

int AnalysisOptions::pre_processing = 0;
int AnalysisOptions::make_system_matrices = 0;
int AnalysisOptions::solve_equation = 0;
int AnalysisOptions::post_processing = 0;
int AnalysisOptions::total_reduced_option = 0;
int AnalysisOptions::reduced_everywhere_option = 0;
int AnalysisOptions::nodal_force_option = 0;
int AnalysisOptions::a_source_method = 0;
int AnalysisOptions::tree_gauge = 0;
int AnalysisOptions::quad_tri = 0;
int AnalysisOptions::calc_ind = 0;
int AnalysisOptions::parallel_no = 0;
int AnalysisOptions::mat_points = 0;
int AnalysisOptions::data_type = 0;
int AnalysisOptions::multi = 0;
int AnalysisOptions::mag_flux = 0;
int AnalysisOptions::motion_input = 0;

double& input_release = program_release.inputRelease;
char release_text[16] = {};

double release_number(const char* text) {
  if (text) {
    std::snprintf(release_text, sizeof release_text, "%s", text);
    if (release_text[0] != 'r' && release_text[0] != 'R') {
      stop_run(1, StopLog::errors, "**** Please add release Number r?.? at initial of input file\n");
    }
  }
  return release_text[0] ? std::strtod(release_text + 1, nullptr) : 0.0;
}

int phi_option = 0;
int matrix_asymmetric = 0;
int regularization_on = 0;
int regularization_second = 0;
double thin_elem = 0.0;
int points_in_1d = 0;
int point_in_triangle = 0;

ThetaParameters& ThetaParameters::Instance() {
  static ThetaParameters weights = {2.0 / 3.0, 0.5};
  return weights;
}

AcFrequency& AcFrequency::Instance() {
  static AcFrequency record = {};
  return record;
}
double initial_phase = 0.0;
double last_phase = 0.0;
double phase_interval = 0.0;

int input_mesh_file = 0;
int no_meshes = 0;
bool meshless = false;
int division_method = 0;
int block_divisions[3] = {1, 1, 1};
int no_stator_meshes = 0;
int no_rotor_meshes = 0;
int refine_level = 0;
VX_Division* box_division = nullptr;

int PostOutputOptions::mesh = 0;
int PostOutputOptions::elem = 0;
int PostOutputOptions::current = 0;
int PostOutputOptions::magnetic = 0;
int PostOutputOptions::magnetization = 0;
int PostOutputOptions::electric = 0;
int PostOutputOptions::force_j_b = 0;
int PostOutputOptions::force_j_b_negative = 0;
int PostOutputOptions::force_nodal = 0;
int PostOutputOptions::force_nodal_negative = 0;
int PostOutputOptions::disp = 0;
int PostOutputOptions::heat = 0;
int PostOutputOptions::iron_loss = 0;
int PostOutputOptions::coil_force = 0;
int PostOutputOptions::print_mesh = 0;
int PostOutputOptions::print_a = 0;
int PostOutputOptions::print_v = 0;
int PostOutputOptions::b_integration = 0;
int PostOutputOptions::b_integration_option = 0;
int PostOutputOptions::q_average = 0;
int PostOutputOptions::q_heat = 0;
int PostOutputOptions::calc_force_j_b = 0;
int PostOutputOptions::calc_force_nodal = 0;
int PostOutputOptions::calc_magnetic_energy = 0;
int PostOutputOptions::calc_iron_loss = 0;
int cur_flux = 0;
