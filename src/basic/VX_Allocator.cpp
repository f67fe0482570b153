#include "basic/VX_Allocator.h"

void set_up_allocator(int) {}

void close_allocation_trace() {}

long long used_region_peak() { return 0; }
