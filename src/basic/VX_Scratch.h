#pragma once

#include <cstddef>

// Scratch memory released together at the end of a scope, in untracked memory.

// A local array {count, items}; the holder owns items (allocated with new[]) and
// releases them when it goes out of scope.
template <class T = int>
struct ScratchArray {
  ScratchArray() = default;
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  ~ScratchArray() {
    delete[] items;
    items = nullptr;
  }

  int count = 0;
  T* items = nullptr;
};

// Buffers of any size, all released by ReleaseAll or by the destructor.
class ScratchPool {
 public:
  ScratchPool() = default;
  ScratchPool(const ScratchPool&) = delete;
  ScratchPool& operator=(const ScratchPool&) = delete;
  ~ScratchPool() { ReleaseAll(); }

  // A buffer of the given size, owned by the pool; null for 0 bytes. Memory that runs
  // out stops the job naming the scratch block (stop_out_of_memory).
  void* Allocate(size_t bytes);
  int* AllocateInts(size_t n) { return static_cast<int*>(Allocate(n * sizeof(int))); }
  // Releases every buffer of the pool; the pool stays usable.
  void ReleaseAll();

 private:
  struct Node {
    Node* next;
    void* buffer;
  };
  Node* head = nullptr;
};
