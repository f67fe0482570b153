#include <cstdio>

#include "analysis/VX_PendingServices.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"

namespace pending {

namespace {

[[noreturn]] void stop_with(const char* message) {
  stop_run(1, StopLog::errors_and_check, message);
}

}  // namespace

void stop(const char* what) {
  char message[600];
  // A text beyond 599 characters is cut, which would also drop its closing newline.
  std::snprintf(message, sizeof message, "**** %s is not available yet. Job stops. ****\n", what);
  stop_with(message);
}

bool input_ends_before(VX_TextFile* input, const char* block, const char* consequence) {
  if (has_data_line(input->Stream())) return false;
  // The result does not depend on this stream; without it the note is just left out.
  if (check_stream) {
    std::fprintf(check_stream, "**** No %s in file %s: %s. ****\n", block, input->Name().c_str(),
                 consequence);
  }
  return true;
}

}  // namespace pending
