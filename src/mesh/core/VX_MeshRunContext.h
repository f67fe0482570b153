#pragma once

#include <cstdio>

struct VX_ControlSolidElement;
class VX_BinaryFile;
class VX_ImpedanceBoundary;
class VX_InterMeshBoundary;
class VX_MeshMaterialList;
class VX_Mesh;
class VX_MeshPotentials;
class VX_PotentialConnection;
class VX_PotentialInterfaces;

// What the mesh classes need to ask the run beyond the mesh itself (the settings are in
// mesh_settings and analysis_type). The run's wiring (analysis/wiring) fills the
// operations of the material, deformation and boundary code, which is built on the mesh
// library; the mesh code only reads it. The material questions take the resolved
// property index of an element (its index in the solid or face property list).
struct VX_MeshRunContext {
  // The run's solid and face material lists (not owned); null until the material
  // block is read.
  VX_MeshMaterialList* solidMaterials = nullptr;
  VX_MeshMaterialList* faceMaterials = nullptr;

  bool (*solidIsConductor)(int property) = nullptr;      // the material has a conductivity
  bool (*solidHasPermittivity)(int property) = nullptr;  // the material has a permittivity
  bool (*faceIsConductor)(int property) = nullptr;       // a conducting face material
  bool (*faceIsThinConductor)(int property) = nullptr;   // a thin-conductor face material
  bool (*faceIsGap)(int property) = nullptr;             // a gap face material
  // POTENTIAL of a solid material (0: no potential region, 1 to 3 the region kind).
  int (*solidPotential)(int property) = nullptr;
  // Bit 0 (conducting) of the material's flag byte.
  bool (*solidConductiveFlag)(int property) = nullptr;
  // The material's magnetic model is linear / is magnetic (false without a model).
  bool (*solidIsLinear)(int property) = nullptr;
  bool (*solidIsMagnetic)(int property) = nullptr;
  // Writes the material table of the solid materials (the head of the mesh report).
  void (*printMaterialTable)(FILE* output) = nullptr;

  // Receives the control volumes of a mesh for the deformation record (records null
  // when the count is below 1); null when the run deforms no mesh by control volumes.
  void (*publishControlVolumes)(int count, VX_ControlSolidElement* records) = nullptr;

  // Gives the edges of the impedance facets the extra unknowns their materials carry
  // (the depth unknowns of a layered impedance); the mesh potentials call it once every
  // solid has its potentials.
  void (*addImpedanceFaceUnknowns)(const VX_ImpedanceBoundary& boundary,
                                   VX_MeshPotentials& potentials) = nullptr;
  // Gives the edges of the mesh's infinite elements their further variables; the mesh
  // potentials call it after the impedance unknowns. Nothing for other far boundaries.
  void (*addFarBoundaryUnknowns)(VX_Mesh& mesh, VX_MeshPotentials& potentials) = nullptr;
  // Adds the couplings of the infinite elements' unknowns to the matrix profile the
  // mesh potentials build.
  void (*connectFarBoundaryUnknowns)(VX_Mesh& mesh, VX_MeshPotentials& potentials,
                                     VX_PotentialConnection& connection) = nullptr;
  // The inter-mesh boundary's own section of the binary mesh file. Null while the
  // inter-mesh boundary is not built.
  void (*writeInterMeshBoundary)(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) = nullptr;
  void (*readInterMeshBoundary)(VX_InterMeshBoundary* boundary, VX_BinaryFile* file) = nullptr;
};

extern VX_MeshRunContext mesh_run_context;
