#include "analysis/VX_PendingServices.h"

namespace pending {

// The definition text is kept only by the expression parser, which this build does not
// have: there is nothing to release.
void free_equation() {}

}  // namespace pending
