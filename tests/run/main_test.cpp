#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

const char* const minimal_input = vxtest::phases_off_input;

using vxtest::count_of;

TEST(Program, SingleProcessRunWritesItsRunFiles) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(vxtest::mask(result.out, dir.Dir()),
            " number of Processes = 1\n"
            " process_ID = 0,   machine_name = <HOST>\n"
            " run_directory = <DIR>\n");
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string check = vxtest::mask(dir.Read("check"));
  EXPECT_EQ(check.rfind("Init\n* File input start. *\n* RLS_NO *\nr9.0 0\n", 0), 0u) << check;
  const std::string end =
      "\n* File input end *  27 cards are read.\n\n\n"
      "enter VX_Analysis::Preprocessing()\n"
      "*******  Pre_processing is completed ********\n"
      "          utime <T> stime <T>\n"
      " enter MakeSystemMatrices()\n"
      "*******  Make_system_matrices is completed ********\n"
      "          utime <T> stime <T>\n"
      "*******  Solve_equation is completed ********\n"
      "          utime <T> stime <T>\n"
      "*******  Post_processing is started ********\n";
  ASSERT_GE(check.size(), end.size());
  EXPECT_EQ(check.substr(check.size() - end.size()), end);
  EXPECT_EQ(count_of(dir.Read("check"), "  stime         0.0\n"), 3);
  const std::string output = dir.Read("output");
  EXPECT_EQ(output.rfind("\n\n Last Coding", 0), 0u);
  EXPECT_NE(output.find("*                      Pre-conditioning                        0.0 :        0.0"),
            std::string::npos);
  EXPECT_EQ(output.back(), '\n');
  EXPECT_NE(output.substr(output.size() - 2), "\n\n");
}

TEST(Program, FourProcessesUseSiblingDirectories) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  dir.PrepareSiblings(4, {"input"});
  const auto result = run_program(dir.Dir(), 4, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind(" number of Processes = 4\n", 0), 0u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(count_of(result.out, " process_ID = " + std::to_string(k) + ",   machine_name = "), 1);
    EXPECT_EQ(count_of(result.out, " run_directory = " + dir.Dir(k) + "\n"), 1);
    for (const char* name : {"stderr", "check", "output"}) EXPECT_TRUE(dir.Exists(name, k)) << k << name;
  }
  // The run_directory lines come in rank order.
  EXPECT_LT(result.out.find(dir.Dir(0) + "\n"), result.out.find(dir.Dir(1) + "\n"));
  EXPECT_LT(result.out.find(dir.Dir(2) + "\n"), result.out.find(dir.Dir(3) + "\n"));
}

TEST(Program, DirectoryAndInputOptions) {
  RunDirectory dir;
  dir.Write("other", minimal_input);
  dir.PrepareSiblings(3, {"other"});
  const std::string elsewhere = dir.Root() + "/elsewhere";
  const auto result = run_program(elsewhere.substr(0, elsewhere.rfind('/')), 3,
                                  {"-m", "stray", "-d", dir.Dir() + "/", "-f", "other"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(count_of(result.out, " run_directory = " + dir.Dir(2) + "\n"), 1);
  EXPECT_TRUE(dir.Exists("output", 2));
  EXPECT_TRUE(dir.Exists("check", 0));
  EXPECT_FALSE(vxtest::file_exists(dir.Root() + "/check"));

  // An absolute path is the file as given, not a name in the run directory: every
  // process reads the one file.
  const std::string cards = dir.Root() + "/cards";
  vxtest::write_file(cards, minimal_input);
  const auto absolute = run_program(dir.Dir(), 3, {"-f", cards}, 60);
  ASSERT_EQ(absolute.exitCode, 0) << absolute.err;
  EXPECT_EQ(vxtest::read_file(cards), minimal_input);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(dir.Read("stderr", p), "") << p;
}

TEST(Program, MissingInputStopsEveryProcess) {
  RunDirectory dir;
  const auto single = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_EQ(dir.Read("stderr"),
            "****  process 0 (run directory " + dir.Dir(0) +
                "/): file input cannot be opened: No such file or directory **** \n");

  RunDirectory four;
  four.PrepareSiblings(4, {});
  const auto result = run_program(four.Dir(), 4, {}, 60);
  // Every process stops together, after process 0 has named each of them.
  EXPECT_EQ(result.exitCode, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NE(
        result.err.find("****  process " + std::to_string(k) + " (run directory " + four.Dir(k) +
                        "/): file input cannot be opened: No such file or directory **** \n"),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(four.Exists("check", k));
  }
}

TEST(Program, MissingRunDirectoryOfAProcessEndsTheRun) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  dir.PrepareSiblings(2, {"input"});
  // Process 2 has no directory: process 0 names it and the run ends with exit code 1.
  const auto result = run_program(dir.Dir(), 3, {}, 60);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("****  process 2 (run directory " + dir.Dir(2) + "/): "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("****  process 1 "), std::string::npos) << result.err;

  const std::string missing = dir.Root() + "/missing";
  const auto single = run_program(dir.Dir(), 1, {"-d", missing + "/"}, 60);
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_NE(single.err.find(missing + "/"), std::string::npos) << single.err;
}

// The input with one card line replaced.
std::string input_with(const std::string& from, const std::string& to) {
  std::string text = minimal_input;
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(Program, ACardErrorReachesTheTerminalStderrAndCheck) {
  RunDirectory dir;
  dir.Write("input", input_with("1 1 0 0 0 0 1\n", "1 1 0 0 0 0 99999999999\n"));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1);
  // The value is named before the card error.
  const std::string message =
      "Field 7 (PARALLEL_NO) of card No.7 in file input is not a valid integer: "
      "\"99999999999\".\nError in card No.7 in file input\n Line 9 of file input, card \"* "
      "NODE_ORDER * "
      "EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO\": 1 1 0 0 0 0 "
      "99999999999\n Field 7 (PARALLEL_NO) \"99999999999\": allowed a valid integer\n Job stops.\n";
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  EXPECT_EQ(dir.Read("stderr"), message);
  const std::string check = dir.Read("check");
  ASSERT_GE(check.size(), message.size());
  EXPECT_EQ(check.substr(check.size() - message.size()), message);
}

TEST(Program, AnInputThatIsADirectoryIsReportedAsUnreadable) {
  RunDirectory dir;
  std::filesystem::create_directory(dir.File("input"));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1);
  const std::string message = "****  process 0 (run directory " + dir.Dir(0) +
                              "/): file input cannot be read: it is a directory **** \n";
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  EXPECT_EQ(dir.Read("stderr"), message);
  EXPECT_FALSE(dir.Exists("check"));
}

// A card file that is one of the files the run writes, by its name or by a link under
// another name, would be emptied or overwritten: the run stops before it opens any file
// for writing, naming the card file and the file the run writes, and leaves the card file
// as it was. With two processes, the process whose card file it is is named.
TEST(Program, ACardFileThatTheRunWritesStopsTheRunBeforeAnyWrite) {
  struct Case {
    const char* input;    // the name given with -f
    const char* written;  // the file of the run that it is (a hard link when they differ)
    int processes;
    int process;  // whose card file it is
  };
  const std::vector<Case> cases = {
      {"output", "output", 1, 0},       {"check", "check", 1, 0},   {"stderr", "stderr", 1, 0},
      {"alloc_out", "alloc_out", 1, 0}, {"cards", "output", 1, 0},  {"magnetic", "magnetic", 1, 0},
      {"cards", "check", 2, 1},         {"stderr", "stderr", 2, 0},
      {"solution", "solution", 1, 0},   {"t_matrix", "t_matrix", 1, 0},
      {"boundary_surface", "boundary_surface", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " as " + c.written + " on " + std::to_string(c.processes));
    RunDirectory dir;
    dir.Write(c.input, minimal_input);
    dir.PrepareSiblings(c.processes, {c.input});
    if (std::string(c.input) != c.written) {
      std::filesystem::create_hard_link(dir.File(c.input, c.process),
                                        dir.File(c.written, c.process));
    }
    const auto result = run_program(dir.Dir(), c.processes, {"-f", c.input}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string message = "****  process " + std::to_string(c.process) + " (run directory " +
                                dir.Dir(c.process) + "/): the input file " + c.input +
                                " is the file " + c.written +
                                " that the run writes, which would overwrite the input: give the "
                                "input another name **** \n";
    EXPECT_EQ(count_of(result.err, message), 1) << result.err;
    for (int p = 0; p < c.processes; ++p) {
      EXPECT_EQ(dir.Read(c.input, p), minimal_input) << p;
      for (const char* name : {"output", "check", "alloc_out"}) {
        if (name != std::string(c.written)) {
          EXPECT_FALSE(dir.Exists(name, p)) << p << name;
        }
      }
    }
    if (c.process != 0) {
      EXPECT_EQ(dir.Read("stderr"), message);
    }
  }
}

// The card file is compared with the files the run writes as files, not as names: an
// absolute path, "./", a way through ".." and a symbolic link that lead to one of them
// are refused as its own name is.
TEST(Program, ACardFileThatLeadsToAFileTheRunWritesIsRefusedAsItsName) {
  struct Case {
    std::string given;    // the -f value, DIR standing for the run directory
    const char* written;  // the file of the run it leads to
    bool link;            // "given" is a symbolic link to it
  };
  const std::vector<Case> cases = {
      {"DIR/output", "output", false},
      {"./check", "check", false},
      {"../NAME/t_matrix", "t_matrix", false},
      {"cards", "magnetic", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    RunDirectory dir;
    const std::string base = dir.Dir().substr(dir.Dir().rfind('/') + 1);
    std::string given = c.given;
    for (const auto& [mark, text] : {std::pair{"DIR", dir.Dir()}, std::pair{"NAME", base}}) {
      const size_t at = given.find(mark);
      if (at != std::string::npos) given.replace(at, std::strlen(mark), text);
    }
    dir.Write(c.written, minimal_input);
    if (c.link) std::filesystem::create_symlink(c.written, dir.File(given));
    const auto result = run_program(dir.Dir(), 1, {"-f", given}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string message = "****  process 0 (run directory " + dir.Dir() +
                                "/): the input file " + given + " is the file " + c.written +
                                " that the run writes, which would overwrite the input: give the "
                                "input another name **** \n";
    EXPECT_EQ(count_of(result.err, message), 1) << result.err;
    EXPECT_EQ(dir.Read(c.written), minimal_input);
  }
}

// Start-up problems of any process are gathered: process 0 reports each failing
// process by rank and run directory, and every process ends with exit code 1.
TEST(ProgramMpi, StartUpProblemsOfEveryProcessAreReportedByProcessZero) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  // Process 1 has no run directory.
  const auto missing = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_EQ(missing.exitCode, 1);
  const std::string run1 = dir.Dir(1) + "/";
  const std::string report = "****  process 1 (run directory " + run1 +
                             "): file stderr cannot be created in the run directory " + run1 +
                             " **** \n";
  EXPECT_NE(missing.err.find(report), std::string::npos) << missing.err;
  EXPECT_EQ(dir.Read("stderr"), report);
  EXPECT_FALSE(dir.Exists("check"));

  // Process 1 has a directory but no input, and process 0's input is a directory.
  dir.PrepareSiblings(2, {});
  std::filesystem::remove(dir.File("input"));
  std::filesystem::create_directory(dir.File("input"));
  const auto unreadable = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_EQ(unreadable.exitCode, 1);
  const std::string both = "****  process 0 (run directory " + dir.Dir(0) +
                           "/): file input cannot be read: it is a directory **** \n"
                           "****  process 1 (run directory " +
                           run1 +
                           "): file input cannot be opened: No such file or directory **** \n";
  EXPECT_NE(unreadable.err.find(both), std::string::npos) << unreadable.err;
  EXPECT_EQ(dir.Read("stderr"), both);
  EXPECT_EQ(dir.Read("stderr", 1),
            "****  process 1 (run directory " + run1 +
                "): file input cannot be opened: No such file or directory **** \n");
}

TEST(ProgramMpi, InputsThatDifferBetweenProcessesAreAWarning) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  dir.PrepareSiblings(2, {"input"});
  const auto same = run_program(dir.Dir(), 2, {}, 60);
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(dir.Read("stderr"), "");

  // A different comment is enough: the files are compared byte by byte.
  dir.Write("input", std::string("* another comment\n") + minimal_input, 1);
  const auto differing = run_program(dir.Dir(), 2, {}, 60);
  ASSERT_EQ(differing.exitCode, 0) << differing.err;
  const std::string warning = "**** Warning: the input file input of process 1 (run directory " +
                              dir.Dir(1) + "/) differs from that of process 0 ****\n";
  EXPECT_NE(differing.err.find(warning), std::string::npos) << differing.err;
  EXPECT_EQ(dir.Read("stderr"), warning);
  EXPECT_EQ(dir.Read("check").rfind("Init\n" + warning + "* File input start. *\n", 0), 0u);
  EXPECT_EQ(dir.Read("stderr", 1), "");
}

// Settings that the processes must share but that one process's input gives otherwise
// stop the run once, at start, naming the setting and the processes, before any loop
// could leave a process waiting for the others. The first case runs with the
// rendezvous protocol forced, so the start-up exchange cannot rely on eager sends.
TEST(ProgramMpi, SettingsThatDifferBetweenProcessesStopTheRunWithOneMessage) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      // The Newton ratio left at 0 follows the tolerance.
      {"1e-6 1.0 1.5 100 2 0 0 0\n", "1e-3 1.0 1.5 100 2 0 0 0\n",
       "**** the setting ICCG_CONV differs between the processes: 9.9999999999999995e-07 on "
       "process 0, 0.001 on process 1 ****\n"
       "**** the setting ICCG_CONV_RATIO differs between the processes: 0.001 on process 0, 1 "
       "on process 1 ****\n"},
      {"1 1 0 0 0 0 1\n", "2 1 0 0 0 0 1\n",
       "**** the setting NODE_ORDER differs between the processes: 1 on process 0, 2 on "
       "process 1 ****\n"},
  };
  bool rendezvous = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunDirectory dir;
    dir.Write("input", minimal_input);
    dir.PrepareSiblings(2, {"input"});
    dir.Write("input", input_with(c.from, c.to), 1);
    const auto result = [&] {
      if (!rendezvous) return run_program(dir.Dir(), 2, {}, 60);
      const vxtest::ScopedEnvironment ucx("UCX_RNDV_THRESH", "256");
      const vxtest::ScopedEnvironment ch3("MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", "256");
      return run_program(dir.Dir(), 2, {}, 60);
    }();
    rendezvous = false;
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(count_of(result.err, c.message), 1) << result.err;
    EXPECT_EQ(count_of(result.err, "**** the setting "), count_of(c.message, "**** the setting "))
        << result.err;
    EXPECT_NE(dir.Read("stderr").find(c.message), std::string::npos);
    EXPECT_NE(dir.Read("check").find(c.message), std::string::npos);
  }
}

// Two processes whose run directories are one directory (the second a link to the
// first) would write the same files: the start-up check stops them, naming both.
TEST(ProgramMpi, ASharedRunDirectoryStopsTheRunNamingBothDirectories) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  std::filesystem::create_directory_symlink(dir.Dir(), dir.Dir(1));
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_EQ(result.exitCode, 1);
  const std::string report = "****  process 1 (run directory " + dir.Dir(1) +
                             "/): the run directory is the same directory as that of process 0 (" +
                             dir.Dir() + "/) **** \n";
  EXPECT_NE(result.err.find(report), std::string::npos) << result.err;
  EXPECT_EQ(dir.Read("stderr"), report);
  EXPECT_FALSE(dir.Exists("check"));
}

// More domains than processes is a card error on every process.
TEST(ProgramMpi, MoreDomainsThanProcessesIsACardError) {
  RunDirectory dir;
  dir.Write("input", input_with("0 0 0 1 0 0 0 0 0\n", "0 0 3 0 0 0 0 0 0\n"));
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_EQ(result.exitCode, 1);
  const std::string message =
      "\n Line 16 of file input, card \"* INPUT_MESH_FILE * "
      "UNIT * NO_MESH * MESHLESS * METIS* REFINE * NX * NY *NZ *\": 0 0 3 0 0 0 0 0 0\n NO_MESH "
      "3 is more than the 2 processes of the run (one process per domain)\n Job stops.\n";
  // Every process stops at the card and the first to end the job aborts the others, so
  // that one's "stderr" holds the message (the launcher may drop its terminal lines),
  // naming the process whose copy of the input it read.
  EXPECT_NE((dir.Read("stderr") + dir.Read("stderr", 1))
                .find("Error in card No.14 in file input of process "),
            std::string::npos)
      << result.err;
  for (int p = 0; p < 2; ++p) {
    const std::string own = dir.Read("stderr", p);
    if (own.empty()) continue;
    EXPECT_EQ(own, "Error in card No.14 in file input of process " + std::to_string(p) + message);
  }
}

TEST(Program, ValueOptionWithoutValueStops) {
  RunDirectory dir;
  dir.Write("input", minimal_input);
  const auto result = run_program(dir.Dir(), 1, {"-f"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("-f"), std::string::npos);
}

}  // namespace
