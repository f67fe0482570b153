/*
 * Holds the process's running totals of calls between processes and does arithmetic on readings of
 * them. A caller copies call_times() before and after some work, gets the difference from
 * calls_between, and can sum such differences with add_calls.
 */
#include "basic/VX_CallTimes.h"

namespace {

VX_CallTime difference(const VX_CallTime& earlier, const VX_CallTime& later) {
  return {later.calls - earlier.calls, later.seconds - earlier.seconds,
          later.bytes - earlier.bytes};
}

void add(VX_CallTime& into, const VX_CallTime& more) {
  into.calls += more.calls;
  into.seconds += more.seconds;
  into.bytes += more.bytes;
}

}  // namespace

VX_CallTimes& call_times() {
  static VX_CallTimes times;
  return times;
}

// A kind added to VX_CallTimes needs a line here and in add_calls, or its differences stay zero.
VX_CallTimes calls_between(const VX_CallTimes& earlier, const VX_CallTimes& later) {
  VX_CallTimes d;
  d.sums = difference(earlier.sums, later.sums);
  d.decisions = difference(earlier.decisions, later.decisions);
  d.barriers = difference(earlier.barriers, later.barriers);
  d.exchanges = difference(earlier.exchanges, later.exchanges);
  return d;
}

void add_calls(VX_CallTimes& into, const VX_CallTimes& more) {
  add(into.sums, more.sums);
  add(into.decisions, more.decisions);
  add(into.barriers, more.barriers);
  add(into.exchanges, more.exchanges);
}
