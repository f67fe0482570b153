/*
 * Checks that errors, warnings and failed checks reach the expected log files and stop the run
 * with the expected status. Output goes through the global streams stderr_stream and check_stream,
 * which LogFiles points at files in a run directory. The files are closed before they are read
 * back, so that buffered text has been written out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// Points "stderr" and "check" at files of a fresh run directory.
struct LogFiles {
  vxtest::RunDirectory dir;
  void Open() {
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
    check_stream = std::fopen(dir.File("check").c_str(), "w");
  }
  void Close() {
    std::fclose(stderr_stream);
    std::fclose(check_stream);
    // Left set, the global streams would point at closed files for the tests that follow.
    stderr_stream = nullptr;
    check_stream = nullptr;
  }
};

template <class Report>
[[noreturn]] void raise_with(LogFiles& logs, const char* text) {
  // Mode "w" empties the files on opening, so a second raise leaves only its own text in them.
  logs.Open();
  Report report;
  std::snprintf(report.message, sizeof report.message, "%s", text);
  report.Raise();
}

TEST(ErrorReport, MeshErrorsWriteToStderrAndCheckAndStopWithTheirNumber) {
  LogFiles logs;
  EXPECT_STOP(raise_with<VX_Error_Mesh4>(logs, "element 7 is flat\n"), 4,
              "^\\*\\* Error:MESH-4 \\*\\* element 7 is flat\n$");
  logs.Close();
  EXPECT_EQ(logs.dir.Read("stderr"), "** Error:MESH-4 ** element 7 is flat\n");
  EXPECT_EQ(logs.dir.Read("check"), "** Error:MESH-4 ** element 7 is flat\n");

  EXPECT_STOP(raise_with<VX_Error_Mesh1>(logs, "bad node\n"), 1, "bad node");
  logs.Close();
  EXPECT_EQ(logs.dir.Read("stderr"), "** Error:MESH-1 ** bad node\n");
}

TEST(ErrorReport, WarningsFollowTheirFlags) {
  LogFiles logs;
  logs.Open();
  VX_Warning_Mesh5 warning;
  std::snprintf(warning.message, sizeof warning.message, "thin element\n");
  // Three calls must leave a single copy in each file: the flags choose the file, and with both
  // false nothing is written.
  warning.Warn(false, false);
  warning.Warn(true, false);
  warning.Warn(false, true, true);
  logs.Close();
  EXPECT_EQ(logs.dir.Read("stderr"), "** Warning:MESH-5 ** thin element\n");
  EXPECT_EQ(logs.dir.Read("check"), "** Warning:MESH-5 ** thin element\n");
}

TEST(ErrorReport, AWarningCannotBeRaised) {
  VX_Warning_Mesh5 warning;
  EXPECT_CHECK_FAILS(warning.Raise(), "Assertion failed: false, file src/basic/VX_Error.cpp");
}

TEST(ErrorReport, ConsistencyCheckNamesExpressionFileAndLine) {
  int value = 3;
  // The line number is matched by a pattern, so edits above this test do not break it.
  EXPECT_CHECK_FAILS(VX_CHECK(value == 4),
                     "Assertion failed: value == 4, file tests/basic/error_test.cpp, line [0-9]+");
}

TEST(ErrorReport, StopMessagesReachStandardErrorAndStderrAndCheckOnlyWhenAsked) {
  LogFiles logs;
  logs.Open();
  ::testing::internal::CaptureStderr();
  EXPECT_STOP(stop_run(1, StopLog::errors, "input is unreadable\n"), 1, "unreadable");
  EXPECT_STOP(stop_run(1, StopLog::errors_and_check, "input is insufficient.\n"), 1, "insufficient");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "input is unreadable\ninput is insufficient.\n");
  logs.Close();
  EXPECT_EQ(logs.dir.Read("stderr"), "input is unreadable\ninput is insufficient.\n");
  EXPECT_EQ(logs.dir.Read("check"), "input is insufficient.\n");
}

// EXPECT_EXIT runs its block in a child process, so removing the stop handler there does not
// affect other tests, and the process really exits.
TEST(ErrorReportDeathTest, StopJobWithoutRunFilesOnlyExits) {
  EXPECT_EXIT(
      {
        set_stop_handler(nullptr);
        stop_job(1);
      },
      ::testing::ExitedWithCode(1), "");
  // An exit status keeps just its low 8 bits, so 999 arrives as 999 - 768 = 231.
  EXPECT_EXIT(
      {
        set_stop_handler(nullptr);
        error_stop(999, "coil mesh\n");
      },
      ::testing::ExitedWithCode(999 & 0xff), "coil mesh");
}

}  // namespace
