/*
 * Both temperature-data steps stop the run as soon as they are called.
 */
#include "analysis/VX_PendingServices.h"

namespace pending {

void link_temperature_data() { stop("link_temperature_data"); }

void set_temperature_data() { stop("set_temperature_data"); }

}  // namespace pending
