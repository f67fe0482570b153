#pragma once

class VX_AnalysisServices;
class VX_BoundaryFacetTakers;
class VX_CoilFieldAccess;
class VX_DomainExchanges;
class VX_InfiniteIntegrands;
class VX_Magnetization;
class VX_MeshInputServices;
class VX_MeshPreprocessingSteps;
class VX_MeshRunServices;
class VX_RegularizationFacets;
struct VX_Settings;

// What the run hands the analysis at its creation: the services of the subsystems that a
// lower layer must reach above itself. Each member points to an object that the run
// (analysis/wiring) owns for its whole life; the analysis passes them on, as arguments or
// at construction, to what it builds.
struct VX_RunServices {
  // The settings of the run, which the analysis input writes from the cards.
  VX_Settings* settings = nullptr;
  // The operations of the other subsystems that the analysis input and phases call.
  VX_AnalysisServices* analysis = nullptr;
  // The mesh library's calls up: the run's answers to the meshes (given to the mesh
  // set), the mesh input, the pre-processing steps and the boundary facet takers (given
  // to the pre-processing).
  VX_MeshRunServices* meshRun = nullptr;
  VX_MeshInputServices* meshInput = nullptr;
  VX_MeshPreprocessingSteps* meshSteps = nullptr;
  VX_BoundaryFacetTakers* facetTakers = nullptr;
  // The magnets' magnetisation, for the linear magnetic models of the material cards.
  const VX_Magnetization* magnetization = nullptr;
  // The mesh set's inter-mesh boundary and periodic conditions, for the domain
  // connections of the mesh-set potentials.
  const VX_DomainExchanges* domainExchanges = nullptr;
  // The facet integration of the infinite elements, for the far-boundary condition.
  const VX_InfiniteIntegrands* infiniteIntegrands = nullptr;
  // The facets of the coil regularisation's REGULARIZATION 2 file, for the field sources.
  const VX_RegularizationFacets* regularizationFacets = nullptr;
  // The coils of the analysis as the flux-density results reach them.
  const VX_CoilFieldAccess* coilFields = nullptr;
};
