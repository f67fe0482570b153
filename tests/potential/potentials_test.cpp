#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"
#include "potential/VX_Potentials.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using Var = std::tuple<int, int, double>;  // position, name, coefficient

// Potentials held by a plain list of items, as the mesh kinds hold them per node or
// edge.
class ItemPotentials : public VX_Potentials {
 public:
  explicit ItemPotentials(int itemCount) : items(static_cast<size_t>(itemCount), -1) {
    ownerName = magnetic_variable_name;
  }
  int RenumberPotentials(int* table, int next) override {
    return RenumberItemPotentials(items.data(), static_cast<int>(items.size()), table, next);
  }
  std::vector<int> items;
};

std::vector<Var> variables_of(const VX_Potentials& set) {
  std::vector<Var> result;
  for (int i = 0; i < set.NumVariableRecords(); ++i) {
    const VARIABLE& v = set.VariableAt(i);
    result.emplace_back(v.position, v.name, v.coefficient);
  }
  return result;
}

// The variables of one potential, in order.
std::vector<Var> terms_of(const VX_PotentialRef& ref) {
  std::vector<Var> result;
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  for (int i = 0; i < count; ++i) result.emplace_back(v[i].position, v[i].name, v[i].coefficient);
  return result;
}

const Var blank{-1, 0, 0.0};

TEST(Potentials, NewPotentialGivesOneVariableOnceAndSharesGivenPositions) {
  ItemPotentials set(3);
  EXPECT_EQ(set.NewPotential(&set.items[0], 1, -1, 1.0), 1);
  EXPECT_EQ(set.numVariables, 1);
  // The second item takes the first one's unknown by its 1-based number.
  EXPECT_EQ(set.NewPotential(&set.items[1], 1, 1, -1.0), 1);
  EXPECT_EQ(set.numVariables, 1);
  EXPECT_EQ(terms_of(set.Ref(set.items[0])), (std::vector<Var>{{0, 1, 1.0}}));
  EXPECT_EQ(terms_of(set.Ref(set.items[1])), (std::vector<Var>{{0, 1, -1.0}}));

  // An item that has a potential keeps it, also when a new unknown is asked for.
  const int before = set.items[0];
  EXPECT_EQ(set.NewPotential(&set.items[0], 1, -1, 2.0), -1);
  EXPECT_EQ(set.NewPotential(&set.items[0], 1, 7, 2.0), 7);
  EXPECT_EQ(set.items[0], before);
  EXPECT_EQ(set.numVariables, 1);
  EXPECT_EQ(set.NumPotentials(), 2);
}

// A new potential is the record that a blank potential extended by one variable
// makes: the same records as SetSingleVariable, which goes through Extend, also
// between potentials that grow and leave holes.
TEST(Potentials, NewPotentialWritesTheRecordsOfAnExtendedBlankPotential) {
  ItemPotentials made(60);
  ItemPotentials extended(60);
  for (int i = 0; i < 60; ++i) {
    made.NewPotential(&made.items[static_cast<size_t>(i)], 1, i + 1, 0.5 * i);
    extended.SetSingleVariable(&extended.items[static_cast<size_t>(i)], i, 1, 0.5 * i);
    if (i % 7 == 3) {
      for (ItemPotentials* set : {&made, &extended}) {
        VX_PotentialRef ref = set->Ref(set->items[static_cast<size_t>(i / 2)]);
        set->AddVariable(ref, 100 + i, 1.0, 1);
      }
    }
  }
  EXPECT_EQ(variables_of(made), variables_of(extended));
  ASSERT_EQ(made.NumPotentials(), extended.NumPotentials());
  for (int p = 0; p < made.NumPotentials(); ++p) {
    const POTENTIAL& a = made.PotentialAt(p);
    const POTENTIAL& b = extended.PotentialAt(p);
    EXPECT_EQ(std::make_tuple(a.count, a.padding, a.first), std::make_tuple(b.count, b.padding, b.first));
  }
  EXPECT_EQ(made.items, extended.items);
}

TEST(Potentials, ExtendMovesTheVariablesToTheEndAndLeavesBlankHoles) {
  ItemPotentials set(1);
  set.NewPotential(&set.items[0], 1, -1, 1.0);
  VX_PotentialRef ref = set.Ref(set.items[0]);
  set.AddVariable(ref, 5, 2.0, 1);
  ASSERT_EQ(terms_of(ref), (std::vector<Var>{{0, 1, 1.0}, {4, 1, 2.0}}));
  const int records = set.NumVariableRecords();

  const VX_PotentialRef extended = set.Extend(ref, 1);
  EXPECT_TRUE(extended.SameRecord(ref));
  EXPECT_EQ(set.PotentialAt(ref.index).first, records);
  EXPECT_EQ(terms_of(ref), (std::vector<Var>{{0, 1, 1.0}, {4, 1, 2.0}, blank}));
  const std::vector<Var> all = variables_of(set);
  for (int i = 0; i < records; ++i) EXPECT_EQ(all[i], blank) << i;

  // An invalid reference makes a new potential of n blank variables.
  VX_PotentialRef none;
  set.Extend(none, 2);
  EXPECT_EQ(none.owner, &set);
  EXPECT_EQ(none.index, 1);
  EXPECT_EQ(terms_of(none), (std::vector<Var>{blank, blank}));
}

TEST(Potentials, AddVariableAddsInPlaceAppendsOrDoesNothing) {
  ItemPotentials set(1);
  VX_PotentialRef ref;
  EXPECT_EQ(set.AddVariable(ref, 3, 0.0, 1).index, -1);  // a zero term adds nothing
  EXPECT_EQ(set.NumPotentials(), 0);

  set.AddVariable(ref, 3, 1.5, 1);
  set.AccumulateVariable(ref, 1, 3, 0.5);  // same position and name: in place
  set.AddVariable(ref, 3, 1.0, 2);         // another name: a new term
  EXPECT_EQ(terms_of(ref), (std::vector<Var>{{2, 1, 2.0}, {2, 2, 1.0}}));

  // The scan stops at the first blank variable, so a matching term after it is not
  // found and the term is appended again.
  VX_PotentialRef holed;
  set.Extend(holed, 1);
  set.AddVariable(holed, 3, 1.0, 1);
  set.AddVariable(holed, 3, 1.0, 1);
  EXPECT_EQ(terms_of(holed), (std::vector<Var>{blank, {2, 1, 1.0}, {2, 1, 1.0}}));
}

TEST(Potentials, AssignAndAppendScaledPotentials) {
  ItemPotentials set(2);
  VX_PotentialRef source;
  set.AddVariable(source, 1, 2.0, 1);
  VX_PotentialRef target;
  for (int position : {4, 5, 6}) set.AddVariable(target, position, 1.0, 1);

  set.AssignScaledPotential(target, source, -3.0);
  EXPECT_EQ(terms_of(target), (std::vector<Var>{{0, 1, -6.0}, blank, blank}));

  // A shorter target is rebuilt at the end of the array with the source's length.
  VX_PotentialRef shortTarget;
  set.AddVariable(shortTarget, 9, 1.0, 1);
  set.AppendScaled(source, source, 0.5);  // source is now 2 x1 + 1 x1
  set.AssignScaledPotential(shortTarget, source, 2.0);
  EXPECT_EQ(terms_of(shortTarget), (std::vector<Var>{{0, 1, 4.0}, {0, 1, 2.0}}));

  // An invalid target becomes a new potential; an empty source gives no terms.
  VX_PotentialRef fresh;
  set.AssignScaledPotential(fresh, VX_PotentialRef{}, 1.0);
  EXPECT_NE(fresh.index, -1);
  EXPECT_TRUE(terms_of(fresh).empty());

  // A zero factor or an empty other leaves the base as it is.
  const int records = set.NumVariableRecords();
  EXPECT_TRUE(set.AppendScaled(source, shortTarget, 0.0).SameRecord(source));
  EXPECT_TRUE(set.AppendScaled(source, VX_PotentialRef{}, 1.0).SameRecord(source));
  EXPECT_EQ(set.NumVariableRecords(), records);
}

TEST(Potentials, SetSingleAndSetNumVariables) {
  ItemPotentials set(2);
  set.NewPotential(&set.items[0], 1, -1, 1.0);
  set.numVariables = 5;
  const int single = set.items[0];
  EXPECT_EQ(set.SetSingleVariable(&set.items[0], 3, 2, 0.5), 5);
  EXPECT_EQ(set.items[0], single);  // overwritten in place
  EXPECT_EQ(terms_of(set.Ref(single)), (std::vector<Var>{{3, 2, 0.5}}));

  EXPECT_EQ(set.SetNumVariables(&set.items[0], 3, 1, 2.0), 7);
  EXPECT_EQ(terms_of(set.Ref(single)), (std::vector<Var>{{3, 1, 2.0}, {5, 1, 0.0}, {6, 1, 0.0}}));
  EXPECT_EQ(set.SetNumVariables(&set.items[0], 3, 1, 9.0), 7);  // already three
  EXPECT_EQ(set.SetNumVariables(&set.items[1], 3, 1, 9.0), 7);  // no potential

  // A potential of several variables is replaced by a new one-variable potential.
  EXPECT_EQ(set.SetSingleVariable(&set.items[0], 0, 1, 1.0), 7);
  EXPECT_NE(set.items[0], single);
  EXPECT_EQ(terms_of(set.Ref(set.items[0])), (std::vector<Var>{{0, 1, 1.0}}));
}

TEST(Potentials, NumberVariablesInOrderOfFirstAppearance) {
  ItemPotentials set(4);
  for (int i = 0; i < 4; ++i) set.NewPotential(&set.items[i], 1, -1, 1.0);
  const int positions[] = {7, 3, 7, 12};
  for (int i = 0; i < 4; ++i) set.SetSingleVariable(&set.items[i], positions[i], 1, 1.0);
  EXPECT_EQ(set.NumberVariables(0), 3);
  EXPECT_EQ(set.numVariables, 3);
  std::vector<int> numbered;
  for (int item : set.items) numbered.push_back(std::get<0>(terms_of(set.Ref(item))[0]));
  EXPECT_EQ(numbered, (std::vector<int>{0, 1, 0, 2}));

  // Positions below start stay; the others count on from start.
  set.SetSingleVariable(&set.items[3], 9, 1, 1.0);
  EXPECT_EQ(set.NumberVariables(2), 3);
  EXPECT_EQ(std::get<0>(terms_of(set.Ref(set.items[3]))[0]), 2);
  EXPECT_EQ(std::get<0>(terms_of(set.Ref(set.items[1]))[0]), 1);

  set.ShiftPositions(10);
  EXPECT_EQ(std::get<0>(terms_of(set.Ref(set.items[3]))[0]), 12);
}

TEST(Potentials, ValueSumsCoefficientTimesUnknown) {
  ItemPotentials set(1);
  VX_PotentialRef ref;
  set.AddVariable(ref, 1, 2.0, 1);
  set.AddVariable(ref, 3, -1.0, 1);
  EXPECT_EQ(set.Value(ref), 0.0);  // no values attached
  VX_DenseVector<double> values(3);
  values.At(0) = 5.0;
  values.At(2) = 4.0;
  set.values = &values;
  EXPECT_DOUBLE_EQ(set.Value(ref), 6.0);
  EXPECT_EQ(set.Value(VX_PotentialRef{}), 0.0);
}

TEST(Potentials, CompactKeepsHeldPotentialsContiguousAndDropsTheRest) {
  ItemPotentials set(4);
  for (int i = 0; i < 4; ++i) set.NewPotential(&set.items[i], 1, -1, 1.0 + i);
  VX_PotentialRef ref = set.Ref(set.items[2]);
  set.AddVariable(ref, 1, 0.5, 1);  // moves item 2's variables to the end, leaving a hole
  set.items[1] = -1;                // item 1 is fixed: its potential is dropped
  const std::vector<Var> item2 = terms_of(set.Ref(set.items[2]));

  EXPECT_EQ(set.Compact(), 4);
  EXPECT_EQ(set.items, (std::vector<int>{0, -1, 1, 2}));
  EXPECT_EQ(set.NumPotentials(), 3);
  EXPECT_EQ(terms_of(set.Ref(0)), (std::vector<Var>{{0, 1, 1.0}}));
  EXPECT_EQ(terms_of(set.Ref(1)), item2);
  EXPECT_EQ(terms_of(set.Ref(2)), (std::vector<Var>{{3, 1, 4.0}}));
  for (const Var& v : variables_of(set)) EXPECT_NE(v, blank);
}

TEST(Potentials, CompactOfAnAllFixedSetEmptiesBothArrays) {
  ItemPotentials set(3);
  for (int& item : set.items) set.NewPotential(&item, 1, -1, 1.0);
  for (int& item : set.items) item = -1;
  EXPECT_EQ(set.Compact(), 0);
  EXPECT_EQ(set.NumPotentials(), 0);
  EXPECT_EQ(set.NumVariableRecords(), 0);
}

// Two items holding the same potential keep sharing it: the second reuses the number
// the first took, and the kept potential keeps its variables.
TEST(Potentials, CompactKeepsAPotentialHeldByTwoItems) {
  ItemPotentials set(3);
  set.NewPotential(&set.items[0], 1, -1, 1.0);
  set.NewPotential(&set.items[1], 1, -1, 2.0);
  set.items[2] = set.items[0];
  EXPECT_EQ(set.Compact(), 2);
  EXPECT_EQ(set.items, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(terms_of(set.Ref(set.items[2])), (std::vector<Var>{{0, 1, 1.0}}));
}

TEST(Potentials, TheContainerAloneHasNoItemsToRenumberOrPrint) {
  VX_Potentials set;
  VX_PotentialRef ref;
  set.AddVariable(ref, 1, 1.0, 1);
  EXPECT_CHECK_FAILS(set.Compact(), "Assertion failed: false");
  EXPECT_CHECK_FAILS(set.Print(nullptr), "Assertion failed: false");
  // SetNumVariables applies only to one-variable potentials.
  int item = ref.index;
  set.AddVariable(ref, 2, 1.0, 1);
  EXPECT_CHECK_FAILS(set.SetNumVariables(&item, 3, 1, 1.0), "pot->NumVariables\\(\\)==num");
}

class PotentialsFile : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }
  vxtest::RunDirectory dir;
};

TEST_F(PotentialsFile, WriteReadAndSkipTheTwoSections) {
  ItemPotentials set(3);
  for (int& item : set.items) set.NewPotential(&item, 1, -1, 0.25);
  VX_PotentialRef ref = set.Ref(set.items[1]);
  set.AddVariable(ref, 1, 3.0, 6);
  {
    VX_BinaryFile file("potentials");
    file.Open("w");
    set.Write(&file);
    file.WriteInt(4711);
    file.Close();
  }
  const std::string bytes = dir.Read("potentials");
  EXPECT_EQ(bytes.size(), 4 + 8u * set.NumPotentials() + 4 + 16u * set.NumVariableRecords() + 4);

  VX_BinaryFile file("potentials");
  file.Open("r");
  ItemPotentials copy(0);
  copy.Read(&file);
  EXPECT_EQ(file.ReadInt(), 4711);
  EXPECT_EQ(variables_of(copy), variables_of(set));
  ASSERT_EQ(copy.NumPotentials(), set.NumPotentials());
  EXPECT_EQ(copy.potentials->Capacity(), set.NumPotentials());
  for (int i = 0; i < set.NumPotentials(); ++i) {
    EXPECT_EQ(copy.PotentialAt(i).count, set.PotentialAt(i).count);
    EXPECT_EQ(copy.PotentialAt(i).first, set.PotentialAt(i).first);
  }

  file.Open("r");
  set.Skip(&file);
  EXPECT_EQ(file.ReadInt(), 4711);
  file.Close();
}

TEST_F(PotentialsFile, ACountTheFileCannotHoldStopsTheJob) {
  {
    VX_BinaryFile file("potentials");
    file.Open("w");
    file.WriteInt(1000000);
    file.WriteInt(0);
    file.Close();
  }
  VX_BinaryFile file("potentials");
  file.Open("r");
  VX_Potentials set;
  EXPECT_STOP(set.Read(&file), 1, "Bad potentials record in file potentials");
  file.Close();
}

}  // namespace
