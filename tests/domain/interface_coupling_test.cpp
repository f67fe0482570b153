/*
 * Checks stage_partners, which tells a process whom to send to and receive from at a stage, and
 * merge_interface_couplings, which adds a partner's couplings to the own matrix profile. Both are
 * called directly for made-up processes and profiles. The stage tests collect the partners of all
 * n processes and match sends with receives; the merge test translates the partner's numbers
 * through two index lists of equal order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "domain/VX_InterfaceCoupling.h"

namespace {

using Partners = std::vector<std::pair<int, int>>;  // (destination, source) per process

Partners stage(int n, int i) {
  Partners p;
  for (int r = 0; r < n; ++r) {
    const VX_StagePartners s = stage_partners(n, r, i);
    p.emplace_back(s.destination, s.source);
  }
  return p;
}

TEST(InterfaceStagePartners, TableOfTheRing) {
  EXPECT_EQ(stage(2, 1), (Partners{{1, -1}, {-1, 0}}));
  EXPECT_EQ(stage(4, 1), (Partners{{1, 3}, {2, 0}, {3, 1}, {0, 2}}));
  // At stage n / 2 of an even n, two opposite processes would name each other both ways, so the
  // lower half sends and the upper half receives. An odd n has no such stage.
  EXPECT_EQ(stage(4, 2), (Partners{{2, -1}, {3, -1}, {-1, 0}, {-1, 1}}));
  EXPECT_EQ(stage(5, 1), (Partners{{1, 4}, {2, 0}, {3, 1}, {4, 2}, {0, 3}}));
  EXPECT_EQ(stage(5, 2), (Partners{{2, 3}, {3, 4}, {4, 0}, {0, 1}, {1, 2}}));
  // Processes 2 and 3 of a run of two domains hold none: no partners.
  for (int r : {2, 3}) {
    const VX_StagePartners s = stage_partners(2, r, 1);
    EXPECT_EQ(std::make_pair(s.destination, s.source), std::make_pair(-1, -1)) << r;
  }
}

TEST(InterfaceStagePartners, EveryPairMeetsOnceAndEverySendIsReceived) {
  for (int n = 1; n <= 7; ++n) {
    // A multiset keeps repeated pairs, so comparing its size with the set's reveals a pair that
    // meets twice. For n = 4, stage 1 gives 4 pairs and stage 2 gives 2, which makes 4 * 3 / 2 =
    // 6.
    std::multiset<std::pair<int, int>> pairs;
    for (int i = 1; i <= n / 2; ++i) {
      const Partners p = stage(n, i);
      for (int r = 0; r < n; ++r) {
        const int to = p[static_cast<size_t>(r)].first;
        if (to < 0) continue;
        EXPECT_EQ(p[static_cast<size_t>(to)].second, r) << "n=" << n << " stage " << i;
        pairs.emplace(std::min(r, to), std::max(r, to));
      }
    }
    EXPECT_EQ(pairs.size(), static_cast<size_t>(n * (n - 1) / 2)) << "n=" << n;
    const std::set<std::pair<int, int>> distinct(pairs.begin(), pairs.end());
    EXPECT_EQ(distinct.size(), pairs.size()) << "n=" << n;
  }
}

std::unique_ptr<VX_SymmetricMatrixProfile> profile(const std::vector<unsigned long long>& heads,
                                                   const std::vector<unsigned int>& columns) {
  auto p = std::make_unique<VX_SymmetricMatrixProfile>();
  auto h = std::make_unique<VX_ProfileRowHeads>();
  auto c = std::make_unique<VX_ProfileColumns>();
  for (auto v : heads) h->Append(v);
  for (auto v : columns) c->Append(v);
  p->Adopt(std::move(h), std::move(c));
  return p;
}

void list(VX_PutGetIndices<SIGNED_INDEX>& l, const std::vector<int>& indices) {
  for (int i : indices) {
    SIGNED_INDEX s;
    s.index = i;
    s.positive = 1;
    l.Append(s);
  }
}

TEST(InterfaceCouplingMerge, ACouplingKnownToThePartnerOnlyIsAddedOnce) {
  // Own: three unknowns, diagonal only. Partner: four unknowns coupling 2-1, 3-1 and
  // 3-0; it shares its 1, 3, 2 with the own 2, 0, 1 (0 is not shared).
  auto own = profile({0, 1, 2, 3}, {0, 1, 2});
  auto partner = profile({0, 1, 2, 4, 7}, {0, 1, 1, 2, 0, 1, 3});
  VX_PutGetIndices<SIGNED_INDEX> m, l;
  list(m, {1, 3, 2});
  list(l, {2, 0, 1});
  // Partner 2-1 becomes own 1-2 and partner 3-1 becomes own 0-2; both are stored in row 2, the
  // larger index. Partner 3-0 is dropped because 0 is not shared, so 2 entries are new and row 2
  // holds columns 0, 1, 2.
  EXPECT_EQ(merge_interface_couplings(*own, *partner, m, l), 2);
  EXPECT_EQ(std::vector<unsigned long long>(own->RowHeadData(), own->RowHeadData() + 4),
            (std::vector<unsigned long long>{0, 1, 2, 5}));
  EXPECT_EQ(std::vector<unsigned int>(own->ColumnData(), own->ColumnData() + 5),
            (std::vector<unsigned int>{0, 1, 0, 1, 2}));
  EXPECT_EQ(merge_interface_couplings(*own, *partner, m, l), 0) << "nothing new the second time";
  EXPECT_EQ(own->NumEntries(), 5u);
}

}  // namespace
