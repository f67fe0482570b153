#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_B_integration_points(VX_TextFile* input) {
  block(input, "B-integration point cards", "read_B_integration_points");
}

}  // namespace pending
