#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "analysis_inputs.h"
#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// Each process reads its own copy of the input. Copies that give other cards would build
// other models on the processes (a field of neither input) or leave a process waiting in
// a loop the others do not run: every process stops, naming the card, the field and
// both values; a card error on one process alone ends the job on every process, and the
// "stderr" of every process names that process.
namespace {

using vxtest::count_of;
using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

// A stop that no process escapes: far below this, and a hang fails the test.
constexpr int run_limit_seconds = 60;

// The bundled example's box cut into one block per process.
std::string divided_example(int processes) {
  std::string input = vxtest::example();
  vxtest::divide_example_box(input, processes);
  return input;
}

// The magnet's time function of the bundled example as a definition, and as a table.
const char* const example_time_function =
    "\n1 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 "
    "0 0 0\n* TEXP * TCYCLE *\n0 0\n";
const char* const defined_time_function = "\n1 11\n* FUNCTION f(t) *\nf(t) = 2.0 * 0.5 + 0 * t;;\n";
const char* const tabled_time_function =
    "\n1 1\n* NO_TIME_POINTS * CYCLE *\n2 0\n* Time (sec) * Value *\n0 1.0\n1 1.0\n";

// The 1-based number of the line of text on which piece begins (after its leading line
// ends).
int line_of(const std::string& text, const std::string& piece) {
  const size_t at = text.find(piece);
  EXPECT_NE(at, std::string::npos) << piece;
  return 1 + count_of(text.substr(0, at), "\n") + static_cast<int>(piece.find_first_not_of('\n'));
}

struct Case {
  const char* name;
  int processes;
  bool statorRotor;          // the stator/rotor sectors, else the bundled magnet cube
  const char* timeFunction;  // replaces the example's time function in every copy, or null
  int process;               // the process whose copy differs
  const char* from;  // replaced in that copy by `to`; null: the copy ends before `to`
  const char* to;
  const char* message;
  // The process stops alone: every process's "stderr" holds its message and the line that
  // names it; else every process meets the stop.
  bool alone;
  const char* place;  // the message names "Line L of file input" where this begins, or null
};

TEST(ProcessAgreementRun, CopiesThatDifferStopEveryProcessNamingCardFieldAndValues) {
  const Case cases[] = {
      {"a magnet's value", 2, false, nullptr, 1, "\n1 0 0 0 1.0\n", "\n1 0 0 0 0.5\n",
       "**** Line 84 of file input, card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\": MZ "
       "differs between the processes: 1.0 on process 0, 0.5 on process 1 ****\n",
       false, nullptr},
      {"an output switch", 2, false, nullptr, 1, "\n1 0 1 0 0 0 0 0 0 0 0 0\n",
       "\n1 0 0 0 0 0 0 0 0 0 0 0\n",
       "MAGNETIC differs between the processes: 1 on process 0, 0 on process 1 ****\n", false,
       nullptr},
      {"a copy cut before SOURCE", 2, false, nullptr, 1, nullptr, "*SOURCE *",
       "**** process 1 reads other cards from its copy of file input than process 0 from here "
       "on: process 0 reads line 80 of file input, card \"*SOURCE *\": SOURCE; process 1 reads "
       "no further card of its file input ****\n",
       false, nullptr},
      {"the third of three processes", 3, false, nullptr, 2, "\n1 0 0 0 1.0\n", "\n1 0 0 0 0.5\n",
       "MZ differs between the processes: 1.0 on process 0, 0.5 on process 2 ****\n", false,
       nullptr},
      {"the far boundary on the last of four", 4, false, nullptr, 3, "FAR_BOUNDARY_CONDITION\n0\n",
       "FAR_BOUNDARY_CONDITION\n1\n",
       "FAR_BOUNDARY_CONDITION differs between the processes: 0 on process 0, 1 on process 3 "
       "****\n",
       false, nullptr},
      {"a card error on one process", 2, false, nullptr, 1, "\n0 0.0 0\n*COORDINATE",
       "\n7 0.0 0\n*COORDINATE", "GEOMETRY 7: allowed 0 to 4\n Job stops.\n", true, nullptr},
      {"the copy of a card error on the last of three processes", 3, false, nullptr, 2,
       "\n0 0.0 0\n*COORDINATE", "\n7 0.0 0\n*COORDINATE", " in file input of process 2\n Line ",
       true, nullptr},
      {"PARALLEL_NO of a stator/rotor run", 2, true, nullptr, 1, "\n1 1 0 0 0 0 2\n",
       "\n1 1 0 0 0 0 3\n", "PARALLEL_NO 3: a stator/rotor run (DISPLACEMENT 2)", true, nullptr},
      {"DISPLACEMENT of a stator/rotor run", 2, true, nullptr, 1, "\n1 0 0 0 2 ", "\n1 0 0 0 0 ",
       "DISPLACEMENT differs between the processes: 2 on process 0, 0 on process 1 ****\n", false,
       nullptr},
      {"a definition", 3, false, defined_time_function, 1, "f(t) = 2.0 * 0.5 + 0 * t;;",
       "f(t) = 2.0 * 0.5 + 1 * t;;",
       ", card \"* FUNCTION f(t) *\": FUNCTION f(t) differs between the processes: f(t) = 2.0 * "
       "0.5 "
       "+ 0 * t;; on process 0, f(t) = 2.0 * 0.5 + 1 * t;; on process 1 ****\n",
       false, "\nf(t) = 2.0"},
      {"a field that the title explains", 2, false, nullptr, 1, "\n1.0e-6\n", "\n2.0e-6\n",
       ", card \"* DISTANCE_JUDGE(m) * Distance for judgement (m)\": DISTANCE_JUDGE(m) differs "
       "between the processes: 1.0e-6 on process 0, 2.0e-6 on process 1 ****\n",
       false, "\n1.0e-6\n"},
      {"a row of a table", 2, false, tabled_time_function, 1, "\n1 1.0\n", "\n1 0.5\n",
       ", card \"* Time (sec) * Value *\": Value differs between the processes: 1.0 on process 0, "
       "0.5 on process 1 ****\n",
       false, "\n1 1.0\n"},
      {"process 0's copy cut in its head cards", 2, false, nullptr, 0, nullptr,
       "* Q_AVERAGE * HEAT", "before the card \"* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\"",
       true, nullptr},
      {"NON_LINEAR on one copy", 2, false, nullptr, 1, "\n1 0 0 0 0 0 0 0\n",
       "\n1 0 0 0 0 1 0 0\n", "File input ends at line", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    const vxtest::StatorRotorRun run;
    std::string input =
        c.statorRotor ? vxtest::stator_rotor_input(run) : divided_example(c.processes);
    if (c.timeFunction) input = replaced(input, example_time_function, c.timeFunction);
    dir.Write("input", input);
    if (c.statorRotor) {
      dir.Write("pre_geom", vxtest::sector_mesh(run, false));
      dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
    }
    if (c.statorRotor) {
      dir.PrepareSiblings(c.processes, {"input", "rotor_mesh"});
    } else {
      dir.PrepareSiblings(c.processes, {"input"});
    }
    dir.Write("input", c.from ? replaced(input, c.from, c.to) : input.substr(0, input.find(c.to)),
              c.process);
    const auto result = run_program(dir.Dir(), c.processes, {}, run_limit_seconds);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (c.place) {
      const std::string place =
          "**** Line " + std::to_string(line_of(input, c.place)) + " of file input" + c.message;
      EXPECT_NE(result.err.find(place), std::string::npos) << place << "\n" << result.err;
    }
    const std::string named = "**** Process " + std::to_string(c.process) + " (run directory " +
                              dir.Dir(c.process) + "/) stopped the job alone: the message above "
                              "is its own. ****\n";
    for (int p = 0; p < c.processes; ++p) {
      const std::string text = dir.Read("stderr", p);
      EXPECT_EQ(count_of(text, c.message), 1) << p << ": " << text;
      EXPECT_EQ(count_of(text, named), c.alone ? 1 : 0) << p << ": " << text;
    }
    // A difference is found before any mesh is made.
    EXPECT_FALSE(dir.Exists("mesh_data")) << result.err;
  }
}

// Copies that give the same cards run as one input and give its results: comments and
// blank lines that the readers skip, the spelling of a number or a keyword, the lines a
// list or a definition is laid out on and words that no reader reads may differ (with
// the warning that the files differ); and in a stator/rotor run each process reads the
// mesh file of its own domain.
TEST(ProcessAgreementRun, CopiesThatGiveTheSameCardsRun) {
  const std::pair<const char*, const char*> respellings[] = {
      {"\nr9.0 0\n", "\nR9 0\n"},
      {"\nCOORDINATE 0\n", "\ncoord 0\n"},
      {"*SOURCE *\nSOURCE\n", "*SOURCE *\n\n* a comment\n\nsource of the model\n"},
      {"\nMAGNET 1 1 1 0\n", "\nMagnet 1 1 1 0\n"},
      {"\n1 0 0 0 1.0\n", "\n1  -0 -0.0 0e3 1\n"},
      {"\nEND\n", "\nend of the sources\n"},
      {"f(t) = 2.0 * 0.5 + 0 * t;;", "f(t)=2e0*0.5\n  + 0*t\n* a comment\n ;;"},
      {"* MAT_ID_NOS *\n1 2\n", "* MAT_ID_NOS *\n1\n\n2 and words no reader reads\n"},
      {"\n1.0e-8 1.03 ", "\n1e-8 1.030 "},
  };
  for (const int processes : {2, 3}) {
    SCOPED_TRACE(processes);
    const std::string input =
        replaced(replaced(divided_example(processes), example_time_function, defined_time_function),
                 "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 2 0 0 0 0 0\n* MAT_ID_NOS *\n1 2\n");
    RunDirectory one;
    one.Write("input", input);
    one.PrepareSiblings(processes, {"input"});
    const auto single = run_program(one.Dir(), processes, {}, run_limit_seconds);
    ASSERT_EQ(single.exitCode, 0) << single.err;

    RunDirectory dir;
    dir.Write("input", input);
    dir.PrepareSiblings(processes, {"input"});
    std::string respelled = "* a comment of this copy only\n" + input;
    for (const auto& [from, to] : respellings) respelled = replaced(respelled, from, to);
    dir.Write("input", respelled, processes - 1);
    const auto result = run_program(dir.Dir(), processes, {}, run_limit_seconds);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.Read("stderr"), "**** Warning: the input file input of process " +
                                      std::to_string(processes - 1) + " (run directory " +
                                      dir.Dir(processes - 1) +
                                      "/) differs from that of process 0 ****\n");
    EXPECT_EQ(dir.Read("stderr", processes - 1), "");
    EXPECT_NE(dir.Read("magnetic"), "");
    for (int p = 0; p < processes; ++p) {
      EXPECT_EQ(dir.Read("magnetic", p), one.Read("magnetic", p)) << p;
    }
  }
  RunDirectory dir;
  const vxtest::StatorRotorRun run;
  dir.Write("input", vxtest::stator_rotor_input(run));
  dir.Write("pre_geom", vxtest::sector_mesh(run, false));
  dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
  dir.PrepareSiblings(2, {"input", "rotor_mesh"});
  const auto result = run_program(dir.Dir(), 2, {}, run_limit_seconds);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  EXPECT_EQ(dir.Read("stderr", 1), "");
}

}  // namespace
