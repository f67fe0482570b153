#include "basic/VX_LargeBlocks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "basic/VX_Array.h"

namespace {

constexpr size_t MB = size_t(1) << 20;

unsigned char pattern(size_t i) { return static_cast<unsigned char>(i * 7 + 3); }

void fill(void* block, size_t bytes) {
  auto* b = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) b[i] = pattern(i);
}

// The first position where the block departs from the pattern; bytes when none.
size_t first_difference(const void* block, size_t bytes) {
  const auto* b = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (b[i] != pattern(i)) return i;
  }
  return bytes;
}

}  // namespace

// Each step resizes the block and checks that the contents kept up to the lesser size
// survive, whichever side of the threshold the old and the new size lie.
TEST(LargeBlocks, ResizingKeepsTheContentsAcrossTheThreshold) {
  const struct {
    size_t bytes;
    bool large;
  } steps[] = {
      {1000, false},              // run-time heap
      {3 * MB, true},             // moves into a large block
      {3 * MB + 100, true},       // within the mapping
      {9 * MB, true},             // grows in place or moves
      {40 * MB + 1, true},        // grows again
      {5 * MB, true},             // shrinks in place
      {100, true},                // stays a large block
      {64 * MB, true},
  };
  void* block = nullptr;
  size_t held = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.bytes);
    block = heap_reallocate(block, step.bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(is_large_block(block), step.large);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    const size_t kept = std::min(held, step.bytes);
    EXPECT_EQ(first_difference(block, kept), kept);
    if (step.large) {
      EXPECT_GE(large_block_capacity(block), step.bytes);
    }
    fill(block, step.bytes);
    held = step.bytes;
  }
  EXPECT_EQ(heap_reallocate(block, 0), nullptr);
  EXPECT_FALSE(is_large_block(block));
}

TEST(LargeBlocks, FreshBlocksAreZeroed) {
  auto* a = static_cast<unsigned char*>(heap_allocate_zeroed(3, MB));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(is_large_block(a));
  EXPECT_TRUE(std::all_of(a, a + 3 * MB, [](unsigned char c) { return c == 0; }));
  // A released block's memory serves the next request, cleared again.
  fill(a, 3 * MB);
  heap_release(a);
  auto* b = static_cast<unsigned char*>(heap_allocate_zeroed(3 * MB - 5, 1));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(std::all_of(b, b + 3 * MB - 5, [](unsigned char c) { return c == 0; }));
  fill(b, 3 * MB - 5);
  heap_release(b);
  // The same sizes as calloc for the small and the impossible requests.
  void* empty = heap_allocate_zeroed(5, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_FALSE(is_large_block(empty));
  heap_release(empty);
  EXPECT_EQ(heap_allocate_zeroed(SIZE_MAX / 2, 3), nullptr);
  EXPECT_EQ(heap_allocate(0), nullptr);
}

// A request of up to twice a released block may reuse its mapping grown in place:
// the reused part held the old contents, so a zeroed request must still read zeros
// throughout, and the block must hold the whole request. Two blocks taken one after
// the other usually lie next to each other, the later one below: released, the later
// one can grow into the space of the earlier.
TEST(LargeBlocks, ARequestServedByAGrownMappingIsZeroedThroughout) {
  for (const size_t released : {12 * MB, 40 * MB}) {
    SCOPED_TRACE(released);
    void* earlier = heap_allocate(released);
    void* later = heap_allocate(released);
    ASSERT_TRUE(earlier && later);
    fill(earlier, released);
    fill(later, released);
    heap_release(later);
    heap_release(earlier);
    const size_t bytes = released + released / 2 + 12345;
    auto* grown = static_cast<unsigned char*>(heap_allocate_zeroed(bytes, 1));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(is_large_block(grown));
    EXPECT_GE(large_block_capacity(grown), bytes);
    EXPECT_TRUE(std::all_of(grown, grown + bytes, [](unsigned char c) { return c == 0; }));
    fill(grown, bytes);
    heap_release(grown);
  }
}

// Smaller requests are carved one after the other from the start of a larger released
// block, so they reuse its touched memory rather than fresh pages: each must read zeros
// where the old block held values, and released again the pieces rejoin the rest, so
// that a request of the whole size gets the whole mapping back. The first request is
// larger than any mapping kept by the tests before, so the released block is then the
// only kept mapping.
TEST(LargeBlocks, SmallerRequestsAreCarvedFromAReleasedBlockAndRejoinIt) {
  const size_t whole = 300 * MB;
  auto* block = static_cast<unsigned char*>(heap_allocate(whole));
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(is_large_block(block));
  fill(block, 24 * MB);
  heap_release(block);

  auto* first = static_cast<unsigned char*>(heap_allocate_zeroed(6 * MB, 1));
  auto* second = static_cast<unsigned char*>(heap_allocate_zeroed(10 * MB + 1, 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first, block);
  // The first block's mapping ends on the next 2 MB boundary past its 6 MB of data.
  EXPECT_EQ(second, block + 8 * MB);
  EXPECT_TRUE(std::all_of(first, first + 6 * MB, [](unsigned char c) { return c == 0; }));
  EXPECT_TRUE(std::all_of(second, second + 10 * MB + 1, [](unsigned char c) { return c == 0; }));
  fill(second, 10 * MB + 1);
  heap_release(first);
  heap_release(second);

  auto* again = static_cast<unsigned char*>(heap_allocate(whole));
  EXPECT_EQ(again, block);
  EXPECT_GE(large_block_capacity(again), whole);
  heap_release(again);
}

// Releases in a scrambled order: the table must keep finding every live block (the
// probe runs shift back when a member leaves) and forget every released one.
TEST(LargeBlocks, TheTableTracksManyLiveBlocks) {
  std::vector<void*> blocks;
  for (int k = 0; k < 300; ++k) {
    void* block = large_block_allocate(large_block_threshold);
    ASSERT_NE(block, nullptr);
    blocks.push_back(block);
  }
  std::mt19937 random(17);
  std::shuffle(blocks.begin(), blocks.end(), random);
  for (size_t k = 0; k < blocks.size(); ++k) {
    ASSERT_TRUE(large_block_release(blocks[k]));
    EXPECT_FALSE(is_large_block(blocks[k]));
    for (size_t j = k + 1; j < blocks.size(); j += 7) ASSERT_TRUE(is_large_block(blocks[j])) << k;
  }
  EXPECT_FALSE(large_block_release(blocks[0]));
}

TEST(LargeBlocks, HeapBlocksAreNotLargeBlocks) {
  void* small = std::malloc(64);
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(is_large_block(small));
  EXPECT_FALSE(large_block_release(small));
  std::free(small);
  EXPECT_FALSE(is_large_block(nullptr));
  heap_release(nullptr);
}

// Arrays grow and shrink through the untracked heap, so large arrays live in large
// blocks and keep their elements.
TEST(LargeBlocks, LargeArraysKeepTheirElements) {
  ON_ClassArray<int> a;
  const int n = 3 * static_cast<int>(MB);
  for (int i = 0; i < n; ++i) a.Append(i);
  EXPECT_TRUE(is_large_block(a.Array()));
  a.SetCapacity(1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a[i], i);
  a.SetCapacity(n);
  EXPECT_EQ(a[n - 1], 0);
}

// Populating maps in every page of the block (so the first writes fault nothing) and
// changes no contents: written pages keep their bytes, unwritten ones read zero.
TEST(LargeBlocks, PopulatingMapsEveryPageAndKeepsTheContents) {
  // Larger than twice any block the other tests release, so the mapping is fresh.
  const size_t bytes = 96 * MB + 123;
  auto* block = static_cast<unsigned char*>(heap_allocate_zeroed(bytes, 1));
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(is_large_block(block));
  fill(block, MB);
  large_block_populate(block);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) / page * page;
  const size_t span = reinterpret_cast<uintptr_t>(block) + bytes - start;
  std::vector<unsigned char> resident((span + page - 1) / page);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(start), span, resident.data()), 0);
  const auto missing = std::count_if(resident.begin(), resident.end(),
                                     [](unsigned char r) { return (r & 1) == 0; });
#ifdef MADV_POPULATE_WRITE
  EXPECT_EQ(missing, 0);
#else
  (void)missing;
#endif
  EXPECT_EQ(first_difference(block, MB), MB);
  EXPECT_TRUE(std::all_of(block + MB, block + bytes, [](unsigned char c) { return c == 0; }));
  heap_release(block);
  // Any other pointer is left alone.
  int small = 5;
  large_block_populate(&small);
  large_block_populate(nullptr);
  EXPECT_EQ(small, 5);
  EXPECT_EQ(large_block_capacity(&small), 0u);
  EXPECT_EQ(large_block_capacity(nullptr), 0u);
}
