#pragma once

// Always-on internal consistency check. A failed check reports the expression, the
// source file and the line on standard error and in "stderr", then ends the process
// (through MPI_Abort when several processes run). It is not switched off by NDEBUG.
[[noreturn]] void vx_check_failed(const char* expression, const char* file, int line);

#define VX_CHECK(expression) \
  ((expression) ? static_cast<void>(0) : vx_check_failed(#expression, __FILE__, __LINE__))

// An operation that a class of a family does not support.
#define VX_UNSUPPORTED() vx_check_failed("false", __FILE__, __LINE__)
