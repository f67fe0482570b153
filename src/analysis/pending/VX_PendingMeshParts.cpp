/*
 * Reports the geometry's layer data as a missing mesh step, whatever the mesh.
 */
#include "analysis/VX_PendingServices.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"

namespace pending {

void apply_geometry_layers(VX_Mesh*) { stop_missing_mesh_step("the layer data of the geometry"); }

}  // namespace pending
