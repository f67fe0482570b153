#include "basic/VX_StopWatch.h"

#include <ctime>

double phase_times[5][2] = {};

namespace {
double previous_lap = 0.0;
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void phase_lap(double& utime, double& stime) {
  const double t = cpu_seconds();
  utime = t - previous_lap;
  stime = 0.0;
  previous_lap = t;
}
