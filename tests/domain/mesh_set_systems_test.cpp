#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_MeshSetPotentials.h"
#include "domain/VX_PutGetExchange.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"

namespace {

constexpr int kEdges = 54;     // edges of a 2 x 2 x 2 box of hexahedra
constexpr int kElements = 8;
constexpr int kElementEdges = 12;

// Edge unknowns whose own matrix couples every pair of edges of an element with 1, so
// entry (i, j) counts the elements that hold both edges (and (i, i) those that hold i).
class IncidencePotentials : public VX_A_Potentials {
 public:
  explicit IncidencePotentials(VX_Mesh* m) : VX_A_Potentials(m), box(m) {}

  void AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix) override {
    const VX_SolidElementArray& solids = *box->solids;
    for (int e = 0; e < solids.Count(); ++e) {
      const int n = element_type_table.Solid(solids[e].typeIndex).edges;
      const int* local = solids.secondList.Array() + solids[e].edgeStart;
      for (int k = 0; k < n; ++k) {
        for (int l = k; l < n; ++l) matrix.Add(Position(local[k]), Position(local[l]), 1.0);
      }
    }
  }

  int Position(int edge) {
    int count = 0;
    const VARIABLE* v = EdgePotential(edge).Variables(count);
    return v[0].position;
  }

 private:
  VX_Mesh* box;
};

std::unique_ptr<VX_MeshPotentials> new_incidence_potentials(VX_Mesh* mesh) {
  return std::make_unique<IncidencePotentials>(mesh);
}

// A source kind: its vectors run over the analysis's unknowns plus one extra block.
class SourcePotentials : public VX_A_Potentials {
 public:
  explicit SourcePotentials(VX_Mesh* m) : VX_A_Potentials(m) {}

  VX_BlockVectorProfile* SourceVectorProfile(VX_MeshPotentials* analysisPotentials) override {
    given = analysisPotentials;
    kept = std::make_unique<VX_BlockVectorProfile>(*analysisPotentials->VectorProfile());
    kept->AppendBlock(5);
    return kept.get();
  }

  VX_MeshPotentials* given = nullptr;
  std::unique_ptr<VX_BlockVectorProfile> kept;
};

std::unique_ptr<VX_MeshPotentials> new_source_potentials(VX_Mesh* mesh) {
  return std::make_unique<SourcePotentials>(mesh);
}

class MeshSetSystemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    process_rank = 0;
    system_blocks = std::make_unique<SystemBlocks>();
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.Fill(meshSet.OwnMesh());
    ASSERT_EQ(meshSet.OwnMesh()->GetEdges(), kEdges);
  }
  void TearDown() override { system_blocks.reset(); }

  VX_MeshSet meshSet{1};
};

TEST_F(MeshSetSystemsTest, AssemblyAddsTheOwnMatrixIntoFreshMatricesOnEveryCall) {
  VX_MeshSetPotentials potentials(&meshSet, &new_incidence_potentials);
  potentials.Create();
  potentials.GetMatrixProfile();
  auto& own = dynamic_cast<IncidencePotentials&>(*potentials.OwnMeshPotentials());

  std::unique_ptr<VX_DomainSymmetricMatrices<double>> first = potentials.AssembleMatrices();
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> second = potentials.AssembleMatrices();
  ASSERT_NE(first.get(), second.get());
  for (const auto* matrices : {first.get(), second.get()}) {
    EXPECT_FALSE(matrices->Accumulated());
    const VX_BlockSymmetricMatrix<double>* block = matrices->GetDomainMatrix(0);
    ASSERT_TRUE(block);
    // Every element adds its 12 diagonal and 66 lower couplings once.
    const VX_Matrix<double>* stored = block->GetBlock(0, 0);
    ASSERT_TRUE(stored);
    const int entries = static_cast<int>(stored->GetProfile()->NumEntries());
    double sum = 0.0;
    for (int k = 0; k < entries; ++k) sum += stored->GetValues()[k];
    double trace = 0.0;
    for (int i = 0; i < kEdges; ++i) trace += block->Value(i, i);
    EXPECT_EQ(trace, kElements * kElementEdges);
    EXPECT_EQ(sum - trace, kElements * kElementEdges * (kElementEdges - 1) / 2);
    // The edge from node 1 to node 2 lies in one element, the middle edge of the box
    // (from node 13 to node 14, the centre) in four.
    const int corner = own.Position(0);
    EXPECT_EQ(block->Value(corner, corner), 1.0);
  }
  int centreEdges = 0;
  for (int e = 0; e < kEdges; ++e) {
    const int p = own.Position(e);
    if (first->GetDomainMatrix(0)->Value(p, p) == 4.0) ++centreEdges;
  }
  EXPECT_EQ(centreEdges, 6);  // the six edges that meet at the centre node
}

TEST_F(MeshSetSystemsTest, AssemblyOfAKindWithoutAnOwnMatrixFails) {
  VX_MeshSetPotentials potentials(&meshSet, &new_A_potentials);
  potentials.Create();
  EXPECT_CHECK_FAILS(potentials.AssembleMatrices(), "domainMatrixProfile");
  potentials.GetMatrixProfile();
  EXPECT_CHECK_FAILS(potentials.AssembleMatrices(), "false");
}

// An exchange object that records the calls of the potentials.
class RecordingExchange : public VX_PutGetExchange {
 public:
  void MakeNodePutGetProfile(VX_MeshSetPotentials* p) override {
    calls += p == caller ? "node;" : "node of another;";
  }
  void MakeEdgePutGetProfile(VX_MeshSetPotentials* p, int a, int b) override {
    calls += (p == caller ? "edge " : "edge of another ") + std::to_string(a) + " " +
             std::to_string(b) + ";";
  }
  VX_MeshSetPotentials* caller = nullptr;
  std::string calls;
};

// The potential settings are the potentials' own, else those of the mesh set's system
// potentials (of which a source system's potentials are a part), else the defaults.
TEST_F(MeshSetSystemsTest, TheExchangeListsNodeUnknownsUnlessTheyAreEdgeValuesOnly) {
  VX_PotentialSettings settings;
  VX_MeshSetPotentials system(&meshSet, &new_A_potentials, nullptr, &settings);
  VX_MeshSetPotentials source(&meshSet, &new_A_potentials);
  const auto calls = [](VX_MeshSetPotentials& potentials) {
    RecordingExchange exchange;
    exchange.caller = &potentials;
    potentials.MakeMatrixPutGetProfiles(&exchange, 3, 7);
    return exchange.calls;
  };
  meshSet.meshSetPotentials = &system;
  for (const int edgeOnly : {0, 1}) {
    settings.edge_only_option = edgeOnly;
    const std::string expected = edgeOnly ? "edge 3 7;" : "edge 3 7;node;";
    EXPECT_EQ(calls(system), expected) << "edge only " << edgeOnly;
    EXPECT_EQ(calls(source), expected) << "source system, edge only " << edgeOnly;
  }
  meshSet.meshSetPotentials = nullptr;
  EXPECT_EQ(calls(source), "edge 3 7;node;");
}

TEST_F(MeshSetSystemsTest, ASourceProfileRunsOverTheAnalysisUnknowns) {
  VX_MeshSetPotentials analysis(&meshSet, &new_A_potentials);
  analysis.Create();
  VX_MeshSetPotentials source(&meshSet, &new_source_potentials);
  source.Create();

  std::unique_ptr<VX_DomainVectorProfile> profile = source.DomainVectorProfile(&analysis);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->NumDomains(), analysis.NumDomains());
  auto& kind = dynamic_cast<SourcePotentials&>(*source.OwnMeshPotentials());
  EXPECT_EQ(kind.given, analysis.OwnMeshPotentials());
  // The domain profile holds its own copy; the source keeps its profile.
  const VX_BlockVectorProfile* own = profile->OwnProfile();
  ASSERT_TRUE(own);
  EXPECT_NE(own, kind.kept.get());
  ASSERT_EQ(own->NumBlocks(), 2);
  EXPECT_EQ(own->BlockSize(0), kEdges);
  EXPECT_EQ(own->BlockSize(1), 5);
  // The system's own profile is untouched.
  EXPECT_EQ(source.DomainVectorProfile()->OwnProfile()->NumBlocks(), 1);

  EXPECT_CHECK_FAILS(analysis.DomainVectorProfile(&source), "false");
}

}  // namespace
