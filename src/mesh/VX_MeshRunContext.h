#pragma once

struct VX_ControlSolidElement;
class VX_Mesh;
class VX_MeshSet;

// What the mesh classes need to know of the run beyond the mesh itself. The analysis,
// material and deformation code, which is built on the mesh library, fills it while it
// reads its cards; the mesh code only reads it. The material questions take the
// resolved property index of an element (its index in the solid or face property list).
struct VX_MeshRunContext {
  // DISPLACEMENT 2: stator and rotor meshes with sliding boundaries.
  bool displacement2 = false;
  // The largest MAT_ID among the solid materials.
  int solidMaterialMaxId = 0;

  bool (*solidIsConductor)(int property) = nullptr;      // the material has a conductivity
  bool (*solidHasPermittivity)(int property) = nullptr;  // the material has a permittivity
  bool (*faceIsConductor)(int property) = nullptr;       // a conducting face material
  bool (*faceIsThinConductor)(int property) = nullptr;   // a thin-conductor face material

  // Receives the control volumes of a mesh for the deformation record (records null
  // when the count is below 1); null when the run deforms no mesh by control volumes.
  void (*publishControlVolumes)(int count, VX_ControlSolidElement* records) = nullptr;

  // The run's boundaries, installed with them (all null while the run has none). The
  // mesh-set pre-processing makes the far boundary of every domain once the set is
  // divided (createFarBoundaries) and lets the A = 0 lines mark their nodes and edges
  // (flagFixedEdges). A domain mesh sorting out its surface facets lets the symmetry
  // planes take theirs first (takePlaneFacets) and its far boundary take what the other
  // boundaries left last (takeFarBoundaryFacets); each removes what it took from the
  // surface-facet list.
  void (*createFarBoundaries)(VX_MeshSet* meshSet) = nullptr;
  void (*flagFixedEdges)(VX_Mesh* mesh) = nullptr;
  void (*takePlaneFacets)(VX_Mesh* mesh) = nullptr;
  void (*takeFarBoundaryFacets)(VX_Mesh* mesh) = nullptr;
};

extern VX_MeshRunContext mesh_run_context;
