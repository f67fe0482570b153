#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisCards.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_HeatAveraging.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SettingsAgreement.h"
#include "analysis/VX_SourceCards.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/solver/VX_SolverKind.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "postfile/VX_PostCalculation.h"
#include "postfile/types/VX_PostFileFactory.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The post-file card as read, for a stop that its AVERAGE field decides once the output
// switches after it are known.
struct PostFileCardPlace {
  int cardNo = 0;
  std::string file;
  std::string place;
};
PostFileCardPlace post_file_card;

// Makes the run's two iteration records, zero-filled (replacing earlier ones).
void make_iteration_records() {
  named_free(cg_iteration_record, "cg_iteration");
  named_free(non_linear_iteration_record, "non_linear_iteration");
  cg_iteration_record =
      static_cast<cg_iteration*>(named_calloc(1, sizeof(cg_iteration), "cg_iteration"));
  non_linear_iteration_record = static_cast<non_linear_iteration*>(
      named_calloc(1, sizeof(non_linear_iteration), "non_linear_iteration"));
  cg_iteration_record->solverFlag = 1;
}

void read_formulation_card(VX_TextFile* input, const VX_AnalysisType& type,
                           VX_AnalysisSettings& settings, VX_PotentialSettings& potential,
                           VX_MeshSettings& mesh) {
  int* v = CARD_INPUT.ival;
  read_card(input,
            "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *\n",
            "%d%d%d%d%d");
  std::sscanf(CARD_INPUT.line, "%d%d%d%d%d", &v[0], &v[1], &v[2], &v[3], &v[4]);
  require_fields(input, {{1, in_range(v[0], 0, 4), "0 to 4"},
                         {2, is_zero_or_one(v[1]), "0 or 1"},
                         {3, is_zero_or_one(v[2]), "0 or 1"},
                         {4, is_zero_or_one(v[3]), "0 or 1"},
                         {5, in_range(v[4], 0, 2), "0, 1 or 2"}});
  settings.analysis.reduced_everywhere_option = 0;
  switch (v[0]) {
    case 0:
      potential.edge_only_option = 1;
      mesh.totalReducedOption = 0;
      break;
    case 1:
      potential.edge_only_option = 1;
      mesh.totalReducedOption = 1;
      break;
    case 2:
      potential.edge_only_option = type.staticKind != 0 ? 1 : 0;
      mesh.totalReducedOption = 0;
      break;
    case 3:
      potential.edge_only_option = 0;
      mesh.totalReducedOption = 1;
      break;
    default:
      potential.edge_only_option = 0;
      settings.analysis.reduced_everywhere_option = 1;
      break;
  }
  settings.analysis.phi_option = v[2];
  settings.analysis.a_source_method = v[4];
  settings.analysis.nodal_force_option = v[1];
  make_iteration_records();
}

void read_gauge_card(VX_TextFile* input, const VX_AnalysisType& type,
                     VX_AnalysisSettings& settings) {
  int* v = CARD_INPUT.ival;
  read_card(input,
            "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
            "MATRIX_ASYMMETRICITY *\n",
            "%d %d %d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  if (v[5] == 1) {
    card_error(input,
               "MATRIX_ASYMMETRICITY 1: the system matrix is not symmetric: no solver of this "
               "program solves it; set MATRIX_ASYMMETRICITY 0");
  }
  require_fields(input, {{1, in_range(v[0], -1, 4), "-1 to 4"},
                         {2, in_range(v[1], 0, 2), "0, 1 or 2"},
                         {3, in_range(v[2], -1, 0), "-1 or 0"},
                         {4, in_range(v[3], -1, 0), "-1 or 0"},
                         {5, is_zero_or_one(v[4]), "0 or 1"},
                         {6, is_zero_or_one(v[5]), "0 or 1"}});
  settings.analysis.tree_gauge = v[0];
  settings.analysis.regularization_on = v[1] != 0;
  settings.analysis.regularization_second = v[1] == 2;
  cg_iteration_record->scaling = v[3] != -1;
  non_linear_iteration_record->lineSearch = v[4];
  cg_iteration_record->renumbering = v[2] != -1;
  settings.analysis.matrix_asymmetric = (v[5] == 1 || type.steadyCurrent) ? 1 : 0;
}

// A stator/rotor run cuts its stator and its rotor into PARALLEL_NO domains, at least
// one each, and solves every domain on a process of its own: the run needs exactly
// PARALLEL_NO processes, as the split and the sliding interface hold no process without a
// domain. Every process reads the card alike and refuses it together.
void refuse_stator_rotor_parts(VX_TextFile* input, int parts) {
  const std::string why = "PARALLEL_NO " + std::to_string(parts) +
                          ": a stator/rotor run (DISPLACEMENT 2) solves its stator and its rotor "
                          "in domains of their own, PARALLEL_NO of them, one process each";
  if (parts < 2) {
    card_error_reason_together(
        input, why + "; give PARALLEL_NO 2 or more and run that many processes (mpiexec -n)");
  }
  if (parts != process_count) {
    const std::string n = std::to_string(parts);
    card_error_reason_together(input, why + ", and this run has " + std::to_string(process_count) +
                                          (process_count == 1 ? " process" : " processes") +
                                          "; run it with " + n + " processes (mpiexec -n " + n +
                                          ")");
  }
}

void read_element_order_card(VX_TextFile* input, const VX_AnalysisType& type,
                             VX_AnalysisSettings& settings, VX_MeshSettings& mesh,
                             VX_ElementSettings& element) {
  int* v = CARD_INPUT.ival;
  read_card(input,
            "* NODE_ORDER * EDGE_ORDER *  METRIC_MOD * QUAD_TRI * CALC_IND *  THIN_ELEM * "
            "PARALLEL_NO\n",
            "%d %d %d %d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
              &v[6]);
  require_fields(input, {{1, in_range(v[0], 0, 2), "0, 1 or 2"},
                         {2, in_range(v[1], 0, 2), "0, 1 or 2"},
                         {3, is_zero_or_one(v[2]), "0 or 1"},
                         {4, is_zero_or_one(v[3]), "0 or 1"},
                         {5, is_zero_or_one(v[4]), "0 or 1"},
                         {6, is_zero_or_one(v[5]), "0 or 1"},
                         {7, v[6] >= -1, "-1 or more"}});
  if (type.displacement2) refuse_stator_rotor_parts(input, v[6]);
  mesh.nodeOrder = v[0] == 0 ? 1 : v[0];
  element.edge_order = v[1] == 0 ? 1 : v[1];
  element.modified_metric = v[2];
  mesh.curvedCells = v[2] == 1;
  settings.analysis.thin_elem = v[5];
  mesh.quadTri = v[3];
  settings.analysis.calc_ind = v[4];
  settings.analysis.parallel_no = v[6] <= 0 ? 1 : v[6];
  set_number_of_threads(&thread_record, settings.analysis.parallel_no);
}

void read_solver_card(VX_TextFile* input, const VX_AnalysisType& type,
                      VX_AnalysisSettings& settings) {
  cg_iteration& cg = *cg_iteration_record;
  int* v = CARD_INPUT.ival;
  double* d = CARD_INPUT.dval;
  read_card(input,
            "* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * "
            "THETA_NETWOEK * THETA_MOTION *\n",
            "%lf %lf %lf %d %d %lf %lf %lf");
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %d %d %lf %lf %lf", &d[0], &d[1], &d[2], &v[0], &v[1],
              &d[3], &d[4], &d[5]);
  const auto unit = [](double x) { return x >= 0.0 && x <= 1.0; };
  const int solver = v[1];
  require_fields(input, {{1, d[0] > 0.0 && d[0] < 1.0, "more than 0 and less than 1"},
                         {3, d[2] > 0.0, "more than 0"},
                         {4, v[0] >= 3, "3 or more"},
                         {5, in_range(solver, 0, 3) || solver == 11, "0, 1, 2, 3 or 11"},
                         {6, unit(d[3]), "0 to 1"},
                         {7, unit(d[4]), "0 to 1"},
                         {8, unit(d[5]), "0 to 1"}});
  cg.tolerance = d[0];
  cg.negativeAcceleration = d[1] < 0.0;
  cg.accelerationFactor = d[1] == 0.0 ? 1.0 : std::fabs(d[1]);
  cg.divIterations = v[0];
  cg.divFactor = d[2];
  set_solver_kind(&cg, 2, settings.analysis.matrix_asymmetric == 0);
  cg.solver = 2;
  ThetaParameters& weights = settings.theta;
  weights.theta = d[3] == 0.0 ? 2.0 / 3.0 : d[3];
  if (type.staticKind == 1) weights.theta = 1.0;
  weights.theta_network = d[4] == 0.0 ? 0.5 : d[4];
  cg.newtonMode = 0;
  // The theta scheme of the time steps is unconditionally stable only from 1/2 on: below
  // it the field of a step can grow without bound. A user may still want the run.
  if (type.transient && weights.theta < 0.5) {
    char message[200];
    std::snprintf(message, sizeof message,
                  "**** Warning: THETA %g is below 1/2: the time steps of the transient run "
                  "are unstable and its field may grow without bound. ****\n",
                  weights.theta);
    for (FILE* stream : {process_rank == 0 ? stderr : nullptr, stderr_stream, check_stream}) {
      if (!stream) continue;
      std::fputs(message, stream);
      std::fflush(stream);
    }
  }
}

void read_newton_card(VX_TextFile* input) {
  non_linear_iteration& newton = *non_linear_iteration_record;
  int* v = CARD_INPUT.ival;
  double* d = CARD_INPUT.dval;
  read_card(input,
            "* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * "
            "CHECK_B * DELTA_A *\n",
            "%lf %lf %d %d %lf %lf %d %d");
  std::sscanf(CARD_INPUT.line, "%lf %lf %d %d %lf %lf %d %d", &d[0], &d[1], &v[0], &v[1], &d[2],
              &d[3], &v[2], &v[3]);
  require_fields(input, {{1, d[0] > 0.0 && d[0] < 1.0, "more than 0 and less than 1"},
                         {2, d[1] > 0.0 && d[1] <= 2.0, "more than 0 and at most 2"},
                         {3, in_range(v[0], 2, 100), "2 to 100"},
                         {4, is_zero_or_one(v[1]), "0 or 1"},
                         {5, d[2] >= 0.0, "0 or more"},
                         {7, is_zero_or_one(v[2]), "0 or 1"},
                         {8, is_zero_or_one(v[3]), "0 or 1"}});
  newton.convergence = d[0];
  newton.relaxation = newton.lineSearch ? 1.0 : d[1];
  newton.maxIterations = v[0];
  newton.initOption = v[1];
  newton.checkBStop = d[3] < 0.0 ? 1 : 0;
  newton.checkB = std::fabs(d[3]);
  newton.convRatio = d[2] > 0.0 ? d[2] : cg_iteration_record->tolerance / newton.convergence;
  newton.extraSwitch = v[3] != 0 ? 1 : 0;
  newton.deltaA = v[2];
}

// The solver line of releases before 2.5: the very next line, read as it is (no
// comment skipping, no title, echo, count or checks). Values missing from the line
// leave the records as they were.
void read_old_solver_line(VX_TextFile* input, const VX_AnalysisSettings& settings) {
  char line[card_line_length + 1] = {};
  if (!std::fgets(line, card_line_length, input->Stream())) return;
  int solver = 0;
  int iterations = 0;
  double tolerance = 0.0;
  double convergence = 0.0;
  double relaxation = 0.0;
  const int n = std::sscanf(line, "%d  %lf  %d %lf %lf", &solver, &tolerance, &iterations,
                            &convergence, &relaxation);
  if (n >= 1)
    set_solver_kind(cg_iteration_record, solver, settings.analysis.matrix_asymmetric == 0);
  if (n >= 2) cg_iteration_record->tolerance = tolerance;
  if (n >= 3) non_linear_iteration_record->maxIterations = iterations;
  if (n >= 4) non_linear_iteration_record->convergence = convergence;
  if (n >= 5) non_linear_iteration_record->relaxation = relaxation;
}

void read_integration_card(VX_TextFile* input, VX_AnalysisSettings& settings) {
  int* v = CARD_INPUT.ival;
  read_card(input, "* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS * \n", "%d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d", &v[0], &v[1], &v[2]);
  const int t = v[1];
  require_fields(input, {{1, in_range(v[0], 1, 10) || v[0] == 12, "1 to 10 or 12"},
                         {2, t == -3 || t == 1 || t == 3 || t == 4 || t == 6 || t == 7 || t == 12,
                          "-3, 1, 3, 4, 6, 7 or 12"},
                         {3, is_zero_or_one(v[2]), "0 or 1"}});
  settings.analysis.mat_points = v[2];
  settings.analysis.points_in_1d = v[0];
  settings.analysis.point_in_triangle = v[1];
}

void read_initial_step_card(VX_TextFile* input, const VX_AnalysisType& type,
                            VX_AnalysisSettings& settings) {
  int* v = CARD_INPUT.ival;
  read_card(input, "* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI * \n", "%d %d %lf %d");
  std::sscanf(CARD_INPUT.line, "%d %d %lf %d", &v[0], &v[1], &CARD_INPUT.dval[0], &v[2]);
  require_fields(input, {{1, v[0] >= -1, "-1 or more"},
                         {2, in_range(v[1], 0, 3), "0 to 3"},
                         {4, v[2] >= 0, "0 or more"}});
  settings.analysis.data_type = type.ac ? 1 : v[1];
  settings.analysis.multi = v[2];
}

void read_frequency_cards(VX_TextFile* input, VX_AnalysisSettings& settings) {
  VX_AcFrequency& f = settings.ac;
  double* d = CARD_INPUT.dval;
  const char* frequencyFormat = settings.inputRelease >= 7.9 ? "%lf %lf %lf %d" : "%d";
  read_card(input, "* FREQUENCY *\n", frequencyFormat);
  // More words than the card has fields: most likely the time-step card of a transient
  // input switched to AC, whose NO_STEPS would be read as the frequency. Older releases
  // read the first word of a longer line, which their inputs rely on.
  bool extra = false;
  card_fields_given(frequencyFormat, &extra);
  if (extra && settings.inputRelease >= 7.9) {
    card_error(input,
               "the FREQUENCY card takes 4 fields and this line has more: an AC run (AC 1 or 2) "
               "takes its FREQUENCY and INITIAL_PHASE cards in place of the time-step cards of a "
               "transient run");
  }
  if (settings.inputRelease >= 7.9) {
    int& count = CARD_INPUT.ival[0];
    std::sscanf(CARD_INPUT.line, "%lf %lf %lf %d", &d[0], &d[1], &d[2], &count);
    require_fields(input, {{1, d[0] > 0.0, "more than 0 (Hz)"},
                           {2, d[1] == 0.0 || d[1] >= d[0], "0 or at least the first frequency"},
                           {3, d[2] >= 0.0, "0 or more"},
                           {4, count >= 0, "0 or more"}});
    f.frequency = d[0];
  } else {
    std::sscanf(CARD_INPUT.line, "%d", &CARD_INPUT.ival[0]);
    require_fields(input, {{1, CARD_INPUT.ival[0] > 0, "more than 0 (Hz)"}});
    f.frequency = CARD_INPUT.ival[0];
  }

  read_card(input, "* INITIAL_PHASE * LAST_PHSE * PHASE_INTERVAL \n", "%lf %lf %lf");
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf", &d[0], &d[1], &d[2]);
  require_fields(input,
                 {{2, d[1] >= d[0], "at least INITIAL_PHASE"}, {3, d[2] > 0.0, "more than 0"}});
  // Each sample of the sweep is a post calculation of its own: a sweep of more than
  // ac_phase_sample_limit samples (or one whose interval is below the spacing of the
  // angles) is a mistake, not a run.
  if (!((d[1] - d[0]) / d[2] < ac_phase_sample_limit - 1)) {
    char reason[240];
    std::snprintf(reason, sizeof reason,
                  "the phases from INITIAL_PHASE %g to LAST_PHSE %g by PHASE_INTERVAL %g are "
                  "more than %d samples",
                  d[0], d[1], d[2], ac_phase_sample_limit);
    card_error_reason(input, reason);
  }
  settings.ac.initial_phase = d[0];
  settings.ac.last_phase = d[1];
  settings.ac.phase_interval = d[2];
}

void read_time_or_frequency(VX_AnalysisServices& services, VX_TextFile* input,
                            const VX_AnalysisType& type, VX_AnalysisSettings& settings) {
  delete time_steps;
  free_time_step_data(settings);
  time_steps = new TimeSteps();
  if (!type.ac) {
    services.read_time_steps(time_steps, input);
    services.read_output_steps(input);
    const TIME_PERIODIC_CORRECTION* correction = settings.timePeriodicCorrection.Get();
    if (correction && correction->tp_eec_option < 0) {
      services.read_phase_material_lists(input);
    }
    return;
  }
  time_steps->numGroups = 1;
  time_steps->groups.assign(1, TimeStepGroup{0, 0, 0.0});
  read_frequency_cards(input, settings);
}

// The number of processes that another MPI's launcher started, as it leaves it in each
// process's environment (Open MPI's OMPI_COMM_WORLD_SIZE, a PMI launcher's PMI_SIZE); 0
// when neither names one. This program, built on MPICH, does not join such a launcher's
// job: each of its processes runs as a separate one-process run.
int foreign_launcher_processes() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    char* end = nullptr;
    const long count = std::strtol(value, &end, 10);
    if (end != value && *end == '\0' && count > 1 && count <= INT_MAX)
      return static_cast<int>(count);
  }
  return 0;
}

void read_mesh_input_card(VX_TextFile* input, const VX_AnalysisType& type,
                          const VX_AnalysisSettings& settings, VX_MeshSettings& mesh) {
  int* v = CARD_INPUT.ival;
  read_card(input,
            "* INPUT_MESH_FILE *  UNIT  * NO_MESH *  MESHLESS * METIS*  REFINE * NX * NY *NZ *\n",
            "%d %d %d %d %d %d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
              &v[5], &v[6], &v[7], &v[8]);
  const int noMesh = v[2];
  int metis = v[4];
  require_fields(input,
                 {{1, in_range(v[0], 0, 7), "0 to 7"}, {2, in_range(v[1], 0, 2), "0, 1 or 2"}});
  if (noMesh != 0 && !(type.displacement2 && noMesh >= 2)) {
    require_fields(input, {{5, is_zero_or_one(v[3]) || in_range(metis, -1, 1),
                            "-1, 0 or 1 unless MESHLESS is 0 or 1"}});
  }
  // A mesh is cut by METIS (1), into blocks (2) or not at all (0); no other value names
  // a way of cutting it.
  if (v[3] == 0) require_fields(input, {{5, in_range(metis, 0, 2), "0, 1 or 2"}});
  // A pass splits each solid into 8: from REFINE 11 on even one element would give more
  // elements than the ids of the program number (2147483647).
  require_fields(input, {{6, in_range(v[5], 0, max_refine_passes),
                          "0 to 10: each pass splits a solid into 8, and 8^11 solids of one "
                          "are more than the 2147483647 element ids the program numbers"}});
  if (noMesh < 0) {
    card_error_reason(input, "NO_MESH " + std::to_string(noMesh) +
                                 " is not a number of domains (0 takes the default)");
  }
  // One process per domain: a process may be left without a domain, but a domain
  // without a process would never be solved. Copies started by another MPI's launcher
  // are separate one-process runs writing the same files, whatever the domains.
  const int started = process_count == 1 ? foreign_launcher_processes() : 0;
  const std::string launcher =
      started > 1 ? "another MPI's launcher started " + std::to_string(started) +
                        " separate one-process runs of this program: start it with MPICH's "
                        "mpiexec.mpich -n " +
                        std::to_string(std::max(noMesh, 1))
                  : std::string();
  if (v[3] == 0 && !type.displacement2 && noMesh > process_count) {
    card_error_reason(input, "NO_MESH " + std::to_string(noMesh) + " is more than the " +
                                 std::to_string(process_count) +
                                 " processes of the run (one process per domain)" +
                                 (launcher.empty() ? "" : "; " + launcher));
  }
  if (!launcher.empty()) {
    card_error_reason(input, "each of the " + std::to_string(started) +
                                 " processes runs alone and writes the same run files: " +
                                 launcher);
  }
  const auto& options = settings.analysis;
  if (v[3] != 0 && (options.pre_processing || options.make_system_matrices ||
                    options.solve_equation || options.post_processing)) {
    card_error_reason(input, "MESHLESS " + std::to_string(v[3]) +
                                 ": a meshless analysis is not available; set MESHLESS 0 or "
                                 "switch every phase off");
  }

  mesh.inputMeshFile = v[0];
  mesh.meshUnit = v[1];
  mesh.noMeshes = noMesh > 0 ? noMesh : (type.displacement2 ? 2 : 1);
  mesh.noMeshesPlace = card_field_text(input, 3) + ", " + card_place(input);
  mesh.meshless = v[3] != 0;
  if (mesh.meshless) {
    mesh.noMeshes = 0;
  } else if (mesh.noMeshes == 1) {
    metis = 0;
  }
  mesh.divisionMethod = 0;
  if (metis == 1) mesh.divisionMethod = 1;
  if (metis == 2) {
    const long long blocks = static_cast<long long>(v[6]) * v[7] * v[8];
    // A stator/rotor run cuts its stator and its rotor into the blocks each, in numbers
    // of domains that the meshes' sizes settle later.
    const bool blocksAreDomains = type.displacement2 || mesh.meshless || blocks == mesh.noMeshes;
    if (!(v[6] >= 1 && v[7] >= 1 && v[8] >= 1) || !blocksAreDomains) {
      // Every process reads the card in step.
      card_error_reason_together(
          input, "METIS 2 divides the mesh into NX*NY*NZ = " + std::to_string(v[6]) + "*" +
                     std::to_string(v[7]) + "*" + std::to_string(v[8]) + " = " +
                     std::to_string(blocks) +
                     " blocks, one per domain: NX, NY and NZ must each be at "
                     "least 1 and multiply to the number of domains (NO_MESH " +
                     std::to_string(mesh.noMeshes) + ")");
    }
    mesh.divisionMethod = 2;
    mesh.blockDivisions[0] = v[6];
    mesh.blockDivisions[1] = v[7];
    mesh.blockDivisions[2] = v[8];
  }
  // Without the card both stay 0, also when an earlier run of this process set them:
  // the split of a stator/rotor run takes the largest value over the processes.
  mesh.noStatorMeshes = 0;
  mesh.noRotorMeshes = 0;
  if (type.displacement2 && settings.analysis.parallel_no > 2 && metis == 0) {
    read_card(input, "* NO_STATOR_MESH * NO_ROTOR_MESH *\n", "%d %d");
    std::sscanf(CARD_INPUT.line, "%d %d", &v[0], &v[1]);
    // Without a cut each domain reads a mesh file of its own: the stator "pre_geom" on
    // process 0, the rotor's domains "rotor_mesh", "rotor_mesh2", ... on the others.
    const std::string rotor =
        "PARALLEL_NO - 1 = " + std::to_string(settings.analysis.parallel_no - 1) +
        ": the rotor's domains read \"rotor_mesh\", \"rotor_mesh2\" and so "
        "on, one each on processes 1 to PARALLEL_NO - 1";
    require_fields(input,
                   {{1, v[0] == 1,
                     "1: with METIS 0 the stator is one domain, its mesh \"pre_geom\" on process "
                     "0; cut a larger stator with METIS 1 or 2"},
                    {2, v[0] + v[1] == settings.analysis.parallel_no, rotor.c_str()}});
    mesh.noStatorMeshes = v[0];
    mesh.noRotorMeshes = v[1];
  }
  mesh.refineLevel = v[5];
  mesh.refinePlace = card_field_text(input, 6) + ", " + card_place(input);
}

// The output materials of the post-file card: count numbers, word by word over as many
// lines as needed after the "* MAT_ID_NOS *" line.
void read_output_materials(VX_TextFile* input, PostFileOut& out, int count) {
  read_card(input, "* MAT_ID_NOS *\n");
  out.mat_nos = allocate_ints(static_cast<size_t>(count), "post_file_out.mat_nos");
  start_value_list();
  for (int k = 0; k < count; ++k) {
    const int id = next_list_int(input);
    require(input, id >= 1, "MAT_ID " + std::to_string(id) + ": allowed 1 or more");
    out.mat_nos[k] = id;
  }
}

// The NASTRAN (3) and ABAQUS (7) post-file types write meshes only; results in these
// formats have no writer, so the codes are refused with the format to take instead.
void refuse_mesh_only_post_format(VX_TextFile* input, int code) {
  if (code == 3) {
    card_error_reason(input,
                      "POST_DATA_FILE 3: the NASTRAN post-file type writes meshes only, no "
                      "results (POST_DATA_FILE 8, from release 6.0 on, writes the mesh as "
                      "NASTRAN bulk data and the results as HyperView ASCII)");
  }
  if (code == 7) {
    card_error_reason(input,
                      "POST_DATA_FILE 7: the ABAQUS post-file type writes meshes only, no "
                      "results; choose a result format (1, 2, 4, 5, 6, 8, 11 or 15)");
  }
}

void read_post_file_card(VX_AnalysisServices& services, VX_TextFile* input, VX_MeshSettings& mesh,
                         PostFileOut& out, double inputRelease) {
  int* v = CARD_INPUT.ival;
  named_free(out.mat_nos, "post_file_out.mat_nos");
  out.mat_nos = nullptr;
  if (inputRelease >= 6.0) {
    read_card(input,
              "* POST_DATA_FILE * ELEM_OUT * NODE_OUT *NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
              "SUF_OPTION * POST_COORDINATE * COIL_OPTION * \n",
              "%d %d %d %d %d %d %d %d %d");
    std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5], &v[6], &v[7], &v[8]);
    post_file_card = PostFileCardPlace{input->cardCount, input->Name(), card_place(input)};
    refuse_mesh_only_post_format(input, v[0]);
    require_fields(input, {{1, v[0] == 0 || post_data_file_names_type(v[0]) != 0,
                            "0 or a post-file type (1, 2, 4, 5, 6, 8, 11 or 15)"},
                           {2, is_zero_or_one(v[1]), "0 or 1"},
                           {3, is_zero_or_one(v[2]), "0 or 1"},
                           {4, v[3] >= 0, "0 or more"},
                           {6, in_range(v[5], 0, 2), "0, 1 or 2"},
                           {7, is_zero_or_one(v[6]), "0 or 1"}});
    out.post_data_file = v[0];
    out.elem_out = v[1];
    out.node_out = v[2];
    out.number_output_mats = v[3];
    out.average = v[4];
    out.wide = v[5];
    out.suf_option = v[6];
    out.coil_option = v[8];
    if (out.number_output_mats > 0) read_output_materials(input, out, out.number_output_mats);
  } else {
    read_card(input, "* POST_DATA_FILE *\n", "%d");
    std::sscanf(CARD_INPUT.line, "%d", &v[0]);
    refuse_mesh_only_post_format(input, v[0]);
    require_fields(input, {{1, in_range(v[0], 0, 4), "0 to 4"}});
    out.post_data_file = v[0];
    out.elem_out = 1;
    out.node_out = 1;
    out.number_output_mats = 0;
  }
  if (inputRelease < 1.85 && mesh.inputMeshFile == 1) mesh.inputMeshFile = 3;
  services.create_post_file_type(mesh);
}

void read_output_switch_card(VX_TextFile* input, const VX_AnalysisType& type,
                             VX_AnalysisSettings& settings, const PostFileOut& out) {
  PostOutputOptions& P = settings.output;
  int* v = CARD_INPUT.ival;
  if (settings.inputRelease >= 6.0) {
    int e = 0;
    int coilForce = 0;
    read_card(input,
              "* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * "
              "MAGNETIZATION * IRON_LOSS *   E   * COIL_FORCE *\n",
              "%d %d %d %d %d %d %d %d %d %d %d %d");
    std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2],
                &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &e, &coilForce);
    require_fields(input, {{1, is_zero_or_one(v[0]), "0 or 1"},
                           {2, is_zero_or_one(v[1]), "0 or 1"},
                           {3, in_range(v[2], -1, 2), "-1 to 2"},
                           {4, in_range(v[3], -2, 2), "-2 to 2"},
                           {5, in_range(v[4], -2, 2), "-2 to 2"},
                           {6, is_zero_or_one(v[5]), "0 or 1"},
                           {7, in_range(v[6], 0, 2), "0, 1 or 2"},
                           {8, is_zero_or_one(v[7]), "0 or 1"},
                           {9, in_range(v[8], -1, 1), "-1, 0 or 1"},
                           {10, in_range(v[9], 0, 2), "0, 1 or 2"},
                           {12, is_zero_or_one(coilForce), "0 or 1"}});
    P.mesh = v[0];
    P.current = v[1];
    P.magnetic = v[2];
    P.force_j_b = v[3] < 0 ? -v[3] : v[3];
    P.force_j_b_negative = v[3] < 0;
    P.force_nodal = v[4] < 0 ? -v[4] : v[4];
    P.force_nodal_negative = v[4] < 0;
    P.electric = 0;
    if (type.electricKind != 0) {
      P.current = 0;
      P.magnetic = 0;
      P.electric = v[1];
    }
    if (type.ac && type.acOption2) P.electric = e;
    P.coil_force = coilForce;
    P.disp = type.anyMotion ? v[5] : 0;
    P.heat = v[7];
    P.magnetization = v[8];
    P.iron_loss = v[9];
    P.elem = v[6];
  } else {
    read_card(input, "* MESH *  CURRENT * MAGNETIC * FORCE_J_B* FORCE_NODAL *\n",
              "%d %d %d %d %d");
    std::sscanf(CARD_INPUT.line, "%d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]);
    require_fields(input, {{1, is_zero_or_one(v[0]), "0 or 1"},
                           {2, is_zero_or_one(v[1]), "0 or 1"},
                           {3, in_range(v[2], -2, 2), "-2 to 2"},
                           {4, is_zero_or_one(v[3]), "0 or 1"},
                           {5, is_zero_or_one(v[4]), "0 or 1"}});
    P.force_nodal = v[4];
    P.mesh = v[0];
    P.current = v[1];
    P.magnetic = v[2];
    P.force_j_b = v[3];
    P.disp = 0;
    P.elem = 0;
  }
  if (out.post_data_file == 0) {
    P.mesh = P.elem = P.current = P.magnetic = 0;
    P.force_j_b = P.force_nodal = P.disp = 0;
  }
}

void read_print_cards(VX_TextFile* input, VX_AnalysisSettings& settings, VX_MeshSettings& mesh) {
  PostOutputOptions& P = settings.output;
  int* v = CARD_INPUT.ival;
  read_card(input, "*   MESH   *   A   *   V   *   B   *   B_INTEG *    J_Q  *\n",
            "%d %d %d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  require_fields(input, {{1, is_zero_or_one(v[0]), "0 or 1"},
                         {2, is_zero_or_one(v[1]), "0 or 1"},
                         {3, is_zero_or_one(v[2]), "0 or 1"},
                         {4, is_zero_or_one(v[3]), "0 or 1"},
                         {5, in_range(v[4], 0, 3), "0 to 3"},
                         {6, is_zero_or_one(v[5]), "0 or 1"}});
  mesh.printMesh = v[0];
  P.print_a = v[1];
  P.print_v = v[2];
  if (v[4] > 0) {
    P.b_integration = 1;
    P.b_integration_option = v[4] - 1;
  }

  read_card(input, "*  Q_AVERAGE * HEAT  *  MAG_FLUX  * CUR_FLUX *\n", "%d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
  require_fields(input, {{1, is_zero_or_one(v[0]), "0 or 1"},
                         {2, is_zero_or_one(v[1]), "0 or 1"},
                         {3, is_zero_or_one(v[2]), "0 or 1"},
                         {4, is_zero_or_one(v[3]), "0 or 1"}});
  P.q_average = v[0];
  P.q_heat = v[1];
  settings.analysis.mag_flux = v[2];
  settings.output.cur_flux = v[3];

  read_card(input, "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n", "%d %d %d %d");
  std::sscanf(CARD_INPUT.line, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
  require_fields(input, {{1, is_zero_or_one(v[0]), "0 or 1"},
                         {2, in_range(v[1], 0, 2), "0, 1 or 2"},
                         {3, is_zero_or_one(v[2]), "0 or 1"},
                         {4, in_range(v[3], 0, 2), "0, 1 or 2"}});
  P.calc_force_j_b = v[0];
  P.calc_force_nodal = v[1];
  P.calc_magnetic_energy = v[2];
  P.calc_iron_loss = v[3];
}

// The infinite elements are formed on the first-order outer facets (3 and 4 nodes) of
// the mesh, and NODE_ORDER 2 makes every element second-order, so the combination is
// refused when the far-boundary card is read. Every process reads the same cards.
void refuse_infinite_elements_on_second_order(const VX_Settings& run) {
  if (run.boundary.far_boundary_condition != 2 || run.mesh.nodeOrder != 2) return;
  stop_run_together(1, StopLog::errors_and_check,
                    "**** FAR_BOUNDARY_CONDITION 2 (infinite elements) is formed on first-order "
                    "outer facets (3 and 4 nodes), and NODE_ORDER 2 makes every element "
                    "second-order: close the model with FAR_BOUNDARY_CONDITION 0 (Bn = 0) or 1 "
                    "(Ht = 0), or use NODE_ORDER 1. Job stops. ****\n");
}

// The card blocks of the other subsystems, in their fixed order, then the end of the
// input.
void read_card_blocks(VX_Analysis* analysis, VX_TextFile* input) {
  VX_AnalysisSettings& settings = analysis->Settings().analysis;
  VX_MeshSettings& mesh = analysis->Settings().mesh;
  PostOutputOptions& P = settings.output;
  VX_AnalysisServices& s = analysis->AnalysisServices();
  const VX_AnalysisType& type = analysis->AnalysisType();
  if (settings.analysis.mag_flux) s.read_flux_loops(input);
  if (settings.output.cur_flux) s.read_current_surfaces(input);
  if (P.b_integration || P.coil_force) s.read_B_integration_points(input);
  if (P.calc_force_nodal == 2) s.read_nodal_force_regions(input);
  // Without print IRON_LOSS the loss of the file would be formed from a parameter card
  // that is never read.
  if (analysis->Settings().postFileOut.post_data_file != 0 && P.iron_loss != 0 &&
      P.calc_iron_loss == 0) {
    stop_run(1, StopLog::errors_and_check,
             "**** File IRON_LOSS needs print IRON_LOSS 1 or 2 (the iron-loss method) ****\n");
  }
  if (P.calc_iron_loss == 1) s.read_iron_loss_parameters(input);
  if (type.staticKind != 0 && !type.steadyCurrent) {
    P.heat = 0;
    P.print_v = 0;
    P.q_average = 0;
    P.q_heat = 0;
    settings.output.cur_flux = 0;
  }
  s.read_geometry(input, mesh);
  s.set_integration_rules(settings.analysis.points_in_1d, settings.analysis.point_in_triangle, 5,
                          s.model_geometry_kind());
  s.select_element_types(analysis->Settings());
  if (settings.inputRelease > 2.15) s.read_coordinates(input);
  s.read_boundary_conditions(analysis, input);
  refuse_infinite_elements_on_second_order(analysis->Settings());
  if (type.steadyCurrent || (settings.analysis.data_type == 2 && settings.analysis.multi != 0)) {
    s.read_regular_meshes(input);
  }
  // The division cards follow when the box mesh is made from them, that is without a
  // mesh file in a run that has a mesh.
  if (mesh.inputMeshFile == 0 && !mesh.meshless) {
    s.read_box_division(input, mesh);
    if (box_division) {
      mesh.boxBlocks[0] = box_division->MESH_NX;
      mesh.boxBlocks[1] = box_division->MESH_NY;
      mesh.boxBlocks[2] = box_division->MESH_NZ;
      mesh.boxBlocks[3] = box_division->DIVIDE ? 1 : 0;
    }
  }
  s.read_properties(analysis, input);
  s.read_field_sources(analysis, input);
  s.read_time_evolutions(input);
  if (type.anyMotion) s.read_motions(input, mesh);
  if (type.nonLinear) s.read_bh_curves(analysis, input);
  card_file_end(input);
  input->Close();
  s.link_nodal_force_regions();
  if (type.steadyCurrent) s.link_regular_meshes_to_materials();
  s.free_equation();
}

// Every system of a run is solved by domain conjugate gradients with additive-Schwarz
// preconditioning (solver kind 14). The incomplete-Cholesky kinds that inputs of
// releases before 2.5 select (0 and 4) become kind 14, with a note in "check". A
// non-symmetric system (MATRIX_ASYMMETRICITY, or a steady-current analysis) has no
// solver: the run stops here, once the whole input has been checked, instead of
// failing inside the solver set-up.
void check_solver_kind() {
  cg_iteration& cg = *cg_iteration_record;
  if (cg.solverKind == solver_kind_cg_incomplete_cholesky ||
      cg.solverKind == solver_kind_domain_incomplete_cholesky) {
    if (check_stream) {
      std::fprintf(check_stream,
                   "**** Solver kind %d of the input is solved as kind %d: domain ICCG with "
                   "additive-Schwarz preconditioning. ****\n",
                   cg.solverKind, static_cast<int>(solver_kind_domain_additive_schwarz));
    }
    cg.solverKind = solver_kind_domain_additive_schwarz;
  }
  if (cg.solverKind != solver_kind_domain_additive_schwarz) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The system matrix is not symmetric (MATRIX_ASYMMETRICITY or STEADY_CURRENT; "
              "solver kind %d): no solver of this program solves it. Job stops. ****\n",
              cg.solverKind);
  }
}

// A run without pre-processing takes its meshes and their boundaries from the file
// "mesh_data" of an earlier run. The file holds the pairs of the domain cuts but not
// the sliding boundaries nor the periodic boundaries between domains, so such runs are
// refused once the whole input has been checked (a run with every phase off only reads
// its input).
void refuse_boundaries_not_in_mesh_data(const VX_AnalysisType& type, const AnalysisOptions& phases,
                                        const VX_MeshSettings& mesh) {
  if (phases.pre_processing || mesh.meshless) return;
  if (!phases.make_system_matrices && !phases.solve_equation && !phases.post_processing) return;
  if (type.displacement2) {
    stop_run(1, StopLog::errors_and_check,
             "**** PRE_PROCESSING 0 takes the meshes from file mesh_data, which does not hold "
             "the sliding boundaries (DISPLACEMENT 2): run the pre-processing. Job stops. ****\n");
  }
  const VX_PeriodicConditions* periodic =
      run_boundaries ? run_boundaries->periodicConditions.get() : nullptr;
  if (periodic && periodic->Count() > 0 && mesh.noMeshes > 1) {
    stop_runf(1, StopLog::errors_and_check,
              "**** PRE_PROCESSING 0 takes the meshes from file mesh_data, which does not hold "
              "the periodic boundaries between domains (NO_MESH %d): run the pre-processing. "
              "Job stops. ****\n",
              mesh.noMeshes);
  }
}

// Averaged output (AVERAGE not 0) writes the period-average Joule heat of a transient
// run (HEAT, Q_AVERAGE, print HEAT) and the iron loss, in place of the fields of the
// output steps; an AC run writes nothing averaged. A run that asks for none of them
// would post-process and write no result, so AVERAGE is refused on its card.
void refuse_average_without_result(const VX_Settings& settings) {
  const PostFileOut& file = settings.postFileOut;
  if (settings.analysis.analysis.post_processing == 0 || file.average == 0) return;
  const VX_AnalysisType& type = settings.analysisType;
  const PostOutputOptions& P = settings.analysis.output;
  const bool transient = type.staticKind == 0 && !type.ac;
  const bool heat = transient && (P.q_average || P.q_heat || (P.heat && file.post_data_file != 0));
  // An AC run asking for averaged heat gets the AC analysis's own refusal.
  if (type.ac ? (P.heat || P.q_heat) : (heat || iron_loss_wanted(type, P, file))) return;
  const std::string reason =
      "AVERAGE " + std::to_string(file.average) +
      ": averaged output writes only the period-average Joule heat of a transient run (HEAT, "
      "or Q_AVERAGE or HEAT of the print cards) and the iron loss (IRON_LOSS), in place of the "
      "fields of the output steps, and this run asks for none of them, so it would write no "
      "result; set AVERAGE 0 for the fields of the output steps";
  stop_run(
      1, StopLog::errors_and_check,
      card_error_text(post_file_card.cardNo, post_file_card.file, reason, post_file_card.place));
}

// POTENTIAL 1 and 3 of the formulation card take the reduced-potential regions (POTENTIAL
// 1 to 3 of a material card) as regions of the reduced scalar potential, which this
// program neither solves nor evaluates: the element layer along their interfaces, through
// which a coil drives the field, is not made, so a coil would load nothing, and B in such
// a region could not be formed. The run would end with a zero or partial field, so it is
// refused once the whole input has been read, before any mesh, naming the first such
// material. Every process reads the same cards and stops alike.
void refuse_scalar_potential_regions(const VX_Analysis& analysis) {
  const VX_Settings& run = analysis.Settings();
  if (!run.mesh.totalReducedOption || run.analysis.analysis.make_system_matrices == 0) return;
  const VX_PropertiesSet* properties = analysis.properties.get();
  if (!properties || !properties->solids) return;
  const VX_SolidProperties& solids = *properties->solids;
  for (int k = 0; k < solids.Count(); ++k) {
    const VX_MagneticSolidProperty& m = *solids[k];
    if (m.Potential() == 0) continue;
    const std::string card = m.cardLine.empty() ? "" : ", " + m.cardLine;
    stop_run_together(
        1, StopLog::errors_and_check,
        "**** POTENTIAL 1 and 3 of the formulation card take a reduced-potential region as a "
        "region of the reduced scalar potential, which this program does not solve, and MAT_ID " +
            std::to_string(m.id) + " is one (POTENTIAL " + std::to_string(m.Potential()) +
            " on its material card" + card +
            "): no coil would drive the field there and B there could not be formed. Take "
            "POTENTIAL 0 or 2, which solve the same material cards with the reduced vector "
            "potential in those regions, or give every material POTENTIAL 0. Job stops. ****\n");
  }
}

// The results of the post calculation that the solution cannot give are refused once
// the whole input has been checked, before any mesh or matrix is made.
void refuse_unformable_post_results(const VX_Settings& settings) {
  if (settings.analysis.analysis.post_processing == 0) return;
  const bool averagedHeat =
      settings.postFileOut.average != 0 && settings.analysisType.staticKind == 0;
  refuse_unformable_results(run_post_settings(settings), averagedHeat);
}

}  // namespace

// Runs that no analysis of this build can carry out (by their head cards) are refused
// before the analysis cards are read.
static void refuse_unprovided_runs(const VX_AnalysisType& type, const AnalysisOptions& options) {
  if (type.electricKind != 0 && options.post_processing != 0) {
    stop_run(1, StopLog::errors_and_check,
             "**** The post calculation of electric analyses is not available. The "
             "electrostatic analysis (STATIC 2 or 3) makes no system matrices and solves no "
             "field, so there is no potential to post-process: set POST_PROCESSING 0 (the run "
             "then reads its input and makes its meshes). Job stops. ****\n");
  }
  if (type.electricKind != 0 &&
      (options.make_system_matrices != 0 || options.solve_equation != 0)) {
    stop_run(1, StopLog::errors_and_check,
             "**** The electrostatic analysis has no system matrices: MAKE_SYSTEM_MATRICES and "
             "SOLVE_EQUATION must be 0. Job stops. ****\n");
  }
  if (options.make_system_matrices == 0 &&
      (options.solve_equation != 0 || options.post_processing != 0)) {
    stop_run(1, StopLog::errors_and_check,
             "**** SOLVE_EQUATION and POST_PROCESSING need MAKE_SYSTEM_MATRICES 1: the unknowns "
             "of an earlier run are not kept. Job stops. ****\n");
  }
}

void VX_Analysis::RefuseIncompleteInput() const {
  const VX_Settings& run = Settings();
  const AnalysisOptions& phases = run.analysis.analysis;
  bool needed = false;
  switch (run.inputEnd.need) {
    case VX_InputEnd::Need::none:
      break;
    case VX_InputEnd::Need::anyPhase:
      needed = phases.pre_processing != 0 || phases.make_system_matrices != 0 ||
               phases.solve_equation != 0 || phases.post_processing != 0;
      break;
    case VX_InputEnd::Need::matrices:
      needed = phases.make_system_matrices != 0;
      break;
    case VX_InputEnd::Need::always:
      needed = true;
      break;
  }
  if (needed) stop_run_together(1, StopLog::errors_and_check, run.inputEnd.stop);
}

void VX_Analysis::ReadInput(VX_TextFile* input) {
  VX_AnalysisSettings& settings = Settings().analysis;
  VX_MeshSettings& mesh = Settings().mesh;
  const VX_AnalysisType& type = AnalysisType();
  refuse_unprovided_runs(type, settings.analysis);
  read_formulation_card(input, type, settings, Settings().potential, mesh);
  read_gauge_card(input, type, settings);
  read_element_order_card(input, type, settings, mesh, Settings().element);
  if (settings.inputRelease >= 2.5) {
    read_solver_card(input, type, settings);
    read_newton_card(input);
  } else {
    read_old_solver_line(input, settings);
  }
  read_integration_card(input, settings);

  read_initial_step_card(input, type, settings);
  read_time_or_frequency(AnalysisServices(), input, type, settings);
  read_mesh_input_card(input, type, settings, mesh);
  read_post_file_card(AnalysisServices(), input, mesh, Settings().postFileOut,
                      settings.inputRelease);
  read_output_switch_card(input, type, settings, Settings().postFileOut);
  read_print_cards(input, settings, mesh);
  read_card_blocks(this, input);
  mesh.meshCards = mesh_card_fields(*input);
  add_mesh_input_fields(mesh_input_files(mesh, type.displacement2, process_rank),
                        mesh.geometryKind == 4, &mesh.meshCards);
  settings.modelCards = model_card_fields(*input);
  check_settings_agree(Settings(), *input);
  // The mesh files that the pre-processing makes are known now, before any is written.
  if (settings.analysis.pre_processing) {
    refuse_input_written_as(mesh_files_written(mesh, type.displacement2, process_rank));
  }
  refuse_unprovided_moving_coils(this);
  warn_unregularized_coils(this);
  check_solver_kind();
  refuse_average_without_result(Settings());
  refuse_boundaries_not_in_mesh_data(type, settings.analysis, mesh);
  refuse_scalar_potential_regions(*this);
  refuse_unformable_post_results(Settings());
}
