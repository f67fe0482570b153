#include "analysis/VX_PendingServices.h"

namespace pending {

void new_global_potentials(VX_Analysis*) { stop("The global potentials (VX_GlobalPotentials)"); }

VX_MeshSetPotentials* mesh_set_potentials(VX_GlobalPotentials*) {
  stop("The mesh-set potentials (VX_GlobalPotentials::MeshSetPotentials)");
}

VX_DomainSymmetricMatrixProfile* domain_matrix_profiles(VX_GlobalPotentials*) {
  stop("The domain matrix profiles of the global potentials");
}

void release_domain_matrix_profiles(VX_GlobalPotentials*) {
  stop("The domain matrix profiles of the global potentials");
}

int mesh_set_unknown_count(VX_MeshSetPotentials*) { stop("The mesh-set potentials (VX_MeshSetPotentials)"); }

void delete_global_potentials(VX_GlobalPotentials* potentials) {
  // Null means no global potentials were made, so clean-up can carry on.
  if (potentials) stop("The global potentials (VX_GlobalPotentials)");
}

}  // namespace pending
