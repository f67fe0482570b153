#pragma once

class VX_AnalysisServices;
class VX_BoundaryFacetTakers;
class VX_MeshInputServices;
class VX_MeshPreprocessingSteps;
class VX_MeshRunServices;

// What the run hands the analysis at its creation: the services of the subsystems that a
// lower layer must reach above itself. Each member points to an object that the run
// (analysis/wiring) owns for its whole life; the analysis passes them on, as arguments or
// at construction, to what it builds.
struct VX_RunServices {
  // The operations of the other subsystems that the analysis input and phases call.
  VX_AnalysisServices* analysis = nullptr;
  // The mesh library's calls up: the run's answers to the meshes (given to the mesh
  // set), the mesh input, the pre-processing steps and the boundary facet takers (given
  // to the pre-processing).
  VX_MeshRunServices* meshRun = nullptr;
  VX_MeshInputServices* meshInput = nullptr;
  VX_MeshPreprocessingSteps* meshSteps = nullptr;
  VX_BoundaryFacetTakers* facetTakers = nullptr;
};
