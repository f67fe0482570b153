#include "matrix/sparse/VX_PotentialConnection.h"

#include "basic/VX_Allocator.h"
#include "basic/VX_Array.h"
#include "basic/VX_Check.h"

IndexList::IndexList(int initialCapacity) {
  if (initialCapacity > 0) {
    items = static_cast<int*>(untracked_malloc(static_cast<size_t>(initialCapacity) * sizeof(int)));
    if (!items) array_growth_failed("IndexList", initialCapacity);
    capacity = initialCapacity;
  }
}

IndexList::~IndexList() { untracked_free(items); }

void IndexList::Append(int item) {
  if (count == capacity) {
    const int grown = capacity < 4 ? 4 : 2 * capacity;
    int* storage = static_cast<int*>(untracked_realloc(items, static_cast<size_t>(grown) * sizeof(int)));
    if (!storage) array_growth_failed("IndexList", grown);
    items = storage;
    capacity = grown;
  }
  items[count++] = item;
}

void IndexList::AddConnections(VX_PotentialConnection& connection) const {
  SORTED_INT_LIST* rows = connection.Lists();
  const int n = connection.NumRows();
  for (int k = 0; k < count; ++k) {
    const int a = items[k];
    if (a < 1) continue;
    VX_CHECK(a <= n);
    for (int l = 0; l < count; ++l) {
      const int b = items[l];
      if (b >= 1 && b < a) sorted_int_list_insert(&rows[a - 1], b);
    }
  }
}

VX_PotentialConnection::VX_PotentialConnection(int rows) : n(rows) {
  VX_CHECK(rows >= 0);
  init_blocked_array_list(&pool, static_cast<int>(sizeof(SORTED_INT_NODE)));
  lists = static_cast<SORTED_INT_LIST*>(
      named_calloc(static_cast<size_t>(n), sizeof(SORTED_INT_LIST), "VX_PotentialConnection::lists"));
  for (int r = 0; r < n; ++r) lists[r].pool = &pool;
  pending = new IndexList(4);
}

VX_PotentialConnection::~VX_PotentialConnection() {
  delete pending;
  for (int r = 0; r < n; ++r) sorted_int_list_reset(&lists[r]);
  named_free(lists, "VX_PotentialConnection::lists");
  free_blocked_array_list_blocks(&pool);
}

int VX_PotentialConnection::Add(int row, int value) {
  VX_CHECK(row >= 0 && row < n);
  return sorted_int_list_insert(&lists[row], value);
}
