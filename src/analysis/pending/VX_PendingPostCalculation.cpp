#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_iron_loss_parameters(VX_TextFile* input) {
  block(input, "iron-loss parameter cards", "read_iron_loss_parameters");
}

void heat_averaging(VX_MeshSet*) { stop("heat_averaging"); }

}  // namespace pending
