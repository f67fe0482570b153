/*
 * Checks how VX_SlidingMatrix divides the assembly of a potential pair between its modes: static
 * couplings enter in normal mode, couplings with a sliding variable in sliding mode. SlidingSystem
 * supplies a matrix and its index map, Potentials supplies the references, and results are
 * compared as whole dense matrices, so a value at a wrong position fails too. In sliding mode
 * local position k lands on row map[k] + offset, so map and offset are set before sliding pairs
 * are added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "matrix/BlockMatrixTestSupport.h"
#include "matrix/MatrixTestSupport.h"
#include "matrix/block/VX_SlidingMatrix.h"
#include "matrix/VectorTestSupport.h"
#include "matrix/vector/VX_PotentialRecords.h"
#include "support/JobStop.h"

namespace {

using vxtest::BlockSystem;
using vxtest::check_failure;
using vxtest::Dense;
using vxtest::dense_of;
using vxtest::Pairs;

const std::string sliding_source = "src/matrix/block/VX_SlidingMatrix.cpp";

// One variable of a test potential: a sliding one has a position local to its
// interface.
struct Variable {
  int position;
  bool sliding;
  double coefficient;
};

// Make stores the variables of a potential as one contiguous run and records their count and first
// index. The returned reference holds the address of tables, so this object must outlive it and
// stay in place.
struct Potentials {
  VX_PotentialTables tables;
  Potentials() {
    tables.potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    tables.variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
  }
  VX_PotentialRef Make(const std::vector<Variable>& variables) {
    const int first = tables.variables->Count();
    for (const Variable& v : variables) {
      tables.variables->Append({v.position, v.sliding ? sliding_variable_name : 1, v.coefficient});
    }
    tables.potentials->Append({static_cast<uint16_t>(variables.size()), 0, first});
    return {tables.potentials->Count() - 1, &tables};
  }
};

// 150 unknowns in blocks of 120 and 30; the sliding rows are 140 to 145, coupled with
// each other and with the static unknowns 1 and 7, which are coupled with each other.
Pairs sliding_pattern() {
  // The larger index comes first in each pair. Rows 140 to 145 lie in the second block and
  // unknowns 1 and 7 in the first, so the pattern needs entries inside both diagonal blocks and
  // between the two.
  Pairs pairs = {{7, 1}};
  for (int i = 140; i <= 145; ++i) {
    pairs.emplace_back(i, 1);
    pairs.emplace_back(i, 7);
    for (int j = 140; j < i; ++j) pairs.emplace_back(i, j);
  }
  return pairs;
}

struct SlidingSystem {
  BlockSystem<double, VX_SlidingMatrix<double>> system{{120, 30}, sliding_pattern()};
  VX_SimpleArray<int> map;
  SlidingSystem() {
    // Local sliding positions 3 and 5 both go to row 40 (+ offset), 6 to row 45.
    for (int row : {10, 11, 12, 40, 13, 40, 45}) map.Append(row);
  }
  VX_SlidingMatrix<double>& Matrix() { return *system.matrix; }
  // Local position 3 then means row 40 + 100 = 140. The matrix gets the address of map, so later
  // changes to map take effect. Calling this again after a return to normal mode is allowed.
  void StartSliding() {
    Matrix().SetIndexMap(&map);
    Matrix().SetIndexOffset(100);
    Matrix().SetSlidingMode(true);
  }
};

using Entries = std::vector<std::tuple<int, int, double>>;

// Mirrors each entry across the diagonal. Values are assigned, not summed, so contributions that
// meet at one position must be given as a single entry.
Dense<double> dense_with(int n, const Entries& entries) {
  Dense<double> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (const auto& [i, j, v] : entries) a[i][j] = a[j][i] = v;
  return a;
}

// Positions 3 and 5 both reach row 140, so coefficients 2 and 1 with f = 3 give 3 * (4 + 2 * 2 +
// 1) = 27 there: the mixed product counts once for each order of the two variables.
TEST(SlidingMatrix, SlidingModeAddsOnlyCouplingsOfSlidingVariablesAtMappedRows) {
  const double f = 3.0;
  struct Case {
    const char* name;
    std::vector<Variable> p;
    std::vector<Variable> q;  // empty: q is p
    Entries expected;
  };
  const Case cases[] = {
      {"a sliding and a static variable", {{3, true, 2.0}}, {{7, false, 0.5}}, {{140, 7, 3.0}}},
      {"the static variable first", {{7, false, 0.5}}, {{3, true, 2.0}}, {{140, 7, 3.0}}},
      {"two static variables add nothing", {{1, false, 2.0}}, {{7, false, 1.0}}, {}},
      {"two sliding variables of one potential on one row add twice",
       {{3, true, 2.0}, {5, true, 1.0}},
       {},
       {{140, 140, f * (4.0 + 2 * 2.0 + 1.0)}}},
      {"a sliding variable meeting a static one on its row adds twice",
       {{3, true, 2.0}},
       {{140, false, 1.0}},
       {{140, 140, 2 * f * 2.0}}},
      {"the mixed pairs of one potential, the static pair left out",
       {{6, true, 1.0}, {1, false, 2.0}, {7, false, -1.0}},
       {},
       {{145, 145, f}, {145, 1, 2 * f}, {145, 7, -f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlidingSystem s;
    s.StartSliding();
    Potentials potentials;
    const VX_PotentialRef p = potentials.Make(c.p);
    // Reusing p pairs the potential with itself through one and the same reference, rather than
    // through a second potential with equal variables.
    const VX_PotentialRef q = c.q.empty() ? p : potentials.Make(c.q);
    s.Matrix().AddPotentialPairSymmetric(p, q, f);
    EXPECT_EQ(dense_of(s.Matrix()), dense_with(150, c.expected));
  }
}

TEST(SlidingMatrix, NormalModeAssemblesTheStaticPartAndSwitchingBackRestoresIt) {
  SlidingSystem s;
  VX_SlidingMatrix<double>& m = s.Matrix();
  EXPECT_FALSE(m.SlidingMode());
  // The plain block matrix has the same pattern and receives just what normal mode should
  // assemble, which makes it the reference for every comparison below.
  BlockSystem<double> plain({120, 30}, sliding_pattern());
  Potentials potentials;
  const VX_PotentialRef staticPart = potentials.Make({{1, false, 2.0}, {7, false, -1.0}});
  // Taken as a row, sliding position 3 has no coupling with 1, 7 or 140 in the pattern. Its static
  // remainder is staticOnly, which adds 2 * 0.5 * 0.5 = 0.5 at (140, 140).
  const VX_PotentialRef mixed = potentials.Make({{3, true, 4.0}, {140, false, 0.5}});
  const VX_PotentialRef staticOnly = potentials.Make({{140, false, 0.5}});

  m.AddPotentialPairSymmetric(staticPart, staticPart, 2.0);
  plain.matrix->AddPotentialPairSymmetric(staticPart, staticPart, 2.0);
  // Sliding variables are left out in normal mode: their positions are not rows.
  m.AddPotentialPairSymmetric(mixed, mixed, 2.0);
  plain.matrix->AddPotentialPairSymmetric(staticOnly, staticOnly, 2.0);
  m.AddPotentialPairSymmetric(mixed, staticPart, 2.0);
  plain.matrix->AddPotentialPairSymmetric(staticOnly, staticPart, 2.0);
  EXPECT_EQ(dense_of(m), dense_of(*plain.matrix));

  s.StartSliding();
  // A purely static pair adds nothing while sliding, so plain gets no matching call here. After
  // the switch back both receive it, and (7, 1) gains another 2 * 2 * -1 = -4.
  m.AddPotentialPairSymmetric(staticPart, staticPart, 2.0);
  EXPECT_EQ(dense_of(m), dense_of(*plain.matrix));
  m.SetSlidingMode(false);
  m.AddPotentialPairSymmetric(staticPart, staticPart, 2.0);
  plain.matrix->AddPotentialPairSymmetric(staticPart, staticPart, 2.0);
  EXPECT_EQ(dense_of(m), dense_of(*plain.matrix));

  // An unusable reference adds nothing in either mode.
  m.AddPotentialPairSymmetric(VX_PotentialRef{}, staticPart, 2.0);
  s.StartSliding();
  // The valid partner has a sliding variable on purpose: a static pair would add nothing in this
  // mode anyway and would show nothing about the index -1.
  m.AddPotentialPairSymmetric(mixed, VX_PotentialRef{-1, &potentials.tables}, 2.0);
  EXPECT_EQ(dense_of(m), dense_of(*plain.matrix));
}

TEST(SlidingMatrix, MapIndexReadsTheMapAndRefusesPositionsOutsideIt) {
  SlidingSystem s;
  VX_SlidingMatrix<double>& m = s.Matrix();
  // No map has been set yet, so even position 0 is refused. The expected text quotes the checked
  // condition, so rewording that condition means changing it here too.
  EXPECT_CHECK_FAILS(m.MapIndex(0),
                     check_failure("indexMap && k >= 0 && k < indexMap->Count()", sliding_source));
  s.StartSliding();
  // MapIndex returns the bare map entry; the offset of 100 is not part of it.
  EXPECT_EQ(m.MapIndex(3), 40);
  EXPECT_EQ(m.MapIndex(6), 45);
  EXPECT_CHECK_FAILS(m.MapIndex(7),
                     check_failure("indexMap && k >= 0 && k < indexMap->Count()", sliding_source));
  EXPECT_CHECK_FAILS(m.MapIndex(-1),
                     check_failure("indexMap && k >= 0 && k < indexMap->Count()", sliding_source));
  // A mapped row outside the matrix is the block matrix's location error.
  s.map[0] = 60;
  Potentials potentials;
  const VX_PotentialRef p = potentials.Make({{0, true, 1.0}});
  // Position 0 passes the map check, but 60 + 100 = 160 exceeds the last row, 149, so the stop
  // comes from the block matrix.
  EXPECT_STOP(m.AddPotentialPairSymmetric(p, p, 1.0), 1,
              "Location error in VX_BlockMatrix::Add i=160, j=160");
}

}  // namespace
