/*
 * Gathers the couplings of a matrix row by row, along two routes. Single couplings go through Add
 * into sorted linked lists, while ConnectSet only appends whole sets to flat arrays. The first
 * later Add, row walk or Lists() call folds the waiting sets into packed rows, and Lists() then
 * moves those into the linked lists. This folding happens inside const methods too, so a
 * connection with waiting sets must not be read by two threads at once.
 */
#include "matrix/sparse/VX_PotentialConnection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "basic/VX_Allocator.h"
#include "basic/VX_Array.h"
#include "basic/VX_Check.h"
#include "basic/VX_Sort.h"
#include "matrix/sparse/VX_MatrixProfile.h"

IndexList::IndexList(int initialCapacity) {
  if (initialCapacity > 0) {
    items = static_cast<int*>(untracked_malloc(static_cast<size_t>(initialCapacity) * sizeof(int)));
    if (!items) array_growth_failed(sizeof(int), initialCapacity);
    capacity = initialCapacity;
  }
}

IndexList::~IndexList() { untracked_free(items); }

void IndexList::Append(int item) {
  if (count == capacity) {
    const int grown = capacity < 4 ? 4 : 2 * capacity;
    int* storage = static_cast<int*>(untracked_realloc(items, static_cast<size_t>(grown) * sizeof(int)));
    if (!storage) array_growth_failed(sizeof(int), grown);
    items = storage;
    capacity = grown;
  }
  items[count++] = item;
}

void IndexList::AddConnections(VX_PotentialConnection& connection) const {
  // Lists() empties the packed rows first, so inserting straight into the lists, past the lookup
  // in Add, cannot store a value that a packed row also holds.
  SORTED_INT_LIST* rows = connection.Lists();
  const int n = connection.NumRows();
  // Items 4, 2, 0 put 2 into row 3 and nothing else; a repeated 4 would only offer the same value
  // again.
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
  pending = std::make_unique<IndexList>(4);
}

VX_PotentialConnection::~VX_PotentialConnection() {
  // The lists go first, because their nodes lie in the pool's blocks, which are freed last.
  for (int r = 0; r < n; ++r) sorted_int_list_reset(&lists[r]);
  named_free(lists, "VX_PotentialConnection::lists");
  free_blocked_array_list_blocks(&pool);
}

// row counts from 0 and value from 1. The sets have to be folded first: a waiting set may already
// hold the value, which would then be counted as new.
int VX_PotentialConnection::Add(int row, int value) {
  VX_CHECK(row >= 0 && row < n);
  Settle();
  if (!packedHeads.empty()) {
    const int* begin = packedValues.data() + packedHeads[static_cast<size_t>(row)];
    const int* end = packedValues.data() + packedHeads[static_cast<size_t>(row) + 1];
    if (std::binary_search(begin, end, value)) return 0;
  }
  return sorted_int_list_insert(&lists[row], value);
}

uint64_t VX_PotentialConnection::RowLength(int row) const {
  uint64_t count = 0;
  ForEachInRow(row, [&count](int) { ++count; });
  return count;
}

// Worked case: the set 1, 3, 4 is listed under rows 2 and 3 (values 3 and 4). Row 2 then gets 1,
// row 3 gets 1 and 3, and bound grows by 1 + 2 = 3.
void VX_PotentialConnection::PackSets() const {
  const size_t sets = setStarts.size() - 1;
  const size_t rows = static_cast<size_t>(n);
  // Every value of a set but its smallest is a row that takes the set's values below
  // it. The sets are listed by row with a counting sort.
  VX_CHECK(sets <= UINT32_MAX);
  VX_HeapVector<uint64_t> setHeads(rows + 1, 0);
  uint64_t bound = packedValues.size();
  for (size_t s = 0; s < sets; ++s) {
    for (uint64_t k = setStarts[s] + 1; k < setStarts[s + 1]; ++k) {
      // Value v is row v - 1, so counting it at v leaves each row's start at its own index after
      // the running sum.
      setHeads[static_cast<size_t>(setValues[k])] += 1;
      bound += k - setStarts[s];
    }
  }
  for (size_t r = 0; r < rows; ++r) setHeads[r + 1] += setHeads[r];
  VX_HeapVector<uint32_t> setsOfRow(setHeads[rows]);
  {
    // The cursors in next advance while the sets are placed; setHeads must stay intact for the row
    // loop below.
    VX_HeapVector<uint64_t> next(setHeads.begin(), setHeads.end() - 1);
    for (size_t s = 0; s < sets; ++s) {
      for (uint64_t k = setStarts[s] + 1; k < setStarts[s + 1]; ++k) {
        setsOfRow[next[static_cast<size_t>(setValues[k] - 1)]++] = static_cast<uint32_t>(s);
      }
    }
  }
  // Each row: its packed values and the values below it of its sets, each value kept
  // once (a value's last row marks it), then sorted.
  VX_HeapVector<uint64_t> heads(rows + 1, 0);
  VX_HeapVector<int> values;
  // bound counts repeats too, so it is at least the final size and push_back never has to move the
  // array.
  values.reserve(bound);
  VX_HeapVector<int> lastRow(rows + 1, -1);
  for (size_t r = 0; r < rows; ++r) {
    const size_t begin = values.size();
    const int value = static_cast<int>(r) + 1;
    auto keep = [&](int v) {
      int& last = lastRow[static_cast<size_t>(v)];
      if (last == value) return;
      last = value;
      values.push_back(v);
    };
    if (!packedHeads.empty()) {
      for (uint64_t k = packedHeads[r]; k < packedHeads[r + 1]; ++k) keep(packedValues[k]);
    }
    for (uint64_t k = setHeads[r]; k < setHeads[r + 1]; ++k) {
      const size_t s = setsOfRow[k];
      // No end test is needed: the set is listed here because it holds value, so the scan stops
      // there at the latest.
      for (uint64_t p = setStarts[s]; setValues[p] < value; ++p) keep(setValues[p]);
    }
    std::sort(values.begin() + static_cast<std::ptrdiff_t>(begin), values.end());
    heads[r + 1] = values.size();
  }
  packedHeads.swap(heads);
  packedValues.swap(values);
  // An empty setStarts tells Settle that nothing waits, so the sets are not folded twice.
  VX_HeapVector<int>().swap(setValues);
  VX_HeapVector<uint64_t>().swap(setStarts);
}

void VX_PotentialConnection::Unpack() const {
  Settle();
  if (packedHeads.empty()) return;
  for (int r = 0; r < n; ++r) {
    const uint64_t begin = packedHeads[static_cast<size_t>(r)];
    const uint64_t end = packedHeads[static_cast<size_t>(r) + 1];
    if (end > begin) {
      sorted_int_list_merge(&lists[r], packedValues.data() + begin, static_cast<int>(end - begin));
    }
  }
  // With the heads emptied, a further call returns early instead of merging the same rows again.
  VX_HeapVector<uint64_t>().swap(packedHeads);
  VX_HeapVector<int>().swap(packedValues);
}

void VX_PotentialConnection::AddVariables(const VX_PotentialRef& ref, int key) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  VX_CHECK(pending || count == 0);
  for (int i = 0; i < count; ++i) {
    if (v[i].name == key) pending->Append(v[i].position + 1);
  }
}

// Only the row is shifted by offset, not the stored value: a = 5, b = 2, offset = 3 puts 3 into
// row 2. Equal positions add nothing.
void VX_PotentialConnection::Couple(int a, int b, int offset) {
  if (b < a && a >= offset) {
    Add(a - offset, b + 1);
  } else if (a < b && b > offset) {
    Add(b - offset, a + 1);
  }
}

// p and q may be the same record: a pair is then met in both orders, and the second Add finds it
// present.
void VX_PotentialConnection::Connect(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                     bool filtered, int key, int offset) {
  int pCount = 0;
  int qCount = 0;
  const VARIABLE* u = p.Variables(pCount);
  const VARIABLE* v = q.Variables(qCount);
  if (!u || !v) return;
  for (int i = 0; i < pCount; ++i) {
    if (filtered && u[i].name != key) continue;
    for (int j = 0; j < qCount; ++j) {
      if (filtered && v[j].name != key) continue;
      Couple(u[i].position, v[j].position, offset);
    }
  }
}

void VX_PotentialConnection::ConnectPotentials(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                               int key, int offset) {
  Connect(p, q, true, key, offset);
}

void VX_PotentialConnection::ConnectAll(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                        int offset) {
  Connect(p, q, false, 0, offset);
}

void VX_PotentialConnection::ConnectSet(const int* positions, int count) {
  VX_CHECK(count >= 0 && count <= max_set);
  int sorted[max_set];
  std::copy(positions, positions + count, sorted);
  sort_short_run(sorted, sorted + count);
  const int distinct = static_cast<int>(std::unique(sorted, sorted + count) - sorted);
  if (distinct < 2) return;
  // The run is ascending, so its two ends bound all of it; PackSets later uses the values as
  // indices without checking them.
  VX_CHECK(sorted[0] >= 0 && sorted[distinct - 1] < n);
  // The rows hold position + 1: row sorted[i] takes sorted[0 .. i-1] + 1.
  if (setStarts.empty()) setStarts.push_back(0);
  const size_t at = setValues.size();
  setValues.resize(at + static_cast<size_t>(distinct));
  int* stored = setValues.data() + at;
  for (int i = 0; i < distinct; ++i) stored[i] = sorted[i] + 1;
  setStarts.push_back(setValues.size());
}

void VX_PotentialConnection::ReserveSets(size_t sets, size_t members) {
  setStarts.reserve(setStarts.size() + sets + 1);
  setValues.reserve(setValues.size() + members);
}

void VX_PotentialConnection::ReleaseList() { pending.reset(); }

bool VX_PotentialConnection::HoldsOnlySets() const {
  if (!packedHeads.empty()) return false;
  for (int r = 0; r < n; ++r) {
    if (lists[r].head) return false;
  }
  return true;
}

VX_CouplingSets VX_PotentialConnection::Sets() const {
  VX_CouplingSets sets;
  if (setStarts.empty()) return sets;
  sets.values = setValues.data();
  sets.starts = setStarts.data();
  sets.count = setStarts.size() - 1;
  return sets;
}

int VX_PotentialConnection::AddProfile(const VX_MatrixProfile& profile) {
  const int rows = profile.GetDimension();
  if (rows <= 0) return 0;
  const unsigned long long* heads = profile.RowHeads()->Array();
  const unsigned int* columns = profile.Columns()->Array();
  int added = 0;
  for (int i = 0; i < rows; ++i) {
    if (heads[i + 1] == heads[i]) continue;
    // The bound leaves out each row's last entry. An entry (1, 3) above the diagonal is turned
    // round and stored as value 2 in row 3.
    for (unsigned long long e = heads[i]; e + 1 < heads[i + 1]; ++e) {
      const int k = static_cast<int>(columns[e]);
      if (k < i) {
        added += Add(i, k + 1);
      } else if (k > i) {
        added += Add(k, i + 1);
      }
    }
  }
  return added;
}

int VX_PotentialConnection::AddPutGetIndices(const VX_MatrixProfile& profile, const int* indices,
                                             const int* parallel, int count) {
  int added = 0;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < i; ++j) {
      if (profile.Address(indices[i], indices[j], false) == -1) continue;
      // The row is chosen by the parallel numbers, not by the order in the index list: 2 and 7
      // store 3 in row 7, and equal numbers store nothing.
      const int b = parallel[i];
      const int k = parallel[j];
      if (k < b) {
        added += Add(b, k + 1);
      } else if (b < k) {
        added += Add(k, b + 1);
      }
    }
  }
  return added;
}
