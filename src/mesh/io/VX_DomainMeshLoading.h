#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mesh/io/VX_MeshInputServices.h"

class VX_Mesh;
class VX_MeshRunServices;
struct MeshConversionRecord;
struct VX_DeformationInput;
struct VX_MeshSettings;

// The name of a mesh file of mesh meshNumber with file base name baseName ("pre_geom"
// or "rotor_mesh"): the base name, then "2D" for a two-dimensional file, then the mesh
// number when it is above 1 (rotor_mesh2D2, rotor_mesh2). Relative to the run
// directory.
std::string mesh_file_name(const char* baseName, int meshNumber, bool twoDimensional);

// The mesh files that process `process` writes in the pre-processing of a run of these
// settings, before it reads them, by their names in the run directory: the native file
// of a converted foreign mesh (the two-dimensional file for a mesh swept from one) and
// the mesh swept from a two-dimensional file, each with its pending file
// (VX_PendingFile.h). Empty for the box division and a native three-dimensional mesh.
// rotor: the run has a rotor mesh (DISPLACEMENT 2), which a divider makes as mesh 1.
std::vector<std::string> mesh_files_written(const VX_MeshSettings& settings, bool rotor,
                                            int process);

// The mesh files of the user that process `process` reads in the pre-processing of a run
// of these settings, by their names in the run directory: the native file (the
// two-dimensional one of a GEOMETRY kind other than 0, which is swept into the mesh) or the
// foreign file that is converted; empty for the box division (INPUT_MESH_FILE 0). rotor
// as for mesh_files_written.
std::vector<std::string> mesh_input_files(const VX_MeshSettings& settings, bool rotor, int process);

// Loads the mesh file of the mesh's number into it: converts a foreign file by the
// converter of conversion (INPUT_MESH_FILE of settings) and translates a two-dimensional one first
// (input.TranslateMesh, which sets the mesh unit of settings to 0), then
// VX_Mesh::ReadFile in the mesh unit of settings with the deformation record; a translated
// mesh takes the places the translation gives, so its stops name the two-dimensional file.
// A file without solids stops the job with "Error in mesh file %s: no solid elements
// read." (code 1). Sets no size maxima and no centres.
void read_mesh_files(VX_Mesh& mesh, VX_MeshInputServices& input, VX_MeshSettings& settings,
                     const MeshConversionRecord& conversion,
                     const VX_DeformationInput& deformation);

// Builds the whole mesh meshNumber on process 0 for a divider: from its mesh file
// (converted and translated first as read_mesh_files does) or from the box division
// (input.GenerateBoxMesh), with the solid array's size maxima and the element centres;
// the mesh borrows run. Every other process gets null at once and touches no file. The
// caller owns the mesh.
std::unique_ptr<VX_Mesh> make_domain_mesh(int meshNumber, VX_MeshInputServices& input,
                                          VX_MeshRunServices* run, VX_MeshSettings& settings,
                                          const MeshConversionRecord& conversion,
                                          const VX_DeformationInput& deformation);
