/*
 * Reads the options into a CommandLine record and derives each process's run directory from a base
 * path and its rank.
 */
#include "basic/VX_CommandLine.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const bool pool = std::strncmp(argument, "-a", 2) == 0;
    const bool directory = std::strncmp(argument, "-d", 2) == 0;
    const bool input = std::strncmp(argument, "-f", 2) == 0;
    if (!pool && !directory && !input) continue;
    if (i + 1 >= argc) {
      // Only the two option characters are kept, so a final "-data" is recorded as "-d".
      line.missingValue = std::string(argument, 2);
      break;
    }
    const char* value = argv[++i];
    if (pool) {
      if (all_digits(value)) {
        // Digits beyond the int range saturate; the pool request then fails cleanly.
        const size_t digits = std::strlen(value);
        // Twelve digits fit a long long, so strtoll cannot overflow; 3000000000 then becomes
        // INT_MAX on the next line.
        const long long megabytes = digits > 12 ? LLONG_MAX : std::strtoll(value, nullptr, 10);
        if (megabytes != 0) line.poolMegabytes = megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
      }
    } else if (directory) {
      line.directoryGiven = true;
      line.directory = value;
    } else {
      line.inputGiven = true;
      line.inputFile = value;
    }
  }
  return line;
}

std::string process_directory(std::string base, int rank) {
  // One slash is dropped and the rank follows without a separator: "run/" gives "run" for rank 0
  // and "run3" for rank 3.
  if (!base.empty() && base.back() == '/') base.pop_back();
  if (rank > 0) base += std::to_string(rank);
  return base;
}
