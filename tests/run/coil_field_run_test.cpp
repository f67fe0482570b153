#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/Team7Model.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example's box division without its magnet: the block (material 1) in a
// total-potential region, the air (material 2) in reduced region 1 driven by a coil of a
// uniform field (0.1, 0.2, 0.3) T in the A form 0; the element results with eight
// decimals (WIDE 2) under the given MAGNETIC switch.
std::string uniform_coil_input(int processes, int method, int regularization, int magnetic) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               "COIL 5 1 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n");
  replace_once(input, "A_SOURCE_METHOD *\n0 0 0 0 0\n",
               "A_SOURCE_METHOD *\n0 0 0 0 " + std::to_string(method) + "\n");
  replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ",
               "MATRIX_ASYMMETRICITY *\n0 " + std::to_string(regularization) + " ");
  replace_once(input, "\n1.0e-8 1.03", "\n1.0e-11 1.2");
  replace_once(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  replace_once(input, "COIL_FORCE *\n1 0 1 ",
               "COIL_FORCE *\n1 0 " + std::to_string(magnetic) + " ");
  if (processes > 1) vxtest::divide_example_box(input, processes);
  return input;
}

// The element flux densities of every process of a run of the input.
std::vector<double> run_element_B(const std::string& input, int processes) {
  RunDirectory dir;
  dir.Write("input", input);
  if (processes > 1) dir.PrepareSiblings(processes, {"input"});
  const auto result = run_program(dir.Dir(), processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  std::vector<double> B;
  for (int p = 0; p < processes; ++p) {
    std::map<int, std::vector<double>> own;
    vxtest::read_element_B(dir.Read("magnetic", p), &own);
    EXPECT_FALSE(own.empty()) << "process " << p;
    for (const auto& element : own) B.insert(B.end(), element.second.begin(), element.second.end());
  }
  return B;
}

// A uniform coil field is the exact solution of both regions: the total region's curl A
// and the reduced region's reaction field plus the coil's field give B0 in every element
// (MAGNETIC 1), for every way of forming the source edge values, with and without the
// regularisation, on one and on three processes. MAGNETIC 2 gives the coil's field
// everywhere, MAGNETIC -1 the solved field without the coil's: 0.
TEST(CoilFieldRun, AUniformCoilFieldIsThePatchSolutionOfBothRegions) {
  const double B0[3] = {0.1, 0.2, 0.3};
  for (int processes : {1, 3}) {
    for (int method : {0, 1, 2}) {
      for (int regularization : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << processes << " process(es), A_SOURCE_METHOD " << method
                                          << ", REGULARIZATION " << regularization);
        const std::vector<double> B =
            run_element_B(uniform_coil_input(processes, method, regularization, 1), processes);
        EXPECT_EQ(B.size(), 3u * 16 * 16 * 16);
        for (size_t k = 0; k < B.size(); ++k)
          ASSERT_NEAR(B[k], B0[k % 3], 1e-8) << "element line " << k / 3;
      }
    }
  }
  for (int magnetic : {2, -1}) {
    for (int processes : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << "MAGNETIC " << magnetic << ", " << processes);
      const std::vector<double> B =
          run_element_B(uniform_coil_input(processes, 2, 1, magnetic), processes);
      EXPECT_EQ(B.size(), 3u * 16 * 16 * 16);
      for (size_t k = 0; k < B.size(); ++k)
        ASSERT_NEAR(B[k], magnetic == 2 ? B0[k % 3] : 0.0, 1e-8) << "element line " << k / 3;
    }
  }
}

}  // namespace
