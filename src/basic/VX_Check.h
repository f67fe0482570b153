#pragma once

// Always-on internal consistency checks. A failed check reports its text, the source
// file and the line ("Assertion failed: TEXT, file F, line L") on standard error and
// in "stderr", then ends the process (through MPI_Abort when several processes run).
// They are not switched off by NDEBUG. Every check goes through one of the forms
// below; nothing else calls vx_check_failed.
[[noreturn]] void vx_check_failed(const char* expression, const char* file, int line);

// Reports the expression as written.
#define VX_CHECK(expression) \
  ((expression) ? static_cast<void>(0) : vx_check_failed(#expression, __FILE__, __LINE__))

// Reports `text` in place of the expression: the wording the run's logs give the same
// test (its spacing, the names the system's own messages use). The text states the
// condition that is tested, not another one.
#define VX_CHECK_MSG(expression, text) \
  ((expression) ? static_cast<void>(0) : vx_check_failed(text, __FILE__, __LINE__))

// 0 <= index < count, reported as "index in [0, count)".
#define VX_CHECK_INDEX(index, count)                               \
  ((static_cast<long long>(index) >= 0 &&                          \
    static_cast<long long>(index) < static_cast<long long>(count)) \
       ? static_cast<void>(0)                                      \
       : vx_check_failed(#index " in [0, " #count ")", __FILE__, __LINE__))

// size <= capacity, reported as "size <= capacity".
#define VX_CHECK_SIZE(size, capacity)                                            \
  VX_CHECK_MSG(static_cast<long long>(size) <= static_cast<long long>(capacity), \
               #size " <= " #capacity)

// A point that is reached only when `text` does not hold.
#define VX_CHECK_FAILED(text) vx_check_failed(text, __FILE__, __LINE__)

// An operation that a class of a family does not support.
#define VX_UNSUPPORTED() VX_CHECK_FAILED("false")
