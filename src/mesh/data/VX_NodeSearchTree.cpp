#include "mesh/data/VX_NodeSearchTree.h"

#include <algorithm>
#include <numeric>

#include "basic/VX_Check.h"

namespace {

// The order of the tree on one axis: numbers by value, NaN after every number. Unlike
// a bare <, this is a strict weak ordering, which the median selection requires.
inline bool before(double a, double b) { return a < b || (b != b && a == a); }

}  // namespace

void NodeSearchTree::BuildBalanced() {
  Clear();
  const int n = NodeCount();
  if (n == 0) return;
  maxIndex = n - 1;
  entries.reserve(static_cast<size_t>(n));
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  const char* records = Records();

  // A range of order that becomes the subtree below `parent` on its `right` side.
  struct Range {
    int first;
    int last;
    int depth;
    int32_t parent;
    bool right;
  };
  std::vector<Range> ranges;
  ranges.push_back({0, n, 0, -1, false});
  while (!ranges.empty()) {
    const Range r = ranges.back();
    ranges.pop_back();
    const int axis = r.depth % 3;
    auto coordinate = [this, records, axis](int i) { return Point(records, i)[axis]; };
    int* first = order.data() + r.first;
    int* middle = first + (r.last - r.first) / 2;
    int* last = order.data() + r.last;
    std::nth_element(first, middle, last,
                     [&coordinate](int a, int b) { return before(coordinate(a), coordinate(b)); });
    // Points before the median equal to it must go right: the entry becomes the first of
    // them, so its left subtree holds only strictly smaller coordinates.
    const double median = coordinate(*middle);
    int* split = std::partition(first, middle,
                                [&coordinate, median](int i) { return before(coordinate(i), median); });
    const int32_t entry = static_cast<int32_t>(entries.size());
    entries.push_back({-1, -1, *split});
    if (r.parent < 0) {
      root = entry;
    } else if (r.right) {
      entries[static_cast<size_t>(r.parent)].right = entry;
    } else {
      entries[static_cast<size_t>(r.parent)].left = entry;
    }
    height = std::max(height, r.depth + 1);
    const int splitPosition = static_cast<int>(split - order.data());
    if (splitPosition + 1 < r.last) ranges.push_back({splitPosition + 1, r.last, r.depth + 1, entry, true});
    if (r.first < splitPosition) ranges.push_back({r.first, splitPosition, r.depth + 1, entry, false});
  }
}

void NodeSearchTree::Insert(int index) {
  VX_CHECK(index >= 0 && index < NodeCount());
  Insert(index, Point(Records(), index));
}

void NodeSearchTree::Insert(int index, const double point[3]) {
  VX_CHECK(index >= 0 && maxIndex < NodeCount());
  const double p[3] = {point[0], point[1], point[2]};  // point may lie in the array
  const int32_t added = static_cast<int32_t>(entries.size());
  entries.push_back({-1, -1, index});
  maxIndex = std::max(maxIndex, index);
  if (root < 0) {
    root = added;
    height = 1;
    return;
  }
  const char* records = Records();
  int32_t t = root;
  int depth = 0;
  for (;;) {
    Entry& e = entries[static_cast<size_t>(t)];
    const int axis = depth % 3;
    int32_t& child = before(p[axis], Point(records, e.index)[axis]) ? e.left : e.right;
    ++depth;
    if (child < 0) {
      child = added;
      break;
    }
    t = child;
  }
  height = std::max(height, depth + 1);
}

void NodeSearchTree::FindInBox(const double low[3], const double high[3],
                               std::vector<int>& found) const {
  if (root < 0) return;
  VX_CHECK(maxIndex < NodeCount());
  const char* records = Records();
  const Entry* tree = entries.data();
  pending.clear();
  pending.push_back({root, 0});
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    const Entry& e = tree[p.entry];
    const double* c = Point(records, e.index);
    if (low[0] <= c[0] && c[0] <= high[0] && low[1] <= c[1] && c[1] <= high[1] &&
        low[2] <= c[2] && c[2] <= high[2]) {
      found.push_back(e.index);
    }
    // The tests are negated so that a NaN split coordinate visits both sides. The right
    // side is stacked first, so that the left subtree is visited first.
    const int axis = p.depth % 3;
    const double s = c[axis];
    if (e.right >= 0 && !(s > high[axis])) pending.push_back({e.right, p.depth + 1});
    if (e.left >= 0 && !(low[axis] > s)) pending.push_back({e.left, p.depth + 1});
  }
}

int NodeSearchTree::FindCoincident(const double point[3], double tolerance) const {
  const double low[3] = {point[0] - tolerance, point[1] - tolerance, point[2] - tolerance};
  const double high[3] = {point[0] + tolerance, point[1] + tolerance, point[2] + tolerance};
  hits.clear();
  FindInBox(low, high, hits);
  if (hits.empty()) return -1;
  if (hits.size() == 1) return hits[0];
  // Two stored nodes closer than twice the tolerance can share the box of one point;
  // the nearest is the coincident one.
  const char* records = Records();
  int best = -1;
  double bestDistance = 0.0;
  for (int index : hits) {
    const double* c = Point(records, index);
    const double dx = c[0] - point[0];
    const double dy = c[1] - point[1];
    const double dz = c[2] - point[2];
    const double d = dx * dx + dy * dy + dz * dz;
    if (best < 0 || d < bestDistance || (d == bestDistance && index < best)) {
      best = index;
      bestDistance = d;
    }
  }
  return best;
}

void NodeSearchTree::Clear() {
  std::vector<Entry>().swap(entries);
  root = -1;
  height = 0;
  maxIndex = -1;
}
