#pragma once

#include "analysis/VX_RunServices.h"

class VX_Run;

namespace vxtest {

// The run of the test process, built on first use with the system's own services; tests
// that need other services build their own run or fakes.
VX_Run& test_run();
const VX_RunServices& run_services();

}  // namespace vxtest
