/*
 * Pins how the array templates grow, shrink, copy, sort and release their elements, and how the
 * untracked allocation functions treat zero sizes and null blocks. The growth rule is checked as a
 * plain function first and then through Append, whose capacities must follow it. Element lifetimes
 * are followed through static counters, reset before an array is built and read again after its
 * scope has ended. The last test makes allocation fail and expects the job to stop with a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/VX_Array.h"
#include "support/JobStop.h"

namespace {

// The rule gives at least 4 slots, doubles while count times size is at most 256 MB or the count
// is below 8, and beyond that adds 8 slots plus 256 MB worth of elements. For 16 elements of 256
// MB that is 16 + 8 + 1 = 25.
TEST(ArrayGrowth, RuleDoublesSmallArraysAndLimitsLargeSteps) {
  struct Case {
    long long count;
    size_t size;
    long long capacity;
  };
  const long long mb256 = 268435456LL;
  const Case cases[] = {
      {0, 8, 4},
      {2, 8, 4},
      {3, 8, 6},
      {4, 8, 8},
      {2097152, 64, 4194304},
      {4194304, 64, 8388608},             // exactly 256 MB still doubles
      {8388608, 64, 8388608 + 4194312},   // then 256 MB plus 8 elements a step
      {7, 100000000, 14},                 // fewer than 8 elements double whatever their size
      {16, static_cast<size_t>(mb256), 25},
      {1000000000, 1, 1000000000 + 268435464},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(array_growth_capacity(c.count, c.size), c.capacity) << c.count << " x " << c.size;
  }
}

TEST(ClassArray, AppendGrowsToFourThenDoubles) {
  ON_ClassArray<double> a;
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Array(), nullptr);
  // The pairs of count and capacity must stay in ascending count, because next moves on only after
  // a match. Counts 4 and 8 show that a just-filled array has not grown yet; 5, 9 and 17 show the
  // doubling.
  const std::vector<std::pair<int, int>> capacityAfter = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {17, 32}};
  size_t next = 0;
  for (int n = 1; n <= 17; ++n) {
    a.Append(n * 0.5);
    if (next < capacityAfter.size() && capacityAfter[next].first == n) {
      EXPECT_EQ(a.Capacity(), capacityAfter[next].second) << n;
      ++next;
    }
  }
  ASSERT_EQ(a.Count(), 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(a[i], (i + 1) * 0.5);
}

template <class T>
void expect_self_append(const std::vector<T>& values) {
  ON_ClassArray<T> a;
  for (const T& v : values) a.Append(v);
  // The array must be full here, so that the next Append has to replace the storage its own
  // argument refers to. The value list therefore needs as many entries as a capacity the growth
  // rule reaches, such as 4.
  ASSERT_EQ(a.Count(), a.Capacity());
  a.Append(a[1]);
  ASSERT_EQ(a.Count(), static_cast<int>(values.size()) + 1);
  EXPECT_EQ(a.Last(), values[1]);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(a[static_cast<int>(i)], values[i]);
}

TEST(ClassArray, AppendingAnElementOfAFullArrayToItself) {
  expect_self_append<int>({10, 20, 30, 40});
  expect_self_append<std::string>({std::string(40, 'a'), std::string(50, 'b'), "c", "d"});
}

TEST(ClassArray, SetCapacity) {
  struct Case {
    int capacity;
    int count, newCapacity;
  };
  const Case cases[] = {
      {0, 0, 0},     // empties
      {-3, 0, 0},    //
      {5, 5, 5},     // keeps the first elements
      {12, 10, 12},  // smaller than before, count unchanged
      {40, 10, 40},  // larger: new slots are zero
  };
  for (const Case& c : cases) {
    ON_ClassArray<int64_t> a;
    // Ten appends leave capacity 16, so 12 trims spare slots alone, 5 also cuts elements and 40
    // enlarges.
    for (int i = 0; i < 10; ++i) a.Append(i + 1);
    a.SetCapacity(c.capacity);
    EXPECT_EQ(a.Count(), c.count) << c.capacity;
    EXPECT_EQ(a.Capacity(), c.newCapacity) << c.capacity;
    EXPECT_EQ(a.Array() == nullptr, c.newCapacity == 0);
    // Reads run to the capacity rather than the count: after SetCapacity(12), slots 10 and 11 must
    // be zero as well.
    for (int i = 0; i < c.newCapacity; ++i) EXPECT_EQ(a.Array()[i], i < 10 ? i + 1 : 0) << i;
  }
}

// An element type that owns memory and counts its live objects.
struct Owned {
  static int live;
  std::string text;
  std::vector<int> values;
  Owned() { ++live; }
  Owned(const Owned& o) : text(o.text), values(o.values) { ++live; }
  // A moved-from object is still destroyed later, so a move construction has to count like a copy.
  Owned(Owned&& o) noexcept : text(std::move(o.text)), values(std::move(o.values)) { ++live; }
  Owned& operator=(const Owned&) = default;
  Owned& operator=(Owned&&) = default;
  ~Owned() { --live; }
};
int Owned::live = 0;

Owned owned(int i) {
  Owned o;
  o.text = "element number " + std::to_string(i) + " with text beyond the short-string buffer";
  o.values.assign(static_cast<size_t>(i % 7 + 1), i);
  return o;
}

void expect_owned(const ON_ClassArray<Owned>& a, int n) {
  ASSERT_EQ(a.Count(), n);
  for (int i = 0; i < n; ++i) {
    const Owned expected = owned(i);
    EXPECT_EQ(a[i].text, expected.text);
    EXPECT_EQ(a[i].values, expected.values);
  }
}

TEST(ClassArray, ElementsThatOwnMemoryGrowAndShrink) {
  Owned::live = 0;
  {
    ON_ClassArray<Owned> a;
    for (int i = 0; i < 100; ++i) a.Append(owned(i));
    expect_owned(a, 100);
    // Spare slots hold constructed elements too, so the live count matches the capacity (128 after
    // 100 appends), not the count.
    EXPECT_EQ(Owned::live, a.Capacity());
    a.SetCapacity(10);
    expect_owned(a, 10);
    EXPECT_EQ(Owned::live, 10);
    a.SetCapacity(50);
    expect_owned(a, 10);
    // Slot 30 lies past the count of 10 but within the capacity of 50, so it must hold a
    // default-constructed element.
    EXPECT_TRUE(a[30].text.empty());
    ON_ClassArray<Owned> copy(a);
    expect_owned(copy, 10);
    copy = a;
    copy.Append(copy[0]);
    EXPECT_EQ(copy.Last().text, owned(0).text);
    EXPECT_EQ(Owned::live, a.Capacity() + copy.Capacity());
    // Emptying a must leave the elements of copy alive, which holds only if the two share no
    // storage.
    a.SetCapacity(0);
    EXPECT_EQ(Owned::live, copy.Capacity());
  }
  EXPECT_EQ(Owned::live, 0);

  ON_ClassArray<std::vector<int>> vectors;
  for (int i = 0; i < 20; ++i) vectors.Append(std::vector<int>(static_cast<size_t>(i), i));
  vectors.SetCapacity(7);
  ASSERT_EQ(vectors.Count(), 7);
  EXPECT_EQ(vectors[6], std::vector<int>(6, 6));
}

int compare_ints(const int* a, const int* b) { return *a < *b ? -1 : *a > *b; }
int compare_strings(const std::string* a, const std::string* b) { return a->compare(*b); }

template <class T>
void expect_sorts(std::vector<T> values, int (*compare)(const T*, const T*)) {
  using Sort = int (ON_ClassArray<T>::*)(int (*)(const T*, const T*));
  // Both sorts return 0 for an empty array or a null comparison and 1 otherwise, even for a single
  // element. The value list must not be empty, since its first entry fills the one-element array.
  for (Sort sort : {static_cast<Sort>(&ON_ClassArray<T>::HeapSort), static_cast<Sort>(&ON_ClassArray<T>::QuickSort)}) {
    ON_ClassArray<T> empty;
    EXPECT_EQ((empty.*sort)(compare), 0);
    ON_ClassArray<T> one;
    one.Append(values[0]);
    EXPECT_EQ((one.*sort)(compare), 1);
    EXPECT_EQ(one[0], values[0]);
    ON_ClassArray<T> a;
    for (const T& v : values) a.Append(v);
    EXPECT_EQ((a.*sort)(nullptr), 0);
    EXPECT_EQ((a.*sort)(compare), 1);
    std::vector<T> expected = values;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(a.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a[i], expected[static_cast<size_t>(i)]) << i;
  }
}

TEST(ClassArray, HeapSortAndQuickSort) {
  std::vector<int> ints;
  // The 300 values fall on 101 different ones from -50 to 50, so the sorts have to cope with
  // duplicates.
  for (int i = 0; i < 300; ++i) ints.push_back((i * 7919) % 101 - 50);
  expect_sorts<int>(ints, compare_ints);
  std::vector<std::string> strings;
  for (int i = 0; i < 60; ++i) strings.push_back("key " + std::to_string((i * 37) % 23) + std::string(30, 'x'));
  expect_sorts<std::string>(strings, compare_strings);
}

struct Node : VX_IdObject {
  static int deleted;
  ~Node() override { ++deleted; }
};
int Node::deleted = 0;

TEST(PointerArray, DestructionDeletesOnlyTheHeldPointees) {
  Node::deleted = 0;
  {
    VX_PointerArray<VX_IdObject> nodes;
    nodes.Append(new Node);
    nodes.Append(nullptr);
    nodes.Append(new Node);
    nodes.SetCapacity(9);
    nodes.Append(new Node);
    EXPECT_EQ(nodes.Count(), 4);
    EXPECT_EQ(nodes[5], nullptr);
  }
  EXPECT_EQ(Node::deleted, 3);
}

TEST(UntrackedMemory, ZeroSizesAndNullBlocks) {
  EXPECT_EQ(untracked_malloc(0), nullptr);
  char* block = static_cast<char*>(untracked_realloc(nullptr, 16));
  ASSERT_NE(block, nullptr);
  block[15] = 'z';
  block = static_cast<char*>(untracked_realloc(block, 4096));
  EXPECT_EQ(block[15], 'z');
  EXPECT_EQ(untracked_realloc(block, 0), nullptr);
  untracked_free(nullptr);
}

// An array whose storage can never be taken.
template <class T>
class StarvedArray : public ON_ClassArray<T> {
 public:
  T* Realloc(T*, int) override { return nullptr; }
};

TEST(ClassArray, FailedGrowthStopsTheJobSayingThatMemoryRanOut) {
  StarvedArray<double> a;
  // The first growth asks for 4 slots of 8 bytes, which gives the 32 bytes in the message.
  EXPECT_STOP(a.Append(1.0), 1,
              "Memory ran out while [a-z ]+ \\(a list of 4 entries, 32 bytes\\)\\. Job stops");
}

}  // namespace
