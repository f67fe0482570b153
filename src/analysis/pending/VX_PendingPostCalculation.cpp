#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_B_integration_points(VX_TextFile* input) {
  block(input, "B-integration point cards", "read_B_integration_points");
}

void read_iron_loss_parameters(VX_TextFile* input) {
  block(input, "iron-loss parameter cards", "read_iron_loss_parameters");
}

void heat_averaging(VX_MeshSet*) { stop("heat_averaging"); }

}  // namespace pending
