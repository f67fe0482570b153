#pragma once

#include <chrono>
#include <cstdint>

// The wall time this process spends in the calls between processes, added up by the
// MPI layer at each call (two clock reads per call, nothing per value sent), so that a
// benchmark can tell how much of a solve went to global sums, neighbour exchanges and
// the waiting inside them. Process-local; never reset: take differences.

// The calls of one kind: how many, their wall seconds, and the bytes they sent and
// received (this process's buffers).
struct VX_CallTime {
  int64_t calls = 0;
  double seconds = 0.0;
  double bytes = 0.0;
};

struct VX_CallTimes {
  VX_CallTime sums;       // gathers of one value (or record) from every process
  VX_CallTime decisions;  // broadcasts of one value from a root
  VX_CallTime barriers;   // pure waiting for the other processes
  VX_CallTime exchanges;  // send-receives with neighbouring processes
  double Seconds() const {
    return sums.seconds + decisions.seconds + barriers.seconds + exchanges.seconds;
  }
};

// The record of this process.
VX_CallTimes& call_times();

// The calls made between two readings, kind by kind (later - earlier).
VX_CallTimes calls_between(const VX_CallTimes& earlier, const VX_CallTimes& later);
// Adds the calls of `add` into `into`, kind by kind.
void add_calls(VX_CallTimes& into, const VX_CallTimes& add);

// Counts one call of a kind, timed from construction to destruction.
class VX_CallClock {
 public:
  VX_CallClock(VX_CallTime& kind, double bytes)
      : kind(kind), bytes(bytes), start(std::chrono::steady_clock::now()) {}
  ~VX_CallClock() {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    ++kind.calls;
    kind.seconds += elapsed.count();
    kind.bytes += bytes;
  }
  VX_CallClock(const VX_CallClock&) = delete;
  VX_CallClock& operator=(const VX_CallClock&) = delete;

 private:
  VX_CallTime& kind;
  double bytes;
  std::chrono::steady_clock::time_point start;
};
