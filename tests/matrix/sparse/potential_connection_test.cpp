#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "support/JobStop.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_PotentialRecords.h"

namespace {

std::vector<int> row_of(const VX_PotentialConnection& c, int row) {
  std::vector<int> values;
  for (const SORTED_INT_NODE* node = c.Lists()[row].head; node; node = node->next) {
    values.push_back(node->value);
  }
  return values;
}

// One owner with a potential per list of {position, name} variables.
struct Owner {
  explicit Owner(const std::vector<std::vector<std::pair<int, int>>>& terms) {
    tables.potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    tables.variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
    for (const auto& potential : terms) {
      tables.potentials->Append(
          POTENTIAL{static_cast<uint16_t>(potential.size()), 0, tables.variables->Count()});
      for (const auto& [position, name] : potential) {
        tables.variables->Append(VARIABLE{position, name, 1.0});
      }
    }
  }
  VX_PotentialRef Ref(int index) { return VX_PotentialRef{index, &tables}; }
  VX_PotentialTables tables;
};

TEST(PotentialConnection, PairsOfPotentialsFollowTheKeyAndTheOffset) {
  Owner owner({{{0, 1}, {2, 1}, {3, 7}}, {{2, 1}, {5, 1}}, {{7, 1}}, {{3, 1}}, {{5, 1}}});
  VX_PotentialConnection c(6);
  // A potential with itself: every pair of distinct positions once (the key filters 3).
  c.ConnectPotentials(owner.Ref(0), owner.Ref(0), 1, 0);
  EXPECT_EQ(row_of(c, 2), std::vector<int>{1});
  EXPECT_TRUE(row_of(c, 3).empty());
  // Shared position 2 adds nothing for that pair.
  c.ConnectPotentials(owner.Ref(0), owner.Ref(1), 1, 0);
  EXPECT_EQ(row_of(c, 5), (std::vector<int>{1, 3}));
  EXPECT_EQ(row_of(c, 2), std::vector<int>{1});
  // ConnectAll ignores names; invalid references add nothing.
  c.ConnectAll(owner.Ref(0), owner.Ref(1), 0);
  EXPECT_EQ(row_of(c, 3), std::vector<int>{3});
  c.ConnectAll(owner.Ref(0), VX_PotentialRef{}, 0);
  c.ConnectAll(owner.Ref(9), owner.Ref(0), 0);

  // With offset 5: positions 7 and 3 put 4 into row 2; 5 (from p) and 3 put 4 into row
  // 0; 3 (from p) and 5 (from q) add nothing.
  VX_PotentialConnection offset(3);
  offset.ConnectPotentials(owner.Ref(2), owner.Ref(3), 1, 5);
  EXPECT_EQ(row_of(offset, 2), std::vector<int>{4});
  offset.ConnectPotentials(owner.Ref(4), owner.Ref(3), 1, 5);
  EXPECT_EQ(row_of(offset, 0), std::vector<int>{4});
  VX_PotentialConnection reversed(3);
  reversed.ConnectPotentials(owner.Ref(3), owner.Ref(4), 1, 5);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(row_of(reversed, r).empty());
}

// A set couples exactly as every pair of the potentials holding its positions does,
// whatever the order, repeats and what the rows already hold.
TEST(PotentialConnection, ASetCouplesAsEveryPairOfItsPotentials) {
  Owner owner({{{4, 1}}, {{1, 1}, {6, 1}}, {{4, 1}}, {{0, 1}}, {{2, 1}}});
  VX_PotentialConnection pairwise(7);
  VX_PotentialConnection set(7);
  pairwise.Add(6, 3);
  set.Add(6, 3);
  for (int k = 0; k < 5; ++k) {
    for (int l = k; l < 5; ++l) pairwise.ConnectAll(owner.Ref(k), owner.Ref(l), 0);
  }
  const int positions[] = {4, 1, 6, 4, 0, 2};
  set.ConnectSet(positions, 6);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(row_of(set, row), row_of(pairwise, row)) << row;
  EXPECT_EQ(row_of(set, 6), (std::vector<int>{1, 2, 3, 5}));

  const int one[] = {5, 5};
  set.ConnectSet(one, 2);
  EXPECT_TRUE(row_of(set, 5).empty()) << "a single position couples with nothing";
  const int beyond[] = {1, 7};
  EXPECT_CHECK_FAILS(set.ConnectSet(beyond, 2), "< n");
}

// Stored sets, couplings added one by one after them, and sets stored again after the
// rows were read give the rows and profiles of the same couplings added pair by pair.
TEST(PotentialConnection, StoredSetsGiveTheRowsOfTheirPairsWhateverTheOrderOfUse) {
  const int n = 40;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> position(0, n - 1);
  std::uniform_int_distribution<int> size(0, 12);
  VX_PotentialConnection sets(n);
  VX_PotentialConnection pairs(n);
  auto store = [&](int count) {
    for (int s = 0; s < count; ++s) {
      int set[VX_PotentialConnection::max_set];
      const int k = size(random);
      for (int i = 0; i < k; ++i) set[i] = position(random);
      sets.ConnectSet(set, k);
      for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
          if (set[j] < set[i]) pairs.Add(set[i], set[j] + 1);
        }
      }
    }
  };
  store(30);
  // A coupling a stored set holds is no new coupling; one it lacks is.
  int held = -1;
  for (int r = 1; r < n && held < 0; ++r) {
    if (pairs.RowLength(r) > 0) held = r;
  }
  ASSERT_GE(held, 0);
  int first = 0;
  pairs.ForEachInRow(held, [&first](int value) { first = first ? first : value; });
  EXPECT_EQ(sets.Add(held, first), 0);
  EXPECT_EQ(sets.Add(n - 1, n - 1), pairs.Add(n - 1, n - 1));
  store(30);

  for (int r = 0; r < n; ++r) {
    std::vector<int> packed;
    sets.ForEachInRow(r, [&packed](int value) { packed.push_back(value); });
    EXPECT_EQ(packed, row_of(pairs, r)) << r;
    EXPECT_EQ(sets.RowLength(r), packed.size()) << r;
  }
  VX_SymmetricMatrixProfile fromSets(n);
  VX_SymmetricMatrixProfile fromPairs(n);
  EXPECT_EQ(fromSets.SetFromConnections(sets, 0), fromPairs.SetFromConnections(pairs, 0));
  EXPECT_TRUE(std::equal(fromSets.ColumnData(), fromSets.ColumnData() + fromSets.ColumnCount(),
                         fromPairs.ColumnData()));
  // Block (1, 0) of a cut at 25, from the stored rows and from the lists.
  VX_MatrixProfile blockOfSets(n - 25);
  VX_MatrixProfile blockOfLists(n - 25);
  EXPECT_EQ(blockOfSets.SetBlockFromConnections(sets, 25, n, 0, 25),
            blockOfLists.SetBlockFromConnections(pairs.Lists() + 25, 25, n, 0, 25));
  EXPECT_TRUE(std::equal(blockOfSets.ColumnData(),
                         blockOfSets.ColumnData() + blockOfSets.ColumnCount(),
                         blockOfLists.ColumnData()));
  // The lists, once asked for, hold every coupling.
  for (int r = 0; r < n; ++r) EXPECT_EQ(row_of(sets, r), row_of(pairs, r)) << r;
}

TEST(PotentialConnection, AddVariablesFillsThePendingListUntilItIsReleased) {
  Owner owner({{{4, 1}, {1, 2}, {0, 1}}});
  VX_PotentialConnection c(5);
  c.AddVariables(owner.Ref(0), 1);
  c.AddVariables(VX_PotentialRef{}, 1);
  const IndexList& pending = *c.PendingList();
  EXPECT_EQ(std::vector<int>(pending.items, pending.items + pending.count),
            (std::vector<int>{5, 1}));
  c.ReleaseList();
  EXPECT_EQ(c.PendingList(), nullptr);
}

TEST(PotentialConnection, AProfileBuiltFromAConnectionAddsNothingToIt) {
  VX_PotentialConnection c(4);
  c.Add(1, 1);
  c.Add(3, 1);
  c.Add(3, 3);
  VX_SymmetricMatrixProfile profile(4);
  profile.SetFromConnections(c, 0);
  EXPECT_EQ(c.AddProfile(profile), 0);

  VX_PotentialConnection empty(4);
  EXPECT_EQ(empty.AddProfile(profile), 3);
  EXPECT_EQ(row_of(empty, 3), (std::vector<int>{1, 3}));

  // Interface entries 0, 1 and 3 of the profile, numbered 2, 0 and 1 in the target:
  // the couplings (1, 0) and (3, 0) become (0, 2) and (1, 2).
  const int indices[] = {0, 1, 3};
  const int parallel[] = {2, 0, 1};
  VX_PotentialConnection interface(3);
  EXPECT_EQ(interface.AddPutGetIndices(profile, indices, parallel, 3), 2);
  EXPECT_EQ(row_of(interface, 2), (std::vector<int>{1, 2}));
}

}  // namespace
