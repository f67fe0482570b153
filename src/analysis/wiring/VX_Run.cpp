#include "analysis/wiring/VX_Run.h"

#include "analysis/wiring/VX_RunMeshServices.h"
#include "analysis/wiring/VX_RunWiring.h"

VX_Run::VX_Run() : mesh(std::make_unique<VX_RunMeshServices>()) {
  install_run_wiring();
  services.meshRun = mesh.get();
  services.meshInput = mesh.get();
  services.meshSteps = mesh.get();
  services.facetTakers = mesh.get();
}

VX_Run::~VX_Run() = default;
