#include "basic/VX_OutOfMemory.h"

#include <memory>
#include <new>

#include "basic/VX_Error.h"

namespace {

const char* current_activity = "starting the run";
std::string (*current_detail)() = nullptr;
// Given back when memory runs out, so that the message and the stop path can allocate.
std::unique_ptr<char[]> reserve;

void out_of_memory() {
  reserve.reset();
  // A second failure while the stop runs ends the process as the run-time would.
  std::set_new_handler(nullptr);
  stop_run(1, StopLog::errors_and_check, out_of_memory_message());
}

}  // namespace

void install_out_of_memory_stop() {
  reserve = std::make_unique<char[]>(1 << 20);
  std::set_new_handler(&out_of_memory);
}

void set_memory_activity(const char* activity, std::string (*detail)()) {
  current_activity = activity;
  current_detail = detail;
}

void release_memory_reserve() { reserve.reset(); }

void stop_out_of_memory(const char* what, size_t bytes) {
  reserve.reset();
  std::set_new_handler(nullptr);
  stop_run(1, StopLog::errors_and_check, out_of_memory_message(what, bytes));
}

std::string out_of_memory_message(const char* what, size_t bytes) {
  std::string message = std::string("**** Memory ran out while ") + current_activity;
  if (current_detail) message += current_detail();
  if (what) message += std::string(" (") + what + ", " + std::to_string(bytes) + " bytes)";
  return message + ". Job stops. ****\n";
}
