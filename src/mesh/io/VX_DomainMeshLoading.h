#pragma once

#include <memory>
#include <string>

class VX_Mesh;

// What the loading of mesh files needs of the run beyond the mesh and the mesh settings
// (INPUT_MESH_FILE and the GEOMETRY kind are in mesh_settings): the run's wiring
// (analysis/wiring) installs the operations of the two-dimensional translator and the
// box division.
struct VX_MeshInput {
  // Translates the two-dimensional native file into the three-dimensional one after
  // the geometry's layers. Null while no translator exists.
  void (*translateMesh)(const char* twoDimensionalName, const char* threeDimensionalName) =
      nullptr;
  // Generates the box-division mesh into the mesh (origin (0, 0, 0)), with node ids
  // resolved and id ranges set, and deletes the division record. Null when the run
  // has no division record.
  void (*generateBoxMesh)(VX_Mesh* mesh) = nullptr;
};

extern VX_MeshInput mesh_input;

// The name of a mesh file of mesh meshNumber with file base name baseName ("pre_geom"
// or "rotor_mesh"): the base name, then "2D" for a two-dimensional file, then the mesh
// number when it is above 1 (rotor_mesh2D2, rotor_mesh2). Relative to the run
// directory.
std::string mesh_file_name(const char* baseName, int meshNumber, bool twoDimensional);

// Builds the whole mesh meshNumber on process 0 for a divider: from its mesh file
// (converted by the converter of INPUT_MESH_FILE and translated as mesh_input asks
// first) or from the box division, with
// the solid array's size maxima and the element centres. Every other process gets
// null at once and touches no file. The caller owns the mesh.
std::unique_ptr<VX_Mesh> make_domain_mesh(int meshNumber);
