#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// A job stop caught in-process: the test main installs a stop handler that throws
// this instead of ending the test program.
struct VX_JobStop : std::runtime_error {
  VX_JobStop(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

namespace vxtest {

// Installs the throwing stop handler (done once by the test main).
void install_throwing_stop_handler();

// True when the text contains a match of the regular expression (extended syntax, as
// in the death tests it replaces). Defined out of line: <regex> costs every test source
// that includes this header seconds of compilation.
bool contains_match(const std::string& text, const std::string& pattern);

}  // namespace vxtest

// Expects the statement to stop the job with the exit code and a message containing a
// match of the regular expression ("" matches any message).
#define EXPECT_STOP(statement, exit_code, pattern)                                        \
  do {                                                                                    \
    try {                                                                                 \
      statement;                                                                          \
      ADD_FAILURE() << "the job did not stop: " #statement;                               \
    } catch (const VX_JobStop& vx_stop_) {                                                \
      EXPECT_EQ(vx_stop_.code, (exit_code)) << vx_stop_.what();                           \
      EXPECT_TRUE(::vxtest::contains_match(vx_stop_.what(), (pattern)))                   \
          << "message: " << vx_stop_.what() << "\nexpected to contain: " << (pattern);    \
    }                                                                                     \
  } while (0)

// A failed internal consistency check (exit code 3) whose report matches the pattern.
#define EXPECT_CHECK_FAILS(statement, pattern) EXPECT_STOP(statement, 3, pattern)
