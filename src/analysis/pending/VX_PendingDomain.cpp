#include "analysis/VX_PendingServices.h"

namespace pending {

void copy_to_domain_vector(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                           VX_MeshSetPotentials*) {
  stop("The domain vectors (VX_DomainVectors)");
}

void delete_domain_vector(VX_DomainVectors<double>* v) {
  if (v) stop("The domain vectors (VX_DomainVectors)");
}

}  // namespace pending
