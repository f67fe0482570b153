#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

std::string tail(const std::string& text, size_t n) {
  return text.substr(text.size() - std::min(n, text.size()));
}

// The bundled example is read card by card until the first block whose reader is not
// built yet, and the run says so and stops.
TEST(AnalysisRun, TheExampleStopsAtItsFirstMissingBlockSayingWhich) {
  RunDirectory dir;
  dir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string message =
      "**** The COIL card (card No.32 of file input) cannot be read: "
      "COIL is not available yet. Job stops. ****\n";
  EXPECT_EQ(dir.Read("stderr"), message);
  EXPECT_EQ(tail(dir.Read("check"), message.size()), message);
  EXPECT_NE(dir.Read("check").find("**** Execution module: VORIX  r4.2.2  June 12, 2014 ****\n"),
            std::string::npos);
}

TEST(AnalysisRun, AHeadCardOutOfRangeStopsTheRunWithACardError) {
  RunDirectory dir;
  dir.Write("input", "r9.0 0\n1 1\n1 1 0\n1 0 0 0 4 0 0 0\n");
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string error = "1 0 0 0 4 0 0 0\nError in card No.4 in file input\n Job stops.\n";
  EXPECT_EQ(tail(dir.Read("check"), error.size()), error);
}

}  // namespace
