#pragma once

#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AcFrequency.h"
#include "basic/VX_AnalysisType.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_PostFileOut.h"
#include "mesh/core/VX_MeshSettings.h"
#include "postfile/results/VX_IronLoss.h"
#include "potential/VX_MeshPotentials.h"

// The analysis-layer settings that the head cards and the analysis cards fill: one
// record per concern, written once while the input is read and read by the phases and
// by the readers and calculations of the other subsystems. They are the `analysis`
// member of the run's settings (VX_Settings), which the analysis reaches through its
// services. The settings that lower layers read live in records of those layers
// (VX_AnalysisType, VX_ElementSettings, VX_MeshSettings); this header brings them in too.
// Plain records: a test resets each with one assignment (settings.analysis = {}); the
// output steps and the time-periodic correction hold blocks of the named allocator, so
// the record moves but is not copied.

class VX_Division;
class VX_TextFile;

// Integer options named after their cards.
struct AnalysisOptions {
  // Phase switches of the second and third head cards. Every reader tests them against
  // 0, so PRE_PROCESSING -1 runs the pre-processing as 1 does.
  int pre_processing = 0;
  int make_system_matrices = 0;
  int solve_equation = 0;
  int post_processing = 0;

  // Formulation card (POTENTIAL 1 or 3, the total potential everywhere, is the mesh
  // setting totalReducedOption).
  int reduced_everywhere_option = 0;  // POTENTIAL 4: source potential subtracted everywhere
  int nodal_force_option = 0;         // 0 all elements, 1 non-magnetic elements only
  int a_source_method = 0;            // 0, 1 or 2
  int phi_option = 0;                 // PHI_OPTION
  int matrix_asymmetric = 0;          // 1: the system matrix counts as asymmetric
  int regularization_on = 0;          // REGULARIZATION not 0
  int regularization_second = 0;      // REGULARIZATION 2
  // Solver card.
  int tree_gauge = 0;  // -1 to 4
  // Element-order card (NODE_ORDER and QUAD_TRI are mesh settings, EDGE_ORDER and
  // METRIC_MOD element settings).
  int calc_ind = 0;        // coil inductance calculation
  int parallel_no = 0;     // number of parts, at least 1
  double thin_elem = 0.0;  // 0.0 or 1.0: the thin-element card follows the materials
  // Integration card: 0 materials at the element centre, 1 at each Gauss point.
  int mat_points = 0;
  // The integration orders of the integration card, handed to the integration rules
  // once the geometry card is read.
  int points_in_1d = 0;
  int point_in_triangle = 0;
  // INITIAL_STEP card.
  int data_type = 0;  // 0 to 3 (1 in AC analyses)
  int multi = 0;      // at least 0
  // Print card of the fluxes: flux loops are read and computed.
  int mag_flux = 0;
};

// Weights of the new time level in the time integration.
struct ThetaParameters {
  double theta = 2.0 / 3.0;    // magnetic field
  double theta_network = 0.5;  // network and circuit equations
};

// Output switches: result files (first group), printed tables (second group) and
// calculations (third group). The MESH value of the print card is the mesh setting
// printMesh, as the mesh report reads it.
struct PostOutputOptions {
  int mesh = 0;
  int elem = 0;
  int current = 0;
  int magnetic = 0;
  int magnetization = 0;
  int electric = 0;
  int force_j_b = 0;
  int force_j_b_negative = 0;
  int force_nodal = 0;
  int force_nodal_negative = 0;
  int disp = 0;
  int heat = 0;
  int iron_loss = 0;
  int coil_force = 0;

  int print_a = 0;
  int print_v = 0;
  int b_integration = 0;
  int b_integration_option = 0;
  int q_average = 0;
  int q_heat = 0;

  int calc_force_j_b = 0;
  int calc_force_nodal = 0;
  int calc_magnetic_energy = 0;
  int calc_iron_loss = 0;
  // Current flux through the current surfaces is read and computed.
  int cur_flux = 0;
};

// The analysis-layer settings of the run.
struct VX_AnalysisSettings {
  AnalysisOptions analysis;
  ThetaParameters theta;
  VX_AcFrequency ac;
  PostOutputOptions output;
  // The iron-loss parameter card (read with print IRON_LOSS 1).
  IronLossParameters ironLoss;
  // The output-step cards and the time-periodic correction of the time-table card (runs
  // that are not AC).
  MULTI_OUTPUT_STEPS outputSteps;
  VX_TimePeriodicCorrection timePeriodicCorrection;
  // The card fields that the solved field depends on (model_card_fields): the stamp of
  // "solution" keeps them, and a run that post-processes it without solving stops when
  // its own differ.
  std::vector<VX_CardField> modelCards;
  // The release word of the first head card as typed (at most 15 characters).
  char release_text[16] = {};
  // Release number of the input data (the first head card); the card readers whose
  // layout depends on the release compare it with 1.85, 2.15, 2.5, 6.0 and 7.9. 9.8
  // until the head card is read.
  double inputRelease = 9.8;
};
// With a text: copies it into settings.release_text and returns the number after its
// first letter, which must be r or R (else "**** Please add release Number r?.? at
// initial of input file\n" to the error log and the job stops with code 1); "r2.5" gives
// 2.5 and a lone "r" gives 0. With null: the number of the word stored in settings.
double release_number(VX_AnalysisSettings& settings, const char* text = nullptr);

// The regular box mesh of the division cards; made only when INPUT_MESH_FILE is 0 and
// a model geometry exists. Null otherwise.
extern VX_Division* box_division;
// Reads the GEOMETRY card into model_geometry (none in a meshless run) and the geometry
// kind of settings.
void read_geometry_card(VX_TextFile* input, VX_MeshSettings& settings);
// Makes box_division (meshes divided as the division method of settings says) and reads
// the division cards into it.
void read_box_division(VX_TextFile* input, const VX_MeshSettings& settings);
// The fields of the cards kept from input (VX_TextFile::keepCards) that the
// pre-processing turns into the meshes and their boundaries (VX_MeshSettings::meshCards),
// in the order read: the mesh-file card (INPUT_MESH_FILE, UNIT, NO_MESH, MESHLESS, METIS,
// REFINE, NX, NY, NZ) and the stator/rotor split; NODE_ORDER, METRIC_MOD and QUAD_TRI of
// the element-order card; the GEOMETRY card; the boundary cards from
// FAR_BOUNDARY_CONDITION on (DISTANCE_JUDGE, the Bn = 0 and Ht = 0 planes, the A = 0
// lines, the cyclic and periodic cards); the box division cards. The material cards'
// share is the mesh set's own (the settings that VX_MeshSet::Write stores).
std::vector<VX_CardField> mesh_card_fields(const VX_TextFile& input);
// Appends to fields what the pre-processing turns into the meshes besides the cards: per
// mesh file of meshFiles (mesh_input_files: the native, foreign or two-dimensional file
// of the user) the hash of its lines, or "missing"; with layerFile (GEOMETRY 4) every
// word of the data lines of "2D_to_3D", under the title line before it and named by its
// place ("word 3 on line 11"), compared by value as card fields are.
void add_mesh_input_fields(const std::vector<std::string>& meshFiles, bool layerFile,
                           std::vector<VX_CardField>* fields);
// The fields of the cards kept from input that the solved field depends on, in the order
// read: every card but the phase switches (RLS_NO and STRESS, PRE_PROCESSING, SOLVE_EQUATION
// cards), the convergence controls of the solver and the Newton iterations (of the
// solver card ICCG_CONV, ACCEL_FACTOR, DIV_FACTOR, DIV_ITERATIONS and SOLVER; the Newton
// card), the step counts and times of the time table (the stamp of "solution" compares
// the step times), the output steps (all of their cards but TIME_DIFF), the output
// phases of an AC run and the output cards from
// the post-file card to the GEOMETRY card, which the post-calculation blocks close. The
// mesh cards (mesh_card_fields) are among them.
std::vector<VX_CardField> model_card_fields(const VX_TextFile& input);
