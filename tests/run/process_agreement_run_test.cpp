#include <gtest/gtest.h>

#include <string>

#include "analysis_inputs.h"
#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// Each process reads its own copy of the input. Copies that give other cards would build
// other models on the processes (a field of neither input) or leave a process waiting in
// a loop the others do not run: every process stops, naming the card, the field and
// both values; a card error on one process alone ends the job on every process.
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

struct Case {
  const char* name;
  int processes;
  bool statorRotor;  // the stator/rotor sectors, else the bundled magnet cube
  int process;       // the process whose copy differs
  const char* from;  // replaced in that copy by `to`; null: the copy ends before `to`
  const char* to;
  const char* message;
  bool everyProcess;  // the message in every process's "stderr", else in that process's
};

TEST(ProcessAgreementRun, CopiesThatDifferStopEveryProcessNamingCardFieldAndValues) {
  const Case cases[] = {
      {"a magnet's value", 2, false, 1, "\n1 0 0 0 1.0\n", "\n1 0 0 0 0.5\n",
       "**** Line 84 of file input, card \"* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\": MZ "
       "differs between the processes: 1.0 on process 0, 0.5 on process 1 ****\n",
       true},
      {"an output switch", 2, false, 1, "\n1 0 1 0 0 0 0 0 0 0 0 0\n",
       "\n1 0 0 0 0 0 0 0 0 0 0 0\n",
       "MAGNETIC differs between the processes: 1 on process 0, 0 on process 1 ****\n", true},
      {"a copy cut before SOURCE", 2, false, 1, nullptr, "*SOURCE *",
       "**** process 1 reads other cards from its copy of file input than process 0 from here "
       "on: process 0 reads line 80 of file input, card \"*SOURCE *\": SOURCE; process 1 reads "
       "no further card of its file input ****\n",
       true},
      {"the third of three processes", 3, false, 2, "\n1 0 0 0 1.0\n", "\n1 0 0 0 0.5\n",
       "MZ differs between the processes: 1.0 on process 0, 0.5 on process 2 ****\n", true},
      {"the far boundary on the last of four", 4, false, 3, "FAR_BOUNDARY_CONDITION\n0\n",
       "FAR_BOUNDARY_CONDITION\n1\n",
       "FAR_BOUNDARY_CONDITION differs between the processes: 0 on process 0, 1 on process 3 "
       "****\n",
       true},
      {"a card error on one process", 2, false, 1, "\n0 0.0 0\n*COORDINATE",
       "\n7 0.0 0\n*COORDINATE", "GEOMETRY 7: allowed 0 to 4\n Job stops.\n", false},
      {"PARALLEL_NO of a stator/rotor run", 2, true, 1, "\n1 1 0 0 0 0 2\n", "\n1 1 0 0 0 0 3\n",
       "PARALLEL_NO 3: a stator/rotor run (DISPLACEMENT 2)", false},
      {"DISPLACEMENT of a stator/rotor run", 2, true, 1, "\n1 0 0 0 2 ", "\n1 0 0 0 0 ",
       "DISPLACEMENT differs between the processes: 2 on process 0, 0 on process 1 ****\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    const vxtest::StatorRotorRun run;
    const std::string input =
        c.statorRotor ? vxtest::stator_rotor_input(run) : divided_example(c.processes);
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
    for (int p = 0; p < c.processes; ++p) {
      if (!c.everyProcess && p != c.process) continue;
      EXPECT_EQ(count_of(dir.Read("stderr", p), c.message), 1)
          << p << ": " << dir.Read("stderr", p);
    }
    // A difference is found before any mesh is made.
    EXPECT_FALSE(dir.Exists("mesh_data")) << result.err;
  }
}

// Copies that give the same cards run as one input: comments, blanks and the spelling of
// a number may differ (with the warning that the files differ), and in a stator/rotor
// run each process reads the mesh file of its own domain.
TEST(ProcessAgreementRun, CopiesThatGiveTheSameCardsRun) {
  for (const int processes : {2, 3}) {
    SCOPED_TRACE(processes);
    RunDirectory dir;
    const std::string input = divided_example(processes);
    dir.Write("input", input);
    dir.PrepareSiblings(processes, {"input"});
    const std::string respelled = replaced(
        replaced("* a comment of this copy only\n" + input, "\n1 0 0 0 1.0\n", "\n1  0 0 0 1.\n"),
        "\n1.0e-8 1.03 ", "\n1e-8 1.030 ");
    dir.Write("input", respelled, processes - 1);
    const auto result = run_program(dir.Dir(), processes, {}, run_limit_seconds);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.Read("stderr"), "**** Warning: the input file input of process " +
                                      std::to_string(processes - 1) + " (run directory " +
                                      dir.Dir(processes - 1) +
                                      "/) differs from that of process 0 ****\n");
    EXPECT_EQ(dir.Read("stderr", processes - 1), "");
    EXPECT_NE(dir.Read("magnetic"), "");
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
