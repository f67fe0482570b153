/*
 * Runs the solver once for each row of a table and checks how it refuses a faulty input. Each row
 * takes the text from vxtest::example(), swaps one passage for a wrong one, and writes the result
 * to a RunDirectory, with a 2D_to_3D file beside it where the row supplies one. The run must end
 * with exit code 1. Its stderr must open with the error and hold both the place and the reason,
 * and the "check" file must repeat the reason. The expected texts hold literal line numbers, so
 * they depend on the line layout of the example input as well as on the program's wording.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

// The card errors of the geometry, layer, coordinate, boundary, periodic, box-division,
// coil and circuit cards name the file's line and card, the field at fault with its value
// as written, and what the field allows, as every other card error does. A count that
// disagrees with the records after it, and a block whose END is missing, are named at
// the card that holds the count or opens the block.
namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// A coil of one uniform field, the source of the circuit rows.
const char* const unif_coil = "COIL 5 1 1 0 0 1\nUNIF 0.1 0.2 0.3 0\n";

// A GCE conductor of the coil test models, with its integration card.
std::string gce_coil(const std::string& integration) {
  // The result closes the COIL block but not the SOURCE block around it, so a caller adds one more
  // "END\n": gce_coil("0 2 2 2") + "END\n" ends in "0 2 2 2\nEND\nEND\n". The integration card is
  // passed without its newline. The third number of the COIL card is NO_ELEMENTS, 1 for the single
  // GCE- element here, and must change with the number of elements, or the count itself becomes an
  // error.
  return "COIL 5 1 1 0 0 1\nGCE- 10\n0 0 0.1 0.1 0 0.1\n0 0.01 0 0 0 0.01\n" + integration +
         "\nEND\n";
}

TEST(OlderCardErrorRun, EachErrorNamesTheFieldAndItsValue) {
  const struct {
    const char* from;
    std::string to;
    const char* line;    // the card's line, as the error names it
    const char* reason;  // the field, its value and what it allows
    const char* layers = nullptr;  // the layer block "2D_to_3D" of a GEOMETRY 4 row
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
      // GEOMETRY: the layers and angle of each kind.
      {"\n0 0.0 0\n*COORDINATE", "\n0 0.0 -1\n*COORDINATE", "Line 45 of",
       "NO_LAYERS -1: allowed 0 or more"},
      {"\n0 0.0 0\n*COORDINATE", "\n1 0.01 2\n*COORDINATE", "Line 45 of",
       "NO_LAYERS 2: allowed 0 or 1 with GEOMETRY 1 or 2, which make one layer of elements"},
      {"\n0 0.0 0\n*COORDINATE", "\n2 180 0\n*COORDINATE", "Line 45 of",
       "DELTA_Z(m) or DETLA_THETA(deg) 180: allowed less than 180 with GEOMETRY 2 or 3"},
      {"\n0 0.0 0\n*COORDINATE", "\n3 30 13\n*COORDINATE", "Line 45 of",
       "NO_LAYERS 13: allowed 0 (the full turn) to 12 with GEOMETRY 3: a full turn holds 12 "
       "sectors of 30 degrees"},
      // The layer block of GEOMETRY 4, in its own file.
      {"\n0 0.0 0\n*COORDINATE", "\n4 0.0 0\n*COORDINATE",
       "Line 1 of file 2D_to_3D, card \"* NO_LAYERS", "NO_LAYERS 0: allowed 1 or more",
       "0 1 1 0 0 0 0\n"},
      {"\n0 0.0 0\n*COORDINATE", "\n4 0.0 0\n*COORDINATE",
       "Line 2 of file 2D_to_3D, card \"* Z_COORDINATE",
       "Z_COORDINATE 1 (value 3 of 3): allowed more than the value before it, 1",
       "2 1 1 0 0 0 0\n0 1 1\n"},
      {"\n0 0.0 0\n*COORDINATE", "\n4 0.0 0\n*COORDINATE",
       "Line 5 of file 2D_to_3D, card \"* BASE_MAT_ID",
       "LAYER_POSITION 3: allowed -2 to 2 but not 0", "1 1 1 0 0 1 0\n0 1\n5\n1 1 6\n5 6 3\n"},
      // COORDINATE: a system's card and its axes.
      {"\nCOORDINATE 0\n", "\nCOORDINATE 1\n0 1 0 0 0 0 0 0\n1 0 0\n0 0 1\n", "Line 48 of",
       "COORD_ID 0: allowed 1 or more (COORD_ID 0 is the global system)"},
      {"\nCOORDINATE 0\n", "\nCOORDINATE 1\n3 3 0 0 0 0 0 0\n1 0 0\n0 0 1\n", "Line 48 of",
       "TYPE 3: allowed 1 (Cartesian) or 2 (cylindrical)"},
      {"\nCOORDINATE 0\n", "\nCOORDINATE 1\n3 1 0 0 0 2 0 0\n1 0 0\n0 0 1\n", "Line 48 of",
       "XSYMMETRY 2: allowed -1, 0 or 1"},
      {"\nCOORDINATE 0\n", "\nCOORDINATE 1\n3 1 0 0 0 0 0 0\n0 0 0\n0 0 1\n", "Line 49 of",
       "EX_X 0, EX_Y 0, EX_Z 0: allowed an x axis (EX_X, EX_Y, EX_Z) that is not zero"},
      {"\nCOORDINATE 0\n", "\nCOORDINATE 1\n3 2 0 0 0 0 0 0\n0 0 5\n0 0 1\n", "Line 50 of",
       "EZ_X 0, EZ_Y 0, EZ_Z 1: allowed a z axis (EZ_X, EZ_Y, EZ_Z) that is not zero and not "
       "along the x axis (EX_X, EX_Y, EX_Z) = (0, 0, 5)"},
      {"\nCOORDINATE 0\n", "\nCOORDINATE 100000\n", "Line 47 of",
       "NO_COORDINATES 100000: allowed at most "},
      // A count of planes that disagrees with the rows after it is named at the count.
      {"BN0_PLANES *\n0\n", "BN0_PLANES *\n2\n0 0 1 -0.005\n", "Line 53 of",
       "NO_BN0_PLANES 2: allowed the number of the plane rows that follow it: row 2 is wanted "
       "at line 56, \"0\", which gives no normal (CX, CY, CZ)"},
      {"BN0_PLANES *\n0\n", "BN0_PLANES *\n1\n0 0 1 -0.005\n0 0 1 0.005\n", "Line 53 of",
       "NO_BN0_PLANES 1: allowed the number of the plane rows that follow it: line 55, \"0 0 1 "
       "0.005\", after its 1 row is a further row"},
      {"HT0_PLANES *\n0\n", "HT0_PLANES *\n1\n", "Line 55 of",
       "NO_HT0_PLANES 1: allowed the number of the plane rows that follow it: row 1 is wanted "
       "at line 57, \"0\", which gives no normal (CX, CY, CZ)"},
      {"BN0_PLANES *\n0\n", "BN0_PLANES *\n100000000\n", "Line 53 of",
       "NO_BN0_PLANES 100000000: allowed a count of the plane rows that the rest of the input "
       "holds"},
      {"\n0 0 0 0 0.0 0 0\n", "\n1 0 0 0 0.0 0 4\n", "Line 59 of", "N_CYCLIC 4: allowed 0 to 3"},
      // The box division: the card whose counts overrun a mesh, and cells too thin.
      {"XDIV_AIR_UPPER *\n6 4 6\n", "XDIV_AIR_UPPER *\n6 4 2000000000\n", "Line 69 of",
       "XDIV_AIR_UPPER 2000000000: allowed at most 89478475: a box mesh holds at most "
       "2147483647 nodes and 89478485 cells, which leaves 89478485 cells along x"},
      {"YDIV_AIR_UPPER *\n6 4 6\n", "YDIV_AIR_UPPER *\n6 400000000 6\n", "Line 71 of",
       "YDIV_MAT 400000000: allowed at most 5592393: a box mesh holds at most 2147483647 nodes "
       "and 89478485 cells, which leaves 5592405 cells along y beside the 16 along x"},
      {"YZAIR_UPPER *\n-0.16 -0.02 0.02 0.16\n",
       "YZAIR_UPPER *\n-0.16 -0.02 0.02 0.020000000000000004\n", "Line 73 of",
       "ZDIV_AIR_UPPER 6: allowed fewer cells: 6 equal cells of the layer from 0.02 to "
       "0.020000000000000004 are too thin for their coordinates to differ"},
      {"ZDIV_AIR_UPPER *\n6 4 6\n", "ZDIV_AIR_UPPER *\n6 4 -2\n1 1e-300\n", "Line 74 of",
       "DIVISION_RATIO 1e-300 (value 2 of 2): allowed sizes that leave each of the 2 cells of "
       "the layer from 0.02 to 0.16 a thickness: cell 2 vanishes in rounding beside the others"},
      {"ZDIV_AIR_UPPER *\n6 4 6\n", "ZDIV_AIR_UPPER *\n6 4 -2\n1 0\n", "Line 74 of",
       "DIVISION_RATIO 0 (value 2 of 2): allowed more than 0"},
      // The COIL block: its END and its count of elements.
      {"*END of SOURCE *\nEND\n", std::string(unif_coil) + "MAGNET 2 1 1 0\n1 0 0 0 1.0\nEND\n",
       "Line 87 of file input, card \"*END of COIL",
       "the keyword MAGNET: allowed END, which closes the COIL block of line 85 (SERIES_NO 5, "
       "NO_ELEMENTS 1) after its elements: the block's END is missing before this line"},
      {"*END of SOURCE *\nEND\n", "COIL 5 1 2 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\nEND\n", "Line 87 of",
       "NO_ELEMENTS 2 of the COIL block of line 85 (SERIES_NO 5, NO_ELEMENTS 2): allowed the "
       "number of its elements: the block ends at this line after 1 element"},
      {"*END of SOURCE *\nEND\n", std::string(unif_coil) + "END\n", "Line 89 of",
       "The END of line 87 closed the COIL block of line 85, and the SOURCE block has no END of "
       "its own before this line: the END of that COIL block is missing"},
      {"*END of SOURCE *\nEND\n",
       "COIL 5 1 1 0 0 1\nRECT 100 2\n0 0 0 0.02 0.02 0.015 0.01 0.01\nEND\nEND\n", "Line 86 of",
       "INGEGRAL 2: allowed 0 or 1 (1: the conductor is also integrated"},
      // The CIRCUIT block's END.
      {"*END of SOURCE *\nEND\n",
       std::string(unif_coil) + "END\nCIRCUIT\n1 1 0 2 2 1\n5\n1 0 1 0.0\nEND\n", "Line 94 of",
       "The END of line 92 closed the CIRCUIT block of line 88, and the SOURCE block has no "
       "END of its own before this line: the END of that CIRCUIT block is missing"},
      {"*END of SOURCE *\nEND\n",
       std::string(unif_coil) +
           "END\nCIRCUIT\n1 1 0 2 2 1\n5\n1 0 1 0.0\nMAGNET 2 1 1 0\n1 0 0 0 1.0\nEND\n",
       "Line 92 of file input, card \"*END of CIRCUIT",
       "the keyword MAGNET: allowed END, which closes the CIRCUIT block of line 88: the "
       "block's END is missing before this line"},
  };
  // The checks in this loop are EXPECTs, so a row that fails one still runs its other checks, and
  // the rows after it run as well.
  for (const auto& c : cases) {
    // The reason identifies the row in a failure message; the replaced passage could not, as many
    // rows share it.
    SCOPED_TRACE(c.reason);
    // Taken anew for each row, so one row's fault never carries over into the next.
    std::string input = vxtest::example();
    // A coil is an edge source: the cube's air is taken as its reduced-potential region.
    if (c.to.find("COIL") != std::string::npos) {
      replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
      replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
    }
    // The passage has to pick out the intended card. "-0.16 -0.02 0.02 0.16" also stands under
    // YZAIR_UPPER, so the rows that use it bare rely on the x card being the one changed, as their
    // X_MAT_UPPER and XDIV_MAT reasons show, while the z row includes its heading in the passage.
    replace_once(input, c.from, c.to);
    RunDirectory dir;
    dir.Write("input", input);
    // Rows that give only four values leave layers null and write no layer file; those that set it
    // also switch the input to GEOMETRY 4.
    if (c.layers) dir.Write("2D_to_3D", c.layers);
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string stderrText = dir.Read("stderr");
    // The space in front makes the match start at a whole field name: "CYCLIC 5: allowed" must not
    // be met by a message about N_CYCLIC, nor "TYPE 3: allowed" by one about ELEMENT_TYPE.
    EXPECT_NE(stderrText.find(" " + std::string(c.reason)), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find(c.line), std::string::npos) << stderrText;
    // rfind with position 0 can match only at the very start, so this is a prefix test: any output
    // on stderr ahead of the error fails the row.
    EXPECT_EQ(stderrText.rfind("Error in card No.", 0), 0u) << stderrText;
    // Only the reason is looked for here, without the leading space or the line, so the layout
    // around it in "check" is left open.
    EXPECT_NE(dir.Read("check").find(c.reason), std::string::npos);
  }
}

}  // namespace
