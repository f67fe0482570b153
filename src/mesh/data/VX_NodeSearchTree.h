#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/VX_Array.h"

// A k-d tree over the indices of the records of one node array, for finding the stored
// node that coincides with a point. Records begin with their x, y and z coordinates
// (VX_Node, SimpleMesh::Node). The tree keeps only indices and reads the coordinates
// through the array each time it searches, so the array may grow (and move its storage)
// while the tree exists; its records must not be removed or reordered.
//
// An entry at depth d (the root has depth 0) splits on axis d mod 3 (x, y, z): every
// entry of its left subtree has a smaller coordinate on that axis, every entry of its
// right subtree an equal or larger one. A NaN coordinate counts as larger than every
// number, so the order stays total; such a point never lies in a box.
//
// Entries live in one contiguous array linked by positions; the tree costs 12 bytes per
// node. Not safe for concurrent use: a search reuses the tree's scratch stack.
class NodeSearchTree {
 public:
  // An empty tree over the records of nodes, which must outlive it.
  template <class Record>
  explicit NodeSearchTree(const ON_ClassArray<Record>& nodes)
      : array(&nodes),
        recordsOf(&RecordsOf<Record>),
        countOf(&CountOf<Record>),
        stride(sizeof(Record)) {
    static_assert(offsetof(Record, x) == 0 && offsetof(Record, y) == sizeof(double) &&
                      offsetof(Record, z) == 2 * sizeof(double),
                  "a searched record begins with x, y and z");
  }
  NodeSearchTree(const NodeSearchTree&) = delete;
  NodeSearchTree& operator=(const NodeSearchTree&) = delete;

  // A tree holding every node now in the array, built balanced: each entry splits its
  // subtree at the median on its axis (the first of the points equal to the median, so
  // that equal coordinates go right). O(n log n), whatever the order of the nodes.
  template <class Record>
  static std::unique_ptr<NodeSearchTree> Build(const ON_ClassArray<Record>& nodes) {
    std::unique_ptr<NodeSearchTree> tree(new NodeSearchTree(nodes));
    tree->BuildBalanced();
    return tree;
  }

  // Adds node index (below the array's count) as a leaf: from the root, a strictly
  // smaller coordinate on the entry's axis goes left, an equal or larger one right.
  void Insert(int index);
  // The same for an index whose record the caller appends afterwards: point holds its
  // x, y and z. The record must be in the array before the next search.
  void Insert(int index, const double point[3]);

  // Appends to found the index of every entry whose x, y and z lie in the closed box
  // [low, high] (bounds included), in pre-order: entry, left subtree, right subtree.
  void FindInBox(const double low[3], const double high[3], std::vector<int>& found) const;

  // The stored node that coincides with the point: every coordinate within tolerance,
  // bounds included (a box, not a Euclidean distance). -1 when there is none. When
  // several stored nodes lie in the box, the nearest one (Euclidean) is taken, the
  // lowest index among equally near ones.
  int FindCoincident(const double point[3], double tolerance) const;

  // Deletes every entry; the tree is then empty and can be filled again.
  void Clear();

  int64_t Count() const { return static_cast<int64_t>(entries.size()); }
  bool Empty() const { return entries.empty(); }
  // Depth of the deepest entry plus one; 0 for an empty tree.
  int Height() const { return height; }

 private:
  struct Entry {
    int32_t left;
    int32_t right;
    int32_t index;  // node index in the array
  };
  struct Pending {
    int32_t entry;
    int32_t depth;
  };

  template <class Record>
  static const char* RecordsOf(const void* nodes) {
    const ON_ClassArray<Record>* a = static_cast<const ON_ClassArray<Record>*>(nodes);
    return reinterpret_cast<const char*>(a->Array());
  }
  template <class Record>
  static int CountOf(const void* nodes) {
    return static_cast<const ON_ClassArray<Record>*>(nodes)->Count();
  }

  void BuildBalanced();
  // The array's records and count; a search reads them once.
  const char* Records() const { return recordsOf(array); }
  int NodeCount() const { return countOf(array); }
  const double* Point(const char* records, int index) const {
    return reinterpret_cast<const double*>(records + static_cast<size_t>(index) * stride);
  }

  const void* array;
  const char* (*recordsOf)(const void* array);
  int (*countOf)(const void* array);
  size_t stride;  // bytes from one record to the next
  std::vector<Entry> entries;
  int32_t root = -1;
  int height = 0;
  // The largest index the tree holds: every search checks once that the array has it.
  int maxIndex = -1;
  mutable std::vector<Pending> pending;
  mutable std::vector<int> hits;
};
