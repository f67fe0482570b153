#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

std::string tail(const std::string& text, size_t n) {
  return text.substr(text.size() - std::min(n, text.size()));
}

// The line of a node in the node block ("STRE") of a post-file result.
std::string node_line(const std::string& result, int node) {
  std::istringstream in(result.substr(result.find("STRE")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int id = 0;
    if (fields >> id && id == node) return line;
  }
  return "";
}

// Checks the flux density of the cube's centre (node 2457, the origin) in a "magnetic"
// result: along z, 2/3 T within `relative`, the other components within `across`.
void expect_centre_field(const std::string& magnetic, double across, double relative) {
  std::istringstream centre(node_line(magnetic, 2457));
  int id = 0;
  double B[4] = {1, 1, 0, 0};
  ASSERT_TRUE(centre >> id >> B[0] >> B[1] >> B[2] >> B[3]);
  EXPECT_NEAR(B[0], 0.0, across);
  EXPECT_NEAR(B[1], 0.0, across);
  EXPECT_NEAR(B[2], 2.0 / 3.0, relative * 2.0 / 3.0);
}

// The bundled example (a magnetised cube, mu0 M = 1 T along z) runs through every phase
// and writes the flux density; at the centre of the cube (node 2457 of its 17^3 grid,
// the origin) B is 2/3 T along z.
TEST(AnalysisRun, TheExampleRunsToItsEndWithTheFieldOfTheCubeAtItsCentre) {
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
  EXPECT_TRUE(dir.Exists("solution"));
  EXPECT_NE(dir.Read("post_geom").find("\n    2457   0.00000e+00   0.00000e+00   0.00000e+00\n"),
            std::string::npos);
  expect_centre_field(dir.Read("magnetic"), 1e-6, 0.03);
}

// The example with HYBRID on the division card: hexahedra in the cube, six tetrahedra in
// every air cell. The faces where the cube's hexahedra meet the split air cells lie
// inside the mesh, so the cube stays joined to the air and B at its centre is 2/3 T as
// on the all-hexahedral mesh, not the zero of a cube fenced in by Bn = 0.
TEST(AnalysisRun, TheHybridExampleHasTheFieldOfTheCubeAtItsCentre) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string card = "\n0 0 0 0 1 1 1 0\n";
  const size_t at = input.find(card);
  ASSERT_NE(at, std::string::npos);
  input.replace(at, card.size(), "\n0 0 0 1 1 1 1 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  EXPECT_EQ(dir.Read("check").find("System matrix is disconected"), std::string::npos);
  expect_centre_field(dir.Read("magnetic"), 1e-3, 0.04);
}

// The example is one domain: run on three processes, processes 1 and 2 hold no domain,
// take part in every collective step and write empty results, and process 0 writes
// the same solution and flux density as a run on one process.
TEST(AnalysisRun, ProcessesWithoutADomainLeaveTheOneProcessResultUnchanged) {
  const std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  RunDirectory one;
  one.Write("input", input);
  const auto single = run_program(one.Dir(), 1, {});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  RunDirectory three;
  three.Write("input", input);
  three.PrepareSiblings(3, {"input"});
  const auto result = run_program(three.Dir(), 3, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(three.Read("stderr", k), "") << k;
  EXPECT_EQ(three.Read("magnetic"), one.Read("magnetic"));
  EXPECT_EQ(three.Read("solution"), one.Read("solution"));
  for (int k = 1; k < 3; ++k) {
    const std::string idle = three.Read("magnetic", k);
    EXPECT_EQ(idle.substr(idle.find("EVAL")), "EVAL   1(I8,6E14.0)\nSTRE   1(I8,6E14.0)\n") << k;
  }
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
