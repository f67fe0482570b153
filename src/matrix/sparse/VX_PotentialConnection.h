#pragma once

#include <memory>

#include "basic/VX_Lists.h"
#include "matrix/vector/VX_PotentialRecords.h"

class VX_MatrixProfile;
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
// pool, so adding a coupling allocates nothing beyond the pool's blocks. The
// connection owns its pool, its list array (tracked as "VX_PotentialConnection::lists")
// and its pending list.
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
  // would for the potentials holding them, walking each row's list once.
  static constexpr int max_set = 64;
  void ConnectSet(const int* positions, int count);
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

  BLOCKED_ARRAY_LIST pool;
  SORTED_INT_LIST* lists = nullptr;
  std::unique_ptr<IndexList> pending;
  int n = 0;
};
