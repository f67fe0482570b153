#include "analysis/wiring/VX_Run.h"

#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "analysis/wiring/VX_RunWiring.h"

VX_Run::VX_Run() : analysisServices(std::make_unique<VX_RunAnalysisServices>()) {
  services.analysis = analysisServices.get();
  install_run_wiring();
}

VX_Run::~VX_Run() = default;
