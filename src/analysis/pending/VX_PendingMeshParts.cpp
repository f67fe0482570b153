#include "analysis/VX_PendingServices.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"

namespace pending {

void create_sliding_extrusions(VX_MeshSet*) {
  stop_missing_mesh_step("the sliding-boundary extrusions");
}

void set_up_sliding_boundaries(VX_MeshSet*) { stop_missing_mesh_step("the sliding boundaries"); }

VX_SimpleArray<int>* impedance_facets(VX_ImpedanceBoundary*) {
  stop("The facet list of the surface-impedance boundary");
}

void apply_geometry_layers(VX_Mesh*) { stop_missing_mesh_step("the layer data of the geometry"); }

void set_far_boundary_output_option(int) {}

void write_far_boundary_mesh(FILE*, VX_PostFileType*) {}

}  // namespace pending
