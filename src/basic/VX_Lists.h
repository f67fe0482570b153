#pragma once

#include <cstdint>

// Small plain records of the procedural code: pools of fixed-size elements carved
// from large tracked blocks, singly linked lists whose nodes come from such a pool,
// groups of lists sharing one node pool, ascending lists of distinct ints, and bit
// arrays. Pool blocks come from the named allocator; a pool only grows until it is
// released as a whole.

// Elements per block of a blocked array list.
constexpr int blocked_array_list_block_elements = 40000;
// Bytes of the header in front of the elements of a block; its first word links the
// next block.
constexpr int blocked_array_list_block_header = 16;

// A pool of fixed-size elements taken from blocks of 40,000 elements each.
struct BLOCKED_ARRAY_LIST {
  void* firstBlock;
  void* currentBlock;
  int elementsLeft;   // in the current block
  char* nextElement;  // next free element of the current block
  int elementSize;    // bytes
};

// A new pool (tracked as "BLOCKED_ARRAY_LIST") without blocks; released with
// free_blocked_array_list.
BLOCKED_ARRAY_LIST* create_blocked_array_list(int elementSize);
// The same for a record embedded in another structure.
void init_blocked_array_list(BLOCKED_ARRAY_LIST* list, int elementSize);
// n consecutive elements (1 <= n <= 40,000) from the front of the current block. When
// fewer are left, the pool moves on to the block the current one links, or to a new
// zeroed block ("ANY_block") linked after it. Elements of a reused block are not zeroed.
void* blocked_array_list_alloc(BLOCKED_ARRAY_LIST* list, int n);
// Releases every block and the record, and clears the pointer; null is ignored.
void free_blocked_array_list(BLOCKED_ARRAY_LIST** list);
// Releases every block of an embedded record, which is left as an empty pool.
void free_blocked_array_list_blocks(BLOCKED_ARRAY_LIST* list);

// A list node (16 bytes); a pool may use larger elements that begin with these fields.
struct LIST_NODE {
  LIST_NODE* next;
  void* data;
};
static_assert(sizeof(LIST_NODE) == 16, "list nodes are 16 bytes");

struct LINKED_LIST {
  LIST_NODE* head;
  LIST_NODE* tail;
};

void init_linked_list(LINKED_LIST* list);
// The node becomes the head (and on an empty list also the tail).
void linked_list_push_front(LIST_NODE* node, LINKED_LIST* list);
// The node becomes the tail (and on an empty list also the head).
void linked_list_push_back(LIST_NODE* node, LINKED_LIST* list);
// A node from the pool holding data, pushed at the front.
void linked_list_push_value(LINKED_LIST* list, void* data, BLOCKED_ARRAY_LIST* pool);
// Unlinks the node when it is in the list; otherwise nothing changes.
void linked_list_remove(LINKED_LIST* list, LIST_NODE* node);
// Reverses the order of the nodes.
void linked_list_reverse(LINKED_LIST* list);

// A node pool shared by groups of lists, with a free list of reusable nodes. It lives
// until the last group that uses it is released.
struct ARRAY_LIST {
  int referenceCount;
  int elementSize;
  BLOCKED_ARRAY_LIST* nodes;
  LINKED_LIST* freeList;
};

// A group of lists drawing their nodes from one ARRAY_LIST.
struct LINKED_LIST_WITH_BUFFER {
  LINKED_LIST* lists;
  int count;
  ARRAY_LIST* buffer;
};

// n empty lists. With a shared buffer, its element size must equal elementSize (a
// conflict is reported in "stderr" and stops the job with code 1); without one a new
// buffer is made. Either way the buffer gains one reference.
LINKED_LIST_WITH_BUFFER* create_linked_list_with_buffer(int n, int elementSize,
                                                        ARRAY_LIST* sharedBuffer);
// A cleared node: the head of the buffer's free list, or a new element of its pool.
LIST_NODE* linked_list_new_node(LINKED_LIST_WITH_BUFFER* lists);
// Pushes the node at the front of list i.
void linked_lists_push(LINKED_LIST_WITH_BUFFER* lists, LIST_NODE* node, int i);
// Releases the group, and its buffer when this was the buffer's last user; null is
// ignored.
void free_linked_list_with_buffer(LINKED_LIST_WITH_BUFFER* lists);

struct SORTED_INT_NODE {
  int value;
  SORTED_INT_NODE* next;
};

// An ascending list of distinct ints whose nodes come from pool (element size
// sizeof(SORTED_INT_NODE)); the pool is owned by the list's user.
struct SORTED_INT_LIST {
  BLOCKED_ARRAY_LIST* pool;
  SORTED_INT_NODE* head;
};

// Inserts v in ascending order; returns 1 when inserted, 0 when v is already present
// (nothing changes then).
int sorted_int_list_insert(SORTED_INT_LIST* list, int v);
// Inserts values[0 .. count - 1], which must be ascending and distinct, in one walk
// of the list; the list ends as after inserting them one by one. Returns the number
// inserted.
int sorted_int_list_merge(SORTED_INT_LIST* list, const int* values, int count);
// Empties the list; its nodes stay in the pool and are not reused.
void sorted_int_list_reset(SORTED_INT_LIST* list);

// Bit arrays: bit i lies in word i / 32, counted from the most significant bit of the
// word (bit 0 is the top bit of word 0). The words are owned by the user.
extern int bit_word_size;
// Bits of an unsigned 32-bit word, counted by shifting an all-ones word.
int bits_per_word();
// Stores bits_per_word() in bit_word_size; called once at start-up.
void init_bit_arrays();

inline int bit_array_get(const uint32_t* words, int i) {
  return static_cast<int>((words[i / 32] >> (31 - i % 32)) & 1u);
}
inline void bit_array_set(uint32_t* words, int i, int on) {
  const uint32_t mask = 1u << (31 - i % 32);
  if (on) {
    words[i / 32] |= mask;
  } else {
    words[i / 32] &= ~mask;
  }
}
