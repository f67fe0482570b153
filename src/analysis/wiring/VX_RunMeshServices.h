#pragma once

#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/io/VX_MeshInputServices.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"

struct VX_Settings;

// The run's side of the mesh library's calls up: the material questions over the run's
// property set, the mesh input (two-dimensional translation, box division), the
// pre-processing steps of the boundary, motion and tree code and the boundaries that
// take the surface facets. The run owns one; tests that replace one answer derive from
// it.
class VX_RunMeshServices : public VX_MeshRunServices,
                           public VX_MeshInputServices,
                           public VX_MeshPreprocessingSteps,
                           public VX_BoundaryFacetTakers {
 public:
  // settings are the run's (borrowed: the run outlives its services); the
  // pre-processing steps read the cards' values from them.
  explicit VX_RunMeshServices(const VX_Settings& settings) : settings(settings) {}

  // The run's answers to the meshes.
  const VX_AnalysisType& AnalysisType() const override;
  VX_MeshMaterialList* SolidMaterials() override;
  VX_MeshMaterialList* FaceMaterials() override;
  bool SolidIsConductor(int property) override;
  bool SolidHasPermittivity(int property) override;
  bool FaceIsConductor(int property) override;
  bool FaceIsThinConductor(int property) override;
  bool FaceIsGap(int property) override;
  int SolidPotential(int property) override;
  bool SolidConductiveFlag(int property) override;
  bool SolidIsLinear(int property) override;
  bool SolidIsMagnetic(int property) override;
  void PrintMaterialTable(FILE* output) override;
  void PublishControlVolumes(int count, VX_ControlSolidElement* records) override;
  void AddImpedanceFaceUnknowns(const VX_ImpedanceBoundary& boundary,
                                VX_MeshPotentials& potentials) override;
  void AddFarBoundaryUnknowns(VX_Mesh& mesh, VX_MeshPotentials& potentials) override;
  void TieCutSurfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials) override;
  void ConnectFarBoundaryUnknowns(VX_Mesh& mesh, VX_MeshPotentials& potentials,
                                  VX_PotentialConnection& connection) override;
  void WriteInterMeshBoundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) override;
  void ReadInterMeshBoundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) override;

  // The mesh input.
  VX_MeshFilePlaces TranslateMesh(const char* twoDimensionalName,
                                  const char* threeDimensionalName, VX_MeshSettings& settings,
                                  const VX_ConvertedMeshOrigin& origin) override;
  void GenerateBoxMesh(VX_Mesh* mesh) override;

  // The pre-processing steps.
  void ReleaseBoxDivision() override;
  void IdentifyTreeEdges(VX_Mesh& mesh) override;
  void CheckCurvedSolids(VX_Mesh& mesh) override;
  void StoreMetricVolumes(VX_Mesh& mesh) override;
  void CreateFarBoundaries(VX_MeshSet& set) override;
  void FindPlaneFacetsOnCuts(VX_MeshSet& set) override;
  void SetUpInterMeshBoundary(VX_MeshSet& set) override;
  void ExchangeInterfaceMarks(VX_MeshSet& set) override;
  void ShareFixedInterfaceItems(VX_MeshSet& set) override;
  void ShareConductorNodeMarks(VX_MeshSet& set) override;
  void SetUpPeriodicBoundaries(VX_MeshSet& set) override;
  void CreateSlidingExtrusions(VX_MeshSet& set) override;
  void SetUpSlidingBoundaries(VX_MeshSet& set) override;
  void FlagFixedLines(VX_Mesh& mesh) override;
  void TranslateDeformedNodes(VX_MeshSettings& settings,
                              const VX_ConvertedMeshOrigin& origin) override;
  void WriteDeformMesh(VX_MeshSet& set) override;

  // The boundaries that take the surface facets.
  void TakeBn0Facets(VX_Mesh& mesh) override;
  void TakeHt0Facets(VX_Mesh& mesh) override;
  void TakeImpedanceFacets(VX_Mesh& mesh) override;
  void TakeFarBoundaryFacets(VX_Mesh& mesh) override;

 private:
  const VX_Settings& settings;
};
