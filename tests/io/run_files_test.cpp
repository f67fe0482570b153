/*
 * Checks how the files of a run are opened, read, reported on and closed, and how the start-up
 * compares processes. The tests that touch files work in a temporary directory, and the fixture
 * points the global run_directory at it so that files opened by bare name land there. Streams such
 * as stderr_stream and check_stream are globals too, so a test that opens one closes it before
 * reading the file back or ending. The start-up reports are tested without several processes, by
 * passing vectors whose index is the process rank. The last tests hold the date text to the layout
 * of the C library.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_RunFilePath.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_RunFiles.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// Blank lines are kept as empty strings, so an index here is the line's true position in the file.
// The newlines are dropped, which is why a later length check adds 1.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RunFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  // run_directory outlives the fixture, and without the reset later tests would look for files in
  // a directory that belonged to this one.
  void TearDown() override {
    run_directory.clear();
    forget_input_identity();
  }
  vxtest::RunDirectory dir;
};

TEST_F(RunFilesTest, BinaryModesGetTheBinaryLetterAfterTheFirstCharacter) {
  const VX_BinaryFile binary("solutions");
  const VX_TextFile text("check");
  // The letter goes after the first character and not at the end, so w+ becomes wb+ and not w+b. A
  // text file keeps its mode unchanged.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"w", "wb"}, {"r", "rb"}, {"w+", "wb+"}, {"r+", "rb+"}, {"a", "ab"}};
  for (const auto& [mode, expected] : cases) {
    EXPECT_EQ(binary.OpenMode(mode), expected);
    EXPECT_EQ(text.OpenMode(mode), mode);
  }
}

TEST_F(RunFilesTest, OpeningAnOpenFileRewindsAndKeepsItsState) {
  VX_BinaryFile file("solutions");
  EXPECT_EQ(file.State(), 0);
  // Constructing the object does not touch the disk; the file appears with Open.
  EXPECT_FALSE(dir.Exists("solutions"));
  FILE* stream = file.Open("w+");
  EXPECT_EQ(file.State(), 2);
  EXPECT_EQ(file.FullPath(), dir.File("solutions"));
  file.WriteInt(7);
  file.WriteDouble(2.5);
  // Open on a file that is already open ignores the new mode and returns the same stream at its
  // start, so the state stays 2 and the 7 is read first. The repositioning is also what C requires
  // between writing to a stream and reading from it.
  EXPECT_EQ(file.Open("r"), stream);
  EXPECT_EQ(file.State(), 2);
  EXPECT_EQ(file.ReadInt(), 7);
  double x = 0.0;
  file.ReadDoubles(1, &x);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.State(), 0);
  // Closing a file that is already closed is allowed and returns 0 as well.
  EXPECT_EQ(file.Close(), 0);

  // After Close this is a real open, so the mode counts again: state 1 stands for reading, and the
  // written contents are still there.
  file.Open("r");
  EXPECT_EQ(file.State(), 1);
  EXPECT_EQ(file.ReadInt(), 7);
}

TEST_F(RunFilesTest, IndexedDoublesRecord) {
  VX_BinaryFile file("load_vector");
  file.Open("w");
  const double values[2] = {1.5, -3.0};
  file.WriteIndexedDoubles(4, 2, values);
  file.Close();
  const std::string bytes = dir.Read("load_vector");
  // The record is two 4-byte integers, the index 4 and the count 2, followed by two 8-byte doubles
  // without padding: 24 bytes.
  ASSERT_EQ(bytes.size(), 4u + 4u + 16u);
  int32_t head[2];
  std::memcpy(head, bytes.data(), 8);
  EXPECT_EQ(head[0], 4);
  EXPECT_EQ(head[1], 2);
}

TEST_F(RunFilesTest, TextFileOpenResetsTheCardCounter) {
  dir.Write("input", "x\n");
  VX_TextFile file("input");
  // A stale value is planted, so that the 0 below must come from Open and not from the
  // constructor.
  file.cardCount = 5;
  file.Open("r");
  EXPECT_EQ(file.cardCount, 0);
}

TEST_F(RunFilesTest, AFileThatCannotBeOpenedStopsTheJob) {
  stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
  VX_TextFile file("input");
  // The message names the process and the run directory it read the file from.
  const std::string message = "****  process 0 (run directory " + run_directory +
                              "): file input cannot be opened: No such file or directory **** \n";
  // The exception is caught by hand because the message holds a directory path and is compared
  // literally, not as a pattern. The same text has to reach both the exception and stderr_stream.
  try {
    file.Open("r");
    ADD_FAILURE() << "the job did not stop";
  } catch (const VX_JobStop& stop) {
    EXPECT_EQ(stop.code, 1);
    EXPECT_EQ(std::string(stop.what()), message);
  }
  // The stream must be closed before the file is read, or the message could still sit in its
  // buffer.
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  EXPECT_EQ(dir.Read("stderr"), message);
}

TEST_F(RunFilesTest, ADirectoryOpenedForReadingIsReportedAsUnreadable) {
  // On Linux fopen with mode r succeeds on a directory and just the later read fails, so the
  // problem has to be detected at opening.
  std::filesystem::create_directory(dir.File("input"));
  VX_TextFile file("input");
  EXPECT_STOP(file.Open("r"), 1,
              "^\\*\\*\\*\\*  process 0 \\(run directory .*\\): file input cannot be read: it is a "
              "directory \\*\\*\\*\\* \n$");
  EXPECT_EQ(file.State(), 0);
  EXPECT_EQ(input_problem("input"), "file input cannot be read: it is a directory");
  EXPECT_EQ(input_problem("absent"), "file absent cannot be opened: No such file or directory");
  dir.Write("cards", "r9.0 0\n");
  // An empty string means that the file can be read; start_up_report below relies on the same
  // convention.
  EXPECT_EQ(input_problem("cards"), "");
}

TEST_F(RunFilesTest, OneProcessStartsWithStderrAndAReadableInput) {
  dir.Write("input", "r9.0 0\n");
  const StartUpState state = check_start_up("input");
  // check_start_up leaves stderr_stream open in the run directory, so the test has to close it and
  // reset the global.
  ASSERT_NE(stderr_stream, nullptr);
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  EXPECT_TRUE(dir.Exists("stderr"));
  EXPECT_EQ(state.directories, std::vector<std::string>{run_directory});
  EXPECT_EQ(state.inputChecksums, std::vector<uint64_t>{file_checksum(dir.File("input"))});
  EXPECT_EQ(differing_input_warning(state, "input"), "");
}

TEST(StartUpReport, NamesEachFailingProcessByRankAndDirectory) {
  EXPECT_EQ(start_up_report({"file input cannot be opened"}, {"/r/"}),
            "****  process 0 (run directory /r/): file input cannot be opened **** \n");
  // The position in the vector is the rank. Processes 0 and 2 have empty problems and get no line,
  // and the others keep their own numbers 1 and 3.
  EXPECT_EQ(start_up_report({"", "file stderr cannot be created in the run directory /r1/", "",
                             "file input cannot be opened"},
                            {"/r/", "/r1/", "/r2/", "/r3/"}),
            "****  process 1 (run directory /r1/): file stderr cannot be created in the run "
            "directory /r1/ **** \n"
            "****  process 3 (run directory /r3/): file input cannot be opened **** \n");
  EXPECT_EQ(start_up_report({"", ""}, {"/r/", "/r1/"}), "");
}

// Run directories are the same directory when the file system says so: a link to a
// directory, or a path through "..", is that directory; a sibling is not.
TEST_F(RunFilesTest, DirectoriesAreOneWhenDeviceAndInodeAgree) {
  namespace fs = std::filesystem;
  fs::create_directory(dir.Root() + "/other");
  fs::create_directory_symlink(dir.Dir(), dir.Root() + "/link");
  const std::vector<std::string> paths = {dir.Dir() + "/",          dir.Root() + "/other/",
                                          dir.Root() + "/link/",    dir.Root() + "/other/../run/",
                                          dir.Root() + "/missing/", dir.Root() + "/missing2/"};
  std::vector<DirectoryIdentity> identities;
  for (const std::string& path : paths) identities.push_back(directory_identity(path));
  // The expected value is the lowest earlier process with the same directory, or -1. Paths 2 and 3
  // both lead back to path 0, while path 0 itself gets -1 because later processes are not
  // considered. The two missing directories have equal identities of zeros and still must not
  // match.
  const int sharing[] = {-1, -1, 0, 0, -1, -1};  // unreadable directories are never one
  for (size_t k = 0; k < paths.size(); ++k) {
    EXPECT_EQ(process_sharing_directory(identities, static_cast<int>(k)), sharing[k]) << paths[k];
  }
  EXPECT_EQ(identities[4].device, 0u);
  EXPECT_EQ(identities[4].inode, 0u);
}

TEST(StartUpReport, InputsThatDifferFromProcessZerosAreNamed) {
  vxtest::RunDirectory dir;
  dir.Write("a", "r9.0 0\n1 1\n");
  dir.Write("b", "r9.0 0\n1 1\n");
  dir.Write("c", "r9.0 0\n1 2\n");
  const uint64_t a = file_checksum(dir.File("a"));
  EXPECT_EQ(a, file_checksum(dir.File("b")));
  EXPECT_NE(a, file_checksum(dir.File("c")));
  // The FNV-1a value of no bytes and of "a".
  dir.Write("empty", "");
  // With no bytes to mix in, the hash is still its starting value, the FNV offset basis.
  EXPECT_EQ(file_checksum(dir.File("empty")), 14695981039346656037ull);
  dir.Write("letter", "a");
  EXPECT_EQ(file_checksum(dir.File("letter")), 0xaf63dc4c8601ec8cull);

  StartUpState state;
  state.directories = {"/r/", "/r1/", "/r2/", "/r3/"};
  // Process 2 has the checksum of process 0 and is passed over. Processes 1 and 3 differ from it
  // and get one warning each.
  state.inputChecksums = {a, a + 1, a, a + 2};
  EXPECT_EQ(differing_input_warning(state, "input"),
            "**** Warning: the input file input of process 1 (run directory /r1/) differs from "
            "that of process 0 ****\n"
            "**** Warning: the input file input of process 3 (run directory /r3/) differs from "
            "that of process 0 ****\n");
}

TEST_F(RunFilesTest, BannerReportAndLazySlots) {
  open_run_files();
  ASSERT_NE(check_stream, nullptr);
  // The values show that the total is summed before rounding: 3 * 0.04 + 1.26 = 1.38 prints as
  // 1.4, whereas the rounded rows 0.0 and 1.3 would add up to 1.3.
  phase_times[0][0] = 0.04;
  phase_times[1][0] = 0.04;
  phase_times[3][0] = 0.04;
  phase_times[4][0] = 1.26;
  // Emptying the slot by hand makes close_run_files meet a null pointer, which it has to pass
  // over.
  delete ffile_input;
  ffile_input = nullptr;
  close_run_files();
  EXPECT_EQ(check_stream, nullptr);
  EXPECT_EQ(ffile_check, nullptr);

  const std::string output = dir.Read("output");
  const auto lines = lines_of(output);
  // An assertion and not an expectation, because the lines are indexed up to 23 below.
  ASSERT_GT(lines.size(), 25u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " Last Coding 2015/03/02 enable A-phi for Windows and Linux");
  EXPECT_EQ(lines[4], "    *Vorix Field Vorix Field Vorix Field Vorix Field Vorix Field Vorix Field Vorix Field * ");
  // Title, side, ten letter rows, side, title, side, message, closing and blank line.
  for (size_t i = 4; i <= 21; ++i) EXPECT_EQ(lines[i].size() + 1, 92u) << i;
  // Four blanks, 86 stars and one blank give 91 characters, which with the newline is the width of
  // 92 checked above.
  EXPECT_EQ(lines[20], "    " + std::string(86, '*') + " ");
  EXPECT_EQ(lines[22], "                        VORIX r4.2.2 DOUBLE  June 12, 2014                                           ");
  EXPECT_EQ(vxtest::mask_dates(lines[23]), "  VORIX has started at <DATE>");

  const std::string stars(97, '*');
  const std::string blank = "*" + std::string(95, ' ') + "*";
  const std::string expectedEnd =
      "\n\n" + stars + "\n" +
      "*                      Used region                                    0 byte :                     *\n" +
      blank + "\n" + stars + "\n" + blank + "\n" +
      "*                     CPU Times                               second                            *\n"
      "*                      TOTAL                                   1.4 :        0.0                 *\n"
      "*                      Input, Pre-processing                   0.0 :        0.0                 *\n"
      "*                      Matrix making                           0.0 :        0.0                 *\n"
      "*                      Pre-conditioning                        0.0 :        0.0                 *\n"
      "*                      Equation solving                        0.0 :        0.0                 *\n"
      "*                      Post-processing                         1.3 :        0.0                 *\n" +
      blank + "\n" + stars + "\n\n" +
      "                               **********  Start Time  **********\n\n"
      "                                   <DATE>\n\n"
      "                               **********  End  Time  **********\n\n"
      "                                   <DATE>\n";
  ASSERT_GE(output.size(), expectedEnd.size());
  // The first of the three newlines ends the line before the report, and the + 1 skips it, so the
  // tail starts with the two that expectedEnd begins with. If the text is not found, npos + 1
  // wraps to 0 and the whole output is compared, which fails visibly.
  const std::string tail = vxtest::mask_dates(output.substr(output.find("\n\n\n" + stars) + 1));
  EXPECT_EQ(tail, expectedEnd);

  // Only the files opened at start-up exist; the other slots left no file.
  EXPECT_TRUE(dir.Exists("output"));
  EXPECT_TRUE(dir.Exists("check"));
  for (const char* name : {"current", "solutions", "mesh_data", "history", "input"}) {
    EXPECT_FALSE(dir.Exists(name)) << name;
  }
  // The times are global and would otherwise add to the totals of a later test.
  for (auto& phase : phase_times) phase[0] = phase[1] = 0.0;
}

TEST(DateText, HasTheFixedLayout) {
  // Room for 24 characters of date, the newline and the terminating null.
  char text[26];
  date_text(text);
  ASSERT_EQ(std::strlen(text), 25u);
  EXPECT_EQ(text[24], '\n');
  EXPECT_EQ(vxtest::mask(text), "<DATE>\n");
}

TEST(DateText, PadsTheDayWithABlankAsTheStandardDateTextDoes) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* text;
  };
  const Case cases[] = {
      {2026, 12, 4, 9, 5, 3, "Fri Dec  4 09:05:03 2026\n"},
      {2026, 1, 31, 23, 59, 59, "Sat Jan 31 23:59:59 2026\n"},
      {2000, 2, 29, 0, 0, 0, "Tue Feb 29 00:00:00 2000\n"},
  };
  for (const Case& c : cases) {
    std::tm time{};
    time.tm_year = c.year - 1900;
    time.tm_mon = c.month - 1;
    time.tm_mday = c.day;
    time.tm_hour = c.hour;
    time.tm_min = c.minute;
    time.tm_sec = c.second;
    // A negative value lets mktime decide whether daylight saving time applies, so the result does
    // not depend on a guess about the local zone.
    time.tm_isdst = -1;
    // Called for its side effect: it fills in tm_wday, without which the text would name the wrong
    // weekday. For 4 December 2026 it finds Friday.
    std::mktime(&time);
    char text[26];
    format_date(time, text);
    EXPECT_STREQ(text, c.text);
    // mktime and ctime_r both work in local time, so the round trip gives the same clock time in
    // whatever zone the test runs.
    std::time_t seconds = std::mktime(&time);
    char standard[26];
    ASSERT_NE(ctime_r(&seconds, standard), nullptr);
    EXPECT_STREQ(text, standard);
  }
}

}  // namespace
