#include "analysis/VX_PendingServices.h"
#include "mesh/VX_PotentialInterfaces.h"

namespace pending {

// The post-file type and the mesh converter are used only by the result writers and the
// mesh readers, whose own stand-ins stop the job; the run can go on to them.
void create_post_file_type() {
  note("create_post_file_type", "no post-file type and no mesh converter are made");
}

void output_post_geom_file(VX_MeshSet*) { stop("output_post_geom_file"); }

// Without potential interfaces there is no "t_r_interface" file to write.
void write_t_r_interface(VX_MeshSet*) {
  if (potential_interface_count == 0) return;
  stop("write_interface_mesh_file (the interface mesh \"t_r_interface\")");
}

void write_boundary_surface(VX_MeshSet*) { stop("write_boundary_surface"); }

void output_elem_file(VX_MeshSet*) { stop("output_elem_file"); }

void read_potentials(VX_BinaryFile*, VX_MeshSet*) { stop("read_potentials (stored potentials)"); }

}  // namespace pending
