/*
 * Checks pooled element storage, the linked and sorted lists that draw nodes from it, bit arrays
 * and scratch memory, mostly by comparing raw pointers and remaining-element counters. Where the
 * allocations themselves matter, a test body runs in a child process through traced, and
 * read_trace turns the resulting file into events for the parent to compare. Such a body reports a
 * failed step through its return value, which becomes the child's exit code. Pools are freed last,
 * because the list nodes live inside their blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "basic/VX_Lists.h"
#include "basic/VX_Process.h"
#include "basic/VX_Scratch.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// One line of the allocation trace.
struct TraceEvent {
  // 'A' marks an allocation and 'F' a release.
  char kind;
  // Compared between events to pair a release with its allocation, since the two may carry
  // different names.
  long long address;
  long long bytes;  // -1 on release lines of the run-time back-end
  std::string name;
};

// Fields are split at white space: an 'A' line holds kind, address, bytes and name, while other
// lines have no byte count, so the name follows the address directly. Empty text gives no events.
std::vector<TraceEvent> read_trace(const std::string& text) {
  std::vector<TraceEvent> events;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // The braces zero the fields, so a line that ends early leaves no indeterminate values behind.
    TraceEvent event{};
    fields >> event.kind >> event.address;
    if (event.kind == 'A') {
      fields >> event.bytes >> event.name;
    } else {
      event.bytes = -1;
      fields >> event.name;
    }
    events.push_back(event);
  }
  return events;
}

// Runs body in a child process whose named allocations are traced to "alloc_out" of
// a fresh run directory, and returns the trace.
template <class Body>
std::vector<TraceEvent> traced(Body body) {
  // The child leaves through std::exit, which does not destroy local objects, so the directory is
  // still there for the parent to read.
  vxtest::RunDirectory dir;
  EXPECT_EXIT(
      {
        set_stop_handler(nullptr);
        run_directory = dir.Dir() + "/";
        set_up_allocator(0);
        const int code = body();
        close_allocation_trace();
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
  // A wrong exit code is a non-fatal failure, so this line is still reached; callers therefore
  // check the number of events before indexing them.
  return read_trace(dir.Read("alloc_out"));
}

// Collects the node addresses from head to tail, so a comparison checks both identity and order.
// The walk needs a null next at the end and does not look at tail, which the tests check
// separately.
std::vector<LIST_NODE*> nodes_of(const LINKED_LIST& list) {
  std::vector<LIST_NODE*> nodes;
  for (LIST_NODE* p = list.head; p; p = p->next) nodes.push_back(p);
  return nodes;
}

TEST(BlockedArrayList, ElementsComeFromBlocksOfFortyThousand) {
  BLOCKED_ARRAY_LIST* list = create_blocked_array_list(16);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->firstBlock, nullptr);
  char* first = static_cast<char*>(blocked_array_list_alloc(list, 1));
  EXPECT_EQ(first, static_cast<char*>(list->firstBlock) + 16) << "elements follow the 16-byte header";
  bool zeroed = true;
  char* last = first;
  for (int k = 1; k < 40000; ++k) {
    last = static_cast<char*>(blocked_array_list_alloc(list, 1));
    // Stopping at the first misplaced element leaves last at the wrong address, so the check after
    // the loop fails once, and bytes at an unexpected place are not read.
    if (last != first + 16 * k) break;
    for (int b = 0; b < 16; ++b) zeroed = zeroed && last[b] == 0;
  }
  EXPECT_EQ(last, first + 16 * 39999);
  EXPECT_TRUE(zeroed);
  // One element before the loop and 39999 in it use up the block exactly; the next block is made
  // by the next request, not by this last one.
  EXPECT_EQ(list->elementsLeft, 0);

  char* second = static_cast<char*>(blocked_array_list_alloc(list, 1));
  EXPECT_NE(list->currentBlock, list->firstBlock);
  // The start of each block's header holds the address of the following block.
  EXPECT_EQ(*static_cast<void**>(list->firstBlock), list->currentBlock) << "blocks are chained";
  EXPECT_EQ(second, static_cast<char*>(list->currentBlock) + 16);
  EXPECT_EQ(list->elementsLeft, 39999);

  // A request for several elements returns one contiguous run: the counter drops by 100, from
  // 39999 to 39899.
  char* run = static_cast<char*>(blocked_array_list_alloc(list, 100));
  EXPECT_EQ(run, second + 16);
  EXPECT_EQ(list->elementsLeft, 39899);

  free_blocked_array_list(&list);
  EXPECT_EQ(list, nullptr);
  // The first call set the pointer to null, and releasing again through it must be harmless.
  free_blocked_array_list(&list);
}

// With 16-byte elements a block takes 16 + 40000 * 16 = 640016 bytes, and the 40001st element
// forces a second one. The embedded list has its header on the stack, so just its block is traced,
// with 16 + 40000 * 24 = 960016 bytes.
TEST(BlockedArrayList, BlocksAreTracedAsNamedAllocations) {
  const auto events = traced([] {
    BLOCKED_ARRAY_LIST* list = create_blocked_array_list(16);
    for (int k = 0; k < 40001; ++k) blocked_array_list_alloc(list, 1);
    free_blocked_array_list(&list);

    BLOCKED_ARRAY_LIST embedded;
    init_blocked_array_list(&embedded, 24);
    blocked_array_list_alloc(&embedded, 1);
    free_blocked_array_list_blocks(&embedded);
    return embedded.firstBlock == nullptr && embedded.elementsLeft == 0 ? 0 : 1;
  });
  ASSERT_EQ(events.size(), 8u);
  const struct {
    char kind;
    long long bytes;
    const char* name;
  } expected[] = {
      {'A', static_cast<long long>(sizeof(BLOCKED_ARRAY_LIST)), "BLOCKED_ARRAY_LIST"},
      {'A', 640016, "ANY_block"},
      {'A', 640016, "ANY_block"},
      {'F', -1, "ANY_block"},
      {'F', -1, "ANY_block"},
      {'F', -1, "array_list"},
      {'A', 960016, "ANY_block"},
      {'F', -1, "ANY_block"},
  };
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].bytes, expected[i].bytes) << i;
    EXPECT_EQ(events[i].name, expected[i].name) << i;
  }
  EXPECT_EQ(events[3].address, events[1].address) << "the chain is released from its first block";
  EXPECT_EQ(events[4].address, events[2].address);
  // The list header is allocated and released under different names, so the address is what ties
  // the two lines together.
  EXPECT_EQ(events[5].address, events[0].address);
}

TEST(LinkedList, PushRemoveAndReverseKeepHeadAndTail) {
  LIST_NODE n[4] = {};
  LINKED_LIST list;
  init_linked_list(&list);
  linked_list_push_back(&n[1], &list);
  linked_list_push_back(&n[2], &list);
  linked_list_push_front(&n[0], &list);
  EXPECT_EQ(nodes_of(list), (std::vector<LIST_NODE*>{&n[0], &n[1], &n[2]}));
  EXPECT_EQ(list.tail, &n[2]);

  linked_list_remove(&list, &n[3]);
  EXPECT_EQ(nodes_of(list).size(), 3u) << "a node outside the list changes nothing";
  // Removing the last node must move tail back to n[1]; otherwise the next append would link n[3]
  // behind a node outside the list, and nodes_of would not reach it.
  linked_list_remove(&list, &n[2]);
  EXPECT_EQ(list.tail, &n[1]);
  linked_list_push_back(&n[3], &list);
  EXPECT_EQ(nodes_of(list), (std::vector<LIST_NODE*>{&n[0], &n[1], &n[3]}));

  linked_list_reverse(&list);
  EXPECT_EQ(nodes_of(list), (std::vector<LIST_NODE*>{&n[3], &n[1], &n[0]}));
  EXPECT_EQ(list.tail, &n[0]);

  // After the reversal each of these removals takes the current head; the last one must clear tail
  // as well as head.
  linked_list_remove(&list, &n[3]);
  linked_list_remove(&list, &n[1]);
  linked_list_remove(&list, &n[0]);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  // Pushing to the front of an empty list has to set tail too.
  linked_list_push_front(&n[2], &list);
  EXPECT_EQ(list.tail, &n[2]);

  BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(sizeof(LIST_NODE));
  int a = 1;
  int b = 2;
  init_linked_list(&list);
  // The node comes from the pool, whose element size must fit LIST_NODE, and goes to the front, so
  // the value pushed last ends up at the head.
  linked_list_push_value(&list, &a, pool);
  linked_list_push_value(&list, &b, pool);
  ASSERT_EQ(nodes_of(list).size(), 2u);
  EXPECT_EQ(list.head->data, &b);
  EXPECT_EQ(list.tail->data, &a);
  free_blocked_array_list(&pool);
}

// The second group is given the first one's buffer, so the reference count is 2 and a single block
// serves the nodes of both. Each failing step returns its own number, which shows up as the
// child's exit code.
TEST(LinkedListWithBuffer, GroupsShareOneNodePoolUntilTheLastIsReleased) {
  const auto events = traced([] {
    LINKED_LIST_WITH_BUFFER* first = create_linked_list_with_buffer(3, 16, nullptr);
    LINKED_LIST_WITH_BUFFER* second = create_linked_list_with_buffer(2, 16, first->buffer);
    if (second->buffer != first->buffer || first->buffer->referenceCount != 2) return 1;

    LIST_NODE* node = linked_list_new_node(first);
    node->data = node;
    linked_lists_push(first, node, 2);
    if (first->lists[2].head != node || first->lists[0].head != nullptr) return 2;

    LIST_NODE* spare = linked_list_new_node(second);
    spare->next = node;
    spare->data = node;
    // A node on the free list is handed out before a new one is taken from the pool, and must come
    // back with next and data cleared.
    linked_list_push_front(spare, first->buffer->freeList);
    LIST_NODE* reused = linked_list_new_node(second);
    if (reused != spare || reused->next || reused->data || first->buffer->freeList->head) return 3;

    // Lowers the count from 2 to 1 and releases the group's own memory, leaving the shared buffer
    // usable by the second group.
    free_linked_list_with_buffer(first);
    free_linked_list_with_buffer(nullptr);
    if (second->buffer->referenceCount != 1) return 4;
    free_linked_list_with_buffer(second);
    return 0;
  });
  std::vector<std::string> names;
  for (const auto& e : events) names.push_back(std::string(1, e.kind) + " " + e.name);
  // The first group's release gives two lines; the second's gives six, because the last user also
  // frees the node block, the pool, the free list and the buffer.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "A LINKED_LIST_WITH_BUFFER", "A LINKED_LIST", "A ARRAY_LIST",
                       "A BLOCKED_ARRAY_LIST", "A LINKED_LIST",
                       "A LINKED_LIST_WITH_BUFFER", "A LINKED_LIST",
                       "A ANY_block",
                       "F linked_list->lists", "F linked_list",
                       "F linked_list->lists", "F ANY_block", "F array_list",
                       "F array_list->free_list", "F array_list", "F linked_list"}));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1].bytes, 3 * 16) << "one 16-byte header per list";
}

TEST(LinkedListWithBuffer, ASharedBufferOfAnotherElementSizeStopsTheJob) {
  vxtest::RunDirectory dir;
  stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
  LINKED_LIST_WITH_BUFFER* lists = create_linked_list_with_buffer(1, 16, nullptr);
  EXPECT_STOP(create_linked_list_with_buffer(1, 24, lists->buffer), 1, "");
  std::fclose(stderr_stream);
  // The stream is a global, so it is reset to keep later code from writing to a closed file.
  stderr_stream = nullptr;
  free_linked_list_with_buffer(lists);
  EXPECT_EQ(dir.Read("stderr"),
            "*** error in create_linked_list_with_buffer: size conflict **********\n"
            " size = 24, buffer->size = 16\n");
}

TEST(SortedIntList, InsertKeepsDistinctValuesAscending) {
  SORTED_INT_LIST list{create_blocked_array_list(sizeof(SORTED_INT_NODE)), nullptr};
  const struct {
    int value;
    int result;
  } steps[] = {{5, 1}, {3, 1}, {5, 0}, {9, 1}, {1, 1}, {9, 0}, {1, 0}, {7, 1}, {-2, 1}};
  for (const auto& s : steps) EXPECT_EQ(sorted_int_list_insert(&list, s.value), s.result) << s.value;
  std::vector<int> values;
  for (SORTED_INT_NODE* p = list.head; p; p = p->next) values.push_back(p->value);
  EXPECT_EQ(values, (std::vector<int>{-2, 1, 3, 5, 7, 9}));
  // Six of the nine inserts brought a new value: 5, 3, 9, 1, 7 and -2.
  EXPECT_EQ(list.pool->elementsLeft, 40000 - 6) << "a value already present takes no node";

  // The reset empties the list but keeps its pool, so 5 counts as new again and no old node may
  // follow it.
  sorted_int_list_reset(&list);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(sorted_int_list_insert(&list, 5), 1);
  EXPECT_EQ(list.head->next, nullptr);
  free_blocked_array_list(&list.pool);
}

// The merge must match single inserts in its result, the final order and the nodes used. Merging
// {1, 2, 4, 9} into {1, 4, 8} adds 2 and 9, so it returns 2 and leaves {1, 2, 4, 8, 9}. The merged
// values are ascending in every case.
TEST(SortedIntList, MergeEqualsInsertingOneByOne) {
  const struct {
    std::vector<int> before;
    std::vector<int> merged;
  } cases[] = {
      {{}, {2, 4, 6}},            // into an empty list
      {{3, 5}, {1, 2}},           // all before the head
      {{3, 5}, {7, 9}},           // all after the tail
      {{1, 4, 8}, {1, 2, 4, 9}},  // interleaved, with values already present
      {{1, 4, 8}, {1, 4, 8}},     // nothing new
      {{1, 4, 8}, {}},            // nothing to merge
  };
  for (const auto& c : cases) {
    SORTED_INT_LIST merged{create_blocked_array_list(sizeof(SORTED_INT_NODE)), nullptr};
    SORTED_INT_LIST oneByOne{create_blocked_array_list(sizeof(SORTED_INT_NODE)), nullptr};
    for (int v : c.before) {
      sorted_int_list_insert(&merged, v);
      sorted_int_list_insert(&oneByOne, v);
    }
    int expected = 0;
    for (int v : c.merged) expected += sorted_int_list_insert(&oneByOne, v);
    EXPECT_EQ(sorted_int_list_merge(&merged, c.merged.data(), static_cast<int>(c.merged.size())),
              expected);
    std::vector<int> got;
    std::vector<int> want;
    for (SORTED_INT_NODE* p = merged.head; p; p = p->next) got.push_back(p->value);
    for (SORTED_INT_NODE* p = oneByOne.head; p; p = p->next) want.push_back(p->value);
    EXPECT_EQ(got, want);
    EXPECT_EQ(merged.pool->elementsLeft, oneByOne.pool->elementsLeft) << "one node per new value";
    free_blocked_array_list(&merged.pool);
    free_blocked_array_list(&oneByOne.pool);
  }
}

// Bit i lies in word i / 32 at value 0x80000000 >> (i % 32): bit 33 is in word 1 with 0x40000000,
// and bit 95 is the lowest bit of word 2.
TEST(BitArray, BitZeroIsTheMostSignificantBitOfTheFirstWord) {
  EXPECT_EQ(bits_per_word(), 32);
  init_bit_arrays();
  EXPECT_EQ(bit_word_size, 32);

  uint32_t w[3] = {};
  bit_array_set(w, 0, 1);
  EXPECT_EQ(w[0], 0x80000000u);
  bit_array_set(w, 33, 1);
  EXPECT_EQ(w[1], 0x40000000u);
  // Any nonzero value sets just the one bit; 7 must not spill into its neighbours.
  bit_array_set(w, 31, 7);
  EXPECT_EQ(w[0], 0x80000001u);
  bit_array_set(w, 95, 1);
  EXPECT_EQ(w[2], 0x00000001u);
  for (int i = 0; i < 96; ++i) {
    EXPECT_EQ(bit_array_get(w, i), (i == 0 || i == 31 || i == 33 || i == 95) ? 1 : 0) << i;
  }
  // Clearing bit 0 must leave bit 31 of the same word set.
  bit_array_set(w, 0, 0);
  EXPECT_EQ(w[0], 0x00000001u);
  EXPECT_EQ(bit_array_get(w, 0), 0);
}

TEST(Scratch, PoolBuffersLiveUntilReleasedTogether) {
  ScratchPool pool;
  EXPECT_EQ(pool.Allocate(0), nullptr);
  int* ints = pool.AllocateInts(1000);
  char* bytes = static_cast<char*>(pool.Allocate(3));
  ASSERT_NE(ints, nullptr);
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 1000; ++i) ints[i] = i;
  // Three bytes include the terminating zero that the string comparison needs.
  std::memcpy(bytes, "ab", 3);
  EXPECT_EQ(ints[999], 999);
  EXPECT_STREQ(bytes, "ab");
  // Ends the life of both buffers at once, so ints and bytes must not be used after it.
  pool.ReleaseAll();
  EXPECT_NE(pool.Allocate(8), nullptr) << "the pool stays usable after a release";

  ScratchArray<double> scratch;
  // The empty parentheses zero the elements, which the check of the last one relies on.
  scratch.items = new double[4]();
  scratch.count = 4;
  EXPECT_EQ(scratch.items[3], 0.0);
}

}  // namespace
