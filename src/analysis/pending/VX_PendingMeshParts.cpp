#include "analysis/VX_PendingServices.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"

namespace pending {

void apply_geometry_layers(VX_Mesh*) { stop_missing_mesh_step("the layer data of the geometry"); }

void set_far_boundary_output_option(int) {}

void write_far_boundary_mesh(FILE*, VX_PostFileType*) {}

}  // namespace pending
