#pragma once

#include <cstddef>
#include <string>

// The run's answer to memory that runs out: a request of operator new that cannot be
// met (a container sized by a count no input should give, a model too large for the
// machine) ends the job through stop_run with code 1 and
// "**** Memory ran out while <activity><detail>. Job stops. ****\n" in "stderr", on the
// terminal and in "check", instead of an uncaught std::bad_alloc. With several processes
// the process that ran out ends the others (the stop path's abort). Installs a small
// reserve that is given back first, so that the message can be written.
void install_out_of_memory_stop();

// What the process is doing, for that message: a phrase such as "reading the input"
// (a string literal: it is kept, not copied), and optionally a function that adds
// where, such as the card being read (called only when memory has run out, after the
// reserve is released).
void set_memory_activity(const char* activity, std::string (*detail)() = nullptr);

// The same stop for a block of untracked memory that the heap refuses: the message
// adds " (<what>, <bytes> bytes)" after the activity.
[[noreturn]] void stop_out_of_memory(const char* what, size_t bytes);

// Gives the reserve back, for a stop on memory that another allocator could not get
// (a growing array), so that the stop path can still write and end MPI.
void release_memory_reserve();

// The message the stop writes for the activity in force (what null: a request of
// operator new, whose size the stop does not know).
std::string out_of_memory_message(const char* what = nullptr, size_t bytes = 0);
