#include "analysis/VX_TimeSteps.h"

TimeSteps* time_steps = nullptr;
TIME_PERIODIC_CORRECTION* time_periodic_correction = nullptr;
