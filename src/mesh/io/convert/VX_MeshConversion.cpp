/*
 * Picks the converter for a foreign mesh format and runs it. set_mesh_conversion must fill the
 * record first, since convert_mesh_file does nothing while its converter is null. The converter
 * then writes a pending file, and a non-zero status stops the job before that file is put in
 * place.
 */
#include "mesh/io/convert/VX_MeshConversion.h"

#include <cstring>
#include <string>

#include "basic/VX_Error.h"
#include "basic/VX_PendingFile.h"
#include "basic/VX_Process.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"

void convert_mesh_file(const MeshConversionRecord& conversion, const char* baseName,
                       VX_ConvertedMeshOrigin& origin) {
  // INPUT_MESH_FILE 0 and 2: the mesh files are read as they are.
  if (!conversion.converter) return;
  const std::string directory = conversion.runDirectoryFlag == 1 ? run_directory : "";
  const std::string output = directory + baseName;
  const std::string input = output + conversion.extension;
  // The origin is given the final native name, not the pending one, as that is the file the reader
  // opens later.
  origin.Begin(output, input);
  // The native file of that name may be the user's own mesh: the conversion writes a
  // file of its own, which replaces it only once the whole foreign file has converted.
  VX_PendingFile converted(run_directory + baseName);
  // Must name the same file as the pending object, which always lies in run_directory; with flag 0
  // the converter resolves the relative name there itself.
  const std::string written = output + VX_PendingFile::suffix;
  // The Mirvo converter writes up to VX_ConverterLines::kLineLength + 1 characters here, so that
  // size must not exceed 108.
  char line[108] = "";
  int status = 0;
  conversion.converter(input.c_str(), written.c_str(), &status, line, conversion.layout, origin);
  if (status != 0) {
    stop_runf(1, StopLog::errors, "**** Error in File %s near data ****\n** CARD ** %s\n", baseName,
              line);
  }
  converted.PutInPlace();
}

void set_mesh_conversion(MeshConversionRecord& conversion, int inputMeshFile, int unit) {
  struct Row {
    const char* extension;
    int runDirectoryFlag;
    MeshConverter converter;
  };
  // Indexed directly by inputMeshFile, so row order matters: 5 gives ".neu", and 8 repeats the row
  // of 3.
  static const Row rows[9] = {{nullptr, 0, nullptr},
                              {".ids", 0, &convert_ideas_mesh},
                              {"", -1, nullptr},
                              {".nas", 0, &convert_nastran_mesh},
                              {".pto", 1, &convert_pelto_mesh},
                              {".neu", 0, &convert_femap_mesh},
                              {".mvo", 1, &convert_mirvo_mesh},
                              {".inp", 0, &convert_abaqus_mesh},
                              {".nas", 0, &convert_nastran_mesh}};
  conversion.inputMeshFile = inputMeshFile;
  conversion.unit = unit;
  if (inputMeshFile < 1 || inputMeshFile > 8) return;
  const Row& row = rows[inputMeshFile];
  conversion.converter = row.converter;
  // The field holds five characters: four, as in ".nas", plus the terminating null.
  std::strcpy(conversion.extension, row.extension);
  // The -1 of code 2 keeps the flag already in the record.
  if (row.runDirectoryFlag >= 0) conversion.runDirectoryFlag = row.runDirectoryFlag;
}
