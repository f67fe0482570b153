#include "analysis/VX_PendingServices.h"

namespace pending {

// The network is read by the NETWORK card of the SOURCE block, whose reader is not
// built: the SOURCE block stops at that card, so a run that gets here has none.
bool network_exists() { return false; }

void make_network_structure() { stop("make_network_structure"); }

}  // namespace pending
