#include <gtest/gtest.h>

#include <vector>

#include "domain/VX_PoissonSolver.h"
#include "domain/VX_PutGetExchange.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "support/BoxMesh.h"
#include "support/MeshRunFakes.h"

namespace {

// Resolved face materials: index 0 the plain input face (id 7), index 1 a gap material
// that carries the input face's id too, index 2 the other face (id 8).
class FaceList : public VX_MeshMaterialList {
 public:
  int Count() const override { return 3; }
  int Id(int index) const override { return index == 2 ? 8 : 7; }
  void AppendDefault(int) override {}
  void ShrinkToFit() override {}
};

// The run's face materials of FaceList, index 1 a gap.
class GapFaceRun : public vxtest::FakeMeshRun {
 public:
  GapFaceRun() { faceMaterials = &faces; }
  bool FaceIsGap(int property) override { return property == 1; }
  FaceList faces;
};

class AllSolids : public VX_PoissonRegion {
 public:
  double Current() const override { return 1.0; }
  const std::vector<int>& Elements(int) const override { return elements; }
  std::vector<int> elements{0, 1};
};

class PoissonPotentials : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    // A 2 x 1 x 1 bar: the input face x = 0 (index 0), a gap facet of the input id on
    // the top face y = 1 of the second cell (index 1), the other face x = 2 (index 2).
    box.nx = 2;
    box.Fill(&mesh);
    box.AddFacetsAtX(&mesh, 0, 0, 100);
    box.AddFacetsAtX(&mesh, 2, 2, 200);
    int* top = mesh.facets->Append(300, vxtest::types::quadrilateral, 1, 4);
    const int corners[4] = {box.NodeId(1, 1, 0), box.NodeId(1, 1, 1), box.NodeId(2, 1, 1),
                            box.NodeId(2, 1, 0)};
    for (int m = 0; m < 4; ++m) top[m] = corners[m] - 1;
    mesh.facets->propertyIds = 0;
  }
  GapFaceRun run;
  vxtest::BoxMesh box;
  VX_Mesh mesh{0, &run};
  AllSolids region;
};

// The input face's nodes share one unknown; nodes that lie only on a gap facet of the
// input id stay without one, and so do the other face's nodes when it is named.
TEST_F(PoissonPotentials, InputFaceIsOneUnknownAndGapAndOtherFaceNodesHaveNone) {
  struct Row {
    int otherFaceId;
    int unknowns;  // 12 nodes: 4 tied into 1, 4 on the gap facet only, the x = 2 column
  };
  for (const Row row : {Row{0, 1 + 4}, Row{8, 1 + 2}}) {
    SCOPED_TRACE(row.otherFaceId);
    VX_PoissonSolver::MeshPotentials p(&mesh, &region, 7, row.otherFaceId, false);
    EXPECT_EQ(p.inPosition, -1);
    p.Create();
    EXPECT_EQ(p.numVariables, row.unknowns);
    ASSERT_NE(p.inPosition, -1);
    for (int i = 0; i < mesh.nodes->Count(); ++i) {
      const VX_Node& node = (*mesh.nodes)[i];
      int count = 0;
      const VARIABLE* v = p.NodePotential(i).Variables(count);
      const bool onGapOnly = node.y == 1.0 && node.x > 0.0;
      const bool onOther = row.otherFaceId != 0 && node.x == 2.0;
      if (onGapOnly || onOther) {
        EXPECT_FALSE(v) << "node " << node.id;
        continue;
      }
      ASSERT_TRUE(v) << "node " << node.id;
      EXPECT_EQ(v[0].name, poisson_variable_name);
      EXPECT_EQ(v[0].coefficient, 1.0);
      EXPECT_EQ(v[0].position == p.inPosition, node.x == 0.0) << "node " << node.id;
    }
  }
}

// Renumbering and permuting positions keep inPosition on the variable it names.
TEST_F(PoissonPotentials, RenumberingMovesTheInputPosition) {
  VX_PoissonSolver::MeshPotentials p(&mesh, &region, 7, 8, false);
  p.Create();
  const int n = p.numVariables;
  ASSERT_EQ(n, 3);
  const int node0 = box.NodeId(0, 0, 0) - 1;
  std::vector<int> reversed(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) reversed[static_cast<size_t>(i)] = n - 1 - i;
  p.PermutePositions(reversed.data());
  int count = 0;
  EXPECT_EQ(p.NodePotential(node0).Variables(count)[0].position, p.inPosition);
  std::vector<int> rotated(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rotated[static_cast<size_t>(i)] = (i + 1) % n + 1;
  p.ApplyRenumbering(n, rotated.data());
  EXPECT_EQ(p.NodePotential(node0).Variables(count)[0].position, p.inPosition);
}

// The exchange objects are asked for the shared node unknowns only.
TEST_F(PoissonPotentials, SharedUnknownsAreListedFromNodesOnly) {
  struct Recorder : VX_PutGetExchange {
    void MakeNodePutGetProfile(VX_MeshSetPotentials*) override { ++nodes; }
    void MakeEdgePutGetProfile(VX_MeshSetPotentials*, int, int) override { ++edges; }
    int nodes = 0;
    int edges = 0;
  } exchange;
  VX_MeshSet meshSet(1);
  VX_PoissonSolver solver(&meshSet, &region, 7, 0, 1);
  solver.MakeMatrixPutGetProfiles(&exchange, 0, 0);
  EXPECT_EQ(exchange.nodes, 1);
  EXPECT_EQ(exchange.edges, 0);
}

}  // namespace
