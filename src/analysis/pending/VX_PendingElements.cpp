#include "analysis/VX_PendingServices.h"

namespace pending {

// The integration rules are used only by the element loops of the mesh, potential and
// matrix code, whose own stand-ins stop the job; the run can go on to them.
void set_integration_rules(int, int, int) {
  note("set_integration_rules", "no integration rules are made");
}

}  // namespace pending
