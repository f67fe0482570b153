/*
 * Checks how a symmetric profile is renumbered and permuted by comparing the results with
 * independent calculations: small cases worked by hand, a plain level sweep, and a profile filled
 * afresh from the permuted couplings. Tables give the new number of each unknown, counted from 1.
 * Renumber only returns such a table, Permute applies it, and FillRenumbered does the filling,
 * numbering and permuting in one go from coupling sets. Warnings go to the global check_stream,
 * which the tests point at a temporary file and set back to null afterwards. Random cases use
 * fixed seeds so that a failing trial can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "matrix/LaplacePattern.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using Edges = std::vector<std::pair<int, int>>;

// Puts the larger end of each pair into the row, because the lists want column below row, and
// drops pairs of equal ends since the symmetric fill adds the diagonal itself. Edges may therefore
// come in either order, as they do after a permutation.
std::unique_ptr<VX_SymmetricMatrixProfile> profile_of(int n, const Edges& edges) {
  VX_PotentialConnection c(n);
  for (const auto& e : edges) {
    const int a = std::max(e.first, e.second);
    const int b = std::min(e.first, e.second);
    if (a != b) c.Add(a, b + 1);
  }
  auto p = std::make_unique<VX_SymmetricMatrixProfile>(n);
  p->SetFromConnections(c, 0);
  return p;
}

// Takes the index array and releases it under its allocation name.
std::vector<int> take(int32_t* index, int n) {
  std::vector<int> v(index, index + n);
  named_free(index, "VX_SymmetricMatrixProfile::Renumber::index");
  return v;
}

// Renumbers with "check" pointed at a file; returns the index and what "check" got.
std::pair<std::vector<int>, std::string> renumber_logged(VX_SymmetricMatrixProfile& p) {
  vxtest::RunDirectory dir;
  check_stream = std::fopen(dir.File("check").c_str(), "w");
  int32_t* index = p.Renumber();
  // Closing writes out the buffered text before the file is read, and clearing the pointer keeps
  // later warnings off a closed stream. The returned table is freed inside take.
  std::fclose(check_stream);
  check_stream = nullptr;
  return {take(index, p.GetDimension()), dir.Read("check")};
}

// The level sweep exactly as written for the numbering: each sweep scans all nodes.
std::vector<int> reference_rcm(const std::vector<std::vector<int>>& full, int* components) {
  const int n = static_cast<int>(full.size());
  // iw holds each node's level, or -1 while it has none. r holds the number of neighbours, one
  // less than the row length because a full row includes the diagonal.
  std::vector<int> r(n), iw(n, -1), index(n);
  for (int i = 0; i < n; ++i) r[i] = static_cast<int>(full[i].size()) - 1;
  int numbered = 0, level = 0, lastLevel = 0;
  *components = 0;
  while (numbered < n) {
    int start = -1;
    for (int i = 0; i < n; ++i) {
      // Each piece starts at the free node with the fewest neighbours; the strict comparison
      // leaves ties to the lowest index.
      if (iw[i] < 0 && (start < 0 || r[i] < r[start])) start = i;
    }
    iw[start] = level;
    ++numbered;
    int L = level;
    int lastNonEmpty = level;
    for (;;) {
      int marked = 0;
      for (int i = 0; i < n; ++i) {
        // Nodes marked in this sweep carry L + 1 and fail this test, so a sweep advances by
        // exactly one level.
        if (iw[i] != L) continue;
        for (int j : full[i]) {
          if (j != i && iw[j] < 0) {
            iw[j] = L + 1;
            ++marked;
          }
        }
      }
      numbered += marked;
      if (marked == 0) break;
      lastNonEmpty = ++L;
    }
    ++*components;
    lastLevel = lastNonEmpty;
    // The next piece starts two levels up, which leaves an empty level between pieces; the
    // counting below passes over it without using a number.
    level = lastNonEmpty + 2;
  }
  int counter = 0;
  for (int lv = 0; lv <= lastLevel; ++lv) {
    // Within a level nodes are numbered by index, not by number of neighbours.
    for (int i = 0; i < n; ++i) {
      if (iw[i] == lv) index[i] = ++counter;
    }
  }
  // Reverses the order. In the star of 5 nodes with centre 0, node 1 starts, the centre follows
  // and 2, 3, 4 come last, giving 2, 1, 3, 4, 5 for nodes 0 to 4, and 6 minus these is 4, 5, 3, 2,
  // 1.
  for (int i = 0; i < n; ++i) index[i] = n + 1 - index[i];
  return index;
}

std::vector<std::vector<int>> full_rows(const VX_MatrixProfile& full) {
  std::vector<std::vector<int>> rows(full.GetDimension());
  const unsigned long long* h = full.RowHeadData();
  for (int i = 0; i < full.GetDimension(); ++i) {
    for (unsigned long long k = h[i]; k < h[i + 1]; ++k) rows[i].push_back(static_cast<int>(full.ColumnData()[k]));
  }
  return rows;
}

std::unique_ptr<VX_MatrixProfile> full_of(const VX_SymmetricMatrixProfile& p) {
  const int n = p.GetDimension();
  // Every coupling appears twice in the full profile but each diagonal once: 8 stored entries over
  // 4 rows become 2 * 8 - 4 = 12.
  auto full = std::make_unique<VX_MatrixProfile>(n, 2 * static_cast<uint64_t>(p.ColumnCount()) - n);
  std::vector<int32_t> work(n);
  p.MakeFullProfile(full.get(), work.data());
  return full;
}

TEST(ProfileRenumbering, SmallPatternsFollowTheLevelStructure) {
  struct Case {
    const char* name;
    int n;
    Edges edges;
    std::vector<int> index;
    const char* check;
  };
  // In the last case node 3 has a single neighbour and starts, then come 2 and the level of 0 and
  // 1; the order 3, 2, 0, 1 reversed gives 2, 1, 3, 4. The isolated node 1 starts first for having
  // no neighbours, and it counts as one of the 3 pieces reported.
  const Case cases[] = {
      {"one row", 1, {}, {1}, ""},
      {"chain", 3, {{1, 0}, {2, 1}}, {3, 2, 1}, ""},
      {"two unconnected nodes", 2, {}, {2, 1},
       "*** Warning: System matrix is disconected. Number of conections =2\n"},
      {"star, centre lowest", 5, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, {4, 5, 3, 2, 1}, ""},
      {"isolated node first, then two pieces", 5, {{2, 0}, {4, 3}}, {4, 5, 3, 2, 1},
       "*** Warning: System matrix is disconected. Number of conections =3\n"},
      {"start of smallest degree, lowest index", 4, {{1, 0}, {2, 0}, {2, 1}, {3, 2}}, {2, 1, 3, 4}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto p = profile_of(k.n, k.edges);
    const auto [index, check] = renumber_logged(*p);
    EXPECT_EQ(index, k.index);
    EXPECT_EQ(check, k.check);
  }
}

TEST(ProfileRenumbering, NoRowsGiveNoIndexAndNoMessage) {
  VX_SymmetricMatrixProfile empty;
  vxtest::RunDirectory dir;
  check_stream = std::fopen(dir.File("check").c_str(), "w");
  EXPECT_EQ(empty.Renumber(), nullptr);
  std::fclose(check_stream);
  check_stream = nullptr;
  EXPECT_EQ(dir.Read("check"), "");
}

TEST(ProfileRenumbering, FullProfileListsLowerDiagonalThenUpper) {
  auto p = profile_of(4, {{1, 0}, {2, 0}, {3, 1}, {3, 2}});
  auto full = full_of(*p);
  const std::vector<std::vector<int>> expected = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
  EXPECT_EQ(full_rows(*full), expected);
  EXPECT_EQ(full->RowHeads()->Count(), 5);
}

TEST(ProfileRenumbering, FrontierWalkMatchesTheLevelSweepOnRandomPatterns) {
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 1 + static_cast<int>(random() % 40);
    // The chance of a coupling runs from 0.01 to 0.21; the low end favours patterns of many
    // pieces, which exercises the restart and the warning.
    const double density = (random() % 5) / 20.0 + 0.01;
    Edges edges;
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < a; ++b) {
        if (coin(random) < density) edges.push_back({a, b});
      }
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", n = " << n << ", " << edges.size() << " edges");
    auto p = profile_of(n, edges);
    int components = 0;
    const std::vector<int> expected = reference_rcm(full_rows(*full_of(*p)), &components);
    const auto [index, check] = renumber_logged(*p);
    EXPECT_EQ(index, expected);
    if (components > 1) {
      EXPECT_EQ(check, "*** Warning: System matrix is disconected. Number of conections =" +
                           std::to_string(components) + "\n");
    } else {
      EXPECT_EQ(check, "");
    }
    // A second call gives the same numbering; the ordering without work space too.
    EXPECT_EQ(take(p->Renumber(), n), index);
    auto full = full_of(*p);
    std::vector<int32_t> own(n);
    // The return value is the number of pieces, and a null second argument must not change the
    // numbering.
    EXPECT_EQ(full->RenumberRCM(own.data(), nullptr), components);
    EXPECT_EQ(std::vector<int>(own.begin(), own.end()), index);
  }
}

TEST(ProfileRenumbering, GridNumberingIsAPermutationFromACorner) {
  const int n = 6;
  auto p = vxtest::make_laplace_7point_profile(n);
  const int rows = p->GetDimension();
  auto index = take(p->Renumber(), rows);
  std::vector<int> sorted = index;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < rows; ++i) ASSERT_EQ(sorted[i], i + 1);
  // A corner has just 3 neighbours, the fewest in the grid, so this first corner starts the
  // numbering and the reversal gives it the last number, 216.
  EXPECT_EQ(index[vxtest::grid_unknown(n, 0, 0, 0)], rows);
  int components = 0;
  EXPECT_EQ(index, reference_rcm(full_rows(*full_of(*p)), &components));
  EXPECT_EQ(components, 1);
}

TEST(ProfileRenumbering, AMalformedSymmetricProfileIsRefused) {
  // Row 1 does not end with its diagonal.
  VX_ProfileRowHeads heads;
  VX_ProfileColumns cols;
  for (unsigned long long v : {0ull, 1ull, 2ull}) heads.Append(v);
  for (unsigned int v : {0u, 0u}) cols.Append(v);
  VX_SymmetricMatrixProfile p;
  p.Set(2, 2, &heads, &cols);
  EXPECT_CHECK_FAILS(p.Renumber(), "Assertion failed");
}

// The rows of a profile as column lists, with the row-head count and the column count.
struct Pattern {
  std::vector<std::vector<unsigned int>> rows;
  int heads = 0;
  int columns = 0;
  bool operator==(const Pattern& o) const {
    return rows == o.rows && heads == o.heads && columns == o.columns;
  }
};

Pattern pattern_of(const VX_MatrixProfile& p) {
  Pattern result;
  result.heads = p.RowHeads() ? p.RowHeads()->Count() : 0;
  result.columns = p.ColumnCount();
  const unsigned long long* h = p.RowHeadData();
  for (int i = 0; i < p.GetDimension(); ++i) {
    result.rows.emplace_back(p.ColumnData() + h[i], p.ColumnData() + h[i + 1]);
  }
  return result;
}

// GoogleTest finds this by argument-dependent lookup and uses it to show the rows when two
// patterns differ, so it has to stay in the namespace of Pattern.
void PrintTo(const Pattern& p, std::ostream* os) {
  for (const auto& row : p.rows) {
    *os << "[";
    for (unsigned int c : row) *os << " " << c;
    *os << " ]";
  }
}

// Permuting a profile gives exactly the profile filled from the permuted couplings: the
// same rows, ascending columns, diagonal last, arrays of the exact size.
TEST(ProfilePermutation, EqualsTheProfileOfThePermutedCouplings) {
  std::mt19937 random(20261214);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 1 + static_cast<int>(random() % 30);
    Edges edges;
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < a; ++b) {
        if (random() % 4 == 0) edges.push_back({a, b});
      }
    }
    std::vector<int32_t> index(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) index[static_cast<size_t>(i)] = i + 1;
    // Trial 0 keeps the identity table and trial 1 gets the full reversal; the later ones are
    // shuffled.
    if (trial == 1) std::reverse(index.begin(), index.end());
    if (trial > 1) std::shuffle(index.begin(), index.end(), random);
    Edges permuted;
    // index[i] is the new number of unknown i counted from 1, while edges count from 0. A pair may
    // end up with its smaller end first, which profile_of puts right.
    for (const auto& e : edges) permuted.push_back({index[e.first] - 1, index[e.second] - 1});
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", n = " << n);

    auto p = profile_of(n, edges);
    p->Permute(index.data());
    EXPECT_EQ(pattern_of(*p), pattern_of(*profile_of(n, permuted)));
    EXPECT_EQ(p->AllocatedValues(), static_cast<uint64_t>(p->ColumnCount()));
  }
}

TEST(ProfilePermutation, ColumnsBelowTheLengthAreRenumberedAndRowsSortedAgain) {
  // Rows of an off-diagonal block: columns 0 .. 3 are renumbered, column 4 stays.
  VX_ProfileRowHeads heads;
  VX_ProfileColumns cols;
  for (unsigned long long v : {0ull, 3ull, 3ull, 5ull}) heads.Append(v);
  for (unsigned int v : {0u, 2u, 4u, 1u, 3u}) cols.Append(v);
  VX_MatrixProfile block;
  block.Set(3, 5, &heads, &cols);
  // Column 0 becomes 3, 1 becomes 0, 2 becomes 1 and 3 becomes 2. Row 0 with 0, 2, 4 turns into 3,
  // 1, 4 and is sorted to 1, 3, 4; the rows themselves keep their places.
  const int32_t index[] = {4, 1, 2, 3};
  block.PermuteColumns(index, 4);
  const std::vector<std::vector<unsigned int>> expected = {{1, 3, 4}, {}, {0, 2}};
  EXPECT_EQ(pattern_of(block).rows, expected);
}

TEST(ProfilePermutation, ATableThatIsNoPermutationIsRefused) {
  auto p = profile_of(3, {{1, 0}, {2, 1}});
  const int32_t repeated[] = {1, 1, 3};
  const int32_t outside[] = {1, 2, 4};
  EXPECT_CHECK_FAILS(p->Permute(repeated), "Assertion failed");
  EXPECT_CHECK_FAILS(p->Permute(outside), "Assertion failed");
  EXPECT_CHECK_FAILS(p->PermuteColumns(outside, 3), "Assertion failed");
}

// Random coupling sets over n unknowns (repeats and sets of fewer than two distinct
// positions among them), with some unknowns in no set and usually several pieces.
std::vector<std::vector<int>> random_sets(std::mt19937& random, int n) {
  std::vector<std::vector<int>> sets(random() % (n + 2));
  // Positions fall in a window of 1 to 8 from the first one, cut off at n - 1. A window of 1 makes
  // all positions of a set equal, and narrow windows tend to leave the pattern in pieces.
  const int spread = 1 + static_cast<int>(random() % 8);
  for (auto& set : sets) {
    const int first = static_cast<int>(random() % n);
    const int size = static_cast<int>(random() % 13);
    for (int k = 0; k < size; ++k)
      set.push_back(std::min(n - 1, first + static_cast<int>(random() % spread)));
  }
  return sets;
}

// Random sets of up to the most positions a set takes, over n unknowns, so that sets
// and rows run long and a row gathers many sets.
std::vector<std::vector<int>> wide_sets(std::mt19937& random, int n) {
  std::vector<std::vector<int>> sets(1 + random() % 12);
  for (auto& set : sets) {
    const int size = 1 + static_cast<int>(random() % VX_PotentialConnection::max_set);
    for (int k = 0; k < size; ++k) set.push_back(static_cast<int>(random() % n));
  }
  return sets;
}

// The edge sets of a grid of cells^3 hexahedra, the twelve edges of each cell, with the
// edges numbered in a shuffled order: each interior edge lies in four sets, as in an
// edge-element mesh.
std::vector<std::vector<int>> hexahedron_edge_sets(std::mt19937& random, int cells, int* n) {
  const int c = cells;
  // Edges along one axis: c steps on each of (c + 1)^2 lines. A single cell has 4 per axis and 12
  // in all; 2 cells a side give 18 and 54.
  const int perAxis = c * (c + 1) * (c + 1);
  *n = 3 * perAxis;
  std::vector<int> number(static_cast<size_t>(*n));
  for (int e = 0; e < *n; ++e) number[static_cast<size_t>(e)] = e;
  std::shuffle(number.begin(), number.end(), random);
  // The three directions take consecutive ranges of perAxis numbers. Each lambda uses c as the
  // extent along its own axis, where there are c edges, and c + 1 along the others.
  auto x = [&](int i, int j, int k) { return number[i + c * (j + (c + 1) * k)]; };
  auto y = [&](int i, int j, int k) { return number[perAxis + i + (c + 1) * (j + c * k)]; };
  auto z = [&](int i, int j, int k) {
    return number[2 * perAxis + i + (c + 1) * (j + (c + 1) * k)];
  };
  std::vector<std::vector<int>> sets;
  for (int k = 0; k < c; ++k)
    for (int j = 0; j < c; ++j)
      for (int i = 0; i < c; ++i) {
        std::vector<int> set;
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b) {
            set.push_back(x(i, j + a, k + b));
            set.push_back(y(i + a, j, k + b));
            set.push_back(z(i + a, j + b, k));
          }
        sets.push_back(set);
      }
  return sets;
}

// The renumbering straight from coupling sets equals the old way of filling the
// profile from their couplings, renumbering it and permuting it: the same numbering,
// the same report, the same arrays.
void expect_sets_give_renumbered_profile(int n, const std::vector<std::vector<int>>& sets) {
  // Two equal connections are needed: the direct path asks for one that still holds only sets, and
  // reading rows from a connection can end that state, as a later test shows with RowLength.
  VX_PotentialConnection before(n);
  VX_PotentialConnection direct(n);
  for (const auto& set : sets) {
    before.ConnectSet(set.data(), static_cast<int>(set.size()));
    direct.ConnectSet(set.data(), static_cast<int>(set.size()));
  }
  ASSERT_TRUE(direct.HoldsOnlySets());

  VX_SymmetricMatrixProfile old(n);
  old.SetFromConnections(before, 0);
  const auto [index, check] = renumber_logged(old);
  // FillRenumbered returns the table for the original numbering but leaves the profile already
  // permuted, so the old profile has to be permuted before the comparison.
  old.Permute(index.data());

  VX_SymmetricMatrixProfile made(n);
  vxtest::RunDirectory dir;
  check_stream = std::fopen(dir.File("check").c_str(), "w");
  int32_t* table = made.FillRenumbered(direct.Sets());
  std::fclose(check_stream);
  check_stream = nullptr;
  EXPECT_EQ(take(table, n), index);
  EXPECT_EQ(dir.Read("check"), check);
  EXPECT_EQ(pattern_of(made), pattern_of(old));
  EXPECT_EQ(made.AllocatedValues(), old.AllocatedValues());
}

TEST(ProfileRenumbering, SetsGiveTheRenumberedProfileOfTheirCouplings) {
  std::mt19937 random(20261215);
  for (int trial = 0; trial < 80; ++trial) {
    const int n = 1 + static_cast<int>(random() % 60);
    const std::vector<std::vector<int>> sets = random_sets(random, n);
    SCOPED_TRACE(testing::Message()
                 << "trial " << trial << ", n = " << n << ", " << sets.size() << " sets");
    expect_sets_give_renumbered_profile(n, sets);
  }
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 40 + static_cast<int>(random() % 100);
    const std::vector<std::vector<int>> sets = wide_sets(random, n);
    SCOPED_TRACE(testing::Message() << "wide trial " << trial << ", n = " << n);
    expect_sets_give_renumbered_profile(n, sets);
  }
  for (int cells : {1, 2, 5}) {
    int n = 0;
    const std::vector<std::vector<int>> sets = hexahedron_edge_sets(random, cells, &n);
    SCOPED_TRACE(testing::Message() << cells << "^3 hexahedra");
    expect_sets_give_renumbered_profile(n, sets);
  }
}

TEST(ProfileRenumbering, OnlyAConnectionOfUntouchedSetsHoldsOnlySets) {
  const int set[] = {0, 2, 3};
  VX_PotentialConnection added(4);
  added.ConnectSet(set, 3);
  added.Add(1, 1);
  EXPECT_FALSE(added.HoldsOnlySets());
  VX_PotentialConnection read(4);
  read.ConnectSet(set, 3);
  // Position 3 is coupled to 0 and 2, hence 2. Asking for the length is enough to end the state of
  // holding only sets.
  EXPECT_EQ(read.RowLength(3), 2u);
  EXPECT_FALSE(read.HoldsOnlySets());
  VX_PotentialConnection none(4);
  EXPECT_TRUE(none.HoldsOnlySets());
  EXPECT_EQ(none.Sets().count, 0u);
}

TEST(ProfileRenumbering, SetsBeyondTheProfileOrOutOfOrderAreRefused) {
  const int set[] = {0, 4};
  VX_PotentialConnection wider(5);
  wider.ConnectSet(set, 2);
  VX_SymmetricMatrixProfile narrow(4);
  EXPECT_CHECK_FAILS(narrow.FillRenumbered(wider.Sets()), "Assertion failed");

  for (const std::vector<int>& values : {std::vector<int>{1, 3, 2}, std::vector<int>{2, 2}}) {
    // Set k spans values from starts[k] up to starts[k + 1]. The struct holds plain pointers, so
    // both arrays must outlive the call. Positions have to rise strictly, which is why 2, 2 is
    // refused as well.
    const uint64_t starts[] = {0, values.size()};
    VX_CouplingSets unordered;
    unordered.values = values.data();
    unordered.starts = starts;
    unordered.count = 1;
    VX_SymmetricMatrixProfile profile(3);
    EXPECT_CHECK_FAILS(profile.FillRenumbered(unordered), "Assertion failed");
  }
}

}  // namespace
