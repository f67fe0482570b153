#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a 64-bit hash of n bytes, continued from h (start with fnv1a_start).
constexpr uint64_t fnv1a_start = 14695981039346656037ull;
uint64_t fnv1a(uint64_t h, const void* data, size_t n);

// The hash of a framed file's payload (VX_FramedFile.h): 64 bits over four lanes of
// 8-byte words, so it runs at the speed of memory rather than a byte at a time. Fed in
// pieces of any size, it gives the hash of the whole.
class VX_FrameHash {
 public:
  void Add(const void* data, size_t n);
  uint64_t Value() const;

 private:
  uint64_t lanes[4] = {0x9E3779B185EBCA87ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                       0x85EBCA77C2B2AE63ull};
  uint64_t total = 0;
  unsigned char pending[32] = {};
  size_t pendingCount = 0;
};
