#include "analysis/VX_PendingServices.h"

namespace pending {

void read_boundary_conditions(VX_TextFile* input) {
  block(input, "boundary-condition cards", "read_boundary_conditions");
}

void read_motions(VX_TextFile* input) { block(input, "MOTION block", "read_motions"); }

void write_boundaries(VX_BinaryFile*) { stop("VX_Boundaries::Write"); }

void read_boundaries(VX_BinaryFile*) { stop("VX_Boundaries::Read"); }

}  // namespace pending
