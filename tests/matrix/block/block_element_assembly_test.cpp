#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "matrix/BlockMatrixTestSupport.h"
#include "matrix/block/VX_BlockElementAssembly.h"
#include "support/JobStop.h"

namespace {

// Potentials given record by record: each a list of {position, coefficient}.
struct Potentials : VX_PotentialTables {
  Potentials() {
    potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
  }
  VX_PotentialRef Add(std::initializer_list<std::pair<int, double>> terms) {
    POTENTIAL p = blank_potential;
    p.count = static_cast<uint16_t>(terms.size());
    p.first = variables->Count();
    for (const auto& t : terms) variables->Append(VARIABLE{t.first, 1, t.second});
    potentials->Append(p);
    return VX_PotentialRef{potentials->Count() - 1, this};
  }
};

// The element's entries added one pair at a time through the matrix interface: the
// reference the fast path must match to the bit.
void add_by_pairs(VX_BlockSymmetricMatrix<double>& m, int n, const VX_PotentialRef* p,
                  const double* s, const double* packed) {
  for (int i = 0; i < n; ++i) {
    int count = 0;
    if (!p[i].Variables(count)) continue;
    for (int j = 0; j <= i; ++j)
      m.AddPotentialPairSymmetric(p[i], p[j], s[i] * s[j] * packed[i * (i + 1) / 2 + j]);
  }
}

// Two block rows. Items with one and two variables, a fixed item, a variable repeated
// within one potential, and two items that share one potential (the cases in which
// pairs are dropped or doubled); and items with one variable each, two of them sharing
// a potential and a third another potential of the same position.
TEST(BlockElementAssemblyTest, AddsWhatThePairOperationAddsInTheSameOrder) {
  Potentials t;
  const VX_PotentialRef shared = t.Add({{5, 0.5}, {2, -2.0}});
  const VX_PotentialRef sharedOne = t.Add({{2, -2.0}});
  const int n = 6;
  const VX_PotentialRef itemSets[2][n] = {
      {t.Add({{0, 1.0}}), shared, VX_PotentialRef{-1, &t}, t.Add({{1, 1.0}, {1, 3.0}}), shared,
       t.Add({{6, 1.0}, {3, 0.25}})},
      {t.Add({{5, 0.5}}), sharedOne, t.Add({{0, 1.0}}), sharedOne, t.Add({{2, 3.0}}),
       t.Add({{6, 0.25}})}};
  const double signs[n] = {1, -1, 1, -1, 1, 1};
  std::vector<double> packed(n * (n + 1) / 2);
  for (size_t k = 0; k < packed.size(); ++k) packed[k] = 0.1 + 1.0 / (3.0 + static_cast<double>(k));

  // Every pair, and the element's pairs with gaps in the rows: unknown 4, which the
  // element lacks, couples with 0 and 6 only.
  vxtest::Pairs gaps;
  for (const auto& pair : vxtest::all_lower_pairs(7)) {
    if (pair.first != 4 && pair.second != 4) gaps.push_back(pair);
  }
  gaps.emplace_back(4, 0);
  gaps.emplace_back(6, 4);
  for (const VX_PotentialRef* items : itemSets) {
    for (const vxtest::Pairs& pattern : {vxtest::all_lower_pairs(7), gaps}) {
      vxtest::BlockSystem<double> fast({4, 3}, pattern);
      vxtest::BlockSystem<double> reference({4, 3}, pattern);
      VX_BlockElementAssembly assembly(*fast.matrix);
      for (int element = 0; element < 2; ++element) {
        assembly.AddSymmetric(n, items, signs, packed.data());
        add_by_pairs(*reference.matrix, n, items, signs, packed.data());
      }
      const std::vector<double> expected = vxtest::all_values(*reference.matrix);
      EXPECT_EQ(vxtest::all_values(*fast.matrix), expected);
      int nonzero = 0;
      for (double v : expected) nonzero += v != 0.0;
      EXPECT_GT(nonzero, 5);
    }
  }
}

// Random elements over random patterns of one to three block rows: rows from one entry
// to dozens, the element's columns at either end of a row or between gaps, items in any
// order of position, repeated positions, and now and then an item of two variables or
// a fixed one; elements of as many variables as the one before in a new order. The
// pattern holds every pair of the elements' variables.
TEST(BlockElementAssemblyTest, RandomElementsAddWhatThePairOperationAdds) {
  std::mt19937 random(122);
  const std::vector<std::vector<int>> blockSets = {{40}, {13, 27}, {7, 11, 22}};
  for (const std::vector<int>& sizes : blockSets) {
    for (int round = 0; round < 4; ++round) {
      Potentials t;
      std::uniform_int_distribution<int> anyPosition(0, 39);
      std::uniform_int_distribution<int> itemCount(1, 14);
      std::uniform_int_distribution<int> kind(0, 9);
      std::uniform_real_distribution<double> real(-2.0, 2.0);
      struct Element {
        std::vector<VX_PotentialRef> items;
        std::vector<double> signs, packed;
      };
      std::vector<Element> elements(6);
      std::vector<std::vector<int>> positions(elements.size());
      for (size_t e = 0; e < elements.size(); ++e) {
        Element& element = elements[e];
        // Half the elements as many items as the one before: the sort starts from the
        // order of the element before.
        const int n = e > 0 && kind(random) < 5 ? static_cast<int>(elements[e - 1].items.size())
                                                : itemCount(random);
        for (int i = 0; i < n; ++i) {
          const int p = anyPosition(random);
          const int k = kind(random);
          if (k == 0) {
            element.items.push_back(VX_PotentialRef{-1, &t});
          } else if (k == 1) {
            const int q = anyPosition(random);
            element.items.push_back(t.Add({{p, real(random)}, {q, real(random)}}));
            positions[e].push_back(q);
          } else {
            element.items.push_back(t.Add({{p, k == 2 ? real(random) : 1.0}}));
          }
          if (k != 0) positions[e].push_back(p);
          element.signs.push_back(kind(random) < 5 ? 1.0 : -1.0);
        }
        for (int k = 0; k < n * (n + 1) / 2; ++k) element.packed.push_back(real(random));
      }
      vxtest::Pairs pattern;
      std::bernoulli_distribution extra(0.3);
      for (const auto& pair : vxtest::all_lower_pairs(40)) {
        bool wanted = extra(random);
        for (const std::vector<int>& own : positions) {
          wanted = wanted || (std::count(own.begin(), own.end(), pair.first) &&
                              std::count(own.begin(), own.end(), pair.second));
        }
        if (wanted) pattern.push_back(pair);
      }
      vxtest::BlockSystem<double> fast(sizes, pattern);
      vxtest::BlockSystem<double> reference(sizes, pattern);
      VX_BlockElementAssembly assembly(*fast.matrix);
      for (const Element& element : elements) {
        const int n = static_cast<int>(element.items.size());
        assembly.AddSymmetric(n, element.items.data(), element.signs.data(), element.packed.data());
        add_by_pairs(*reference.matrix, n, element.items.data(), element.signs.data(),
                     element.packed.data());
      }
      const std::vector<double> expected = vxtest::all_values(*reference.matrix);
      const std::vector<double> got = vxtest::all_values(*fast.matrix);
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), got.size() * sizeof(double)))
          << "blocks " << sizes.size() << ", round " << round;
    }
  }
}

TEST(BlockElementAssemblyTest, AFixedItemAddsNothingAndOneFreeItemItsDiagonal) {
  Potentials t;
  const VX_PotentialRef items[] = {VX_PotentialRef{-1, &t}, t.Add({{2, 1.0}}),
                                   VX_PotentialRef{-1, &t}};
  const double signs[] = {1, -1, 1};
  const double packed[] = {1, 2, 3, 4, 5, 6};
  vxtest::BlockSystem<double> system({3}, vxtest::all_lower_pairs(3));
  VX_BlockElementAssembly assembly(*system.matrix);
  assembly.AddSymmetric(3, items, signs, packed);
  const vxtest::Dense<double> a = vxtest::dense_of(*system.matrix);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a[i][j], i == 2 && j == 2 ? 3.0 : 0.0) << i << "," << j;
}

// Asking for the rows ahead changes no value and stops nothing, for fixed items, rows a
// block lacks and positions outside every block row.
TEST(BlockElementAssemblyTest, PrefetchChangesNothing) {
  Potentials t;
  const VX_PotentialRef items[] = {VX_PotentialRef{-1, &t}, t.Add({{0, 1.0}, {6, 2.0}}),
                                   t.Add({{9, 1.0}}), t.Add({{-1, 1.0}})};
  vxtest::BlockSystem<double> system({4, 3}, {{4, 1}});
  VX_BlockElementAssembly assembly(*system.matrix);
  const std::vector<double> before = vxtest::all_values(*system.matrix);
  assembly.Prefetch(4, items);
  EXPECT_EQ(vxtest::all_values(*system.matrix), before);
}

TEST(BlockElementAssemblyTest, APairOutsideThePatternStopsWithTheLocationError) {
  Potentials t;
  const VX_PotentialRef items[] = {t.Add({{0, 1.0}}), t.Add({{5, 1.0}}), t.Add({{9, 1.0}})};
  const double signs[] = {1, 1, 1};
  const double packed[] = {1, 2, 3, 0, 0, 0};
  vxtest::BlockSystem<double> system({4, 3}, {{4, 1}});
  VX_BlockElementAssembly assembly(*system.matrix);
  EXPECT_STOP(assembly.AddSymmetric(2, items, signs, packed), 1,
              "Location error in VX_MatrixProfile::Address i=1, j=0");
  EXPECT_STOP(assembly.AddSymmetric(1, items + 2, signs, packed), 1,
              "Location error in VX_BlockMatrix::Add i=9, j=9");
  // The row of 5 holds a larger column than the missing one.
  vxtest::BlockSystem<double> gap({4, 3}, {{5, 2}});
  VX_BlockElementAssembly gapAssembly(*gap.matrix);
  const VX_PotentialRef pair[] = {t.Add({{1, 1.0}}), items[1]};
  EXPECT_STOP(gapAssembly.AddSymmetric(2, pair, signs, packed), 1,
              "Location error in VX_MatrixProfile::Address i=1, j=1");
}

}  // namespace
