#include "analysis/VX_PendingServices.h"

namespace pending {

void copy_to_domain_vector(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                           VX_MeshSetPotentials*) {
  stop("copy_to_domain_vector (the layout of the mesh-set potentials, VX_MeshSetPotentials)");
}

}  // namespace pending
