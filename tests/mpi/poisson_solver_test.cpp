#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_PoissonSolver.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_MeshSet.h"
#include "support/BoxMesh.h"

namespace {

constexpr int kCells = 4;        // the bar: 4 x 1 x 1 unit hexahedra along x
constexpr double kLength = 4.0;  // metres
constexpr int kInFace = 7;       // face-material id of the input face x = 0
constexpr int kFarFace = 8;      // face-material id of the far end x = L

// Every solid of the own mesh.
class WholeMesh : public VX_PoissonRegion {
 public:
  WholeMesh(double current, int solids) : current(current), elements(static_cast<size_t>(solids)) {
    for (int e = 0; e < solids; ++e) elements[static_cast<size_t>(e)] = e;
  }
  double Current() const override { return current; }
  const std::vector<int>& Elements(int) const override { return elements; }
  double current;
  std::vector<int> elements;
};

// The nodes of the own mesh in the plane x = plane, ordered by (y, z) so that the two
// domains that share the plane list them alike.
std::vector<int> nodes_in_plane(const VX_Mesh& mesh, double plane) {
  std::vector<std::pair<std::pair<double, double>, int>> found;
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    const VX_Node& n = (*mesh.nodes)[i];
    if (n.x == plane) found.push_back({{n.y, n.z}, i});
  }
  std::sort(found.begin(), found.end());
  std::vector<int> nodes;
  for (const auto& f : found) nodes.push_back(f.second);
  return nodes;
}

// The exchange objects of a row of domains along the bar: domain r shares the nodes of
// its end planes with its neighbours.
double domain_length = kLength;
class SharedNodes : public VX_DomainExchanges {
 public:
  void MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const override;
};

void SharedNodes::MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const {
  const int r = process_rank;
  if (!meshSet->OwnMesh()) return;
  const VX_Mesh& mesh = *meshSet->OwnMesh();
  VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
  VX_BlockVectorPutGetProfile* profile = potentials->CreateBlockVectorPutGetProfile();
  for (int neighbour : {r - 1, r + 1}) {
    if (neighbour < 0 || neighbour >= meshSet->DomainCount()) continue;
    auto* list = new VX_PutGetVectorProfile();
    list->fromDomain = r;
    list->toDomain = neighbour;
    for (int node : nodes_in_plane(mesh, domain_length * (neighbour > r ? r + 1 : r))) {
      int count = 0;
      const VARIABLE* v = own.NodePotential(node).Variables(count);
      if (v) list->Append(signed_index(v[0].position, true));
    }
    profile->GetLists(r).Append(list);
  }
}

struct Case {
  const char* name;
  double current;
  double target;    // targetValue; 0 leaves the solution as solved
  int renumbering;  // the run's RENUMBERING switch
  int scaling;
};

class PoissonBar : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    process_rank = mpi_rank();
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
    system_blocks = std::make_unique<SystemBlocks>();
    record = cg_iteration{};
    record.tolerance = 1e-8;
    cg_iteration_record = &record;
  }
  void TearDown() override {
    cg_iteration_record = nullptr;
    system_blocks.reset();
    release_integration_rules();
  }
  cg_iteration record{};
};

// phi'' = 0 along the bar, phi = 0 at x = L and a total flux I into the tied input face
// of unit area: phi(x) = I (L - x) at every node, on every number of domains, which the
// trilinear hexahedra represent exactly. Only the domain that holds x = 0 has the input
// face's unknown and a right-hand side; a renumbering keeps inPosition on that unknown.
TEST_P(PoissonBar, PotentialFallsLinearlyFromTheInputFace) {
  const Case& c = GetParam();
  const int domains = mpi_size();
  if (kCells % domains != 0) GTEST_SKIP() << "the bar's cells do not divide evenly";
  const int r = process_rank;
  record.renumbering = c.renumbering;
  record.scaling = c.scaling;
  domain_length = kLength / domains;

  VX_MeshSet meshSet(domains);
  VX_Mesh* mesh = meshSet.OwnMesh();
  vxtest::BoxMesh box;
  box.nx = kCells / domains;
  box.origin = {r * domain_length, 0.0, 0.0};
  box.Fill(mesh);
  if (r == 0) box.AddFacetsAtX(mesh, 0, kInFace, 100);
  if (r == domains - 1) box.AddFacetsAtX(mesh, box.nx, kFarFace, 200);

  // The solver is a source system over the analysis's potentials of the mesh set, whose
  // exchange objects connect its domains too.
  const SharedNodes exchanges;
  VX_MeshSetPotentials analysis(&meshSet, nullptr, &exchanges);
  meshSet.meshSetPotentials = &analysis;
  WholeMesh region(c.current, mesh->solids->Count());
  VX_PoissonSolver solver(&meshSet, &region, kInFace, kFarFace, 1);
  EXPECT_EQ(solver.IsSourceSystem(), 1);
  solver.targetValue = c.target;
  std::unique_ptr<VX_DomainVectors<double>> solution = solver.Solve();
  ASSERT_TRUE(solution);
  EXPECT_TRUE(solution->Accumulated());

  auto& own = dynamic_cast<VX_PoissonSolver::MeshPotentials&>(*solver.OwnMeshPotentials());
  EXPECT_EQ(own.values, solution->GetDomainVector(r));
  EXPECT_EQ(own.inPosition != -1, r == 0);
  const double slope = c.target != 0.0 ? c.target / kLength : c.current;
  for (int i = 0; i < mesh->nodes->Count(); ++i) {
    const VX_Node& node = (*mesh->nodes)[i];
    EXPECT_NEAR(own.NodeValue(i), slope * (kLength - node.x), 1e-6 * slope * kLength)
        << "node " << node.id << " at x = " << node.x;
    int count = 0;
    const VARIABLE* v = own.NodePotential(i).Variables(count);
    if (node.x == 0.0) {
      ASSERT_TRUE(v);
      EXPECT_EQ(v[0].position, own.inPosition);
    }
    if (node.x == kLength) {
      EXPECT_FALSE(v);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PoissonBar,
                         ::testing::Values(Case{"plain", 2.5, 0.0, 0, 0},
                                           Case{"renumbered_scaled", 2.5, 0.0, 1, 1},
                                           Case{"target", 1.0, 3.0, 0, 1}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
