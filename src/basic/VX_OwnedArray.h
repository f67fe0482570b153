#pragma once

#include <cstddef>
#include <utility>

#include "basic/VX_Allocator.h"

// The name under which a block is released, where the allocation trace shows it under
// another name than the one it was taken with.
struct VX_ReleasedAs {
  const char* name;
};

// A block of count zeroed values of a trivially copyable T taken from the named
// allocator and released under the same name, so the allocation trace shows the same
// names as hand-written named_calloc/named_free pairs. Move-only: exactly one holder
// releases the block. The name must be a literal (it is not copied).
template <class T>
class VX_OwnedArray {
 public:
  explicit VX_OwnedArray(const char* name) : name(name), releaseName(name) {}
  VX_OwnedArray(const char* name, VX_ReleasedAs released)
      : name(name), releaseName(released.name) {}
  VX_OwnedArray(size_t count, const char* name) : name(name), releaseName(name) { Allocate(count); }
  ~VX_OwnedArray() { Release(); }
  VX_OwnedArray(VX_OwnedArray&& other) noexcept
      : data(std::exchange(other.data, nullptr)),
        count(std::exchange(other.count, 0)),
        name(other.name),
        releaseName(other.releaseName) {}
  VX_OwnedArray& operator=(VX_OwnedArray&& other) noexcept {
    if (this != &other) {
      Release();
      data = std::exchange(other.data, nullptr);
      count = std::exchange(other.count, 0);
      name = other.name;
      releaseName = other.releaseName;
    }
    return *this;
  }
  VX_OwnedArray(const VX_OwnedArray&) = delete;
  VX_OwnedArray& operator=(const VX_OwnedArray&) = delete;

  // Releases the block held and takes a new one of n zeroed values (none for n = 0).
  void Allocate(size_t n) {
    Release();
    data = static_cast<T*>(named_calloc(n, sizeof(T), name));
    count = data ? n : 0;
  }
  // Releases the block; the array is then empty.
  void Release() {
    named_free(data, releaseName);
    data = nullptr;
    count = 0;
  }

  T* get() const { return data; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T& operator[](size_t i) const { return data[i]; }

 private:
  T* data = nullptr;
  size_t count = 0;
  const char* name;
  const char* releaseName;
};
