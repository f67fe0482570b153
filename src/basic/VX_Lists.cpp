/*
 * Carves fixed-size elements out of large blocks and builds singly linked lists and ascending int
 * lists on them. A pool takes no single element back: unlinking a node leaves its memory there,
 * and the blocks are freed together, which ends the life of every node taken from them. Groups of
 * lists can share one pool through a reference-counted buffer, released with its last group. The
 * word size assumed by the bit arrays is checked here too.
 */
#include "basic/VX_Lists.h"

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"

namespace {

// The link to the next block, in the first word of a block's header.
void*& next_block(void* block) { return *static_cast<void**>(block); }

char* block_elements(void* block) {
  return static_cast<char*>(block) + blocked_array_list_block_header;
}

void release_blocks(BLOCKED_ARRAY_LIST* list) {
  void* block = list->firstBlock;
  while (block) {
    // The link is stored inside the block, so it is read before the block is freed.
    void* next = next_block(block);
    named_free(block, "ANY_block");
    block = next;
  }
}

}  // namespace

BLOCKED_ARRAY_LIST* create_blocked_array_list(int elementSize) {
  auto* list = static_cast<BLOCKED_ARRAY_LIST*>(
      named_calloc(1, sizeof(BLOCKED_ARRAY_LIST), "BLOCKED_ARRAY_LIST"));
  init_blocked_array_list(list, elementSize);
  return list;
}

void init_blocked_array_list(BLOCKED_ARRAY_LIST* list, int elementSize) {
  VX_CHECK(elementSize > 0);
  list->firstBlock = nullptr;
  list->currentBlock = nullptr;
  list->elementsLeft = 0;
  list->nextElement = nullptr;
  list->elementSize = elementSize;
}

// Takes n adjacent elements by advancing nextElement. A request never spans two blocks, so a
// remainder too short for it is passed over: with 5 left and n = 8, the 5 stay unused and the 8
// come from the next block, which then has 39,992 left.
void* blocked_array_list_alloc(BLOCKED_ARRAY_LIST* list, int n) {
  VX_CHECK(n >= 1 && n <= blocked_array_list_block_elements);
  if (list->elementsLeft < n) {
    // With no current block the search starts at firstBlock; otherwise a block already linked
    // behind the current one is taken before a new one is allocated.
    void* block = list->currentBlock ? next_block(list->currentBlock) : list->firstBlock;
    if (!block) {
      const size_t bytes =
          static_cast<size_t>(list->elementSize) * blocked_array_list_block_elements +
          blocked_array_list_block_header;
      block = named_calloc(1, bytes, "ANY_block");
      if (list->currentBlock) {
        next_block(list->currentBlock) = block;
      } else {
        list->firstBlock = block;
      }
    }
    list->currentBlock = block;
    list->nextElement = block_elements(block);
    list->elementsLeft = blocked_array_list_block_elements;
  }
  char* elements = list->nextElement;
  list->nextElement += static_cast<size_t>(n) * static_cast<size_t>(list->elementSize);
  list->elementsLeft -= n;
  return elements;
}

void free_blocked_array_list(BLOCKED_ARRAY_LIST** list) {
  if (!*list) return;
  release_blocks(*list);
  named_free(*list, "array_list");
  *list = nullptr;
}

void free_blocked_array_list_blocks(BLOCKED_ARRAY_LIST* list) {
  release_blocks(list);
  init_blocked_array_list(list, list->elementSize);
}

void init_linked_list(LINKED_LIST* list) {
  list->head = nullptr;
  list->tail = nullptr;
}

void linked_list_push_front(LIST_NODE* node, LINKED_LIST* list) {
  node->next = list->head;
  list->head = node;
  if (!list->tail) list->tail = node;
}

void linked_list_push_back(LIST_NODE* node, LINKED_LIST* list) {
  node->next = nullptr;
  if (list->tail) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
}

void linked_list_push_value(LINKED_LIST* list, void* data, BLOCKED_ARRAY_LIST* pool) {
  auto* node = static_cast<LIST_NODE*>(blocked_array_list_alloc(pool, 1));
  node->data = data;
  linked_list_push_front(node, list);
}

void linked_list_remove(LINKED_LIST* list, LIST_NODE* node) {
  LIST_NODE* previous = nullptr;
  for (LIST_NODE* p = list->head; p; previous = p, p = p->next) {
    if (p != node) continue;
    if (previous) {
      previous->next = p->next;
    } else {
      list->head = p->next;
    }
    // When the last node goes, its predecessor becomes the tail, or null if it was the only node.
    if (list->tail == p) list->tail = previous;
    return;
  }
}

void linked_list_reverse(LINKED_LIST* list) {
  LIST_NODE* reversed = nullptr;
  LIST_NODE* p = list->head;
  // The old head ends up last, so it becomes the tail before the links are turned; on an empty
  // list both ends become null.
  list->tail = p;
  while (p) {
    LIST_NODE* next = p->next;
    p->next = reversed;
    reversed = p;
    p = next;
  }
  list->head = reversed;
}

LINKED_LIST_WITH_BUFFER* create_linked_list_with_buffer(int n, int elementSize,
                                                        ARRAY_LIST* sharedBuffer) {
  VX_CHECK(elementSize >= static_cast<int>(sizeof(LIST_NODE)));
  if (sharedBuffer && sharedBuffer->elementSize != elementSize) {
    stop_runf(1, StopLog::errors,
              "*** error in create_linked_list_with_buffer: size conflict **********\n"
              " size = %d, buffer->size = %d\n",
              elementSize, sharedBuffer->elementSize);
  }
  auto* lists = static_cast<LINKED_LIST_WITH_BUFFER*>(
      named_calloc(1, sizeof(LINKED_LIST_WITH_BUFFER), "LINKED_LIST_WITH_BUFFER"));
  lists->lists = static_cast<LINKED_LIST*>(
      named_calloc(static_cast<size_t>(n), sizeof(LINKED_LIST), "LINKED_LIST"));
  lists->count = n;
  ARRAY_LIST* buffer = sharedBuffer;
  if (!buffer) {
    buffer = static_cast<ARRAY_LIST*>(named_calloc(1, sizeof(ARRAY_LIST), "ARRAY_LIST"));
    buffer->elementSize = elementSize;
    buffer->nodes = create_blocked_array_list(elementSize);
    buffer->freeList = static_cast<LINKED_LIST*>(named_calloc(1, sizeof(LINKED_LIST), "LINKED_LIST"));
    // Starts at 0 because the increment below counts this group: a new buffer ends at 1, one
    // already used by a single group at 2.
    buffer->referenceCount = 0;
  }
  ++buffer->referenceCount;
  lists->buffer = buffer;
  return lists;
}

LIST_NODE* linked_list_new_node(LINKED_LIST_WITH_BUFFER* lists) {
  LINKED_LIST* freeList = lists->buffer->freeList;
  LIST_NODE* node = freeList->head;
  if (node) {
    // The node is the head, so the walk in linked_list_remove ends at its first step; going
    // through it also clears the tail when the free list runs empty.
    linked_list_remove(freeList, node);
  } else {
    node = static_cast<LIST_NODE*>(blocked_array_list_alloc(lists->buffer->nodes, 1));
  }
  node->next = nullptr;
  node->data = nullptr;
  return node;
}

void linked_lists_push(LINKED_LIST_WITH_BUFFER* lists, LIST_NODE* node, int i) {
  linked_list_push_front(node, &lists->lists[i]);
}

void free_linked_list_with_buffer(LINKED_LIST_WITH_BUFFER* lists) {
  if (!lists) return;
  named_free(lists->lists, "linked_list->lists");
  ARRAY_LIST* buffer = lists->buffer;
  // The pool and the free list are reached through the buffer, so they are freed before it. While
  // other groups remain, the nodes of this group's lists stay allocated in the pool.
  if (--buffer->referenceCount == 0) {
    free_blocked_array_list(&buffer->nodes);
    named_free(buffer->freeList, "array_list->free_list");
    named_free(buffer, "array_list");
  }
  named_free(lists, "linked_list");
}

int sorted_int_list_insert(SORTED_INT_LIST* list, int v) {
  SORTED_INT_NODE* previous = nullptr;
  SORTED_INT_NODE* p = list->head;
  while (p && p->value < v) {
    previous = p;
    p = p->next;
  }
  if (p && p->value == v) return 0;
  auto* node = static_cast<SORTED_INT_NODE*>(blocked_array_list_alloc(list->pool, 1));
  node->value = v;
  node->next = p;
  if (previous) {
    previous->next = node;
  } else {
    list->head = node;
  }
  return 1;
}

// link is the address of the pointer at which the walk stands, so inserting at the head needs no
// special case. It never moves back, which is why the values must ascend. Merging 3, 7, 9 into the
// list 2, 7 puts 3 after 2, finds 7 present, appends 9 and returns 2.
int sorted_int_list_merge(SORTED_INT_LIST* list, const int* values, int count) {
  SORTED_INT_NODE** link = &list->head;
  int inserted = 0;
  for (int k = 0; k < count; ++k) {
    const int v = values[k];
    while (*link && (*link)->value < v) link = &(*link)->next;
    if (*link && (*link)->value == v) continue;
    auto* node = static_cast<SORTED_INT_NODE*>(blocked_array_list_alloc(list->pool, 1));
    node->value = v;
    node->next = *link;
    *link = node;
    link = &node->next;
    ++inserted;
  }
  return inserted;
}

void sorted_int_list_reset(SORTED_INT_LIST* list) { list->head = nullptr; }

int bit_word_size = 32;

// The count starts at 1 for the bit that remains at the end: 31 shifts bring an all-ones 32-bit
// word down to 1, which gives 32.
int bits_per_word() {
  uint32_t word = ~0u;
  int bits = 1;
  while (word != 1u) {
    word >>= 1;
    ++bits;
  }
  return bits;
}

void init_bit_arrays() {
  bit_word_size = bits_per_word();
  // bit_array_get and bit_array_set have 32 and 31 written into their index arithmetic, so they
  // depend on this size.
  VX_CHECK(bit_word_size == 32);
}
