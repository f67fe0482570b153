#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

std::string tail(const std::string& text, size_t n) {
  return text.substr(text.size() - std::min(n, text.size()));
}

// The bundled example (a magnetised cube) runs through pre-processing, the system
// matrices and the solve, stores its solution, and stops at the start of the
// post-processing, which is not built yet, saying so.
TEST(AnalysisRun, TheExampleIsSolvedAndStopsWhereThePostCalculationIsMissing) {
  RunDirectory dir;
  dir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string message =
      "**** The post calculation (VX_PostCalculation) is not available yet. Job stops. ****\n";
  EXPECT_EQ(dir.Read("stderr"), message);
  const std::string check = dir.Read("check");
  EXPECT_EQ(tail(check, message.size()), message);
  EXPECT_NE(check.find("**** Execution module: VORIX  r4.2.2  June 12, 2014 ****\n"),
            std::string::npos);
  EXPECT_NE(check.find("*** ICCG converges ***\n"), std::string::npos);
  EXPECT_NE(check.find("*******  Solve_equation is completed ********\n"), std::string::npos);
  EXPECT_TRUE(dir.Exists("solution"));
  EXPECT_TRUE(dir.Exists("t_matrix"));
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
