#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "basic/VX_HeapVector.h"
#include "basic/VX_Lists.h"
#include "matrix/vector/VX_PotentialRecords.h"

class VX_MatrixProfile;
struct VX_CouplingSets;
class VX_PotentialConnection;

// The 1-based unknown numbers (variable position + 1) of the variables of one element.
// The items are plain untracked memory owned by the list.
struct IndexList {
  int count = 0;
  int capacity = 0;
  int* items = nullptr;

  IndexList() = default;
  explicit IndexList(int initialCapacity);
  ~IndexList();
  IndexList(const IndexList&) = delete;
  IndexList& operator=(const IndexList&) = delete;

  void Append(int item);
  void Clear() { count = 0; }

  // Inserts every coupling of two items into the connection: for items a > b the
  // value b goes into the list of row a - 1, so each coupling is kept once, in the row
  // of its larger unknown. Items below 1 stand for no unknown and add nothing; an item
  // beyond the connection's rows is a consistency failure.
  void AddConnections(VX_PotentialConnection& connection) const;
};

// Coupling lists from which matrix profiles are filled: for each of n rows an
// ascending list of distinct 1-based column numbers (column + 1). For a symmetric
// system a row holds only columns below it. Rows are numbered from a row offset that
// the filling operations take: position p is row p - offset. All lists share one node
// pool, so adding a coupling allocates nothing beyond the pool's blocks. The couplings
// of whole sets (ConnectSet) are kept apart, contiguous: the sets as given, then packed
// rows made once from them (collected, sorted, made unique), so a mesh's profile is
// built in time linear in its couplings. A row's couplings are the union of its list
// and its packed row; ForEachInRow walks them, Lists() moves the packed rows into the
// lists first. The connection owns its pool, its list array (tracked as
// "VX_PotentialConnection::lists"), its pending list and the untracked set storage.
class VX_PotentialConnection {
 public:
  explicit VX_PotentialConnection(int rows);
  virtual ~VX_PotentialConnection();
  VX_PotentialConnection(const VX_PotentialConnection&) = delete;
  VX_PotentialConnection& operator=(const VX_PotentialConnection&) = delete;

  int NumRows() const { return n; }
  // The n list heads; list r belongs to row r and holds all its couplings (the packed
  // rows are moved into the lists first).
  SORTED_INT_LIST* Lists() {
    Unpack();
    return lists;
  }
  const SORTED_INT_LIST* Lists() const {
    Unpack();
    return lists;
  }
  // Calls visit(value) for every value of row's couplings, ascending, each once.
  template <class Visit>
  void ForEachInRow(int row, Visit&& visit) const;
  // The number of values of row's couplings.
  uint64_t RowLength(int row) const;
  // Inserts value into the list of row; 1 when it was new, 0 when row held it. Stored
  // sets are folded into the rows first, so add the sets of a mesh before single
  // couplings.
  int Add(int row, int value);
  // The element list that callers fill before AddConnections (capacity 4 at first);
  // null after ReleaseList.
  IndexList* PendingList() { return pending.get(); }

  // Appends position + 1 of every variable of ref named key to the pending list.
  virtual void AddVariables(const VX_PotentialRef& ref, int key);
  // Couples every variable named key of p with every variable named key of q: the
  // smaller position + 1 goes into the row of the larger (rows from offset on).
  virtual void ConnectPotentials(const VX_PotentialRef& p, const VX_PotentialRef& q, int key,
                                 int offset);
  // Deletes the pending list.
  virtual void ReleaseList();
  // ConnectPotentials over all variables, whatever their names.
  void ConnectAll(const VX_PotentialRef& p, const VX_PotentialRef& q, int offset);
  // Couples every two distinct positions of a set of non-negative positions (any
  // order, repeats allowed; at most `max_set` of them), as ConnectAll with offset 0
  // would for the potentials holding them. The set is only stored here; the rows take
  // it when they are next read or added to.
  static constexpr int max_set = 64;
  void ConnectSet(const int* positions, int count);
  // Makes room for `sets` more sets of `members` positions in all, so that storing
  // that many moves none of the stored ones.
  void ReserveSets(size_t sets, size_t members);
  // True when every coupling is a stored set's: no single coupling was added and no
  // row was read or packed since the sets were stored.
  bool HoldsOnlySets() const;
  // The stored sets as 1-based values (valid until the rows are next read or added to).
  VX_CouplingSets Sets() const;
  // Adds every off-diagonal coupling of a symmetric profile (diagonal stored last in
  // each row); returns the number of couplings that were new.
  int AddProfile(const VX_MatrixProfile& profile);
  // Adds the couplings among interface unknowns: entries i > j of the index list
  // (positions in profile) that the profile couples give a coupling of parallel[i]
  // and parallel[j]. Returns the number of new couplings.
  int AddPutGetIndices(const VX_MatrixProfile& profile, const int* indices, const int* parallel,
                       int count);

 protected:
  // Inserts the smaller of two positions + 1 into the row of the larger, following
  // the offset rule of ConnectPotentials.
  void Couple(int a, int b, int offset);
  void Connect(const VX_PotentialRef& p, const VX_PotentialRef& q, bool filtered, int key,
               int offset);

  // Folds the stored sets into the packed rows.
  void Settle() const {
    if (!setStarts.empty()) PackSets();
  }
  void PackSets() const;
  // Settles and moves the packed rows into the lists.
  void Unpack() const;

  mutable BLOCKED_ARRAY_LIST pool;
  SORTED_INT_LIST* lists = nullptr;
  std::unique_ptr<IndexList> pending;
  int n = 0;
  // The stored sets: set s holds setValues[setStarts[s] .. setStarts[s + 1]), its
  // distinct positions + 1, ascending; empty when none waits.
  mutable VX_HeapVector<int> setValues;
  mutable VX_HeapVector<uint64_t> setStarts;
  // The packed rows: row r holds packedValues[packedHeads[r] .. packedHeads[r + 1]),
  // ascending; empty heads when there are none.
  mutable VX_HeapVector<uint64_t> packedHeads;
  mutable VX_HeapVector<int> packedValues;
};

template <class Visit>
void VX_PotentialConnection::ForEachInRow(int row, Visit&& visit) const {
  Settle();
  const SORTED_INT_NODE* node = lists[row].head;
  const int* p = nullptr;
  const int* end = nullptr;
  if (!packedHeads.empty()) {
    p = packedValues.data() + packedHeads[static_cast<size_t>(row)];
    end = packedValues.data() + packedHeads[static_cast<size_t>(row) + 1];
  }
  while (node && p != end) {
    if (node->value < *p) {
      visit(node->value);
      node = node->next;
    } else {
      if (node->value == *p) node = node->next;
      visit(*p++);
    }
  }
  for (; node; node = node->next) visit(node->value);
  for (; p != end; ++p) visit(*p);
}
