#pragma once

#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshRunContext.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"

namespace vxtest {

// Puts the inter-mesh boundary's operations in the slots of the mesh and domain code, as
// the run's wiring does, for the tests of the layers below the analysis.
inline void use_inter_mesh_boundary() {
  mesh_preprocessing.setUpInterMeshBoundary = &set_up_inter_mesh_boundary;
  mesh_preprocessing.exchangeInterfaceMarks = &exchange_interface_marks;
  mesh_run_context.writeInterMeshBoundary = &write_inter_mesh_boundary;
  mesh_run_context.readInterMeshBoundary = &read_inter_mesh_boundary;
  make_mesh_set_put_get_profiles = &connect_mesh_set_domains;
}

}  // namespace vxtest
