/*
 * Ends the job with code 1 and names the missing part.
 */
#include "prop/VX_MaterialConstants.h"

#include "basic/VX_Error.h"

void stop_missing_material_part(const char* what) {
  stop_runf(1, StopLog::errors_and_check, "**** %s is not available yet. Job stops. ****\n", what);
}
