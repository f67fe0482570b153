/*
 * Keeps scratch buffers on a singly linked list, newest first, so that one walk from head releases
 * them all.
 */
#include "basic/VX_Scratch.h"

#include "basic/VX_Array.h"
#include "basic/VX_OutOfMemory.h"

void* ScratchPool::Allocate(size_t bytes) {
  if (bytes == 0) return nullptr;
  auto* node = static_cast<Node*>(untracked_malloc(sizeof(Node)));
  if (!node) stop_out_of_memory("a scratch block", bytes);
  node->buffer = untracked_malloc(bytes);
  if (!node->buffer) {
    untracked_free(node);
    stop_out_of_memory("a scratch block", bytes);
  }
  // Linked only after both allocations have succeeded, so each listed node has a buffer.
  node->next = head;
  head = node;
  return node->buffer;
}

void ScratchPool::ReleaseAll() {
  while (head) {
    Node* next = head->next;
    untracked_free(head->buffer);
    untracked_free(head);
    head = next;
  }
}
