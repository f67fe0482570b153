#include <gtest/gtest.h>

#include <memory>

#include "basic/VX_Process.h"
#include "domain/VX_PotentialField.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_DenseVector.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"

namespace {

int first_position(const VX_PotentialRef& ref) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  return v ? v[0].position : -1;
}

// Entry `k` of the source set: the given potentials and values for every mesh.
struct OneSourceEntry : VX_ASourcePotentials {
  VX_MeshPotentials* SourcePotentials(int entry, int) override {
    return entry == k ? potentials : nullptr;
  }
  const VX_Vector<double>* SourceValues(int entry, int) override {
    return entry == k ? values : nullptr;
  }
  int k = 0;
  VX_MeshPotentials* potentials = nullptr;
  const VX_Vector<double>* values = nullptr;
};

// One hexahedron with A potentials (12 unknowns): edge `tied` gets a second variable
// (the new unknown 12) with c1 = 2 and c2 = -0.5, edge `fixed` is fixed. The vectors
// hold 1 + i and 100 + i at position i.
class UnknownValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    saved = process_rank;
    process_rank = 0;
    vxtest::BoxMesh box;
    box.property = 0;
    box.Fill(&mesh);
    mesh.GetEdges();
    potentials = std::make_unique<VX_A_Potentials>(&mesh);
    potentials->Create();
    potentials->SetEdgeNumVariables(tied, 2);
    const POTENTIAL& record = potentials->PotentialAt(potentials->edge_index_table[tied]);
    (*potentials->variables)[record.first].coefficient = 2.0;
    (*potentials->variables)[record.first + 1].coefficient = -0.5;
    potentials->FixEdge(fixed);
    own = new VX_BlockVectorProfile();
    own->AppendBlock(13);
    profile = std::make_unique<VX_DomainVectorProfile>(1);
    profile->SetOwnProfile(own);
    first = std::make_unique<VX_DomainVectors<double>>(profile.get());
    second = std::make_unique<VX_DomainVectors<double>>(profile.get());
    for (int i = 0; i < 13; ++i) {
      first->GetDomainVector(0)->At(i) = 1.0 + i;
      second->GetDomainVector(0)->At(i) = 100.0 + i;
    }
  }
  void TearDown() override { process_rank = saved; }

  double TiedValue(double offset) const {
    const int p1 = first_position(potentials->EdgePotential(tied));
    return 2.0 * (offset + p1) - 0.5 * (offset + 12);
  }

  const int tied = 3;
  const int fixed = 5;
  int saved = 0;
  VX_Mesh mesh{0};
  std::unique_ptr<VX_A_Potentials> potentials;
  VX_BlockVectorProfile* own = nullptr;
  std::unique_ptr<VX_DomainVectorProfile> profile;
  std::unique_ptr<VX_DomainVectors<double>> first, second;
};

TEST_F(UnknownValuesTest, AnEdgeReadsItsWeightedVariablesAndAFixedEdgeZero) {
  const VX_ItemRef tiedEdge{tied, &mesh}, fixedEdge{fixed, &mesh}, plain{0, &mesh};
  EXPECT_CHECK_FAILS(edge_vector_value(*potentials, tiedEdge, *first), "vec\\.Accumulated\\(\\)");
  first->SetAccumulated(true);
  EXPECT_DOUBLE_EQ(edge_vector_value(*potentials, tiedEdge, *first), TiedValue(1.0));
  EXPECT_EQ(edge_vector_value(*potentials, fixedEdge, *first), 0.0);
  EXPECT_EQ(edge_vector_value(*potentials, plain, *first),
            1.0 + first_position(potentials->EdgePotential(0)));

  VX_PotentialValues values(*potentials, *first->GetDomainVector(0));
  EXPECT_DOUBLE_EQ(values.EdgeValue(tied), TiedValue(1.0));
  EXPECT_EQ(values.EdgeValue(fixed), 0.0);
}

// The source potential is subtracted only for an edge with a source selection (flag
// bits 2-3) and only when there is a source set.
TEST_F(UnknownValuesTest, SourceValuesFollowTheEdgeSelection) {
  OneSourceEntry sources;
  sources.k = 2;
  sources.potentials = potentials.get();
  sources.values = second->GetDomainVector(0);
  const VX_ItemRef edge{tied, &mesh};
  EXPECT_EQ(edge_source_value(&sources, edge), 0.0);
  (*mesh.edges)[tied].flags |= 2u << 2;
  EXPECT_EQ(edge_source_selection(edge), 2);
  EXPECT_DOUBLE_EQ(edge_source_value(&sources, edge), TiedValue(100.0));
  EXPECT_EQ(edge_source_value(nullptr, edge), 0.0);
  sources.k = 1;
  EXPECT_EQ(edge_source_value(&sources, edge), 0.0);
  sources.k = 2;

  VX_PotentialField field(1);
  field.SetPotentials(potentials.get());
  first->SetAccumulated(true);
  second->SetAccumulated(true);
  field.SetVectors(first.get(), second.get());
  EXPECT_DOUBLE_EQ(edge_field_value(field.accessors[0], edge, false, &sources), TiedValue(1.0));
  EXPECT_DOUBLE_EQ(edge_field_value(field.accessors[0], edge, true, nullptr), TiedValue(1.0));
  EXPECT_DOUBLE_EQ(edge_field_value(field.accessors[0], edge, true, &sources),
                   TiedValue(1.0) - TiedValue(100.0));
}

TEST_F(UnknownValuesTest, PotentialFieldNeedsAccumulatedVectorsAndGivesEdgeValuePairs) {
  VX_PotentialField field(1);
  field.SetPotentials(potentials.get());
  second->SetAccumulated(true);
  EXPECT_CHECK_FAILS(field.SetVectors(nullptr, second.get()), "Assertion failed: v,");
  EXPECT_CHECK_FAILS(field.SetVectors(first.get(), second.get()), "vector->Accumulated\\(\\)");
  first->SetAccumulated(true);
  field.SetVectors(first.get(), second.get());
  const auto pair = field.EdgeValues(4.0, VX_ItemRef{tied, &mesh});
  EXPECT_DOUBLE_EQ(pair.first, TiedValue(1.0));
  EXPECT_DOUBLE_EQ(pair.second, TiedValue(100.0) / -4.0);
  const auto none = field.EdgeValues(4.0, VX_ItemRef{fixed, &mesh});
  EXPECT_EQ(none.first, 0.0);
  EXPECT_EQ(none.second, 0.0);
}

TEST_F(UnknownValuesTest, AppendPositionsListsTheKeyedVariablesOneBased) {
  IndexList list;
  append_positions(potentials->EdgePotential(tied), 1, list);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0], first_position(potentials->EdgePotential(tied)) + 1);
  EXPECT_EQ(list.items[1], 13);
  append_positions(potentials->EdgePotential(tied), 7, list);
  append_positions(potentials->EdgePotential(fixed), 1, list);
  EXPECT_EQ(list.count, 2);
  for (int e = 0; e < 12; ++e) {
    if (first_position(potentials->EdgePotential(e)) == 0)
      append_positions(potentials->EdgePotential(e), 1, list);
  }
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.items[2], 1);
}

}  // namespace
