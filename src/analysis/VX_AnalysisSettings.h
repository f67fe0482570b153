#pragma once

#include "element/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_PostFileOut.h"
#include "potential/VX_MeshPotentials.h"

// The process-wide settings that the head cards and the analysis cards fill. Each is
// written once, while the input is read, and read by the phases and by the readers and
// calculations of the other subsystems.

class VX_Division;
class VX_TextFile;

// Integer options named after their cards.
struct AnalysisOptions {
  // Phase switches of the second and third head cards. Every reader tests them against
  // 0, so PRE_PROCESSING -1 runs the pre-processing as 1 does.
  static int pre_processing;
  static int make_system_matrices;
  static int solve_equation;
  static int post_processing;

  // Formulation card.
  static int total_reduced_option;       // POTENTIAL 1 or 3: total potential everywhere
  static int reduced_everywhere_option;  // POTENTIAL 4: source potential subtracted everywhere
  static int nodal_force_option;         // 0 all elements, 1 non-magnetic elements only
  static int a_source_method;            // 0, 1 or 2
  // Solver card.
  static int tree_gauge;                 // -1 to 4
  // Element-order card.
  static int quad_tri;
  static int calc_ind;                   // coil inductance calculation
  static int parallel_no;                // number of parts, at least 1
  // Integration card: 0 materials at the element centre, 1 at each Gauss point.
  static int mat_points;
  // INITIAL_STEP card.
  static int data_type;                  // 0 to 3 (1 in AC analyses)
  static int multi;                      // at least 0
  // Print card of the fluxes: flux loops are read and computed.
  static int mag_flux;
  // Set to 1 by the mechanical-system reader when the analysis has motion.
  static int motion_input;
};

// Release number of the input data (the first head card); the card readers whose
// layout depends on the release compare it with 1.85, 2.15, 2.5, 6.0 and 7.9. The same
// storage as the release field of the program's release record (9.8 until the head
// card is read).
extern double& input_release;
// The release word of the first head card as typed (at most 15 characters).
extern char release_text[16];
// With a text: copies it into release_text and returns the number after its first
// letter, which must be r or R (else "**** Please add release Number r?.? at initial
// of input file\n" to the error log and the job stops with code 1); "r2.5" gives 2.5 and
// a lone "r" gives 0. With null: the number of the stored word.
double release_number(const char* text = nullptr);

// Formulation of the unknowns (analysis cards); edge_only_option belongs to the mesh
// potentials, the element orders node_order and edge_order to the element-type
// selection, modified_metric to the metrics.
extern int phi_option;             // PHI_OPTION
extern int matrix_asymmetric;      // 1: the system matrix counts as asymmetric
extern int regularization_on;      // REGULARIZATION not 0
extern int regularization_second;  // REGULARIZATION 2
extern double thin_elem;           // 0.0 or 1.0: the thin-element card follows the materials
// The integration orders of the integration card, handed to the integration rules once
// the geometry card is read.
extern int points_in_1d;
extern int point_in_triangle;

// Weights of the new time level in the time integration.
struct ThetaParameters {
  // The weights, created with theta 2/3 and theta_network 0.5 on the first call.
  static ThetaParameters& Instance();
  double theta;          // magnetic field
  double theta_network;  // network and circuit equations
};

// Frequency of an AC analysis (the FREQUENCY card).
struct AcFrequency {
  // The record, created zero-filled on the first call.
  static AcFrequency& Instance();
  double frequency;         // Hz
  double angularFrequency;  // 2 pi frequency (1/s)
  double baseFrequency;     // a second copy of the frequency
  // The further values of the newer FREQUENCY card, stored as read; nothing reads them.
  double value2;
  double value3;
  int value4;
};
// Phase sweep of the AC output (degrees).
extern double initial_phase;
extern double last_phase;
extern double phase_interval;

// Mesh input (INPUT_MESH_FILE card).
extern int input_mesh_file;     // 0 to 7: the kind of mesh file (0 none: box division)
extern int mesh_unit;           // 0 metres, 1 millimetres, 2 micrometres
extern int no_meshes;           // number of meshes of the mesh set (0 in a meshless run)
extern bool meshless;
extern int division_method;     // 0 none, 1 METIS, 2 blocks
extern int block_divisions[3];  // NX, NY, NZ of the division into blocks
extern int no_stator_meshes;
extern int no_rotor_meshes;
extern int refine_level;        // uniform refinement passes
// The regular box mesh of the division cards; made only when INPUT_MESH_FILE is 0 and
// a model geometry exists. Null otherwise.
extern VX_Division* box_division;
// Reads the GEOMETRY card into model_geometry (none in a meshless run).
void read_geometry_card(VX_TextFile* input);
// Makes box_division and reads the division cards into it.
void read_box_division(VX_TextFile* input);

// Output switches: result files (first group), printed tables (second group) and
// calculations (third group).
struct PostOutputOptions {
  static int mesh;
  static int elem;
  static int current;
  static int magnetic;
  static int magnetization;
  static int electric;
  static int force_j_b;
  static int force_j_b_negative;
  static int force_nodal;
  static int force_nodal_negative;
  static int disp;
  static int heat;
  static int iron_loss;
  static int coil_force;

  static int print_mesh;
  static int print_a;
  static int print_v;
  static int b_integration;
  static int b_integration_option;
  static int q_average;
  static int q_heat;

  static int calc_force_j_b;
  static int calc_force_nodal;
  static int calc_magnetic_energy;
  static int calc_iron_loss;
};
// Current flux through the current surfaces is read and computed.
extern int cur_flux;
