#include "analysis/VX_PendingServices.h"

namespace pending {

void read_2d_to_3d_layers() { stop("read_2d_to_3d_layers (the layers of a two-dimensional mesh)"); }

void mesh_set_pre_processing(VX_MeshSet*) { stop("mesh_set_pre_processing"); }

void write_mesh_set(VX_MeshSet*, VX_BinaryFile*) { stop("VX_MeshSet::Write"); }

void read_mesh_set(VX_MeshSet*, VX_BinaryFile*) { stop("VX_MeshSet::Read"); }

void print_mesh_report(VX_MeshSet*) { stop("VX_Mesh::PrintReport"); }

}  // namespace pending
