/*
 * Sorts fixed-width records in place by heap sort, moving them as raw bytes, so they must be
 * trivially copyable. Both overloads pass their comparison to one template, which builds a
 * max-heap and then moves its root behind the shrinking heap until one record is left.
 */
#include "basic/VX_Sort.h"

#include <cstring>

#include "basic/VX_Array.h"

namespace {

template <class Compare>
void heap_sort_with(void* base, size_t count, size_t width, const Compare& compare) {
  if (count < 2) return;
  unsigned char local[64];
  // Holds the record being placed while larger children move up over its slot.
  unsigned char* work = width <= sizeof local ? local : static_cast<unsigned char*>(untracked_malloc(width));
  VX_CHECK(work != nullptr);
  unsigned char* a = static_cast<unsigned char*>(base);
  auto at = [a, width](size_t i) { return a + i * width; };

  size_t k = count / 2;
  size_t last = count - 1;
  for (;;) {
    // While k > 0 the heap is being built from the last parent down: 5 records give k = 2, so
    // records 1 and 0 are sifted.
    if (k > 0) {
      --k;
      std::memcpy(work, at(k), width);
    } else {
      std::memcpy(work, at(last), width);
      std::memcpy(at(last), at(0), width);
      --last;
      if (last == 0) {
        std::memcpy(at(0), work, width);
        break;
      }
    }
    size_t i = k;
    size_t j = 2 * i + 1;
    while (j <= last) {
      if (j < last && compare(at(j), at(j + 1)) < 0) ++j;
      if (compare(work, at(j)) < 0) {
        std::memcpy(at(i), at(j), width);
        i = j;
        j = 2 * j + 1;
      } else {
        break;
      }
    }
    std::memcpy(at(i), work, width);
  }
  if (work != local) untracked_free(work);
}

}  // namespace

void heap_sort(void* base, size_t count, size_t width, int (*compare)(const void*, const void*)) {
  heap_sort_with(base, count, width, compare);
}

void heap_sort(void* base, size_t count, size_t width, VX_RecordCompare compare) {
  heap_sort_with(base, count, width, compare);
}
