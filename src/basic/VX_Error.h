#pragma once

#include <cstdio>
#include <string>

// The process's "stderr" run file; receives every fatal message. Null until the
// error log is opened (unit tests), in which case error_log() is standard error.
extern FILE* stderr_stream;
FILE* error_log();

// The stream of the "check" run file while it is open, null otherwise. Kept by the
// run-file table so that the stop path and low-level code can write to "check".
extern FILE* check_stream;

// Closes the input and "check" run files when their slots hold an object; installed by
// the run object (analysis/wiring) for its life, null outside a run. Called first by
// every job stop: a stop comes from any layer at any moment, also from code that holds
// no object of the run, so the run files' close stays one process-wide hook.
extern void (*close_input_and_check_files)();

// Writes a warning (it carries its own line end) to standard error, "stderr" and
// "check", those of them that are open, and flushes each: a warning the user must see
// whether they read the terminal or the run files.
void warn_everywhere(const char* message);

// Where a stop message is written. Every stop message goes to standard error and to
// "stderr"; messages that the run's rules also put in "check" say so.
enum class StopLog { errors, errors_and_check };

// The one way a job ends early. Writes the message (it carries its own line end; an
// empty message writes nothing) to standard error, "stderr" and, when asked, "check",
// then hands the code and message to the installed stop handler. Without a handler,
// or when the handler returns, it closes the input, "check" and allocation-trace
// files, removes the pending files (VX_PendingFile.h) and ends the process with the
// code (MPI_Abort when several processes run). With several processes, process 0
// writes to standard error at once and the others only when they stop alone: a
// stopping process first waits a moment for the others, and when every process stops
// (a card error in the input each reads) all have written their files before the abort
// and the terminal shows the message once.
[[noreturn]] void stop_run(int code, StopLog log, const std::string& message);
// The same with a printf-style message.
[[noreturn]] void stop_runf(int code, StopLog log, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Collective: every process calls it, and the job ends on all of them together with
// the code, without an abort, so the launcher passes on every line written before.
// When some process has not called it within the moment that stop_run waits, the
// others end the job by the abort as stop_run does.
// Every process writes the message to its own "stderr" (and "check" when the log says
// so); process 0 alone writes it to standard error, so it shows once on the terminal.
// With one process, or with a stop handler installed, it is stop_run.
[[noreturn]] void stop_run_together(int code, StopLog log, const std::string& message);

// Called by stop_run after the message is written and before the process ends. Unit
// tests install one that throws, so a stop is checked in-process. Returns the handler
// it replaces; null restores the plain ending.
using StopHandler = void (*)(int code, const std::string& message);
StopHandler set_stop_handler(StopHandler handler);

// Ends the job with the code and no message of its own.
[[noreturn]] void stop_job(int code);
// Collective: every process ends with the code together, once each has written its
// own messages, with MPI finalised rather than aborted (the start-up check, whose
// failure every process knows). The installed stop handler sees the code first.
[[noreturn]] void stop_all_processes(int code);
// Ends the job with the code, writing the message to the error logs.
[[noreturn]] void error_stop(int code, const char* message);

// A tagged, numbered report, formatted by the reporting code into `message`.
class VX_Warning {
 public:
  VX_Warning(int code, const char* tag) : code(code), tag(tag) { message[0] = '\0'; }
  virtual ~VX_Warning() = default;
  // Writes "** Warning:%s-%d ** %s" to "stderr" and/or "check"; the message carries
  // its own line end. The third flag has no effect.
  void Warn(bool toStderr, bool toCheck, bool unused = false) const;
  // Raises the report as an error; a plain warning cannot be raised.
  virtual void Raise() const;

  int code;
  const char* tag;
  char message[1000];
};

class VX_Error : public VX_Warning {
 public:
  using VX_Warning::VX_Warning;
  // Writes "** Error:%s-%d ** %s" to "stderr" and "check" and stops the job with the
  // error number as exit code.
  [[noreturn]] void Raise() const override;
};

class VX_Error_Mesh1 : public VX_Error {
 public:
  VX_Error_Mesh1() : VX_Error(1, "MESH") {}
};

class VX_Error_Mesh4 : public VX_Error {
 public:
  VX_Error_Mesh4() : VX_Error(4, "MESH") {}
};

class VX_Warning_Mesh5 : public VX_Warning {
 public:
  VX_Warning_Mesh5() : VX_Warning(5, "MESH") {}
};
