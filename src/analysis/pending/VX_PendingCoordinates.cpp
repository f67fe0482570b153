/*
 * Passes the coordinate input to block() under the missing reader's name.
 */
#include "analysis/VX_PendingServices.h"

namespace pending {

void read_coordinates(VX_TextFile* input) {
  block(input, "COORDINATE block", "read_coordinates");
}

}  // namespace pending
