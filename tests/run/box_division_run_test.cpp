#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example (a box of 16 x 16 x 16 hexahedra) with the mesh-input card and
// the division card replaced.
std::string example_with(const std::string& meshInputCard, const std::string& divisionCard) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  for (const auto& [from, to] : {std::pair{std::string("\n0 0 1 0 0 0 0 0 0\n"), meshInputCard},
                                 std::pair{std::string("\n0 0 0 0 1 1 1 0\n"), divisionCard}}) {
    const size_t at = input.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) input.replace(at, from.size(), "\n" + to + "\n");
  }
  return input;
}

// The number of element lines of the element block ("EVAL") of a post-file result.
int element_lines(const std::string& result) {
  const size_t eval = result.find("EVAL");
  if (eval == std::string::npos) return -1;
  std::istringstream in(result.substr(eval, result.find("STRE") - eval));
  std::string line;
  std::getline(in, line);
  int count = 0;
  while (std::getline(in, line)) ++count;
  return count;
}

// With DIVIDE 1 each process makes its own block of the box: a run with fewer
// processes than blocks would leave blocks of the model out, so it stops naming both
// counts.
TEST(BoxDivisionRun, DivideWithFewerProcessesThanBlocksStops) {
  RunDirectory dir;
  dir.Write("input", example_with("0 0 1 0 0 0 0 0 0", "0 0 0 0 2 1 1 1"));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(dir.Read("stderr").find("the 2 x 1 x 1 = 2 blocks need 2 processes, but the run has 1"),
            std::string::npos)
      << dir.Read("stderr");
  EXPECT_FALSE(dir.Exists("magnetic"));
}

// A mesh divider (METIS) cuts the whole box into the domains whatever DIVIDE says: the
// two domains together hold all 4,096 elements, with two blocks or one.
TEST(BoxDivisionRun, AMeshDividerDividesTheWholeBox) {
  for (const char* division : {"0 0 0 0 2 1 1 1", "0 0 0 0 1 1 1 1"}) {
    SCOPED_TRACE(division);
    RunDirectory dir;
    dir.Write("input", example_with("0 0 2 0 1 0 0 0 0", division));
    dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), 2, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const int first = element_lines(dir.Read("magnetic", 0));
    const int second = element_lines(dir.Read("magnetic", 1));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_EQ(first + second, 16 * 16 * 16);
  }
}

}  // namespace
