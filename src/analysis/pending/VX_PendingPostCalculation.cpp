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

void read_nodal_force_regions(VX_TextFile* input) {
  block(input, "nodal-force region cards", "read_nodal_force_regions");
}

void read_iron_loss_parameters(VX_TextFile* input) {
  block(input, "iron-loss parameter cards", "read_iron_loss_parameters");
}

// Force regions exist only in runs that ask for them (FORCE_NODAL 2 of the calculation
// card); in other runs there is nothing to link or release.
void link_nodal_force_regions() {
  if (run_settings.output.calc_force_nodal == 2) stop("link_nodal_force_regions");
}

void free_nodal_force_regions(int) {
  if (run_settings.output.calc_force_nodal == 2) stop("free_nodal_force_regions");
}

void heat_averaging(VX_MeshSet*) { stop("heat_averaging"); }

}  // namespace pending
