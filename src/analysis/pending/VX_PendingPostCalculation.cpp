#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_flux_loops(VX_TextFile* input) { block(input, "flux-loop cards", "read_flux_loops"); }

void read_current_surfaces(VX_TextFile* input) {
  block(input, "current-surface cards", "read_current_surfaces");
}

void read_B_integration_points(VX_TextFile* input) {
  block(input, "B-integration point cards", "read_B_integration_points");
}

void read_iron_loss_parameters(VX_TextFile* input) {
  block(input, "iron-loss parameter cards", "read_iron_loss_parameters");
}

void heat_averaging(VX_MeshSet*) { stop("heat_averaging"); }

}  // namespace pending
