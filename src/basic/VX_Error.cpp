#include "basic/VX_Error.h"

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"

FILE* stderr_stream = nullptr;
FILE* check_stream = nullptr;
void (*close_input_and_check_files)() = nullptr;

FILE* error_log() { return stderr_stream ? stderr_stream : stderr; }

void stop_job(int code) {
  if (close_input_and_check_files) close_input_and_check_files();
  close_allocation_trace();
  mpi_end_process(code);
}

void error_stop(int code, const char*) { stop_job(code); }

void vx_check_failed(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
  if (stderr_stream) {
    std::fprintf(stderr_stream, "Assertion failed: %s, file %s, line %d\n", expression, file,
                 line);
  }
  mpi_end_process(3);
}

void VX_Warning::Warn(bool toStderr, bool toCheck, bool) const {
  if (toStderr) std::fprintf(error_log(), "** Warning:%s-%d ** %s", tag, code, message);
  if (toCheck && check_stream) std::fprintf(check_stream, "** Warning:%s-%d ** %s", tag, code, message);
}

void VX_Warning::Raise() const { VX_UNSUPPORTED(); }

void VX_Error::Raise() const {
  std::fprintf(error_log(), "** Error:%s-%d ** %s", tag, code, message);
  if (check_stream) std::fprintf(check_stream, "** Error:%s-%d ** %s", tag, code, message);
  error_stop(code, message);
}
