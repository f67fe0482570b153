#pragma once

#include <algorithm>
#include <cstddef>

#include "basic/VX_Check.h"
#include "basic/VX_Scratch.h"

// Positions of entries grouped by a bucket number, found by one counting pass: count
// every entry's bucket, then place the entries in the same order; each bucket's
// entries then lie together, in buckets of ascending number, in the order placed.
// The counts live in the scratch pool given.
class VX_CountingBuckets {
 public:
  VX_CountingBuckets(ScratchPool& pool, size_t buckets)
      : count(buckets), end(pool.AllocateInts(buckets)) {
    VX_CHECK(end != nullptr);
    std::fill(end, end + buckets, 0);
  }

  void Count(size_t bucket) { ++end[bucket]; }
  // Turns the counts into the start positions; call once, after the last Count.
  void StartPlacing() {
    int position = 0;
    for (size_t b = 0; b < count; ++b) {
      const int size = end[b];
      end[b] = position;
      position += size;
    }
  }
  // The position of the next entry of the bucket.
  int Place(size_t bucket) { return end[bucket]++; }
  // Calls visit(bucket, first, last) for every bucket once all entries are placed.
  template <class Visit>
  void ForEach(Visit visit) const {
    int first = 0;
    for (size_t b = 0; b < count; ++b) {
      visit(b, first, end[b]);
      first = end[b];
    }
  }

 private:
  size_t count;
  int* end;
};

// Sorts one bucket [first, last) stably by `before`. Buckets mostly hold a few dozen
// entries: insertion sort, without the buffer a library stable sort would take.
template <class Entry, class Before>
void sort_bucket(Entry* first, Entry* last, Before before) {
  if (last - first > 32) {
    std::stable_sort(first, last, before);
    return;
  }
  for (Entry* i = first + 1; i < last; ++i) {
    const Entry r = *i;
    Entry* j = i;
    for (; j > first && before(r, j[-1]); --j) *j = j[-1];
    *j = r;
  }
}
