/*
 * Helpers for tests that run the real program and check what it leaves behind. A RunDirectory
 * supplies a scratch folder for the input, and the run_program functions all end in
 * run_program_limited, which forks, captures both output streams in temporary files and enforces a
 * deadline. The remaining functions work on the text that comes back: they mask what varies
 * between runs, or pick numbers out of tables and result blocks for comparison.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace vxtest {

std::string printed(const std::function<void(FILE*)>& write) {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  write(stream);
  // Closing flushes the stream and settles text and size, so neither may be read earlier. The
  // buffer comes from malloc and stays ours to free.
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}

// A file that cannot be opened reads as an empty string, so use file_exists where the difference
// matters.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

bool file_exists(const std::string& path) { return fs::exists(path); }

std::string source_path(const std::string& relative) {
  return std::string(VORIX_SOURCE_DIR) + "/" + relative;
}

RunDirectory::RunDirectory() {
  std::string pattern = (fs::temp_directory_path() / "vxtest-XXXXXX").string();
  // mkdtemp overwrites the X's in place, hence the writable buffer; root takes the finished name,
  // which Dir needs.
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
  root = pattern;
  fs::create_directory(Dir(0));
}

RunDirectory::~RunDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::string RunDirectory::Dir(int process) const {
  return process == 0 ? root + "/run" : root + "/run" + std::to_string(process);
}

void RunDirectory::Write(const std::string& name, const std::string& content, int process) const {
  write_file(File(name, process), content);
}

std::string RunDirectory::Read(const std::string& name, int process) const {
  return read_file(File(name, process));
}

bool RunDirectory::Exists(const std::string& name, int process) const {
  return fs::exists(File(name, process));
}

void RunDirectory::PrepareSiblings(int processes, const std::vector<std::string>& files) const {
  // Process 0 already owns the source directory, so 3 processes fill run1 and run2, and 0 or 1
  // copies nothing. Each listed file must exist there, or copy_file throws.
  for (int k = 1; k < processes; ++k) {
    fs::create_directories(Dir(k));
    for (const auto& name : files) {
      fs::copy_file(File(name), File(name, k), fs::copy_options::overwrite_existing);
    }
  }
}

namespace {

// run_program with the resource limited to `limit` (0: no limit).
RunResult run_program_limited(const std::string& workingDirectory, int processes,
                              const std::vector<std::string>& arguments, int resource,
                              long long limit, int timeoutSeconds) {
  std::vector<std::string> command;
  if (processes > 0) {
    command = {VORIX_MPIEXEC, "-n", std::to_string(processes)};
  }
  command.push_back(VORIX_EXECUTABLE);
  command.insert(command.end(), arguments.begin(), arguments.end());

  // Files rather than pipes take the output: the parent reads only after the child ends, and a
  // full pipe would block a talkative program until the timeout.
  char outPattern[] = "/tmp/vxout-XXXXXX";
  char errPattern[] = "/tmp/vxerr-XXXXXX";
  const int outFd = mkstemp(outPattern);
  const int errFd = mkstemp(errPattern);

  const pid_t child = fork();
  if (child == 0) {
    // The child leads its own process group, so that the timeout can kill the launcher together
    // with the processes it started in that group.
    setpgid(0, 0);
    if (chdir(workingDirectory.c_str()) != 0) _exit(127);
    // Set after the fork, the limit spares the test process; it survives execv and passes on to
    // the processes a launcher starts.
    if (limit > 0) {
      const rlimit bound{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(resource, &bound) != 0) _exit(127);
    }
    dup2(outFd, 1);
    dup2(errFd, 2);
    // argv only points into command, which must stay unchanged until execv; the null pointer ends
    // the list.
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, which would otherwise run or be written twice.
    _exit(127);
  }
  RunResult result;
  int status = 0;
  // A slower build (the sanitizer run) scales every program's time limit.
  int scale = 1;
  // Text that is no number gives 0 from atoi, which max raises to 1; a value of 3 turns 120
  // seconds into 360.
  if (const char* text = std::getenv("VX_TEST_TIME_SCALE")) scale = std::max(1, std::atoi(text));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds) * scale;
  // Polls every 10 ms, because a blocking waitpid could not notice the deadline.
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The negative pid addresses the whole group; the waitpid after it reaps the killed child.
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      result.exitCode = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(outFd);
  close(errFd);
  result.out = read_file(outPattern);
  result.err = read_file(errPattern);
  unlink(outPattern);
  unlink(errPattern);
  return result;
}

}  // namespace

RunResult run_program(const std::string& workingDirectory, int processes,
                      const std::vector<std::string>& arguments, int timeoutSeconds) {
  // Limit 0 skips setrlimit altogether, so the program keeps the limits of the test process.
  return run_program_within(workingDirectory, processes, arguments, 0, timeoutSeconds);
}

RunResult run_program_within(const std::string& workingDirectory, int processes,
                             const std::vector<std::string>& arguments, long long addressSpace,
                             int timeoutSeconds) {
  return run_program_limited(workingDirectory, processes, arguments, RLIMIT_AS, addressSpace,
                             timeoutSeconds);
}

RunResult run_program_with_file_limit(const std::string& workingDirectory, int processes,
                                      const std::vector<std::string>& arguments,
                                      long long fileSize, int timeoutSeconds) {
  return run_program_limited(workingDirectory, processes, arguments, RLIMIT_FSIZE, fileSize,
                             timeoutSeconds);
}

std::string mask_dates(const std::string& text) {
  // The day may start with a blank, as ctime pads single digits. Static, so the pattern is
  // compiled once.
  static const std::regex date(
      R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4})");
  return std::regex_replace(text, date, "<DATE>");
}

std::string mask(const std::string& text, const std::string& path) {
  std::string masked = text;
  if (!path.empty()) {
    // The path goes first, before the patterns below can alter text inside it.
    for (size_t at = masked.find(path); at != std::string::npos; at = masked.find(path, at)) {
      masked.replace(at, path.size(), "<DIR>");
    }
  }
  masked = mask_dates(masked);
  static const std::regex utime(R"(utime  *[0-9.]+  stime  *[0-9.]+)");
  masked = std::regex_replace(masked, utime, "utime <T> stime <T>");
  // The leading blanks belong to the match, so a change in number width leaves no trace: "   12.3
  // :   45.6" and "  112.3 :  45.6" both become " <T> : <T>".
  static const std::regex cpu(R"(( {2,}[0-9]+\.[0-9] : +[0-9]+\.[0-9]))");
  masked = std::regex_replace(masked, cpu, " <T> : <T>");
  static const std::regex host(R"(machine_name = \S*)");
  masked = std::regex_replace(masked, host, "machine_name = <HOST>");
  static const std::regex seconds(R"(([0-9]\.[0-9]{5}e[-+][0-9]{2} +\(sec\)))");
  masked = std::regex_replace(masked, seconds, "<SEC> (sec)");
  return masked;
}

std::string replaced(std::string text, const std::string& what, const std::string& by) {
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  // EXPECT_NE records the failure without ending the test, so npos must still be kept from
  // replace.
  if (at != std::string::npos) text.replace(at, what.size(), by);
  return text;
}

std::vector<std::pair<int, std::vector<double>>> noryx_block_lines(const std::string& text,
                                                                   const std::string& head) {
  std::vector<std::pair<int, std::vector<double>>> lines;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Any of the three keywords ends the current block, and only one starting with head opens a
    // wanted one. With head "EVAL", the line "12 0.5 1.5" after an EVAL line yields id 12 with
    // {0.5, 1.5}; after the next STRE line it is skipped.
    if (line.rfind("STEP", 0) == 0 || line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
      inside = line.rfind(head, 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    if (!inside || !(fields >> id)) continue;
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    lines.emplace_back(id, std::move(values));
  }
  return lines;
}

std::vector<SupplyLine> supply_lines(const std::string& output, int id) {
  std::vector<SupplyLine> lines;
  const std::string head =
      "***  Power Sources   ***************************************************\n"
      "       ID No.         Current            Voltage  \n";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    int lineId = 0;
    SupplyLine line{};
    // All three numbers must parse, so a heading without a complete row beneath it adds nothing.
    if (std::sscanf(output.c_str() + at + head.size(), "%d %lf %lf", &lineId, &line.current,
                    &line.voltage) == 3 &&
        lineId == id) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<double> table_row(const std::string& text, const std::string& label) {
  // The line break ties label to the start of a line, so the same words further along a row do not
  // match.
  const size_t at = text.find("\n" + label);
  if (at == std::string::npos) return {};
  std::istringstream line(text.substr(at + 1 + label.size(), 100));
  // Values start at zero, and those missing from the text stay so: a row that is found always
  // returns six entries.
  std::vector<double> values(6);
  for (double& v : values) line >> v;
  return values;
}

}  // namespace vxtest
