/*
 * Stops the run when the layers of a two-dimensional mesh are needed.
 */
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_2d_to_3d_layers() { stop("read_2d_to_3d_layers (the layers of a two-dimensional mesh)"); }


}  // namespace pending
