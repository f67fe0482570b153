#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "domain/VX_PotentialField.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_A_Phi_Potentials.h"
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

// A 2 x 2 x 2 box of hexahedra as the one domain of a mesh set, with its mesh-set
// potentials (A on the edges, or Phi on the nodes) and a domain vector of their layout.
class SolutionValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    saved = process_rank;
    process_rank = 0;
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.dx = 0.5;
    box.dz = 2.0;
    box.origin = {-0.5, 0.25, 1.0};
    box.Fill(meshSet.OwnMesh());
    ASSERT_EQ(meshSet.OwnMesh()->GetEdges(), 54);
  }
  void TearDown() override {
    system_blocks.reset();
    process_rank = saved;
  }
  std::unique_ptr<VX_MeshSetPotentials> Potentials(
      VX_MeshSetPotentials::MeshPotentialsMaker maker) {
    auto potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, maker);
    potentials->Create();
    return potentials;
  }
  const VX_Mesh& Mesh() { return *meshSet.OwnMesh(); }

  int saved = 0;
  VX_MeshSet meshSet{1};
};

// The line integral of A = b/2 (-y, x, 0), whose curl is the uniform B = (0, 0, b),
// along the straight edge from p to q (exact at the midpoint: A is linear).
double uniform_b_line_integral(double b, const VX_Node& p, const VX_Node& q) {
  const double mx = 0.5 * (p.x + q.x), my = 0.5 * (p.y + q.y);
  return 0.5 * b * (-my * (q.x - p.x) + mx * (q.y - p.y));
}

// Writes value / coefficient at the position of the item's single variable, so that the
// item's potential evaluates to value.
void put_value(const VX_PotentialRef& ref, double value, VX_DomainVectors<double>& vec) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  ASSERT_EQ(count, 1);
  vec.GetDomainVector(process_rank)->At(v[0].position) = value / v[0].coefficient;
}

// The solution holds the edge integrals of a uniform B, the derivatives those of 2B: the
// readers give back each edge's integral, and the circulation of the edge values around
// every cell face normal to z is B times the face area.
TEST_F(SolutionValuesTest, EdgeValuesOfAUniformFieldCirculateToItsFlux) {
  auto potentials = Potentials(&new_A_potentials);
  VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
  VX_DomainVectors<double> solution(potentials->DomainVectorProfile());
  VX_DomainVectors<double> derivatives(potentials->DomainVectorProfile());
  const VX_Mesh& mesh = Mesh();
  const double b = 3.0;
  for (int e = 0; e < mesh.edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    const double line =
        uniform_b_line_integral(b, (*mesh.nodes)[edge.startNode], (*mesh.nodes)[edge.endNode]);
    put_value(own.EdgePotential(e), line, solution);
    put_value(own.EdgePotential(e), 2.0 * line, derivatives);
  }
  std::map<std::pair<int, int>, int> edgeOf;
  for (int e = 0; e < mesh.edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    const VX_ItemRef ref{e, &mesh};
    const double line =
        uniform_b_line_integral(b, (*mesh.nodes)[edge.startNode], (*mesh.nodes)[edge.endNode]);
    EXPECT_NEAR(edge_solution_value(0, ref, *potentials, solution, nullptr), line, 1e-14);
    EXPECT_NEAR(edge_derivative_value(ref, *potentials, derivatives), 2.0 * line, 1e-14);
    edgeOf[{edge.startNode, edge.endNode}] = e;
  }
  // Node (i, j, k) has the index i + 3 j + 9 k.
  for (int k = 0; k <= 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        const int loop[5] = {i + 3 * j + 9 * k, i + 1 + 3 * j + 9 * k, i + 1 + 3 * (j + 1) + 9 * k,
                             i + 3 * (j + 1) + 9 * k, i + 3 * j + 9 * k};
        double circulation = 0.0;
        for (int s = 0; s < 4; ++s) {
          const int p = loop[s], q = loop[s + 1];
          const auto forward = edgeOf.find({p, q});
          const int e = forward != edgeOf.end() ? forward->second : edgeOf.at({q, p});
          const double value =
              edge_solution_value(0, VX_ItemRef{e, &mesh}, *potentials, solution, nullptr);
          circulation += forward != edgeOf.end() ? value : -value;
        }
        EXPECT_NEAR(circulation, b * 0.5 * 1.0, 1e-13) << i << " " << j << " " << k;
      }
    }
  }
}

// The source value is subtracted only with a non-zero flag, a source set and an edge
// whose flags select a source entry.
TEST_F(SolutionValuesTest, SolutionValueSubtractsTheSelectedSourceOnlyWithTheFlag) {
  auto potentials = Potentials(&new_A_potentials);
  VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
  VX_DomainVectors<double> solution(potentials->DomainVectorProfile());
  VX_DomainVectors<double> sourceValues(potentials->DomainVectorProfile());
  const int e = 7;
  put_value(own.EdgePotential(e), 5.0, solution);
  put_value(own.EdgePotential(e), 1.5, sourceValues);
  OneSourceEntry sources;
  sources.k = 3;
  sources.potentials = &own;
  sources.values = sourceValues.GetDomainVector(0);
  const VX_ItemRef edge{e, &Mesh()};

  EXPECT_DOUBLE_EQ(edge_solution_value(1, edge, *potentials, solution, &sources), 5.0);
  (*meshSet.OwnMesh()->edges)[e].flags |= 3u << 2;
  const struct {
    int flag;
    VX_ASourcePotentials* set;
    double expected;
  } cases[] = {{0, &sources, 5.0}, {1, nullptr, 5.0}, {1, &sources, 3.5}, {2, &sources, 3.5}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(edge_solution_value(c.flag, edge, *potentials, solution, c.set), c.expected)
        << c.flag;
  }
  // A fixed edge reads 0, and with the flag 0 minus its source value.
  own.FixEdge(e);
  EXPECT_EQ(edge_solution_value(0, edge, *potentials, solution, &sources), 0.0);
}

// A-Phi with every node a conductor: a node reads the linear potential put at its
// unknown, and an item of a mesh other than the own domain's fails the consistency check.
TEST_F(SolutionValuesTest, NodeDerivativeValuesAndTheOwnDomainCheck) {
  for (int n = 0; n < Mesh().nodes->Count(); ++n)
    (*meshSet.OwnMesh()->nodes)[n].state |= VX_Node::Conductor;
  auto potentials = Potentials(&new_A_Phi_potentials);
  VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
  VX_DomainVectors<double> derivatives(potentials->DomainVectorProfile());
  const VX_Mesh& mesh = Mesh();
  const auto phi = [](const VX_Node& n) { return 2.0 * n.x - 0.5 * n.y + 4.0 * n.z + 1.0; };
  for (int n = 0; n < mesh.nodes->Count(); ++n)
    put_value(own.NodePotential(n), phi((*mesh.nodes)[n]), derivatives);
  for (int n = 0; n < mesh.nodes->Count(); ++n) {
    EXPECT_DOUBLE_EQ(node_derivative_value(VX_ItemRef{n, &mesh}, *potentials, derivatives),
                     phi((*mesh.nodes)[n]));
  }
  VX_Mesh other{1};
  EXPECT_CHECK_FAILS(node_derivative_value(VX_ItemRef{0, &other}, *potentials, derivatives),
                     "meshNumber == process_rank");
}

}  // namespace
