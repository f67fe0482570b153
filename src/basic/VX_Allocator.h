#pragma once

// Named allocator set-up and its allocation trace "alloc_out".

// Installs the allocator entries; with pool_megabytes > 0 all tracked blocks come
// from one pool of that many million bytes. Opens the allocation trace.
void set_up_allocator(int pool_megabytes);
// Closes the allocation trace and releases its file object (safe to call twice).
void close_allocation_trace();
// Peak of tracked memory in bytes, for the end-of-run report.
long long used_region_peak();
