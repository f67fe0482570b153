/*
 * Checks two sorts that reach their data through void pointers and a comparison callback:
 * heap_sort, which rearranges the elements themselves, and VX_QuickSort, which orders an array of
 * indices and leaves the records in place. pattern builds input of a given shape and length, and
 * both sorts run over the same kinds and sizes. quick_sorted supplies the starting indices and the
 * context, so its callers only judge the resulting order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "basic/VX_Sort.h"
#include "support/JobStop.h"

namespace {

int compare_ints(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a);
  const int y = *static_cast<const int*>(b);
  // Comparing instead of returning x - y keeps the sign right for values far apart, whose
  // difference could overflow an int.
  return x < y ? -1 : x > y;
}

// A 100-byte record: a key and a payload derived from it.
struct Wide {
  int key;
  unsigned char payload[96];
};
static_assert(sizeof(Wide) == 100, "wider than the work element on the stack");

// Works because key is the first member of Wide, so a pointer to the record also points to its
// key; a member placed before it would break this.
int compare_wide(const void* a, const void* b) { return compare_ints(a, b); }

std::vector<int> pattern(const char* kind, int n) {
  std::vector<int> values(static_cast<size_t>(n));
  std::mt19937 random(12345u + static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) {
    const std::string k = kind;
    if (k == "random") values[static_cast<size_t>(i)] = static_cast<int>(random() % 1000000);
    if (k == "few") values[static_cast<size_t>(i)] = static_cast<int>(random() % 3);
    if (k == "ascending") values[static_cast<size_t>(i)] = i;
    if (k == "descending") values[static_cast<size_t>(i)] = n - i;
    if (k == "equal") values[static_cast<size_t>(i)] = 5;
    // Rises and then falls: n = 6 gives 0, 1, 2, 3, 2, 1.
    if (k == "organ") values[static_cast<size_t>(i)] = std::min(i, n - i);
  }
  return values;
}

const char* const kinds[] = {"random", "few", "ascending", "descending", "equal", "organ"};
const int sizes[] = {0, 1, 2, 3, 8, 9, 10, 17, 100, 1000, 20000};

TEST(HeapSort, SortsEveryPattern) {
  for (const char* kind : kinds) {
    for (int n : sizes) {
      std::vector<int> values = pattern(kind, n);
      std::vector<int> expected = values;
      std::sort(expected.begin(), expected.end());
      heap_sort(values.data(), values.size(), sizeof(int), compare_ints);
      EXPECT_EQ(values, expected) << kind << " " << n;
    }
  }
}

TEST(HeapSort, WideRecordsUseAHeapWorkElement) {
  std::vector<Wide> records(257);
  for (size_t i = 0; i < records.size(); ++i) {
    // The keys run through 0 to 130 in scattered order (0, 59, 118, 46 and so on) and then repeat,
    // which puts duplicates among the 257 records. Each fits in one byte, so the payload can hold
    // it unchanged.
    records[i].key = static_cast<int>((i * 7919) % 131);
    std::memset(records[i].payload, records[i].key, sizeof records[i].payload);
  }
  heap_sort(records.data(), records.size(), sizeof(Wide), compare_wide);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(records[i - 1].key, records[i].key) << i;
    }
    for (unsigned char byte : records[i].payload) ASSERT_EQ(byte, static_cast<unsigned char>(records[i].key));
  }
}

std::vector<uint32_t> quick_sorted(const std::vector<int>& records) {
  std::vector<uint32_t> indices(records.size());
  std::iota(indices.begin(), indices.end(), 0u);
  const VX_QuickSortContext context = {records.data(), sizeof(int), compare_ints};
  VX_QuickSort(indices.data(), indices.size(), &context);
  return indices;
}

TEST(QuickSort, OrdersIndicesByTheirRecords) {
  const std::vector<uint32_t> order = quick_sorted({5, 3, 9, 3, 1, 7, 2, 8, 6, 4});
  ASSERT_EQ(order.size(), 10u);
  EXPECT_EQ(order[0], 4u);
  EXPECT_EQ(order[1], 6u);
  // Records 1 and 3 both hold 3, and the sort need not keep equal records in input order.
  EXPECT_TRUE((order[2] == 1u && order[3] == 3u) || (order[2] == 3u && order[3] == 1u));
  EXPECT_EQ(std::vector<uint32_t>(order.begin() + 4, order.end()), (std::vector<uint32_t>{9, 0, 8, 5, 7, 2}));
}

TEST(QuickSort, SortsEveryPattern) {
  for (const char* kind : kinds) {
    for (int n : sizes) {
      const std::vector<int> records = pattern(kind, n);
      const std::vector<uint32_t> order = quick_sorted(records);
      std::vector<uint32_t> seen = order;
      std::sort(seen.begin(), seen.end());
      std::vector<uint32_t> all(records.size());
      std::iota(all.begin(), all.end(), 0u);
      // Proves that order is a permutation before it is used to index records; an order check
      // alone would pass if one index were repeated.
      ASSERT_EQ(seen, all) << kind << " " << n;
      for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_LE(records[order[i - 1]], records[order[i]]) << kind << " " << n << " at " << i;
      }
    }
  }
}

TEST(QuickSort, MissingRecordsOrContextFailTheirAssertions) {
  uint32_t indices[3] = {0, 1, 2};
  const VX_QuickSortContext noRecords = {nullptr, sizeof(int), compare_ints};
  EXPECT_CHECK_FAILS(VX_QuickSort(indices, 3, &noRecords),
                     "Assertion failed: base != NULL \\|\\| num == 0, file src/basic/VX_QuickSort");
  EXPECT_CHECK_FAILS(VX_QuickSort(indices, 3, nullptr),
                     "Assertion failed: &context!= NULL, file src/basic/VX_QuickSort");
  // With a count of 0 both null arrays are accepted, matching the num == 0 half of the assertion.
  VX_QuickSort(nullptr, 0, &noRecords);
}

}  // namespace
