#pragma once

#include "basic/VX_Lists.h"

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
// system a row holds only columns below it. All lists share one node pool, so adding a
// coupling allocates nothing beyond the pool's blocks. The connection owns its pool,
// its list array (tracked as "VX_PotentialConnection::lists") and its pending list.
class VX_PotentialConnection {
 public:
  explicit VX_PotentialConnection(int rows);
  virtual ~VX_PotentialConnection();
  VX_PotentialConnection(const VX_PotentialConnection&) = delete;
  VX_PotentialConnection& operator=(const VX_PotentialConnection&) = delete;

  int NumRows() const { return n; }
  // The n list heads; list r belongs to row r.
  SORTED_INT_LIST* Lists() { return lists; }
  const SORTED_INT_LIST* Lists() const { return lists; }
  // Inserts value into the list of row; 1 when it was new, 0 when present.
  int Add(int row, int value);
  // The element list that callers fill before AddConnections (capacity 4 at first).
  IndexList* PendingList() { return pending; }

 protected:
  BLOCKED_ARRAY_LIST pool;
  SORTED_INT_LIST* lists = nullptr;
  IndexList* pending = nullptr;
  int n = 0;
};
