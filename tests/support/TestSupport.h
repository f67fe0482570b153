#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vxtest {

// Sets an environment variable (null: removes it) for the life of a scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old, had = true;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (had) {
      setenv(name, previous.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name;
  std::string previous;
  bool had = false;
};

std::string read_file(const std::string& path);
// What write prints to the stream it is given (a stream in memory).
std::string printed(const std::function<void(FILE*)>& write);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
// Path of a file in the source tree (for example "examples/input").
std::string source_path(const std::string& relative);

// A fresh temporary folder holding the run directory "<root>/run" and, for runs of
// several processes, its siblings "<root>/run1" ... Everything is removed at the end.
class RunDirectory {
 public:
  RunDirectory();
  ~RunDirectory();
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  const std::string& Root() const { return root; }
  // Run directory of process k (0: "<root>/run", k > 0: "<root>/run<k>").
  std::string Dir(int process = 0) const;
  std::string File(const std::string& name, int process = 0) const {
    return Dir(process) + "/" + name;
  }
  void Write(const std::string& name, const std::string& content, int process = 0) const;
  std::string Read(const std::string& name, int process = 0) const;
  bool Exists(const std::string& name, int process = 0) const;
  // Creates the sibling directories of processes 1..n-1 and copies the listed files of
  // the run directory into each.
  void PrepareSiblings(int processes, const std::vector<std::string>& files) const;

 private:
  std::string root;
};

struct RunResult {
  int exitCode = -1;  // -1: killed after the timeout or ended by a signal
  std::string out;
  std::string err;
};

// Runs the real executable with the arguments in the working directory, under
// mpiexec with the number of processes (processes 0: directly, without mpiexec).
RunResult run_program(const std::string& workingDirectory, int processes,
                      const std::vector<std::string>& arguments, int timeoutSeconds = 120);
// The same with the address space of the started program (and of its launcher) limited
// to addressSpace bytes (0: no limit), for runs that must meet memory running out.
RunResult run_program_within(const std::string& workingDirectory, int processes,
                             const std::vector<std::string>& arguments, long long addressSpace,
                             int timeoutSeconds = 120);
// The same with every file that the started program (and its launcher) writes limited
// to fileSize bytes (ulimit -f), for runs that must meet a write the system refuses.
RunResult run_program_with_file_limit(const std::string& workingDirectory, int processes,
                                      const std::vector<std::string>& arguments,
                                      long long fileSize, int timeoutSeconds = 120);

// Replaces what legitimately varies between runs: dates, CPU-time figures, the host
// name and the given absolute path.
std::string mask(const std::string& text, const std::string& path = "");
// Replaces only the date texts.
std::string mask_dates(const std::string& text);

// The lines of one block ("EVAL": elements, "STRE": nodes) of every step of a Noryx
// result file, in file order: the id and the values of each line.
std::vector<std::pair<int, std::vector<double>>> noryx_block_lines(const std::string& text,
                                                                   const std::string& head);

// text with its first occurrence of what replaced by by; a text without what fails the
// calling test (and comes back unchanged).
std::string replaced(std::string text, const std::string& what, const std::string& by);

// The six values of the line of text (a force table of "output") that begins with
// label, read after the label; empty without such a line.
std::vector<double> table_row(const std::string& text, const std::string& label);

// The current and voltage of one supply in a "Power Sources" table of "output".
struct SupplyLine {
  double current;
  double voltage;
};

// The line of the supply with the given ID in every "Power Sources" table of "output",
// in step order.
std::vector<SupplyLine> supply_lines(const std::string& output, int id = 1);

// How often piece occurs in text (occurrences may overlap).
inline int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Whether text ends with piece (the last line of a log, say).
inline bool ends_with(const std::string& text, const std::string& piece) {
  return text.size() >= piece.size() &&
         text.compare(text.size() - piece.size(), piece.size(), piece) == 0;
}

}  // namespace vxtest
