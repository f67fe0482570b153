#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "domain/VX_PotentialField.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"

namespace {

constexpr int kEdges = 54;      // edges of a 2 x 2 x 2 box of hexahedra
constexpr int kFaceEdges = 12;  // edges of one of its faces

// The edges of the own box that lie in the plane x = plane, ordered by their midpoints
// so that the two domains that share the plane list them alike.
std::vector<int> edges_in_plane(const VX_Mesh& mesh, double plane) {
  std::vector<std::pair<std::pair<double, double>, int>> found;
  for (int i = 0; i < mesh.edges->Count(); ++i) {
    const VX_EdgeElement& e = (*mesh.edges)[i];
    const VX_Node& a = (*mesh.nodes)[e.startNode];
    const VX_Node& b = (*mesh.nodes)[e.endNode];
    if (a.x != plane || b.x != plane) continue;
    found.push_back({{a.y + b.y, a.z + b.z}, i});
  }
  std::sort(found.begin(), found.end());
  std::vector<int> edges;
  for (const auto& f : found) edges.push_back(f.second);
  return edges;
}

// The exchange objects of a row of boxes: domain r (the box from x = 2r to 2r + 2)
// shares the edges of its face x = 2r with domain r - 1 and those of x = 2r + 2 with
// domain r + 1.
class SharedEdges : public VX_DomainExchanges {
 public:
  void MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const override;
};

void SharedEdges::MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const {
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
    for (int edge : edges_in_plane(mesh, 2.0 * (neighbour > r ? r + 1 : r))) {
      int count = 0;
      const VARIABLE* v = own.EdgePotential(edge).Variables(count);
      list->Append(signed_index(v[0].position, true));
    }
    profile->GetLists(r).Append(list);
  }
}

TEST(MeshSetPotentials, SharedEdgesBelongToTheLowerDomainAndTheTotalCountsThemOnce) {
  process_rank = mpi_rank();
  const int domains = mpi_size();
  const int r = process_rank;
  vxtest::record_element_types();
  system_blocks = std::make_unique<SystemBlocks>();

  VX_MeshSet meshSet(domains);
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.origin = {2.0 * r, 0.0, 0.0};
  box.Fill(meshSet.OwnMesh());
  ASSERT_EQ(meshSet.OwnMesh()->GetEdges(), kEdges);

  const SharedEdges exchanges;
  VX_MeshSetPotentials potentials(&meshSet, &new_A_potentials, &exchanges);
  potentials.Create();
  const int neighbours = (r > 0) + (r + 1 < domains);
  const int total = kEdges * domains - kFaceEdges * (domains - 1);
  EXPECT_EQ(potentials.TotalUnknowns(), total);
  // Every process gathered the same total.
  std::vector<int> totals(static_cast<size_t>(domains), -1);
  mpi_allgather_int(potentials.TotalUnknowns(), totals.data());
  for (int t : totals) EXPECT_EQ(t, total);

  const VX_BlockVectorProfile* layout = potentials.domainVectorProfile->OwnProfile();
  ASSERT_TRUE(layout);
  if (domains == 1) {
    EXPECT_EQ(system_blocks->meshSet, -1);
    EXPECT_EQ(layout->NumBlocks(), 1);
    EXPECT_FALSE(potentials.vectorPutGetProfiles);
  } else {
    EXPECT_EQ(system_blocks->meshSet, 1);
    ASSERT_EQ(layout->NumBlocks(), 2);
    EXPECT_EQ(layout->BlockSize(0), kEdges - neighbours * kFaceEdges);
    EXPECT_EQ(layout->BlockSize(1), neighbours * kFaceEdges);
    // The own flags: every edge shared with the lower neighbour belongs to it.
    const VX_VariableDependences* dependences = potentials.vectorPutGetProfiles->Dependences();
    ASSERT_TRUE(dependences);
    ASSERT_EQ(dependences->Count(), 1);
    const VX_DomainIndex* flags = (*dependences)[0]->GetDomainIndex(r);
    ASSERT_TRUE(flags);
    ASSERT_EQ(flags->count, neighbours * kFaceEdges);
    int owned = 0;
    for (int i = 0; i < flags->count; ++i) owned += flags->flags[i];
    EXPECT_EQ(owned, r + 1 < domains ? kFaceEdges : 0);
  }

  // Each process reads its own domain's edges through its own mesh potentials and
  // vector block: every edge reads the number written at its unknown.
  VX_DomainVectors<double> derivatives(potentials.DomainVectorProfile());
  VX_MeshPotentials& own = *potentials.OwnMeshPotentials();
  const VX_Mesh& mesh = *meshSet.OwnMesh();
  for (int e = 0; e < kEdges; ++e) {
    int count = 0;
    const VARIABLE* v = own.EdgePotential(e).Variables(count);
    derivatives.GetDomainVector(r)->At(v[0].position) = (100.0 * r + e) / v[0].coefficient;
  }
  for (int e = 0; e < kEdges; ++e) {
    EXPECT_DOUBLE_EQ(edge_derivative_value(VX_ItemRef{e, &mesh}, potentials, derivatives),
                     100.0 * r + e);
  }

  potentials.MergePutGetProfiles();
  FILE* saved = check_stream;
  check_stream = std::tmpfile();
  ASSERT_TRUE(check_stream);
  VX_DomainSymmetricMatrixProfile* profile = potentials.GetMatrixProfile();
  // The trace in "check": the interface step 4 only with several domains.
  std::string trace(1024, '\0');
  std::rewind(check_stream);
  trace.resize(std::fread(&trace[0], 1, trace.size(), check_stream));
  std::fclose(check_stream);
  check_stream = saved;
  std::string expected;
  for (int step = 1; step <= 5; ++step) {
    if (step == 4 && domains == 1) continue;
    expected += "VX_MeshSetPotentials::GetMatrixProfile() " + std::to_string(step) + "\n";
  }
  EXPECT_EQ(trace, expected);
  ASSERT_TRUE(profile && profile->OwnProfile());
  EXPECT_EQ(profile->OwnProfile()->GetNumUnknowns(), kEdges);
  if (domains > 1) {
    ASSERT_TRUE(potentials.matrixPutGetProfiles);
    EXPECT_EQ(potentials.matrixPutGetProfiles->Count(), 1);
  }
  system_blocks.reset();
}

TEST(MeshSetPotentials, AProcessWithoutADomainDoesNotHoldUpTheCount) {
  // Several domains and one process more than domains.
  if (mpi_size() < 3) GTEST_SKIP();
  process_rank = mpi_rank();
  const int domains = mpi_size() - 1;
  vxtest::record_element_types();
  system_blocks = std::make_unique<SystemBlocks>();

  VX_MeshSet meshSet(domains);
  if (VX_Mesh* own = meshSet.OwnMesh()) {
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.origin = {2.0 * process_rank, 0.0, 0.0};
    box.Fill(own);
    ASSERT_EQ(own->GetEdges(), kEdges);
  }
  const SharedEdges exchanges;
  VX_MeshSetPotentials potentials(&meshSet, &new_A_potentials, &exchanges);
  potentials.Create();
  EXPECT_EQ(potentials.OwnMeshPotentials() != nullptr, process_rank < domains);
  EXPECT_EQ(potentials.TotalUnknowns(), kEdges * domains - kFaceEdges * (domains - 1));
  system_blocks.reset();
}

}  // namespace
