/*
 * Builds the service objects of a run around one settings object and fills the services table with
 * borrowed pointers to them. The constructor also sets two hooks outside the class, which the
 * destructor clears again.
 */
#include "analysis/wiring/VX_Run.h"

#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "analysis/wiring/VX_RunMeshServices.h"
#include "analysis/wiring/VX_RunOperations.h"
#include "basic/VX_Error.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_RunFiles.h"
#include "prop/VX_MagneticProperty.h"
#include "source/motion/VX_DeformedMesh.h"

// settings is declared before the service objects, so it exists when they take their reference to
// it.
VX_Run::VX_Run()
    : analysisServices(std::make_unique<VX_RunAnalysisServices>(settings)),
      mesh(std::make_unique<VX_RunMeshServices>(settings)),
      operations(std::make_unique<VX_RunOperations>(settings.analysisType)) {
  services.settings = &settings;
  services.analysis = analysisServices.get();
  services.meshRun = mesh.get();
  services.meshInput = mesh.get();
  services.meshSteps = mesh.get();
  services.facetTakers = mesh.get();
  operations->Fill(services);
  close_input_and_check_files = &close_input_and_check;
  element_rigid_move = &moved_solid;
}

VX_Run::~VX_Run() {
  close_input_and_check_files = nullptr;
  element_rigid_move = nullptr;
  release_metric_settings(settings.element);
}
