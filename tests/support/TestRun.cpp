/*
 * Keeps one run in a function-local static that both accessors share.
 */
#include "support/TestRun.h"

#include "analysis/wiring/VX_Run.h"

namespace vxtest {

VX_Run& test_run() {
  static VX_Run run;
  return run;
}

const VX_RunServices& run_services() { return test_run().Services(); }

}  // namespace vxtest
