#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_Sort.h"

class VX_TextFile;

// Untracked heap memory for arrays and scratch buffers (never in the allocation trace).
// untracked_malloc(0) gives null; untracked_realloc(null, n) allocates; untracked_realloc
// (block, 0) releases and gives null.
void* untracked_malloc(size_t bytes);
void* untracked_realloc(void* block, size_t bytes);
void untracked_free(void* block);

// Stops the job when an array of elements of elementSize bytes cannot grow to elements
// entries, so that no data is silently lost: memory ran out (stop_out_of_memory).
[[noreturn]] void array_growth_failed(size_t elementSize, long long elements);

// New capacity of a full array of count elements of elementSize bytes: 4 up to 2
// elements, doubling while the array holds at most 256 MB (or fewer than 8 elements),
// then growing by at most 256 MB (plus 8 elements) a step.
inline long long array_growth_capacity(long long count, size_t elementSize) {
  const long long limit = 268435456LL;
  const long long size = static_cast<long long>(elementSize);
  if (count <= 2) return 4;
  if (count * size <= limit || count < 8) return 2 * count;
  const long long step = 8 + limit / size;
  return count + (count < step ? count : step);
}

// The system's dynamic array: count elements in use out of capacity, contiguous
// untracked storage. Growth doubles small arrays and adds at most about 256 MB per
// step. Every capacity slot holds a constructed element. Trivially copyable elements
// move with realloc (through Realloc) and sort as raw bytes; others are
// move-constructed into new storage and sorted by moves.
template <class T>
class ON_ClassArray {
 public:
  ON_ClassArray() = default;
  explicit ON_ClassArray(int initialCapacity) { SetCapacity(initialCapacity); }
  ON_ClassArray(const ON_ClassArray& other) { *this = other; }
  ON_ClassArray& operator=(const ON_ClassArray& other) {
    if (this == &other) return *this;
    SetCount(0);
    if (capacity < other.count) SetCapacity(other.count);
    for (int i = 0; i < other.count; ++i) elements[i] = other.elements[i];
    count = other.count;
    return *this;
  }
  virtual ~ON_ClassArray() { Release(); }

  // Sorts the elements in place; returns 0 when there is nothing to sort or no compare
  // function, else 1.
  virtual int HeapSort(int (*compare)(const T*, const T*)) {
    if (!elements || count <= 0 || !compare) return 0;
    if (count < 2) return 1;
    if constexpr (relocatable) {
      heap_sort(elements, static_cast<size_t>(count), sizeof(T),
                reinterpret_cast<int (*)(const void*, const void*)>(compare));
    } else {
      HeapSortByMoves(compare);
    }
    return 1;
  }
  virtual int QuickSort(int (*compare)(const T*, const T*)) {
    if (!elements || count <= 0 || !compare) return 0;
    if (count < 2) return 1;
    if constexpr (relocatable) {
      std::qsort(elements, static_cast<size_t>(count), sizeof(T),
                 reinterpret_cast<int (*)(const void*, const void*)>(compare));
    } else {
      std::sort(elements, elements + count,
                [compare](const T& a, const T& b) { return compare(&a, &b) < 0; });
    }
    return 1;
  }
  // Reallocates raw storage; used for trivially copyable elements only.
  virtual T* Realloc(T* storage, int newCapacity) {
    return static_cast<T*>(
        untracked_realloc(storage, static_cast<size_t>(newCapacity) * sizeof(T)));
  }

  int Count() const { return count; }
  int Capacity() const { return capacity; }
  T* Array() { return elements; }
  const T* Array() const { return elements; }
  T& operator[](int i) { return elements[i]; }
  const T& operator[](int i) const { return elements[i]; }
  T& Last() { return elements[count - 1]; }
  const T& Last() const { return elements[count - 1]; }

  // New capacity when count equals capacity (the int range bounds the count).
  int NewCapacity() const {
    if (count == INT_MAX) array_growth_failed(sizeof(T), count + 1LL);
    const long long grown = array_growth_capacity(count, sizeof(T));
    return grown > INT_MAX ? INT_MAX : static_cast<int>(grown);
  }

  void Append(const T& element) {
    if (count == capacity) {
      const std::less<const T*> before;
      if (elements && !before(&element, elements) && before(&element, elements + capacity)) {
        T copy(element);
        SetCapacity(NewCapacity());
        elements[count++] = std::move(copy);
        return;
      }
      SetCapacity(NewCapacity());
    }
    elements[count++] = element;
  }

  // Appends a zeroed (default) element and returns it.
  T& AppendNew() {
    if (count == capacity) SetCapacity(NewCapacity());
    return elements[count++];
  }

  // Reserves at least n slots without changing the count.
  void Reserve(int n) {
    if (n > capacity) SetCapacity(n);
  }

  // Sets the count (0 to capacity); grows the capacity when n exceeds it.
  void SetCount(int n) {
    if (n > capacity) SetCapacity(n);
    count = n < 0 ? 0 : n;
  }

  // Empties the array, keeping its storage.
  void Empty() { count = 0; }

  void SetCapacity(int n) {
    if (n <= 0) {
      Release();
      return;
    }
    if (n == capacity) return;
    if (n > capacity) {
      Grow(n);
    } else {
      if (count > n) count = n;
      Shrink(n);
    }
  }

 protected:
  T* elements = nullptr;
  int count = 0;
  int capacity = 0;

 private:
  static constexpr bool relocatable = std::is_trivially_copyable<T>::value;

  void Release() {
    if (!std::is_trivially_destructible<T>::value) {
      for (int i = capacity - 1; i >= 0; --i) elements[i].~T();
    }
    if (elements) untracked_free(elements);
    elements = nullptr;
    count = 0;
    capacity = 0;
  }

  void ConstructFrom(int from, int to) {
    std::memset(static_cast<void*>(elements + from), 0,
                static_cast<size_t>(to - from) * sizeof(T));
    if (!std::is_trivially_default_constructible<T>::value) {
      for (int i = from; i < to; ++i) new (elements + i) T();
    }
  }

  T* Moved(int newCapacity, int moveCount) {
    T* storage = static_cast<T*>(untracked_malloc(static_cast<size_t>(newCapacity) * sizeof(T)));
    if (!storage) return nullptr;
    for (int i = 0; i < moveCount; ++i) new (storage + i) T(std::move(elements[i]));
    for (int i = capacity - 1; i >= 0; --i) elements[i].~T();
    untracked_free(elements);
    return storage;
  }

  void Grow(int n) {
    T* storage;
    if constexpr (relocatable) {
      storage = Realloc(elements, n);
    } else {
      storage = Moved(n, capacity);
    }
    if (!storage) array_growth_failed(sizeof(T), n);
    elements = storage;
    const int old = capacity;
    capacity = n;
    ConstructFrom(old, n);
  }

  // A failed move to a smaller block keeps the larger one; only n slots stay in use.
  void Shrink(int n) {
    if (!std::is_trivially_destructible<T>::value) {
      for (int i = capacity - 1; i >= n; --i) elements[i].~T();
    }
    capacity = n;
    T* storage;
    if constexpr (relocatable) {
      storage = Realloc(elements, n);
    } else {
      storage = Moved(n, n);
    }
    if (storage) elements = storage;
  }

  // The steps of heap_sort, moving elements instead of copying their bytes.
  void HeapSortByMoves(int (*compare)(const T*, const T*)) {
    T* a = elements;
    size_t k = static_cast<size_t>(count) / 2;
    size_t last = static_cast<size_t>(count) - 1;
    auto siftDown = [a, compare, &last](T work, size_t i) {
      size_t j = 2 * i + 1;
      while (j <= last) {
        if (j < last && compare(&a[j], &a[j + 1]) < 0) ++j;
        if (!(compare(&work, &a[j]) < 0)) break;
        a[i] = std::move(a[j]);
        i = j;
        j = 2 * j + 1;
      }
      a[i] = std::move(work);
    };
    for (;;) {
      if (k > 0) {
        --k;
        siftDown(std::move(a[k]), k);
        continue;
      }
      T work(std::move(a[last]));
      a[last] = std::move(a[0]);
      --last;
      if (last == 0) {
        a[0] = std::move(work);
        return;
      }
      siftDown(std::move(work), 0);
    }
  }
};

// A dynamic array whose elements can be printed to a text run file.
template <class T>
class VX_SimpleArray : public ON_ClassArray<T> {
 public:
  using ON_ClassArray<T>::ON_ClassArray;
  // Element types that print override this; the default is an unsupported operation.
  virtual void Print(VX_TextFile* file) const {
    (void)file;
    VX_UNSUPPORTED();
  }
};

template <class T>
using VX_PtrObject = T*;

// An array of owned pointers: destroying it deletes every non-null pointee.
template <class T>
class VX_PointerArray : public VX_SimpleArray<VX_PtrObject<T>> {
 public:
  VX_PointerArray() = default;
  VX_PointerArray(const VX_PointerArray&) = delete;
  VX_PointerArray& operator=(const VX_PointerArray&) = delete;
  ~VX_PointerArray() override {
    for (int i = this->capacity - 1; i >= 0; --i) {
      delete this->elements[i];
      this->elements[i] = nullptr;
    }
  }
};

// Base of the identified objects (coordinate systems, properties, curves ...).
class VX_IdObject {
 public:
  virtual ~VX_IdObject() = default;
  int id = 0;
};
