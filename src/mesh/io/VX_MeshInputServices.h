#pragma once

#include "mesh/data/VX_MeshFilePlaces.h"

class VX_ConvertedMeshOrigin;
class VX_Mesh;
struct VX_MeshSettings;

// What the loading of mesh files asks the run beyond the mesh and the mesh settings
// (INPUT_MESH_FILE and the GEOMETRY kind, which the loading gets as an argument): the
// two-dimensional translation and the box division, built above the loading. The run
// implements it (analysis/wiring); the loading gets it as an argument.
class VX_MeshInputServices {
 public:
  virtual ~VX_MeshInputServices() = default;
  // Translates the two-dimensional native file into the three-dimensional one after the
  // geometry's layers; the file written is in metres, so the mesh unit of settings
  // becomes 0. origin: where the records of a converted two-dimensional file come from,
  // for the messages of its reader. Returns the places of the three-dimensional file's
  // elements in the two-dimensional one (see VX_MeshFilePlaces).
  virtual VX_MeshFilePlaces TranslateMesh(const char* twoDimensionalName, const char* threeDimensionalName,
                             VX_MeshSettings& settings, const VX_ConvertedMeshOrigin& origin) = 0;
  // Generates the box-division mesh into the mesh (origin (0, 0, 0)), with node ids
  // resolved and id ranges set, and deletes the division record; nothing when the run has
  // no division record.
  virtual void GenerateBoxMesh(VX_Mesh* mesh) = 0;
};
