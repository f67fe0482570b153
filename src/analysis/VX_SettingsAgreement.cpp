/*
 * Finds out whether the processes of a parallel run read the same input, and stops them together
 * if not. Each process flattens its settings into name and value pairs and then into text, the
 * texts are gathered, and the report is built by parsing them back and comparing each process with
 * process 0. The solver, Newton and time-step values come from run-wide records, so those must be
 * filled before the check.
 */
#include "analysis/VX_SettingsAgreement.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_CardAgreement.h"
#include "io/VX_File.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "potential/VX_MeshPotentials.h"

namespace {

// Seventeen significant digits tell any two different finite doubles apart, so comparing text is
// as strict as comparing values: 0.1 becomes 0.10000000000000001. The longest such text has 24
// characters, which fits the buffer.
std::string text_of(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// The settings text parsed into name -> value, in the order of the text.
std::vector<SharedSetting> parse(const std::string& text) {
  std::vector<SharedSetting> settings;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The first equals sign ends the name, so a setting name must not contain one, though a value
    // may. Lines without the sign are dropped.
    const size_t at = line.find('=');
    if (at != std::string::npos) settings.push_back({line.substr(0, at), line.substr(at + 1)});
  }
  return settings;
}

}  // namespace

std::vector<SharedSetting> shared_settings(const VX_Settings& settings) {
  std::vector<SharedSetting> list;
  auto add = [&list](const char* name, double value) { list.push_back({name, text_of(value)}); };
  const VX_AnalysisType& type = settings.analysisType;
  const AnalysisOptions& options = settings.analysis.analysis;
  const VX_MeshSettings& mesh = settings.mesh;
  add("analysis type (static kind)", type.staticKind);
  add("AC analysis", type.ac);
  add("PRE_PROCESSING", options.pre_processing);
  add("MAKE_SYSTEM_MATRICES", options.make_system_matrices);
  add("SOLVE_EQUATION", options.solve_equation);
  add("POST_PROCESSING", options.post_processing);
  add("POTENTIAL (edge only)", settings.potential.edge_only_option);
  add("POTENTIAL (total or reduced)", mesh.totalReducedOption);
  add("PHI_OPTION", options.phi_option);
  add("TREE_GAUGE", options.tree_gauge);
  add("REGULARIZATION", options.regularization_on + options.regularization_second);
  add("MATRIX_ASYMMETRICITY", options.matrix_asymmetric);
  // Entries are added only if the record exists. If just some processes have it, the names still
  // reach the report, with "(none)" for the others.
  if (const cg_iteration* cg = cg_iteration_record) {
    add("ICCG_CONV", cg->tolerance);
    // The sign carries the separate flag, so processes that agree on the factor but not on the
    // flag still differ, unless the factor is zero. CHECK_B below is handled the same way.
    add("ACCEL_FACTOR",
        cg->negativeAcceleration ? -cg->accelerationFactor : cg->accelerationFactor);
    add("DIV_FACTOR", cg->divFactor);
    add("DIV_ITERATIONS", cg->divIterations);
    add("SOLVER", cg->solverKind);
    add("SCALING", cg->scaling);
    add("RENUMBERING", cg->renumbering);
  }
  if (const non_linear_iteration* newton = non_linear_iteration_record) {
    add("NON_LINERAR_CONV", newton->convergence);
    add("RELAXATION", newton->relaxation);
    add("NO_ITERATIONS", newton->maxIterations);
    add("INIT_OPTION", newton->initOption);
    add("ICCG_CONV_RATIO", newton->convRatio);
    add("CHECK_B", newton->checkBStop ? -newton->checkB : newton->checkB);
    add("LINE_SERACH", newton->lineSearch);
    add("DELTA_A", newton->deltaA);
  }
  if (const TimeSteps* steps = time_steps) {
    add("INITIAL_TIME(s)", steps->initialTime);
    add("NO_DATA", steps->numGroups);
    add("CYCLE", steps->cycle);
    // Groups are numbered from 1 in the names, which keeps each group's entries distinct; equal
    // names would overwrite each other when the report maps them.
    for (size_t g = 0; g < steps->groups.size(); ++g) {
      const std::string group = " of time group " + std::to_string(g + 1);
      list.push_back({"NO_STEPS" + group, text_of(steps->groups[g].steps)});
      list.push_back({"DELTA_TIME(s)" + group, text_of(steps->groups[g].dt)});
    }
  }
  add("FREQUENCY", settings.analysis.ac.frequency);
  add("INPUT_MESH_FILE", mesh.inputMeshFile);
  add("UNIT", mesh.meshUnit);
  add("NO_MESH", mesh.noMeshes);
  add("MESHLESS", mesh.meshless);
  add("METIS", mesh.divisionMethod);
  add("NX", mesh.blockDivisions[0]);
  add("NY", mesh.blockDivisions[1]);
  add("NZ", mesh.blockDivisions[2]);
  add("REFINE", mesh.refineLevel);
  add("NODE_ORDER", mesh.nodeOrder);
  add("EDGE_ORDER", settings.element.edge_order);
  add("METRIC_MOD", settings.element.modified_metric);
  add("QUAD_TRI", mesh.quadTri);
  add("THIN_ELEM", options.thin_elem);
  add("POINTS_IN_1D", options.points_in_1d);
  add("POINT_IN_TRIANGLE", options.point_in_triangle);
  add("MAT_POINTS", options.mat_points);
  return list;
}

std::string settings_text(const std::vector<SharedSetting>& settings) {
  std::string text;
  for (const SharedSetting& s : settings) text += s.name + "=" + s.value + "\n";
  return text;
}

std::string settings_disagreement_report(const std::vector<std::string>& texts) {
  if (texts.size() < 2) return "";
  std::vector<std::map<std::string, std::string>> values;
  for (const std::string& text : texts) {
    std::map<std::string, std::string> byName;
    for (const SharedSetting& s : parse(text)) byName[s.name] = s.value;
    values.push_back(std::move(byName));
  }
  // Every name that any process has, in the order of the first process that has it.
  std::vector<std::string> names;
  for (const std::string& text : texts) {
    for (const SharedSetting& s : parse(text)) {
      bool known = false;
      // Names are collected by a linear search instead of from the sorted maps, because the report
      // should follow the order of the settings list.
      for (const std::string& n : names) known = known || n == s.name;
      if (!known) names.push_back(s.name);
    }
  }
  auto value_on = [&values](size_t process, const std::string& name) {
    const auto found = values[process].find(name);
    return found == values[process].end() ? std::string("(none)") : found->second;
  };
  std::string report;
  for (const std::string& name : names) {
    const std::string first = value_on(0, name);
    std::string differing;
    for (size_t k = 1; k < values.size(); ++k) {
      const std::string value = value_on(k, name);
      // Values 5, 5 and 7 on processes 0 to 2 leave ", 7 on process 2" here, which the report line
      // appends after "5 on process 0". Processes that match process 0 are not listed.
      if (value != first) differing += ", " + value + " on process " + std::to_string(k);
    }
    if (differing.empty()) continue;
    report += "**** the setting " + name + " differs between the processes: " + first +
              " on process 0" + differing + " ****\n";
  }
  return report;
}

void check_settings_agree(const VX_Settings& settings, const VX_TextFile& input) {
  if (mpi_size() < 2) return;
  // Both gathers are collective, so each process must reach them in this same order, with no early
  // return in between.
  const std::vector<std::string> cards = mpi_gather_strings(kept_cards_text(input), 0);
  const std::vector<std::string> texts =
      mpi_gather_strings(settings_text(shared_settings(settings)), 0);
  std::string report =
      card_disagreement_report(cards, input.Name()) + settings_disagreement_report(texts);
  // Process 0 is the root of the gathers and of this broadcast. Sharing its report makes all
  // processes take the same branch below; otherwise some could go on while others wait in the
  // joint stop.
  mpi_broadcast_string(report, 0);
  if (report.empty()) return;
  stop_run_together(1, StopLog::errors_and_check, report);
}
