#pragma once

#include <memory>

#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"

class VX_RunAnalysisServices;
class VX_RunMeshServices;
class VX_RunOperations;

// The run of one process: built by the program once MPI has started and before the
// input is read, it owns the services through which a lower layer calls an operation of
// a higher one and hands each a reference at construction. Tests build a run, or
// fakes of the single services they need.
class VX_Run {
 public:
  VX_Run();
  ~VX_Run();
  VX_Run(const VX_Run&) = delete;
  VX_Run& operator=(const VX_Run&) = delete;

  // The services the analysis gets at its creation.
  const VX_RunServices& Services() const { return services; }
  // The settings of the run; tests write them in place of input cards.
  VX_Settings& Settings() { return settings; }

 private:
  VX_Settings settings;
  // The operations the analysis calls.
  std::unique_ptr<VX_RunAnalysisServices> analysisServices;
  // The mesh library's calls up.
  std::unique_ptr<VX_RunMeshServices> mesh;
  // The operations that the materials, domains, infinite elements, coil regularisation
  // and flux-density results reach.
  std::unique_ptr<VX_RunOperations> operations;
  VX_RunServices services;
};
