/*
 * Checks how argument words become options and how a process directory is named from a base path
 * and a number. The parse helper supplies the program name, so the cases list just the words after
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/VX_CommandLine.h"

namespace {

CommandLine parse(std::vector<const char*> words) {
  words.insert(words.begin(), "vorix");
  return parse_command_line(static_cast<int>(words.size()), words.data());
}

struct PoolCase {
  std::vector<const char*> words;
  int pool;
};

TEST(CommandLine, PoolOptionTakesOnlyPositiveDecimalValues) {
  // A refused value leaves the earlier one in place, so 200 followed by 0 stays 200, and a number
  // too large for int is cut to its maximum. The longer word -alloc acts as -a.
  const std::vector<PoolCase> cases = {
      {{}, 0},
      {{"-a", "200"}, 200},
      {{"-a", "0"}, 0},
      {{"-a", "-5"}, 0},
      {{"-a", "12x"}, 0},
      {{"-a", ""}, 0},
      {{"-a", "200", "-a", "0"}, 200},
      {{"-a", "200", "-a", "abc"}, 200},
      {{"-a", "100", "-a", "300"}, 300},
      {{"-alloc", "64"}, 64},
      {{"-a", "99999999999999999999"}, 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.words).poolMegabytes, c.pool) << (c.words.empty() ? "" : c.words.back());
  }
}

TEST(CommandLine, ValueOptionsTakeTheNextArgumentWhateverItIs) {
  // Here -d takes -f as its directory, so that -f opens no option of its own; -fname then acts as
  // -f and takes "other".
  const CommandLine line = parse({"stray", "-d", "-f", "-m", "-fname", "other", "ignored"});
  EXPECT_TRUE(line.directoryGiven);
  EXPECT_EQ(line.directory, "-f");
  EXPECT_TRUE(line.inputGiven);
  EXPECT_EQ(line.inputFile, "other");
  EXPECT_TRUE(line.missingValue.empty());
}

TEST(CommandLine, LaterOptionWins) {
  const CommandLine line = parse({"-f", "one", "-d", "/a/", "-f", "two", "-d", "/b/"});
  EXPECT_EQ(line.inputFile, "two");
  EXPECT_EQ(line.directory, "/b/");
}

TEST(CommandLine, ValueOptionAsLastArgumentIsReported) {
  for (const char* option : {"-a", "-d", "-f"}) {
    EXPECT_EQ(parse({"-m", option}).missingValue, option);
  }
  EXPECT_TRUE(parse({"-m"}).missingValue.empty());
}

TEST(CommandLine, ProcessDirectoryDropsOnlyATrailingSeparator) {
  // A second argument of 0 appends nothing; other values follow directly, so /work/run/ with 12
  // gives /work/run12.
  EXPECT_EQ(process_directory("/work/E/", 0), "/work/E");
  EXPECT_EQ(process_directory("/work/E/", 2), "/work/E2");
  EXPECT_EQ(process_directory("/work/E", 0), "/work/E");
  EXPECT_EQ(process_directory("/work/E", 3), "/work/E3");
  EXPECT_EQ(process_directory("/work/run/", 12), "/work/run12");
}

}  // namespace
