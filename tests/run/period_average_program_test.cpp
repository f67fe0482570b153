#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// The period averaging of the executable on one and several processes.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

// The input on a coarse box division (2 divisions per zone and axis).
std::string coarse(std::string input) {
  for (const char axis : {'X', 'Y', 'Z'}) {
    const std::string head = std::string("*  ") + axis + "DIV_AIR_LOWER * " + axis + "DIV_MAT  * " +
                             axis + "DIV_AIR_UPPER *\n";
    input = replaced(input, head + "6 4 6\n", head + "2 2 2\n");
  }
  return input;
}

// The input divided into `processes` domains (blocks of the box division).
std::string on_processes(std::string input, int processes) {
  if (processes > 1) {
    input = replaced(input, "\n0 0 1 0 0 0 0 0 0\n",
                     "\n0 0 " + std::to_string(processes) + " 0 0 0 0 0 0\n");
    input = replaced(input, "\n0 0 0 0 1 1 1 0\n",
                     processes == 2 ? "\n0 0 0 0 2 1 1 1\n" : "\n0 0 0 0 2 2 1 1\n");
  }
  return input;
}

// The bundled example as a transient run on `processes` domains (blocks of the box
// division): the cube conducting (1e6 S/m) and magnetised by MZ = sin(2 pi t / 1 ms), 8
// steps per period over two periods (THETA 0.5), the second period averaged (AVERAGE 1,
// print Q_AVERAGE), on a coarse division.
std::string averaged_example(int processes) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n16 0.0 1.25e-4 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n", "\n9 16 8 2 0 1\n");
  input = replaced(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-10 1.2 1.5 100 2 0.5 0 0\n");
  input = replaced(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 1.0e6 1.0 1.0 0 0\n");
  input = replaced(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 1 0 0 0 0\n");
  input = replaced(input, "* CUR_FLUX *\n0 0 0 0\n", "* CUR_FLUX *\n1 0 0 0\n");
  input = coarse(input);
  input = replaced(input, "\n1.0 0 0 0 0 0 0\n", "\n0 0 0 1.0 0 0 0\n");
  input = replaced(input, "* TCYCLE *\n0 0\n", "* TCYCLE *\n0 1.0e-3\n");
  return on_processes(input, processes);
}

// The bundled example as a stepped magnetostatic run on `processes` domains: the cube of
// a linear iron (mu_r 1000) with a loss record, magnetised by MZ = sin(2 pi t), one
// period of 20 steps averaged (STEP_INTERVAL 20, AVERAGE 1, print IRON_LOSS 2), on a
// coarse division.
std::string iron_loss_example(int processes) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n20 0.0 0.05 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n", "\n1 20 20 3 0 1\n");
  input = replaced(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 1 0 0 0 0\n");
  input = replaced(input, "\n0 0 1 0\n", "\n0 0 0 2\n");
  input = replaced(input, "\n1 0 0 0.0 1.0 1.0 0 0\n",
                   "\n1 0 0 0.0 1000.0 1.0 0 1\n0 7650 2.0e-4 3.0e-2\n");
  input = replaced(input, "\n1.0 0 0 0 0 0 0\n", "\n0 0 0 1.0 0 0 0\n");
  input = replaced(input, "* TCYCLE *\n0 0\n", "* TCYCLE *\n0 1.0\n");
  return on_processes(coarse(input), processes);
}

// The rows ("MAT No." to "Total") of the first table headed `title` in an "output".
std::string table_rows(const std::string& output, const std::string& title) {
  const size_t at = output.find(title);
  if (at == std::string::npos) return "";
  const size_t end = output.find("        Total", at);
  return output.substr(at, output.find('\n', end) - at);
}

// One, two and four processes print the same period table (per-material sums gathered
// over the domains), every process the same one.
TEST(PeriodAverageProgram, OneTwoAndFourProcessesPrintTheSameTable) {
  const std::string joule = "*** Total Joule heatin loss in regions";
  std::string reference;
  for (const int processes : {1, 2, 4}) {
    SCOPED_TRACE(processes);
    RunDirectory dir;
    dir.Write("input", averaged_example(processes));
    if (processes > 1) dir.PrepareSiblings(processes, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    EXPECT_NE(output.find("Average from  Step No.     9 to  Step No. 16. Period    "
                          "1.0000000000e-03 sec"),
              std::string::npos);
    const std::string table = table_rows(output, joule);
    ASSERT_FALSE(table.empty()) << output;
    for (int k = 1; k < processes; ++k) {
      EXPECT_EQ(table_rows(dir.Read("output", k), joule), table) << "process " << k;
    }
    if (reference.empty()) reference = table;
    EXPECT_EQ(table, reference);
  }
}

// One, two and four processes print the same iron-loss table (element losses summed per
// region on each domain, the region sums gathered over the domains), every process the
// same one, with losses in it.
TEST(PeriodAverageProgram, OneTwoAndFourProcessesPrintTheSameIronLossTable) {
  const std::string title = "***      Total iron loss  in regions";
  std::string reference;
  for (const int processes : {1, 2, 4}) {
    SCOPED_TRACE(processes);
    RunDirectory dir;
    dir.Write("input", iron_loss_example(processes));
    if (processes > 1) dir.PrepareSiblings(processes, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    EXPECT_NE(output.find("Average from  Step No.     1 to  Step No. 20. Period "),
              std::string::npos);
    const std::string table = table_rows(output, title);
    ASSERT_FALSE(table.empty()) << output;
    double eddy = 0.0, hysteresis = 0.0;
    const size_t total = table.find("        Total      ");
    ASSERT_NE(total, std::string::npos) << table;
    ASSERT_EQ(std::sscanf(table.c_str() + total + 19, "%lf %lf", &eddy, &hysteresis), 2);
    EXPECT_GT(eddy, 0.0);
    EXPECT_GT(hysteresis, 0.0);
    for (int k = 1; k < processes; ++k) {
      EXPECT_EQ(table_rows(dir.Read("output", k), title), table) << "process " << k;
    }
    if (reference.empty()) reference = table;
    EXPECT_EQ(table, reference);
  }
}

}  // namespace
