/*
 * Hashes bytes that arrive in pieces, with a result that does not depend on where the pieces were
 * cut. Add feeds 32-byte blocks to four lanes, a word to each, and holds a shorter tail for the
 * next call. Value mixes lanes, length and tail without changing them, so adding may go on.
 */
#include "io/VX_FrameHash.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t prime3 = 0x165667B19E3779F9ull;

// bits must lie in 1 to 63, since a shift by 64 is undefined.
inline uint64_t rotate_left(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline uint64_t lane_step(uint64_t lane, uint64_t word) {
  return rotate_left(lane + word * prime2, 31) * prime1;
}

// The copy permits any alignment; the word follows the machine's byte order.
inline uint64_t load_word(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

void VX_FrameHash::Add(const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  total += n;
  // With 10 bytes pending, adding 30 completes the block with 22 and leaves 8 pending.
  if (pendingCount > 0) {
    const size_t take = std::min(n, sizeof pending - pendingCount);
    std::memcpy(pending + pendingCount, p, take);
    pendingCount += take;
    p += take;
    n -= take;
    if (pendingCount < sizeof pending) return;
    for (int k = 0; k < 4; ++k) lanes[k] = lane_step(lanes[k], load_word(pending + 8 * k));
    pendingCount = 0;
  }
  uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  for (; n >= 32; p += 32, n -= 32) {
    a = lane_step(a, load_word(p));
    b = lane_step(b, load_word(p + 8));
    c = lane_step(c, load_word(p + 16));
    d = lane_step(d, load_word(p + 24));
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
  std::memcpy(pending, p, n);
  pendingCount = n;
}

uint64_t VX_FrameHash::Value() const {
  uint64_t h = rotate_left(lanes[0], 1) + rotate_left(lanes[1], 7) + rotate_left(lanes[2], 12) +
               rotate_left(lanes[3], 18);
  for (const uint64_t lane : lanes) h = (h ^ lane_step(0, lane)) * prime1 + prime3;
  h += total;
  h = fnv1a(h, pending, pendingCount);
  // Multiplication carries differences only upwards; these shifts bring them back to the low bits.
  h ^= h >> 33;
  h *= prime2;
  h ^= h >> 29;
  h *= prime3;
  h ^= h >> 32;
  return h;
}

// Passing a result back as h continues the hash over further bytes.
uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < n; ++k) {
    h ^= bytes[k];
    h *= 1099511628211ull;
  }
  return h;
}
