#pragma once

#include <cstdio>

#include "basic/VX_AnalysisType.h"

struct VX_ControlSolidElement;
class VX_BinaryFile;
class VX_ImpedanceBoundary;
class VX_InterMeshBoundary;
class VX_MeshMaterialList;
class VX_Mesh;
class VX_MeshPotentials;
class VX_PotentialConnection;

// What the mesh classes ask the run beyond the mesh itself (the settings are the mesh
// settings the mesh set holds): the run's analysis kind, the material questions, the
// deformation's control volumes and the boundary code's part of the mesh potentials and
// of "mesh_data". The run implements it (analysis/wiring) with the operations of the
// material, deformation and boundary code, which are built on the mesh library; a mesh
// borrows it from the mesh set that holds it (VX_Mesh::Run). The material questions take
// the resolved property index of an element (its index in the solid or face property
// list).
class VX_MeshRunServices {
 public:
  virtual ~VX_MeshRunServices() = default;

  // The run's analysis kind (the run owns it; it outlives the meshes).
  virtual const VX_AnalysisType& AnalysisType() const = 0;

  // The run's solid and face material lists (not owned); null until the material block
  // is read.
  virtual VX_MeshMaterialList* SolidMaterials() = 0;
  virtual VX_MeshMaterialList* FaceMaterials() = 0;

  virtual bool SolidIsConductor(int property) = 0;      // the material has a conductivity
  virtual bool SolidHasPermittivity(int property) = 0;  // the material has a permittivity
  virtual bool FaceIsConductor(int property) = 0;       // a conducting face material
  virtual bool FaceIsThinConductor(int property) = 0;   // a thin-conductor face material
  virtual bool FaceIsGap(int property) = 0;             // a gap face material
  // POTENTIAL of a solid material (0: no potential region, 1 to 3 the region kind).
  virtual int SolidPotential(int property) = 0;
  // Bit 0 (conducting) of the material's flag byte.
  virtual bool SolidConductiveFlag(int property) = 0;
  // The material's magnetic model is linear / is magnetic (false without a model).
  virtual bool SolidIsLinear(int property) = 0;
  virtual bool SolidIsMagnetic(int property) = 0;
  // Writes the material table of the solid materials (the head of the mesh report).
  virtual void PrintMaterialTable(FILE* output) = 0;

  // Receives the control volumes of a mesh for the deformation record (records null
  // when the count is below 1); nothing when the run deforms no mesh by control volumes.
  virtual void PublishControlVolumes(int count, VX_ControlSolidElement* records) = 0;

  // Gives the edges of the impedance facets the extra unknowns their materials carry
  // (the depth unknowns of a layered impedance); the mesh potentials call it once every
  // solid has its potentials.
  virtual void AddImpedanceFaceUnknowns(const VX_ImpedanceBoundary& boundary,
                                        VX_MeshPotentials& potentials) = 0;
  // Gives the edges of the mesh's infinite elements their further variables; the mesh
  // potentials call it after the impedance unknowns. Nothing for other far boundaries.
  virtual void AddFarBoundaryUnknowns(VX_Mesh& mesh, VX_MeshPotentials& potentials) = 0;
  // Ties the unknowns across the cut surfaces of the run's field sources (the gap facets
  // of a fixed-current surface) once the mesh potentials have numbered their unknowns;
  // this may renumber them and add unknowns. Nothing without such sources.
  virtual void TieCutSurfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials) = 0;
  // Adds the couplings of the infinite elements' unknowns to the matrix profile the
  // mesh potentials build.
  virtual void ConnectFarBoundaryUnknowns(VX_Mesh& mesh, VX_MeshPotentials& potentials,
                                          VX_PotentialConnection& connection) = 0;
  // The inter-mesh boundary's own section of the binary mesh file.
  virtual void WriteInterMeshBoundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) = 0;
  virtual void ReadInterMeshBoundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) = 0;
};
