#pragma once

#include <functional>

// Work files written on other threads while the run goes on. A phase that writes a
// large record of data it will not change for a while hands the writing over here and
// goes on with work that needs neither the data nor the file; before it changes the
// data or touches the file again it waits for the writes. Each job runs on a thread of
// its own, beside the other pending jobs, so a job must be the only one that touches
// its file. Jobs and waits come from one thread, the one that calls MPI; a job calls
// neither MPI nor the stop path, and must not throw. The stop path and the end of the
// run wait for pending writes before they close files, so no file is left half
// written.
void queue_background_write(std::function<void()> job);
// Returns when every queued job has finished; at once when none is pending.
void wait_for_background_writes();
// True while a queued job runs on this thread: a file that a job closes keeps a refused
// write for the main thread rather than stopping the job there (VX_File::Close).
bool in_background_write();
