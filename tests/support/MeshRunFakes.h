#pragma once

#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_MeshInputServices.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace vxtest {

// The run's answers to a mesh outside a run: the analysis kind and the material lists a
// test sets, no material that conducts, has a permittivity, is a gap or makes a
// potential region, every magnetic model linear and not magnetic, and nothing done for
// the deformation and the boundary code. A test derives from it to give the answers it needs.
class FakeMeshRun : public VX_MeshRunServices {
 public:
  const VX_AnalysisType& AnalysisType() const override { return analysisType; }
  VX_MeshMaterialList* SolidMaterials() override { return solidMaterials; }
  VX_MeshMaterialList* FaceMaterials() override { return faceMaterials; }
  bool SolidIsConductor(int) override { return false; }
  bool SolidHasPermittivity(int) override { return false; }
  bool FaceIsConductor(int) override { return false; }
  bool FaceIsThinConductor(int) override { return false; }
  bool FaceIsGap(int) override { return false; }
  int SolidPotential(int) override { return 0; }
  bool SolidConductiveFlag(int) override { return false; }
  bool SolidIsLinear(int) override { return true; }
  bool SolidIsMagnetic(int) override { return false; }
  void PrintMaterialTable(FILE*) override {}
  void PublishControlVolumes(int, VX_ControlSolidElement*) override {}
  void AddImpedanceFaceUnknowns(const VX_ImpedanceBoundary&, VX_MeshPotentials&) override {}
  void AddFarBoundaryUnknowns(VX_Mesh&, VX_MeshPotentials&) override {}
  void TieCutSurfaces(VX_Mesh&, VX_MeshPotentials&) override {}
  void ConnectFarBoundaryUnknowns(VX_Mesh&, VX_MeshPotentials&, VX_PotentialConnection&) override {}
  void WriteInterMeshBoundary(VX_InterMeshBoundary*, VX_BinaryFile*) override {}
  void ReadInterMeshBoundary(VX_InterMeshBoundary*, VX_BinaryFile*) override {}

  VX_MeshMaterialList* solidMaterials = nullptr;  // not owned
  VX_MeshMaterialList* faceMaterials = nullptr;   // not owned
  VX_AnalysisType analysisType;                   // the kind a test sets
};

// The pre-processing's services outside a run: no translation, no box mesh, steps that
// do nothing and boundaries that take no facet. A test derives from it to give the steps
// it needs, and hands Services() to the pre-processing.
class FakeMeshPreprocessing : public VX_MeshInputServices,
                              public VX_MeshPreprocessingSteps,
                              public VX_BoundaryFacetTakers {
 public:
  VX_MeshFilePlaces TranslateMesh(const char*, const char*, VX_MeshSettings&,
                                  const VX_ConvertedMeshOrigin&) override {
    return {};
  }
  void GenerateBoxMesh(VX_Mesh*) override {}
  void ReleaseBoxDivision() override {}
  void IdentifyTreeEdges(VX_Mesh&) override {}
  void CheckCurvedSolids(VX_Mesh&) override {}
  void StoreMetricVolumes(VX_Mesh&) override {}
  void CreateFarBoundaries(VX_MeshSet&) override {}
  void FindPlaneFacetsOnCuts(VX_MeshSet&) override {}
  void SetUpInterMeshBoundary(VX_MeshSet&) override {}
  void ExchangeInterfaceMarks(VX_MeshSet&) override {}
  void ShareFixedInterfaceItems(VX_MeshSet&) override {}
  void ShareConductorNodeMarks(VX_MeshSet&) override {}
  void SetUpPeriodicBoundaries(VX_MeshSet&) override {}
  void CreateSlidingExtrusions(VX_MeshSet&) override {}
  void SetUpSlidingBoundaries(VX_MeshSet&) override {}
  void FlagFixedLines(VX_Mesh&) override {}
  void TranslateDeformedNodes(VX_MeshSettings&, const VX_ConvertedMeshOrigin&) override {}
  void WriteDeformMesh(VX_MeshSet&) override {}
  void TakeBn0Facets(VX_Mesh&) override {}
  void TakeHt0Facets(VX_Mesh&) override {}
  void TakeImpedanceFacets(VX_Mesh&) override {}
  void TakeFarBoundaryFacets(VX_Mesh&) override {}

  VX_MeshPreprocessingServices Services() { return {*this, *this, *this}; }
};

}  // namespace vxtest
