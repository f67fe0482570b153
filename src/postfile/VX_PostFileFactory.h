#pragma once

#include <memory>

#include "io/VX_PostFileType.h"

// Whether a POST_DATA_FILE code names a post-file type of the format family: 1 I-DEAS,
// 2 and 15 Noryx, 3 NASTRAN, 4 Pelto, 5 FEMAP, 6 Mirvo, 7 ABAQUS, 8 HYPERVIEW,
// 11 PROSTAR. 0 (no result files) names none.
bool post_data_file_names_type(int code);

// The post-file type of a POST_DATA_FILE code (owned by the caller): I-DEAS for 1, the
// Noryx type for 2 and 15, NASTRAN for 3, Pelto for 4, FEMAP for 5, Mirvo for 6, ABAQUS
// for 7, HYPERVIEW for 8, PROSTAR for 11 (the card refuses 3 and 7, so no run makes those
// two); null for 0 and for the codes that name no type.
std::unique_ptr<VX_PostFileType> make_post_file_type(int code);

// The routine that turns a foreign mesh file into a native one: (input-file name,
// output-file name, status set non-zero on a failure it detects, line buffer).
using MeshConverter = void (*)(const char* input, const char* output, int* status, char* line);

// The mesh conversion chosen by INPUT_MESH_FILE, for the converter driver and the mesh
// readers.
struct MeshConversionRecord {
  int inputMeshFile = 0;
  int unit = 0;
  MeshConverter converter = nullptr;  // null: the mesh files are read as they are
  char extension[5] = {};             // of the foreign input file (".nas" ...)
  int runDirectoryFlag = 0;           // 1: the converter gets names in the run directory
};
extern MeshConversionRecord MeshConversion;

// Records the INPUT_MESH_FILE and UNIT codes and, for the foreign formats 1 and 3 to 8,
// their converter, extension and run-directory flag (the converter null for a format
// whose converter is not built); 2 empties the extension and leaves no converter; other
// codes leave the rest of the record as it was.
void set_mesh_conversion(int inputMeshFile, int unit);
