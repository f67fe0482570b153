#include "analysis/VX_PendingServices.h"

namespace pending {

void read_regular_meshes(VX_TextFile* input) {
  block(input, "regular-mesh cards", "read_regular_meshes");
}

void link_regular_meshes_to_materials() { stop("link_regular_meshes_to_materials"); }

}  // namespace pending
