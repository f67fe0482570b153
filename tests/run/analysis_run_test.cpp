#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

std::string tail(const std::string& text, size_t n) {
  return text.substr(text.size() - std::min(n, text.size()));
}

// The bundled example (a magnetised cube) runs through pre-processing, the system
// matrices, the solve and the post-processing: each output step gets its banner in
// "output", the flux density goes into the Noryx file "magnetic" (the field inside the
// cube points along its magnetisation), and the one calculation it asks for that the
// system does not provide is named in "check".
TEST(AnalysisRun, TheExampleRunsThroughAndWritesTheFluxDensity) {
  RunDirectory dir;
  dir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string check = dir.Read("check");
  EXPECT_NE(check.find("**** Execution module: VORIX  r4.2.2  June 12, 2014 ****\n"),
            std::string::npos);
  EXPECT_NE(check.find("*** ICCG converges ***\n"), std::string::npos);
  EXPECT_NE(check.find("*******  Post_processing is started ********\n"
                       "Post calculations not available, skipped: MAGNETIC_ENERGY\n"),
            std::string::npos);
  EXPECT_NE(dir.Read("output").find("*                            Step No.     1    Time   "
                                    "1.0000000000e+00 sec                             *\n"),
            std::string::npos);
  const std::string magnetic = dir.Read("magnetic");
  ASSERT_EQ(magnetic.find("STEP    (2I5,E12.0)\n    1    1   1.000e+00\nEVAL"), 0u);
  EXPECT_NE(magnetic.find("\nSTRE"), std::string::npos);
  // The element of the largest |B| lies in the cube, its field nearly along z.
  double largest[4] = {0.0, 0.0, 0.0, 0.0};
  size_t line = magnetic.find('\n', magnetic.find("EVAL")) + 1;
  for (size_t end; (end = magnetic.find('\n', line)) != std::string::npos; line = end + 1) {
    const std::string text = magnetic.substr(line, end - line);
    if (text.rfind("STRE", 0) == 0) break;
    int id = 0;
    double v[4];
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %lf %lf %lf %lf", &id, v, v + 1, v + 2, v + 3), 5);
    if (v[3] > largest[3]) std::copy(v, v + 4, largest);
  }
  EXPECT_GT(largest[2], 0.6);
  EXPECT_LT(largest[2], 0.9);
  EXPECT_LT(std::fabs(largest[0]), 0.1 * largest[2]);
  EXPECT_TRUE(dir.Exists("solution"));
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
