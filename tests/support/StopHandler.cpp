/*
 * Makes a job stop throw an exception carrying its code and message, and offers regex search.
 */
#include <regex>

#include "basic/VX_Error.h"
#include "support/JobStop.h"

namespace vxtest {

namespace {
[[noreturn]] void throw_job_stop(int code, const std::string& message) {
  throw VX_JobStop(code, message);
}
}  // namespace

void install_throwing_stop_handler() { set_stop_handler(throw_job_stop); }

// Matches anywhere in the text; a malformed pattern throws std::regex_error.
bool contains_match(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern, std::regex::extended));
}

}  // namespace vxtest
