/*
 * Turns the numeric format codes of a run into code: a switch builds the post-file type for an
 * output code, and a table picks the converter for an input mesh code. The predicate and the
 * switch hold the same set of codes separately, so a new code has to go into both; otherwise a
 * code counts as named and still yields null. The chosen conversion sits in one global record,
 * which set_mesh_conversion fills.
 */
#include "postfile/VX_PostFileFactory.h"

#include <cstring>

#include "postfile/VX_ABAQUS_PostFileType.h"
#include "postfile/VX_FEMAP_PostFileType.h"
#include "postfile/VX_IDEAS_PostFileType.h"
#include "postfile/VX_MIRVO_PostFileType.h"
#include "postfile/VX_MeshConversion.h"
#include "postfile/VX_NASTRAN_PostFileType.h"
#include "postfile/VX_NORYX_PostFileType.h"
#include "postfile/VX_PELTO_PostFileType.h"
#include "postfile/VX_PROSTAR_PostFileType.h"

MeshConversionRecord MeshConversion;

bool post_data_file_names_type(int code) {
  return (code >= 1 && code <= 8) || code == 11 || code == 15;
}

std::unique_ptr<VX_PostFileType> make_post_file_type(int code) {
  switch (code) {
    case 1:
      return std::make_unique<VX_IDEAS_PostFileType>();
    case 2:
    case 15:
      return std::make_unique<VX_NORYX_PostFileType>();
    case 3:
      return std::make_unique<VX_NASTRAN_PostFileType>();
    case 4:
      return std::make_unique<VX_PELTO_PostFileType>();
    case 5:
      return std::make_unique<VX_FEMAP_PostFileType>();
    case 6:
      return std::make_unique<VX_MIRVO_PostFileType>();
    case 7:
      return std::make_unique<VX_ABAQUS_PostFileType>();
    case 8:
      return std::make_unique<VX_HYPERVIEW_PostFileType>();
    case 11:
      return std::make_unique<VX_PROSTAR_PostFileType>();
    default:
      return nullptr;
  }
}

void set_mesh_conversion(int inputMeshFile, int unit) {
  struct Row {
    const char* extension;
    int runDirectoryFlag;
    MeshConverter converter;
  };
  // Indexed by the code itself. Row 0 is a filler whose null extension must not reach strcpy; the
  // range test below keeps it out.
  static const Row rows[9] = {{nullptr, 0, nullptr},
                              {".ids", 0, &convert_ideas_mesh},
                              {"", -1, nullptr},
                              {".nas", 0, &convert_nastran_mesh},
                              {".pto", 1, &convert_pelto_mesh},
                              {".neu", 0, &convert_femap_mesh},
                              {".mvo", 1, &convert_mirvo_mesh},
                              {".inp", 0, &convert_abaqus_mesh},
                              {".nas", 0, &convert_nastran_mesh}};
  MeshConversion.inputMeshFile = inputMeshFile;
  MeshConversion.unit = unit;
  // Both codes are already stored here, so 0 or 9 is recorded while converter, extension and flag
  // keep their earlier values.
  if (inputMeshFile < 1 || inputMeshFile > 8) return;
  const Row& row = rows[inputMeshFile];
  MeshConversion.converter = row.converter;
  // The target has five characters: four such as .nas and the terminator. A longer extension in
  // the table would overrun it.
  std::strcpy(MeshConversion.extension, row.extension);
  // The -1 of row 2 leaves the flag of an earlier call in place.
  if (row.runDirectoryFlag >= 0) MeshConversion.runDirectoryFlag = row.runDirectoryFlag;
}
