#include "analysis/wiring/VX_Run.h"

#include "analysis/wiring/VX_RunOperations.h"
#include "analysis/wiring/VX_RunWiring.h"
#include "basic/VX_Error.h"
#include "io/VX_RunFiles.h"

VX_Run::VX_Run() : operations(std::make_unique<VX_RunOperations>()) {
  install_run_wiring();
  operations->Fill(services);
  close_input_and_check_files = &close_input_and_check;
}

VX_Run::~VX_Run() { close_input_and_check_files = nullptr; }
