#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_time_steps(TimeSteps*, VX_TextFile* input) {
  block(input, "time-table cards", "read_time_steps");
}

void read_output_steps(VX_TextFile* input) {
  block(input, "output-step cards", "read_output_steps");
}

void read_phase_material_lists(VX_TextFile* input) {
  block(input, "polyphase material lists", "read_phase_material_lists");
}

bool advance_time_steps(TimeSteps*) { stop("The time-table advance (TimeSteps)"); }

void read_regular_meshes(VX_TextFile* input) {
  block(input, "regular-mesh cards", "read_regular_meshes");
}

void link_regular_meshes_to_materials() { stop("link_regular_meshes_to_materials"); }

}  // namespace pending

// The step drivers of the static, transient and AC analyses.

void VX_StaticAnalysis::CreateSystemEquation(VX_DomainSymmetricMatrixProfile*) {
  pending::stop("VX_StaticAnalysis::CreateSystemEquation (the static step driver)");
}

void VX_AC_Analysis::CreateSystemEquation(VX_DomainSymmetricMatrixProfile*) {
  pending::stop("VX_AC_Analysis::CreateSystemEquation (the AC step driver)");
}
