#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

const char* const used_region_line =
    "*                      Used region                                  168 byte :                     *\n";

TEST(AllocatorRun, TraceAndUsedRegionWithAndWithoutPool) {
  const std::vector<std::vector<std::string>> options = {{}, {"-a", "0"}, {"-a", "1"}, {"-a", "64"}};
  for (const auto& arguments : options) {
    const std::string label = arguments.empty() ? "no option" : "-a " + arguments[1];
    RunDirectory dir;
    dir.Write("input", vxtest::phases_off_input);
    const auto result = run_program(dir.Dir(), 1, arguments);
    ASSERT_EQ(result.exitCode, 0) << label << result.err;
    EXPECT_TRUE(dir.Exists("alloc_out")) << label;
    // The only tracked requests are the two iteration records of the analysis input:
    // the peak is their sum.
    const std::string trace = dir.Read("alloc_out");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 2) << label << trace;
    EXPECT_NE(trace.find(" 104 cg_iteration\n"), std::string::npos) << label << trace;
    EXPECT_NE(trace.find(" 64 non_linear_iteration\n"), std::string::npos) << label << trace;
    const std::string output = dir.Read("output");
    const std::string stars = std::string(97, '*') + "\n";
    EXPECT_NE(output.find("\n\n" + stars + used_region_line + "*" + std::string(95, ' ') + "*\n" + stars),
              std::string::npos)
        << label;
    EXPECT_EQ(dir.Read("stderr"), "") << label;
  }
}

TEST(AllocatorRun, PoolTheMachineCannotGiveStopsAtOnce) {
  RunDirectory dir;
  dir.Write("input", "* a comment line only\n");
  // The size is refused before any attempt, so the run ends well within the timeout.
  const auto result = run_program(dir.Dir(), 1, {"-a", "100000000"}, 60);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("\n!!!!! Memory 100000000 Mbyte cannot be allocated!!!!!!!!!\n"), std::string::npos)
      << result.out;
  EXPECT_FALSE(dir.Exists("alloc_out"));
  EXPECT_FALSE(dir.Exists("output"));
}

// The example's box divided into 90 x 90 x 90 hexahedra needs more memory than the run
// is given: wherever it runs out (a named array, a scratch block, a vector of the run),
// the run stops with code 1 and one message naming it in "stderr" and on the terminal,
// never with a signal or an internal-check report.
TEST(AllocatorRun, AModelTooLargeForTheMemoryStopsWithAMessage) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  for (const char* axis : {"X", "Y", "Z"}) {
    const std::string title = std::string("*  ") + axis + "DIV_AIR_LOWER * " + axis +
                              "DIV_MAT  * " + axis + "DIV_AIR_UPPER *\n";
    input = vxtest::replaced(input, title + "6 4 6\n", title + "30 30 30\n");
  }
  const std::string stops =
      "Memory ran out while [a-z -]+( \\([a-z0-9 -]+, [0-9]+ bytes\\))?\\. Job stops\\.";
  for (long long megabytes : {300, 450, 600}) {
    SCOPED_TRACE(megabytes);
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = vxtest::run_program_within(dir.Dir(), 0, {}, megabytes << 20);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string log = dir.Read("stderr");
    EXPECT_TRUE(vxtest::contains_match(log, "^[*!]+ ?" + stops + "[ *!]*\n$")) << log;
    EXPECT_TRUE(vxtest::contains_match(result.err, stops)) << result.err;
  }
}

}  // namespace
