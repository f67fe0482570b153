#include "analysis/wiring/VX_Run.h"

#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "analysis/wiring/VX_RunMeshServices.h"
#include "analysis/wiring/VX_RunWiring.h"

VX_Run::VX_Run()
    : analysisServices(std::make_unique<VX_RunAnalysisServices>()),
      mesh(std::make_unique<VX_RunMeshServices>()) {
  services.analysis = analysisServices.get();
  services.meshRun = mesh.get();
  services.meshInput = mesh.get();
  services.meshSteps = mesh.get();
  services.facetTakers = mesh.get();
  install_run_wiring();
}

VX_Run::~VX_Run() = default;
