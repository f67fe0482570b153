/*
 * Runs the analysis program on damaged or unusual inputs and checks how it reports them. Each test
 * takes an input, mostly the bundled example with a few lines replaced, cut off or appended,
 * writes it into a fresh RunDirectory and starts the program there. The exit code is then
 * compared, and the expected text is looked up in the terminal output and in the "stderr" and
 * "check" files. Runs on two processes need their sibling directories prepared after the input is
 * written and before the program starts. The expected texts hold line numbers of the example, so a
 * line added to or removed from it changes many of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// Every stop on a bad card names its place: the head line "Error in card No.n in file
// input" stays, then the card's line in the file, its title and its text, then the
// reason with the value at fault and what is allowed.
namespace {

using vxtest::example;
using vxtest::example_cut_after;
using vxtest::example_with;
using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;


// The line of analysis switches, STATIC first and STEADY_CURRENT last. The newlines at both ends
// make the search match a whole line, so a replacement must begin and end with a newline too or it
// would join neighbouring lines.
const char* const static_kind = "\n1 0 0 0 0 0 0 0\n";
const char* const magnet_line = "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n";

// One row of the table below: an input that must stop the program, and the traces that the stop
// must leave.
struct Stop {
  const char* name;
  // A function rather than a string, so the example is read and edited only when its row runs,
  // inside the trace that names the row.
  std::function<std::string()> input;
  std::vector<std::string> parts;  // each in "stderr" and on the terminal, in order
  // The exit code expected of the program. Rows leave it at 1 except the one whose mesh names an
  // undefined material, which ends with 4.
  int code = 1;
};

// Each input stops with code 1 before the matrices; "stderr" and the terminal hold the
// card's head line, its place and the reason (the parts in order), and "check" the same.
TEST(CardErrorRun, EachStopNamesTheLineTitleAndReason) {
  const std::string postTitle =
      "card \"* POST_DATA_FILE * ELEM_OUT * NODE_OUT *NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
      "SUF_OPTION * POST_COORDINATE * COIL_OPTION *\"";
  const std::string materialTitle =
      "card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * "
      "IRON_LOSS *\"";
  // Shared by the three tensor rows; the text must match the title as the program prints it in its
  // message, blanks and brackets included.
  const std::string tensorTitle = "card \"* COORDINATE_ID * FX(FR) * FY(FT) * FZ *\"";
  // The line of material 2, used as search text. Its replacement must supply both newlines again,
  // since they belong to the match.
  const std::string secondMaterial = "\n2 0 0 0.0 1.0 1.0 0 0\n";
  const std::string tensorMaterial = "\n2 0 0 0.0 -1.0 1.0 0 0\n";
  const std::vector<Stop> stops = {
      {"SOLVER 4",
       [] {
         // Only the fifth field changes, from 2 to 4. The value lies between allowed ones (3 and
         // 11), so a check of the lowest and highest value alone would let it pass.
         return example_with(
             {{"\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-8 1.03 1.5 100 4 0 0 0\n"}});
       },
       {"Error in card No.8 in file input\n Line 21 of file input, card \"* ICCG_CONV * "
        "ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * THETA_NETWOEK * "
        "THETA_MOTION *\": 1.0e-8 1.03 1.5 100 4 0 0 0\n SOLVER 4: allowed 0, 1, 2, 3 or 11\n "
        "Job stops.\n"}},
      {"a real in a field of a card whose format has no blanks",
       [] { return example_with({{"\n0 0 0 0 0\n", "\n1.5 0 0 0 0\n"}}); },
       {"Line 15 of file input, card \"* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * "
        "FIXED_COODINATE * A_SOURCE_METHOD *\": 1.5 0 0 0 0\n Field 1 (POTENTIAL) \"1.5\": "
        "allowed a valid integer\n"}},
      {"a MAGNET NO_DATA beyond its lines",
       [] { return example_with({{"\nMAGNET 1 1 1 0\n", "\nMAGNET 1 1 2 0\n"}}); },
       {"Line 86 of file input, card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\": END\n "
        "Field 1 (MAT_ID) \"END\": allowed a valid integer\n"}},
      {"a material card cut short",
       [] {
         // The line ends after its fourth field, SIGMA, so MU is the first one left out.
         // B_H_CURVE_ID is 0 here, so no curve can stand in for the permeability and the omission
         // has to stop the run instead of giving a warning.
         return example_with({{"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 0 0 0.0\n"}});
       },
       {"Line 78 of file input, card \"* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * "
        "PACKING * ANISOTROPY * IRON_LOSS *\": 2 0 0 0.0\n MU (left out): allowed a "
        "relative permeability more than 0 when B_H_CURVE_ID is 0\n"}},
      {"MAGNET line without MZ",
       [] {
         // Four of the five fields remain. MX and MY are 0 as written and the missing MZ reads as
         // 0, so the whole vector vanishes; that is why this short line is an error and not just a
         // warning.
         return example_with({{magnet_line, "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0\n"}});
       },
       {"Error in card No.40 in file input\n Line 84 of file input, card \"* MAT_ID * COORD_ID * "
        "MX(MR) * MY(MT) * MZ *\": 1 0 0 0\n",
        " MZ is left out and read as 0, so the magnetisation of the line is zero and the magnet "
        "would drive no field: give the line all 5 fields\n"}},
      {"EPOTSUF in a magnetostatic run",
       [] {
         return example_with(
             {{"MAGNET 1 1 1 0\n" + std::string(magnet_line), "EPOTSUF 1 1 0 1 0\n"}});
       },
       {"Line 82 of file input",
        " EPOTSUF: an electric potential surface is a source of "
        "electrostatic analyses only"}},
      {"STEADY_CURRENT 1",
       [] {
         return example_with({{static_kind, "\n1 0 0 0 0 0 0 1\n"}});
       },
       {"Error in card No.4 in file input\n Line 13 of file input, card \"* STATIC * STEP * AC "
        "* TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * STEADY_CURRENT *\": 1 0 0 0 0 "
        "0 0 1\n STEADY_CURRENT 1: the system matrix is not symmetric"}},
      {"a transient's time card read as an AC frequency",
       [] {
         // This turns STATIC off and AC on but leaves the time card as it was. That card has eight
         // fields, and the AC run reads it as a FREQUENCY card of four, so the surplus fields
         // reveal the mismatch.
         return example_with({{static_kind, "\n0 0 1 0 0 0 0 0\n"}});
       },
       {"Line 29 of file input, card \"* FREQUENCY *\": 1 0.0 1.0 1 0 0 0 0\n the FREQUENCY "
        "card takes 4 fields and this line has more"}},
      {"AVERAGE with nothing to average",
       [] {
         // The fifth field, AVERAGE, becomes -1 while NUMBER_OUTPUT_MATS before it stays 0.
         return example_with({{"\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 -1 0 0 0 0\n"}});
       },
       {"Error in card No.15 in file input\n Line 35 of file input, " + postTitle +
        ": 2 1 1 0 -1 0 0 0 0\n AVERAGE -1: averaged output writes only"}},
      {"deformation without rigid materials",
       [] {
         return example_with({{static_kind, "\n1 0 0 0 3 0 0 0\n"}}) +
                "* MOTION * NO_MOTIONS *\nMOTION 1\n1 1 0 0 0 0\n* GLOBAL_MOTION_ID *\n1\n"
                "* POSITION0 * POSITION1 * NO_RIGID_MAT_IDS * NO_DEFORM_MAT_IDS * "
                "CONTROL_VOLUME_ID *\n0.0 1.0 0 1 0\n1\n";
       },
       {"Line 101 of file input, card \"* POSITION0 * POSITION1 * NO_RIGID_MAT_IDS * "
        "NO_DEFORM_MAT_IDS * CONTROL_VOLUME_ID *\": 0.0 1.0 0 1 0\n NO_RIGID_MAT_IDS 0: allowed "
        "1 or more: a deformation needs rigid materials\n"}},
      // Values outside the documented ranges, which ran as another value or gave
      // non-finite results.
      {"MAKE_SYSTEM_MATRICES 7",
       [] { return example_with({{"\n1 1\n* SOLVE_EQUATION", "\n1 7\n* SOLVE_EQUATION"}}); },
       {"Error in card No.2 in file input\n Line 9 of file input, card \"* PRE_PROCESSING * "
        "MAKE_SYSTEM_MATRICES *\": 1 7\n MAKE_SYSTEM_MATRICES 7: allowed 0 or 1\n"}},
      {"TIME_DIFF -1",
       [] { return example_with({{"\n1 1 1 3 0 1\n", "\n1 1 1 -1 0 1\n"}}); },
       {"Line 31 of file input, card \"* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * "
        "RESTART_FILE_OPTION * CONT *\": 1 1 1 -1 0 1\n TIME_DIFF -1: allowed 2 or 3 (0 or left "
        "out: 3)\n"}},
      {"REFINE 11",
       [] { return example_with({{"\n0 0 1 0 0 0 0 0 0\n", "\n0 0 1 0 0 11 0 0 0\n"}}); },
       {"Line 33 of file input, card \"* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS* "
        "REFINE * NX * NY *NZ *\": 0 0 1 0 0 11 0 0 0\n REFINE 11: allowed 0 to 10: each pass "
        "splits a solid into 8"}},
      {"a magnetisation whose field strength is not finite",
       [] {
         // 1e308 is itself a finite double, but dividing it by mu 1.25664e-06 gives about 8e313,
         // beyond the largest double of about 1.8e308. The field strength is therefore inf, and a
         // check of the input value alone would not notice it.
         return example_with(
             {{magnet_line, "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1e308\n"}});
       },
       {"Line 84 of file input, card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\": 1 0 0 0 "
        "1e308\n MX(MR) 0, MY(MT) 0, MZ 1e308: the field strength mu0 M / mu that it gives in "
        "material 1 (mu 1.25664e-06 H/m), inf A/m, has no finite square, which the load vector "
        "and the energies take; allowed a magnetisation whose field strength is below 1.3e+154 "
        "A/m\n"}},
      {"a magnetisation whose field strength has no finite square",
       [] {
         // Here the field strength, 7.95775e+155, is still finite and only its square, about
         // 6e311, overflows. The limit of 1.3e+154 in the message is about the square root of the
         // largest double. The negative sign shows that the size of the value counts.
         return example_with(
             {{magnet_line, "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 -1e150 0 0\n"}});
       },
       {"MX(MR) -1e150, MY(MT) 0, MZ 0: the field strength mu0 M / mu that it gives in "
        "material 1 (mu 1.25664e-06 H/m), 7.95775e+155 A/m, has no finite square"}},
      {"a MAGNET line naming a material no card defines",
       [] {
         return example_with(
             {{magnet_line, "* MAT_ID * COORD_ID * MX * MY * MZ *\n9 0 0 0 1.0\n"}});
       },
       {"Line 84 of file input, card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\": 9 0 0 0 "
        "1.0\n MAT_ID 9: no material card has this MAT_ID\n"}},
      {"a MAGNET line naming a coordinate system no card defines",
       [] {
         return example_with(
             {{magnet_line, "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 3 0 0 1.0\n"}});
       },
       {"Line 84 of file input, card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\": 1 3 0 0 "
        "1.0\n COORD_ID 3: no COORDINATE card has this COORD_ID"}},
      {"a time function that no card defines",
       [] {
         // The fifth field of the motion line, PHI_TIME_ID, asks for time function 2, while the
         // example's NO_DATA 1 counts a single function. The other time IDs and the COORD_ID are
         // 0, so the missing function is the one reference at fault.
         return example_with({{static_kind, "\n1 0 0 0 1 0 0 0\n"}}) +
                "* MOTION * NO_MOTIONS *\nMOTION 1\n1 0 0 0 2 0\n* GLOBAL_MOTION_ID *\n1\n";
       },
       {"**** Time Evolution ID 2 is not found (the PHI_TIME_ID of MOTION 1)"}},
      {"a mesh material that no material card defines",
       [&] {
         // The count of materials drops from 2 to 1 together with the line of material 2. Both
         // edits are needed: with the old count the reader would take the following line for a
         // material and stop there, before the mesh could be compared with the materials.
         return example_with({{"\n2 0 0\n", "\n1 0 0\n"}, {secondMaterial, "\n"}});
       },
       {"** Error:MESH-4 ** Property:2 of Solid element:",
        "of mesh 0 has the material ID 2, and no material card (NO_MAT_IDS) of the material "
        "block has it"},
       4},
      // An input cut short or with a misspelt section keyword names its file, the line and
      // what was wanted there.
      {"an input ending before its materials",
       [] { return example_cut_after(74); },
       {"input is insufficient.\n File input ends at line 74 before the card \"* NO_MAT_IDS * "
        "EXTEND_TOTAL * NO_SMAT_IDS\", which the meshes of a run with a phase on"}},
      {"an input ending after its materials",
       [] { return example_cut_after(79); },
       {"input is insufficient.\n File input ends at line 79 before the card \"*SOURCE *\", "
        "which a run that makes its system matrices needs"}},
      {"an input ending inside the MAGNET card",
       [] { return example_cut_after(82); },
       {"input is insufficient.\n File input ends at line 82 before the card \"* MAT_ID * "
        "COORD_ID * MX(MR) * MY(MT) * MZ *\".\n"}},
      {"an input ending after the NO_DATA title of its time functions",
       [] { return example_cut_after(87); },
       {"input is insufficient.\n File input ends at line 87 before the card \"* NO_DATA *\", "
        "which begins the time functions that the TIME_ID 1 of MAGNET SERIES_NO 1 asks for.\n"}},
      {"SOURCE misspelt",
       [] { return example_with({{"\nSOURCE\n", "\nSORCE\n"}}); },
       {"input is insufficient.\n no SOURCE card in file input: card No.38",
        " Line 80 of file input, card \"*SOURCE *\": SORCE\n the keyword expected there is "
        "SOURCE"}},
      {"a source keyword misspelt",
       [] { return example_with({{"\nMAGNET 1 1 1 0\n", "\nMAGNT 1 1 1 0\n"}}); },
       {"Error in card No.39 in file input\n Line 82 of file input, card \"* source card or END "
        "of SOURCE *\": MAGNT 1 1 1 0\n no source kind is named MAGNT: a line of the SOURCE "
        "block begins with a source keyword (COIL, ", "MAGNET, ", ") or with END"}},
      {"COORDINATE misspelt",
       [] { return example_with({{"\nCOORDINATE 0\n", "\nCORDINATE 0\n"}}); },
       {"Line 47 of file input, card \"*COORDINATE * NO_COORDINATES *\": CORDINATE 0\n the "
        "keyword read is \"CORDINATE\", and the keyword expected here is COORDINATE"}},
      {"a MAGNET line with an unknown INPUT_TYPE",
       [] { return example_with({{"\nMAGNET 1 1 1 0\n", "\nMAGNET 1 1 1 7\n"}}); },
       {"Line 82 of file input, card \"*MAGNET * SERIES_NO * TIME_ID * NO_DATA * INPUT_TYPE "
        "*\": MAGNET 1 1 1 7\n INPUT_TYPE 7: allowed 0 (uniform), 1 (per element), 2 (sine "
        "distribution) or 3 (equation)\n"}},
      {"a MAGNET line without its INPUT_TYPE",
       [] { return example_with({{"\nMAGNET 1 1 1 0\n", "\nMAGNET 1 1 1\n"}}); },
       {"Line 82 of file input, card \"*MAGNET * SERIES_NO * TIME_ID * NO_DATA * INPUT_TYPE "
        "*\": MAGNET 1 1 1\n INPUT_TYPE is left out"}},
      // References that find nothing name the card that asked; a tensor card that a
      // negative MU asks for stops at its line.
      {"a permeability tensor in a coordinate system no card defines",
       [&] {
         // The three factors are valid, so the undefined COORDINATE_ID 5 is what stops the run.
         return example_with({{secondMaterial, tensorMaterial + "5 1 1 1\n"}});
       },
       {"**** Coordinate ID 5 is not found (the COORDINATE_ID, Line 79 of file input, " +
        tensorTitle + ": 5 1 1 1): no COORDINATE card has this ID. *******\n"}},
      {"a permeability tensor card left out",
       [&] {
         return example_with({{secondMaterial, tensorMaterial}});
       },
       {"Line 80 of file input, " + tensorTitle +
        ": SOURCE\n Field 1 (COORDINATE_ID) \"SOURCE\": allowed a valid integer\n"}},
      {"a permeability tensor card without FZ",
       [&] {
         // The short line is reported twice, first as a warning about the missing field and then
         // as the error, so the two parts also check that order.
         return example_with({{secondMaterial, tensorMaterial + "0 1 1\n"}});
       },
       {"**** Warning: Line 79 of file input, " + tensorTitle + ": 0 1 1\n",
        "Error in card No.38 in file input\n Line 79 of file input, " + tensorTitle +
            ": 0 1 1\n the permeability tensor's factors leave a component a solve cannot take\n"}},
      {"a motion axis in a coordinate system no card defines",
       [] {
         // COORD_ID is the last field of the motion line. The time IDs are 0, so the search for
         // the coordinate system is the one that fails. The line is the third appended one, 94 + 3
         // = 97.
         return example_with({{static_kind, "\n1 0 0 0 1 0 0 0\n"}}) +
                "* MOTION * NO_MOTIONS *\nMOTION 1\n1 0 0 0 0 5\n* GLOBAL_MOTION_ID *\n1\n";
       },
       {"**** Coordinate ID 5 is not found (the COORD_ID, Line 97 of file input, card \"* "
        "MOTIN_ID * X_TIME_ID * Y_TIME_ID * Z_TIME_ID * PHI_TIME_ID * COORD_ID *\": 1 0 0 0 0 "
        "5): no COORDINATE card has this ID. *******\n"}},
  };
  for (const Stop& stop : stops) {
    // The checks below do not end the test at a failure, so the trace is what tells which row a
    // failure belongs to.
    SCOPED_TRACE(stop.name);
    // A new directory for each row keeps files of an earlier run from satisfying or spoiling the
    // checks.
    RunDirectory dir;
    dir.Write("input", stop.input());
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, stop.code) << result.err;
    const std::string err = dir.Read("stderr");
    const std::string check = dir.Read("check");
    // Carries the place of the last match, so that in "stderr" the parts must follow one another.
    // The terminal output and "check" are searched from their beginning, so there only the
    // presence of a part counts.
    size_t at = 0;
    for (const std::string& part : stop.parts) {
      // The search starts where the previous part was found, not behind its end, so the order that
      // is checked is that of the places where the parts begin.
      at = err.find(part, at);
      EXPECT_NE(at, std::string::npos) << "stderr lacks: " << part << "\n" << err;
      EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
      EXPECT_NE(check.find(part), std::string::npos) << check;
      // A failed search leaves npos in the start position, and from there no later part could be
      // found; leaving the loop avoids a row of failures that follow from the first.
      if (at == std::string::npos) break;
    }
    // The two checks after the parts show when the run stopped: "check" has no entry into the
    // matrix phase, and no "solution" file was written.
    EXPECT_EQ(check.find("enter MakeSystemMatrices"), std::string::npos);
    EXPECT_FALSE(dir.Exists("solution"));
  }
}

// A block may be left out only by a run whose phases do not use it: a run that only
// makes its meshes may end before its SOURCE block (the meshless input with every phase
// off, which ends before its materials, runs in the main tests). On two processes the
// input cut there with the matrices on stops both together; process 0 writes the message.
TEST(CardErrorRun, AnInputMayEndWhereItsPhasesNeedNoMore) {
  {
    std::string input = example_cut_after(79);
    // Switches MAKE_SYSTEM_MATRICES off and keeps PRE_PROCESSING on. The title of the next card is
    // part of the search text, so another line reading 1 1 cannot be taken for this one.
    replace_once(input, "\n1 1\n* SOLVE_EQUATION", "\n1 0\n* SOLVE_EQUATION");
    replace_once(input, "\n1 1 0\n", "\n0 0 0\n");
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // An exit code of 0 would also fit a run that did nothing; the mesh file shows that the phase
    // left on did its work.
    EXPECT_TRUE(dir.Exists("mesh_data"));
  }
  RunDirectory dir;
  // The same cut without switching the matrices off, so the missing SOURCE block is now an error.
  dir.Write("input", example_cut_after(79));
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_EQ(result.exitCode, 1);
  const std::string message =
      "input is insufficient.\n File input ends at line 79 before the card \"*SOURCE *\"";
  // The terminal is shared by both processes and must show the message once, whereas the loop
  // below wants it in the files of each process.
  EXPECT_EQ(vxtest::count_of(result.err, message), 1) << result.err;
  for (int p = 0; p < 2; ++p) {
    EXPECT_NE(dir.Read("stderr", p).find(message), std::string::npos) << p << dir.Read("stderr", p);
    EXPECT_NE(dir.Read("check", p).find(message), std::string::npos) << p;
  }
}

// A card error that every process meets while reading the input is in every process's
// "stderr" and "check" and once on the terminal, whichever process reaches it first.
TEST(CardErrorRun, ACardErrorOnTwoProcessesIsInEveryProcesssFiles) {
  const std::string message =
      " Line 21 of file input, card \"* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS "
      "* SOLVER * THETA * THETA_NETWOEK * THETA_MOTION *\": 1.0e-8 1.03 1.5 100 4 0 0 0\n SOLVER "
      "4: allowed 0, 1, 2, 3 or 11\n";
  // Which process meets the error first can differ from run to run, so the run is repeated to give
  // a doubled or lost message more chances to appear.
  for (int attempt = 0; attempt < 3; ++attempt) {
    RunDirectory dir;
    std::string input =
        example_with({{"\n1.0e-8 1.03 1.5 100 2 0 0 0\n", "\n1.0e-8 1.03 1.5 100 4 0 0 0\n"}});
    vxtest::divide_example_box(input, 2);
    dir.Write("input", input);
    dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), 2, {}, 60);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(vxtest::count_of(result.err, message), 1) << result.err;
    for (int p = 0; p < 2; ++p) {
      // An exact count, not mere presence: a process that also wrote the other one's message into
      // its file would give 2.
      EXPECT_EQ(vxtest::count_of(dir.Read("stderr", p), message), 1) << p << dir.Read("stderr", p);
      EXPECT_EQ(vxtest::count_of(dir.Read("check", p), message), 1) << p;
    }
  }
}

// A card line with a field left out that the run can go without is read as it stands,
// and its line is named in a warning; so are the lines after the last card, here a
// second time function that NO_DATA 1 does not count.
TEST(CardErrorRun, AShortLineAndLinesAfterTheLastCardAreWarningsNamingTheirLines) {
  RunDirectory dir;
  // COIL_FORCE of the output switches left out reads as 0, as written; the box is cut
  // coarsely to keep the run short.
  dir.Write("input", example_with({{"\n1 0 1 0 0 0 0 0 0 0 0 0\n", "\n1 0 1 0 0 0 0 0 0 0 0\n"},
                                   {"\n6 4 6\n", "\n2 2 2\n"},
                                   {"\n6 4 6\n", "\n2 2 2\n"},
                                   {"\n6 4 6\n", "\n2 2 2\n"}}) +
                         "* TIME_ID * OPTION *\n2 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
                         "2.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n");
  const std::string after =
      "**** Warning: file input goes on after the last card that its cards ask for, and the rest "
      "is not read: line 96 (2 0) and 2 further data lines. A count of records or functions is "
      "smaller than what the file holds, or the lines are left over. ****\n";
  const auto result = run_program(dir.Dir(), 1, {}, 60);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string warning =
      "**** Warning: Line 37 of file input, card \"* MESH * CURRENT * MAGNETIC * FORCE_J_B * "
      "FORCE_NODAL * DISP * ELEM * HEAT * MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *\": 1 0 1 "
      "0 0 0 0 0 0 0 0\n     the card has 12 fields and this line gives 11; the fields left out "
      "read as 0. ****\n";
  // Both warnings must appear exactly once in each of the three places, though the run goes on to
  // a normal end.
  for (const std::string& text : {warning, after}) {
    EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), text), 1) << dir.Read("stderr");
    EXPECT_EQ(vxtest::count_of(dir.Read("check"), text), 1);
    EXPECT_EQ(vxtest::count_of(result.err, text), 1) << result.err;
  }
}

// Processes beyond the model's domains say that they solve nothing.
TEST(CardErrorRun, ProcessesWithoutADomainSaySo) {
  RunDirectory dir;
  // The same pair stands three times because each pair replaces one occurrence: after the first is
  // changed, the next pair finds the following 6 4 6. Together they coarsen the division in x, y
  // and z.
  dir.Write("input", example_with({{"\n6 4 6\n", "\n2 2 2\n"},
                                   {"\n6 4 6\n", "\n2 2 2\n"},
                                   {"\n6 4 6\n", "\n2 2 2\n"}}));
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  // A process without work is no error: the run ends normally and leaves only the warning.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string warning =
      "**** Warning: the model has 1 domain (NO_MESH) and the run 2 processes: process 1 holds "
      "no domain and solves nothing; run it with 1 process (mpiexec -n 1). ****\n";
  EXPECT_EQ(vxtest::count_of(result.err, warning), 1) << result.err;
  for (int p = 0; p < 2; ++p) {
    // Process 0 has the domain, yet its files must carry the warning about process 1 as well.
    EXPECT_EQ(vxtest::count_of(dir.Read("stderr", p), warning), 1);
    EXPECT_EQ(vxtest::count_of(dir.Read("check", p), warning), 1);
  }
}

// Process k reads its files in its own run directory: a stator/rotor run whose sibling
// directory lacks "rotor_mesh" stops naming process 1 and that directory.
TEST(CardErrorRun, AMissingFileNamesTheProcessAndItsDirectory) {
  RunDirectory dir;
  vxtest::StatorRotorRun run;
  dir.Write("input", vxtest::stator_rotor_input(run));
  dir.Write("pre_geom", vxtest::sector_mesh(run, false));
  dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
  // "rotor_mesh" is left out of the list on purpose. The directory of process 0 has the file, so
  // only process 1 fails to open it.
  dir.PrepareSiblings(2, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  // The failure of one process has to end the whole run with code 1, although process 0 found its
  // files.
  EXPECT_EQ(result.exitCode, 1);
  // Dir(1) gives the sibling's path, which ties the message to the directory where the file is
  // missing; process 0's directory in its place would fail the check.
  const std::string message =
      "****  process 1 (run directory " + dir.Dir(1) +
      "/): file rotor_mesh cannot be opened: No such file or directory **** \n";
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  EXPECT_NE(dir.Read("stderr", 1).find(message), std::string::npos) << dir.Read("stderr", 1);
}

}  // namespace
