/*
 * Pairs the domains stage by stage and merges the couplings that a neighbour's matrix profile
 * holds among shared unknowns. The merge translates partner numbers to own numbers through
 * matching positions of the two index lists, collects the translated couplings, removes those
 * already present and rebuilds the row arrays in one pass. The own profile is left untouched until
 * the final Adopt, and is not changed at all when nothing new is found.
 */
#include "domain/VX_InterfaceCoupling.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"

VX_StagePartners stage_partners(int n, int rank, int stage) {
  if (rank < 0 || rank >= n) return {-1, -1};
  const int h = n / 2;
  const bool even = n % 2 == 0;
  // With n = 4 and stage 2, rank 1 gets {3, -1} and rank 3 gets {-1, 1}, so the pair meets once.
  // For an odd n both limits are n / 2.
  const int sendLimit = even && rank >= h ? h - 1 : h;
  const int receiveLimit = even && rank < h ? h - 1 : h;
  return {stage <= sendLimit ? (rank + stage) % n : -1,
          stage <= receiveLimit ? (rank + n - stage) % n : -1};
}

int merge_interface_couplings(VX_MatrixProfile& own, const VX_MatrixProfile& partner,
                              const VX_PutGetIndices<SIGNED_INDEX>& partnerList,
                              const VX_PutGetIndices<SIGNED_INDEX>& ownList) {
  const int m = partnerList.Count();
  VX_CHECK(m == ownList.Count());
  const int n = own.GetDimension();
  // (partner unknown, list position), sorted, so that the positions of an unknown are
  // found by binary search instead of by testing every pair of list positions.
  std::vector<std::pair<int, int>> positions(static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) positions[static_cast<size_t>(k)] = {partnerList[k].index, k};
  std::sort(positions.begin(), positions.end());
  auto range = [&positions](int unknown) {
    // The comparison looks at the unknown alone, so the -1 in the probe has no effect and the
    // range covers all list positions of that unknown.
    return std::equal_range(positions.begin(), positions.end(), std::make_pair(unknown, -1),
                            [](const std::pair<int, int>& x, const std::pair<int, int>& y) { return x.first < y.first; });
  };

  std::vector<std::pair<unsigned, unsigned>> found;
  const unsigned long long* heads = partner.RowHeadData();
  const unsigned int* columns = partner.ColumnData();
  for (int r = 0; r < partner.GetDimension() && heads; ++r) {
    const auto rows = range(r);
    if (rows.first == rows.second) continue;
    for (unsigned long long e = heads[r]; e < heads[r + 1]; ++e) {
      const int c = static_cast<int>(columns[e]);
      if (c == r) continue;
      const auto cols = range(c);
      // With partner list {3, 7} and own list {9, 4}, the partner entry (7, 3) becomes p = 4, q =
      // 9 and is stored as (9, 4), which keeps it in the lower triangle.
      for (auto a = rows.first; a != rows.second; ++a) {
        for (auto b = cols.first; b != cols.second; ++b) {
          const int p = ownList[a->second].index;
          const int q = ownList[b->second].index;
          VX_CHECK(p >= 0 && p < n && q >= 0 && q < n);
          if (p != q) found.emplace_back(static_cast<unsigned>(std::max(p, q)), static_cast<unsigned>(std::min(p, q)));
        }
      }
    }
  }
  // Sorting by row, then column, also brings together couplings that were found twice through
  // repeated list entries, and the row loop below relies on this order.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());

  // Drop the couplings the own profile already holds (rows are short: a linear search
  // per row).
  const unsigned long long* ownHeads = own.RowHeadData();
  const unsigned int* ownColumns = own.ColumnData();
  auto held = [&](const std::pair<unsigned, unsigned>& rc) {
    if (!ownHeads) return false;
    const unsigned int* begin = ownColumns + ownHeads[rc.first];
    const unsigned int* end = ownColumns + ownHeads[rc.first + 1];
    return std::find(begin, end, rc.second) != end;
  };
  found.erase(std::remove_if(found.begin(), found.end(), held), found.end());
  // Returning here keeps the existing arrays, so pointers into them stay valid.
  if (found.empty()) return 0;

  auto newHeads = std::make_unique<VX_ProfileRowHeads>();
  auto newColumns = std::make_unique<VX_ProfileColumns>();
  newHeads->Reserve(n + 1);
  newColumns->Reserve(static_cast<int>(own.NumEntries() + found.size()));
  newHeads->Append(0ULL);
  size_t next = 0;
  std::vector<unsigned int> row;
  for (int r = 0; r < n; ++r) {
    row.clear();
    if (ownHeads) row.assign(ownColumns + ownHeads[r], ownColumns + ownHeads[r + 1]);
    for (; next < found.size() && found[next].first == static_cast<unsigned>(r); ++next) row.push_back(found[next].second);
    std::sort(row.begin(), row.end());
    for (unsigned int c : row) newColumns->Append(c);
    newHeads->Append(static_cast<unsigned long long>(newColumns->Count()));
  }
  // ownHeads and ownColumns point into the arrays replaced here, so they must not be read after
  // this call.
  own.Adopt(std::move(newHeads), std::move(newColumns));
  return static_cast<int>(found.size());
}
