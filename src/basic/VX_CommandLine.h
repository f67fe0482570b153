#pragma once

#include <string>

// The options of the command line. Options are recognised by their first two
// characters; a value option takes the next argument whatever it looks like; other
// arguments are ignored; a later option wins, except that an "-a" whose value is not
// a positive decimal number leaves an earlier pool size in place.
struct CommandLine {
  int poolMegabytes = 0;      // "-a": pool size in millions of bytes, 0 = run-time heap
  bool directoryGiven = false;
  std::string directory;      // "-d": the run directory of process 0
  bool inputGiven = false;
  std::string inputFile;      // "-f": the input file name
  std::string missingValue;   // the value option given as the last argument, if any
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The run directory of a process from the base directory (the current directory or
// the "-d" value): a trailing "/" is dropped, and process k > 0 appends k.
std::string process_directory(std::string base, int rank);
