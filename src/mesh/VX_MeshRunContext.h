#pragma once

struct VX_ControlSolidElement;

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
  bool (*faceIsGap)(int property) = nullptr;             // a gap face material
  // POTENTIAL of a solid material (0: no potential region, 1 to 3 the region kind).
  int (*solidPotential)(int property) = nullptr;
  // EXTEND_TOTAL of the material block: the total-potential region grows by one layer.
  bool extendTotal = false;
  // A gap surface material was read: the surface-facet set-up runs the gap processing.
  bool gapSurfaces = false;

  // Receives the control volumes of a mesh for the deformation record (records null
  // when the count is below 1); null when the run deforms no mesh by control volumes.
  void (*publishControlVolumes)(int count, VX_ControlSolidElement* records) = nullptr;
};

extern VX_MeshRunContext mesh_run_context;
