#include "basic/VX_Error.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#include <utility>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_PendingFile.h"
#include "basic/VX_ProcessDirectories.h"

FILE* stderr_stream = nullptr;
FILE* check_stream = nullptr;

void warn_everywhere(const char* message) {
  for (FILE* stream : {stderr, stderr_stream, check_stream}) {
    if (!stream) continue;
    std::fputs(message, stream);
    std::fflush(stream);
  }
}
void (*close_input_and_check_files)() = nullptr;

namespace {
StopHandler stop_handler = nullptr;

void write_to(FILE* stream, const std::string& message) {
  std::fputs(message.c_str(), stream);
  std::fflush(stream);
}
// A stop message to "check" (when the log says so), "stderr" and, when `terminal`,
// standard error, in that order: another process's stop may end this one between two
// writes, and a message seen in "stderr" is then in "check" too.
void write_stop_message(StopLog log, const std::string& message, bool terminal = true) {
  if (message.empty()) return;
  if (log == StopLog::errors_and_check && check_stream) write_to(check_stream, message);
  if (stderr_stream && stderr_stream != stderr) write_to(stderr_stream, message);
  if (terminal) write_to(stderr, message);
}

// Waits until the reader of standard error has taken all that this process wrote to it.
// The launcher of several processes reads their standard error through a pipe and
// forwards it as it reads; an abort ends the forwarding, so a message still in the pipe
// would never reach the terminal. Once the pipe is empty the launcher has the message
// before it hears of the abort. The wait is bounded, as a reader that stopped reading
// must not hold the stop up; standard error that is no pipe or socket needs none.
void wait_until_terminal_took_message() {
  std::fflush(stderr);
  struct stat status {};
  if (fstat(STDERR_FILENO, &status) != 0) return;
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!pipe && !S_ISSOCK(status.st_mode)) return;
  const timespec pause = {0, 1000000};
  for (int polls = 0; polls < 10000; ++polls) {
    int unread = 0;
    if (ioctl(STDERR_FILENO, pipe ? FIONREAD : SIOCOUTQ, &unread) != 0 || unread <= 0) return;
    nanosleep(&pause, nullptr);
  }
}

// How long a stopping process waits for the others to stop as well before it aborts
// them: long enough for processes reading the same input to reach the same card.
constexpr double stop_agreement_seconds = 2.0;

std::vector<std::string> process_directories;

// A stop that this process met alone: the message names the process in its own
// "stderr" and on the terminal, and goes with that line into the "stderr" of every other
// process, which the abort ends before it could say why.
void tell_other_processes(const std::string& message) {
  const int rank = mpi_rank();
  const std::string own =
      static_cast<size_t>(rank) < process_directories.size()
          ? process_directories[static_cast<size_t>(rank)]
          : std::string();
  const std::string alone = "**** Process " + std::to_string(rank) +
                            (own.empty() ? "" : " (run directory " + own + ")") +
                            " stopped the job alone: the message above is its own. ****\n";
  if (stderr_stream && stderr_stream != stderr) write_to(stderr_stream, alone);
  write_to(stderr, alone);
  for (size_t p = 0; p < process_directories.size(); ++p) {
    if (static_cast<int>(p) == rank || process_directories[p].empty() ||
        process_directories[p] == own) {
      continue;
    }
    FILE* other = std::fopen((process_directories[p] + "stderr").c_str(), "a");
    if (!other) continue;
    std::fputs((message + alone).c_str(), other);
    std::fclose(other);
  }
}
}  // namespace

void set_process_run_directories(std::vector<std::string> directories) {
  process_directories = std::move(directories);
}

FILE* error_log() { return stderr_stream ? stderr_stream : stderr; }

StopHandler set_stop_handler(StopHandler handler) {
  StopHandler previous = stop_handler;
  stop_handler = handler;
  return previous;
}

void stop_run(int code, StopLog log, const std::string& message) {
  // With several processes a stop that every process meets (a card error in the input
  // each one reads) is written to every process's files and once to the terminal, by
  // process 0, before the abort; a process that stops alone shows its message itself.
  const bool several = !stop_handler && mpi_size() > 1;
  write_stop_message(log, message, !several || mpi_rank() == 0);
  if (stop_handler) stop_handler(code, message);
  if (close_input_and_check_files) close_input_and_check_files();
  close_allocation_trace();
  remove_pending_files();
  // The abort of any process ends the launcher's forwarding of what each one wrote, so
  // every message reaches the launcher before this process takes part in an abort.
  if (several) wait_until_terminal_took_message();
  if (several && !mpi_all_processes_stopping(stop_agreement_seconds) && !message.empty()) {
    if (mpi_rank() != 0) write_to(stderr, message);
    tell_other_processes(message);
    wait_until_terminal_took_message();
  }
  mpi_end_process(code);
}

void stop_run_together(int code, StopLog log, const std::string& message) {
  if (stop_handler || mpi_size() < 2) stop_run(code, log, mpi_rank() == 0 ? message : "");
  write_stop_message(log, message, mpi_rank() == 0);
  if (close_input_and_check_files) close_input_and_check_files();
  close_allocation_trace();
  remove_pending_files();
  wait_until_terminal_took_message();
  // A stop that every process meets in step may still meet only some of them (a process
  // whose copy of the input differs reads another card): those that wait in vain end the
  // job by the abort, naming the reason themselves, so no process waits for ever.
  if (!mpi_all_processes_stopping(stop_agreement_seconds)) {
    if (!message.empty()) {
      if (mpi_rank() != 0) write_to(stderr, message);
      tell_other_processes(message);
      wait_until_terminal_took_message();
    }
    mpi_end_process(code);
  }
  mpi_end_all_processes(code);
}

void stop_runf(int code, StopLog log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
  va_end(args);
  stop_run(code, log, message);
}

void stop_job(int code) { stop_run(code, StopLog::errors, std::string()); }

void stop_all_processes(int code) {
  if (stop_handler) stop_handler(code, std::string());
  mpi_end_all_processes(code);
}

void error_stop(int code, const char* message) {
  stop_run(code, StopLog::errors, message ? message : "");
}

void vx_check_failed(const char* expression, const char* file, int line) {
  stop_runf(3, StopLog::errors, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
}

void VX_Warning::Warn(bool toStderr, bool toCheck, bool) const {
  if (toStderr) std::fprintf(error_log(), "** Warning:%s-%d ** %s", tag, code, message);
  if (toCheck && check_stream) std::fprintf(check_stream, "** Warning:%s-%d ** %s", tag, code, message);
}

void VX_Warning::Raise() const { VX_UNSUPPORTED(); }

void VX_Error::Raise() const {
  stop_runf(code, StopLog::errors_and_check, "** Error:%s-%d ** %s", tag, code, message);
}
