#include "analysis/wiring/VX_Run.h"

#include "analysis/wiring/VX_RunWiring.h"

VX_Run::VX_Run() { install_run_wiring(); }

VX_Run::~VX_Run() = default;
