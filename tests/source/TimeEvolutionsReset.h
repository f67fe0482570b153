#pragma once

#include "source/core/VX_TimeEvolutions.h"

namespace vxtest {

// Deletes the time functions a test read and empties the run's list, so the next read
// starts afresh. A shorter count alone would leave the entries to be overwritten, and
// lost, by the next read's appends.
inline void reset_time_evolutions() {
  time_evolutions.SetCount(time_evolutions.Capacity());
  for (int i = 0; i < time_evolutions.Count(); ++i) {
    delete time_evolutions[i];
    time_evolutions[i] = nullptr;
  }
  time_evolutions.SetCount(0);
}

}  // namespace vxtest
