#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A borrowed callable compare(a, b) of two records, answering as a compare function
// does: for a comparison that reads more than the two records (a tolerance, say). The
// callable must outlive the sort it is handed to.
class VX_RecordCompare {
 public:
  template <class F>
  explicit VX_RecordCompare(const F& compare) : callable(&compare), call(&Call<F>) {}
  int operator()(const void* a, const void* b) const { return call(callable, a, b); }

 private:
  template <class F>
  static int Call(const void* callable, const void* a, const void* b) {
    return (*static_cast<const F*>(callable))(a, b);
  }
  const void* callable;
  int (*call)(const void*, const void*, const void*);
};

// Heap sort of count elements of width bytes in place.
void heap_sort(void* base, size_t count, size_t width, int (*compare)(const void*, const void*));
// The same sort with a callable compare.
void heap_sort(void* base, size_t count, size_t width, VX_RecordCompare compare);

// Record base and compare function for VX_QuickSort.
struct VX_QuickSortContext {
  const void* base;
  size_t recordSize;
  int (*compare)(const void*, const void*);
};

// Sorts count indices so that the records they select (base + index * recordSize) are
// in ascending order of the compare function. The order of equal records is not kept.
// A null context, or a null record base with a non-zero count, fails a consistency check.
void VX_QuickSort(uint32_t* indices, size_t count, const VX_QuickSortContext* context);
// The same sort of the records at base with a callable compare; a null base with a
// non-zero count fails a consistency check.
void VX_QuickSort(uint32_t* indices, size_t count, const void* base, size_t recordSize,
                  VX_RecordCompare compare);

// Sorts values ascending: runs of up to 32 (the sets and rows of a mesh) by straight
// insertion, which needs no calls, longer ones by std::sort.
template <class T>
void sort_short_run(T* first, T* last) {
  if (last - first > 32) {
    std::sort(first, last);
    return;
  }
  for (T* next = first + 1; next < last; ++next) {
    const T value = *next;
    T* place = next;
    for (; place > first && value < place[-1]; --place) *place = place[-1];
    *place = value;
  }
}
