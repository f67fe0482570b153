#include "basic/VX_Scratch.h"

#include "basic/VX_Array.h"

void* ScratchPool::Allocate(size_t bytes) {
  if (bytes == 0) return nullptr;
  auto* node = static_cast<Node*>(untracked_malloc(sizeof(Node)));
  if (!node) return nullptr;
  node->buffer = untracked_malloc(bytes);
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
