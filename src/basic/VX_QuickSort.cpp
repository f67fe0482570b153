#include <cstddef>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_Sort.h"

namespace {

// A range of at most this many entries is finished by selection.
constexpr std::ptrdiff_t short_range = 8;
// Enough for any count: the larger part of a split is pushed, the smaller one goes on.
constexpr int stack_size = 62;

template <class RecordCompare>
class IndexOrder {
 public:
  IndexOrder(uint32_t* indices, const void* base, size_t recordSize, const RecordCompare& compare)
      : indices(indices), base(static_cast<const char*>(base)), recordSize(recordSize),
        compare(compare) {}

  // Compares the records selected by the entries at positions x and y.
  int Compare(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return compare(base + indices[x] * recordSize, base + indices[y] * recordSize);
  }
  void Swap(std::ptrdiff_t x, std::ptrdiff_t y) const {
    if (x != y) std::swap(indices[x], indices[y]);
  }

  // Repeated selection: the largest record (the first of equals) goes to the end.
  void SelectionSort(std::ptrdiff_t low, std::ptrdiff_t high) const {
    while (high > low) {
      std::ptrdiff_t largest = low;
      for (std::ptrdiff_t p = low + 1; p <= high; ++p) {
        if (Compare(p, largest) > 0) largest = p;
      }
      Swap(largest, high);
      --high;
    }
  }

 private:
  uint32_t* indices;
  const char* base;
  size_t recordSize;
  const RecordCompare& compare;
};

template <class RecordCompare>
void quick_sort(uint32_t* indices, size_t num, const void* base, size_t recordSize,
                const RecordCompare& compare) {
  VX_CHECK(base != NULL || num == 0);
  if (num < 2) return;

  const IndexOrder<RecordCompare> order(indices, base, recordSize, compare);
  std::ptrdiff_t lowStack[stack_size];
  std::ptrdiff_t highStack[stack_size];
  int pending = 0;
  auto push = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
    VX_CHECK(pending < stack_size);
    lowStack[pending] = from;
    highStack[pending] = to;
    ++pending;
  };
  std::ptrdiff_t low = 0;
  std::ptrdiff_t high = static_cast<std::ptrdiff_t>(num) - 1;

  for (;;) {
    const std::ptrdiff_t size = high - low + 1;
    bool next = false;
    if (size <= short_range) {
      order.SelectionSort(low, high);
    } else {
      // Median of three to position m, and low <= m <= high in record order.
      std::ptrdiff_t m = low + size / 2;
      if (order.Compare(low, m) > 0) order.Swap(low, m);
      if (order.Compare(low, high) > 0) order.Swap(low, high);
      if (order.Compare(m, high) > 0) order.Swap(m, high);

      std::ptrdiff_t u = low;
      std::ptrdiff_t d = high;
      for (;;) {
        if (m > u) {
          do {
            ++u;
          } while (u < m && order.Compare(u, m) <= 0);
        }
        if (m <= u) {
          do {
            ++u;
          } while (u <= high && order.Compare(u, m) <= 0);
        }
        do {
          --d;
        } while (d > m && order.Compare(d, m) > 0);
        if (d < u) break;
        order.Swap(u, d);
        if (m == d) m = u;
      }

      // Skip the entries equal to the partition record: they are in place.
      ++d;
      if (m < d) {
        do {
          --d;
        } while (d > m && order.Compare(d, m) == 0);
      }
      if (m >= d) {
        do {
          --d;
        } while (d > low && order.Compare(d, m) == 0);
      }

      if (d - low >= high - u) {
        if (low < d) push(low, d);
        if (u < high) {
          low = u;
          next = true;
        }
      } else {
        if (u < high) push(u, high);
        if (low < d) {
          high = d;
          next = true;
        }
      }
    }
    if (next) continue;
    if (pending == 0) return;
    --pending;
    low = lowStack[pending];
    high = highStack[pending];
  }
}

}  // namespace

void VX_QuickSort(uint32_t* indices, size_t count, const VX_QuickSortContext* context) {
  VX_CHECK_MSG(context != nullptr, "&context!= NULL");
  quick_sort(indices, count, context->base, context->recordSize, context->compare);
}

void VX_QuickSort(uint32_t* indices, size_t count, const void* base, size_t recordSize,
                  VX_RecordCompare compare) {
  quick_sort(indices, count, base, recordSize, compare);
}
