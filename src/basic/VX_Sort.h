#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Heap sort of count elements of width bytes in place.
void heap_sort(void* base, size_t count, size_t width, int (*compare)(const void*, const void*));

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
