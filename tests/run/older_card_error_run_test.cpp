#include <gtest/gtest.h>

#include <string>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

// The card errors of the geometry, boundary, periodic, box-division and coil cards name
// the file's line and card, the field at fault with its value as written, and what the
// field allows, as every other card error does.
namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// A GCE conductor of the coil test models, with its integration card.
std::string gce_coil(const std::string& integration) {
  return "COIL 5 1 1 0 0 1\nGCE- 10\n0 0 0.1 0.1 0 0.1\n0 0.01 0 0 0 0.01\n" + integration +
         "\nEND\n";
}

TEST(OlderCardErrorRun, EachErrorNamesTheFieldAndItsValue) {
  const struct {
    const char* from;
    std::string to;
    const char* line;    // the card's line, as the error names it
    const char* reason;  // the field, its value and what it allows
  } cases[] = {
      {"\n0 0.0 0\n*COORDINATE", "\n7 0.0 0\n*COORDINATE",
       "Line 45 of file input, card \"* GEOMETRY", "GEOMETRY 7: allowed 0 to 4"},
      {"\n0 0.0 0\n*COORDINATE", "\n1 0.0 0\n*COORDINATE", "Line 45 of",
       "DELTA_Z(m) or DETLA_THETA(deg) 0.0: allowed more than 0 with GEOMETRY 1, 2 or 3"},
      {"CONDITION\n0\n", "CONDITION\n5\n", "Line 49 of",
       "FAR_BOUNDARY_CONDITION 5: allowed 0, 1, 2 or 3"},
      {"(m)\n1.0e-6\n", "(m)\n-1e-6\n", "Line 51 of",
       "DISTANCE_JUDGE(m) -1e-6: allowed more than 0"},
      {"BN0_PLANES *\n0\n", "BN0_PLANES *\n-1\n", "Line 53 of",
       "NO_BN0_PLANES -1: allowed 0 or more"},
      {"HT0_PLANES *\n0\n", "HT0_PLANES *\n-2\n", "Line 55 of",
       "NO_HT0_PLANES -2: allowed 0 or more"},
      {"BN0_PLANES *\n0\n", "BN0_PLANES *\n1\n0 0 0 0.1\n", "Line 54 of",
       "CX 0, CY 0, CZ 0: allowed a normal (CX, CY, CZ) that is not zero"},
      {"\n0 0 0 0 0.0 0 0\n", "\n5 0 0 0 0.0 0 0\n", "Line 59 of", "CYCLIC 5: allowed 0 to 4"},
      {"\n0 0 0 0 0.0 0 0\n", "\n2 3 0 0 0.0 0 0\n", "Line 59 of",
       "SYMMETRICITY 3: allowed -1, 0 or 1"},
      {"\n0 0 0 0 0.0 0 0\n", "\n2 0 0 0 0.0 0 0\n400\n", "Line 60 of",
       "ANGLE(deg) 400: allowed more than 0 and at most 360"},
      {"\n0 0 0 0 0.0 0 0\n", "\n4 0 0 0 0.0 0 0\n0 0.1 0.2 1\n", "Line 60 of",
       "DY(m) 0.1: allowed 0 (a helix turns about the z axis)"},
      {"\n0 0 0 0 1 1 1 0\n", "\n4 0 0 0 1 1 1 0\n", "Line 61 of",
       "ELEMENT_TYPE 4: allowed 0 to 3"},
      {"\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 1 1 1 2\n", "Line 61 of", "DIVIDE 2: allowed 0 or 1"},
      {"\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 1 -1 1 0\n", "Line 61 of",
       "MESH_NY -1: allowed 0 or more"},
      {"\n-0.16 -0.02 0.02 0.16\n", "\n-0.16 0.03 0.02 0.16\n", "Line 63 of",
       "X_MAT_UPPER 0.02: allowed at least X_MAT_LOWER 0.03"},
      {"\n-0.16 -0.02 0.02 0.16\n", "\n-0.16 0.02 0.02 0.16\n", "Line 69 of",
       "XDIV_MAT 4: allowed 0 for the layer from 0.02 to 0.02, which has no thickness"},
      {"*END of SOURCE *\nEND\n", gce_coil("0 2 2 2") + "END\n", "card \"* NDIV * INT_X",
       "NDIV 0: allowed 1 or more, or -1"},
      {"*END of SOURCE *\nEND\n", gce_coil("1 13 2 2") + "END\n", "card \"* NDIV * INT_X",
       "INT_X 13: allowed 1 to 12 (the points of a Gauss rule)"},
      {"*END of SOURCE *\nEND\n",
       "COIL 5 1 1 0 0 1\nINTEG 1 2 2 -1\n" + gce_coil("-1 2 2 2") + "END\n", "card \"*INTEG",
       "INTZ -1: allowed 0 to 12 (the points of a Gauss rule)"},
      {"*END of SOURCE *\nEND\n",
       "COIL 5 1 1 0 0 1\nGCE- 10\n0 0 0.1 0.1 0 0.1\n0 0 0 0 0 0.01\n1 2 2 2\nEND\nEND\n",
       "card \"* W1X(m)", "W1X(m) 0, W1Y(m) 0, W1Z(m) 0: allowed a width vector that is not zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::string input = vxtest::example();
    // A coil is an edge source: the cube's air is taken as its reduced-potential region.
    if (c.to.find("COIL") != std::string::npos) {
      replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
      replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
    }
    replace_once(input, c.from, c.to);
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string stderrText = dir.Read("stderr");
    EXPECT_NE(stderrText.find(" " + std::string(c.reason)), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find(c.line), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.rfind("Error in card No.", 0), 0u) << stderrText;
    EXPECT_NE(dir.Read("check").find(c.reason), std::string::npos);
  }
}

}  // namespace
