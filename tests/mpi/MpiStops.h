#pragma once

#include <string>

#include "basic/VX_Error.h"
#include "support/JobStop.h"

namespace vxtest {

// While alive, job stops throw VX_JobStop (checked with EXPECT_STOP) instead of
// aborting every process of the MPI test program.
class ThrowingStops {
 public:
  ThrowingStops() : previous(set_stop_handler(&Throw)) {}
  ~ThrowingStops() { set_stop_handler(previous); }
  ThrowingStops(const ThrowingStops&) = delete;
  ThrowingStops& operator=(const ThrowingStops&) = delete;

 private:
  [[noreturn]] static void Throw(int code, const std::string& message) {
    throw VX_JobStop(code, message);
  }
  StopHandler previous;
};

}  // namespace vxtest
