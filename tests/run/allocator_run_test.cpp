#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

const char* const used_region_line =
    "*                      Used region                                  160 byte :                     *\n";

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
    EXPECT_NE(trace.find(" 96 cg_iteration\n"), std::string::npos) << label << trace;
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

}  // namespace
