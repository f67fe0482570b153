/*
 * Runs the configured mesh converter on an input file and stops the run with the offending data
 * line if it reports a nonzero status.
 */
#include "postfile/VX_MeshConversion.h"

#include <string>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "postfile/VX_PostFileFactory.h"

void convert_mesh_file(const char* baseName) {
  const MeshConversionRecord& conversion = MeshConversion;
  // INPUT_MESH_FILE 0 and 2: the mesh files are read as they are.
  if (!conversion.converter) return;
  // The parts are joined without a separator, so run_directory has to end with its own.
  const std::string directory = conversion.runDirectoryFlag == 1 ? run_directory : "";
  const std::string output = directory + baseName;
  const std::string input = output + conversion.extension;
  char line[108] = "";
  int status = 0;
  conversion.converter(input.c_str(), output.c_str(), &status, line);
  if (status != 0) {
    stop_runf(1, StopLog::errors, "**** Error in File %s near data ****\n** CARD ** %s\n", baseName,
              line);
  }
}
