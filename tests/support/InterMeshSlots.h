#pragma once

#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "domain/VX_MeshSetPotentials.h"

namespace vxtest {

// Puts the inter-mesh boundary's operation in the slot of the domain code, as the run's
// wiring does, for the tests of the layers below the analysis.
inline void use_inter_mesh_boundary() {
  make_mesh_set_put_get_profiles = &connect_mesh_set_domains;
}

}  // namespace vxtest
