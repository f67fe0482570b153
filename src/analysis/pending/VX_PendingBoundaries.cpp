#include "analysis/VX_PendingServices.h"

namespace pending {

void read_motions(VX_TextFile* input) { block(input, "MOTION block", "read_motions"); }

}  // namespace pending
