#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// Domain r of p processes: its piece of a chain along z at radius 1 and angle 0. Domain
// 1 of three or more has no sliding edges; the others, in rank order, take two edges
// each, so that consecutive pieces share a seam node. Domains with edges give them
// against the chain direction, and domain 0 lists its first node twice.
struct Piece {
  int first = -1;  // the first chain point of the piece; -1 for none
};
Piece piece_of(int rank, int processes) {
  int slot = 0;
  for (int r = 0; r < processes; ++r) {
    if (processes >= 3 && r == 1) continue;
    if (r == rank) return {2 * slot};
    ++slot;
  }
  return {};
}
int chain_edges(int processes) { return 2 * (processes >= 3 ? processes - 1 : processes); }

VX_3dPoint point(int k) { return {1.0, 0.0, 0.1 * k}; }

// A mesh of the piece's chain nodes, each with a partner a little way round the ring,
// and the sliding edges of rings (node to partner) and of the chain.
std::unique_ptr<VX_Mesh> piece_mesh(const Piece& piece) {
  auto mesh = std::make_unique<VX_Mesh>(0);
  if (piece.first < 0) return mesh;
  for (int k = 0; k < 3; ++k) {
    const VX_3dPoint p = point(piece.first + k);
    for (double angle : {0.0, 0.01}) {
      VX_Node& n = mesh->nodes->AppendNew();
      n.x = std::cos(angle);
      n.y = std::sin(angle);
      n.z = p.z;
    }
  }
  auto add = [&](int a, int b) {
    VX_EdgeElement& e = mesh->edges->AppendNew();
    e.startNode = a;
    e.endNode = b;
    e.state = static_cast<uint16_t>(1u << 7);
  };
  for (int k = 0; k < 3; ++k) add(2 * k, 2 * k + 1);
  for (int k = 0; k < 2; ++k) add(2 * k, 2 * k + 2);
  return mesh;
}

class SlidingBoundaryMpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_count = mpi_size();
    process_rank = mpi_rank();
    set_distance_judge(geometry, 1e-6);
    conditions = std::make_unique<VX_PeriodicConditions>();
    conditions->Append(std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0));
    data.division = 8;
    data.surfaceMaterial = 1;
    const int p = process_count;
    mesh = piece_mesh(piece_of(process_rank, p));
    boundary = std::make_unique<VX_SlidingBoundary>(1);
    boundary->numDomains = p;
    boundary->extrusion = std::make_unique<VX_SlidingMeshExtruction>(
        1, mesh.get(), p, conditions.get(), &data, settings, geometry);
    const Piece piece = piece_of(process_rank, p);
    if (piece.first >= 0) {
      VX_SlidingMeshExtruction& x = *boundary->extrusion;
      for (int k = 1; k >= 0; --k) {
        const VX_3dPoint a = point(piece.first + k + 1), b = point(piece.first + k);
        x.AddSurfaceEdge(SimpleMesh::Node(a.x, a.y, a.z, -1), SimpleMesh::Node(b.x, b.y, b.z, -1),
                         "line element", k + 1);
      }
      if (process_rank == 0) {
        // A node of the own list that coincides with another: it merges into one.
        const SimpleMesh::Node copy = (*x.surfaceNodes)[0];
        x.surfaceNodes->Append(SimpleMesh::Node(copy.x, copy.y, copy.z, x.surfaceNodes->Count()));
      }
    }
  }
  VX_GeometrySettings geometry;
  std::unique_ptr<VX_PeriodicConditions> conditions;
  SlideSurfaceData data;
  VX_BoundarySettings settings;
  std::unique_ptr<VX_Mesh> mesh;
  std::unique_ptr<VX_SlidingBoundary> boundary;
};

TEST_F(SlidingBoundaryMpiTest, EveryProcessGathersTheSameChain) {
  const int p = process_count;
  const int ownNodes = boundary->extrusion->surfaceNodes->Count() - (process_rank == 0 ? 1 : 0);
  SlidingBoundaryList::GatherSlideMeshes(*boundary, geometry);
  VX_SlidingMeshExtruction& x = *boundary->extrusion;
  const int n = chain_edges(p);
  EXPECT_EQ(x.surfaceNodes->Count(), n + 1);
  EXPECT_EQ(x.surfaceEdges->Count(), n);
  // The own nodes come first.
  for (int i = 0; i < ownNodes; ++i) {
    const VX_3dPoint own = point(piece_of(process_rank, p).first + 2 - i);
    EXPECT_DOUBLE_EQ((*x.surfaceNodes)[i].z, own.z) << "node " << i;
  }
  x.MakeSlideEdgeChain();
  ASSERT_EQ(x.chainPoints->Count(), n + 1);
  // Every edge was given from the higher to the lower z: the chain runs down.
  for (int k = 0; k <= n; ++k) {
    EXPECT_NEAR((*x.chainPoints)[k].u, 1.0, 1e-12);
    EXPECT_NEAR((*x.chainPoints)[k].v, 0.1 * (n - k), 1e-12);
  }
}

TEST_F(SlidingBoundaryMpiTest, EdgePositionsReachEveryOtherDomain) {
  const int p = process_count;
  SlidingBoundaryList list;
  list.items.push_back(std::move(boundary));
  VX_SlidingBoundary& b = *list.items[0];
  mesh->rotorFlag = process_rank % 2;
  mesh->motionIndex = process_rank;
  std::vector<char> check(1 << 16, 0);
  FILE* text = fmemopen(check.data(), check.size() - 1, "w");
  FILE* saved = check_stream;
  check_stream = text;
  list.MakeSlideEdgeChains(geometry);
  list.MarkSlideEdges();
  list.SetSlideContactingElements();
  check_stream = saved;
  std::fclose(text);
  const std::string written(check.data());
  EXPECT_EQ(written.find("SetSlideContactingElements\n"), 0u);

  VX_SlidingMeshExtruction& x = *b.extrusion;
  const Piece own = piece_of(process_rank, p);
  EXPECT_EQ(x.edgePositions != nullptr, own.first >= 0);
  if (x.edgePositions) {
    EXPECT_EQ(x.edgePositions->Count(), 5);
  }
  ASSERT_EQ(x.connectionMeshes.Count(), p - 1);
  int c = 0;
  for (int j = 0; j < p; ++j) {
    if (j == process_rank) continue;
    const VX_SlidingConnectionMesh& m = *x.connectionMeshes[c++];
    EXPECT_EQ(m.ownDomain, process_rank);
    EXPECT_EQ(m.neighbourDomain, j);
    ASSERT_TRUE(m.positions);
    const bool hasEdges = piece_of(j, p).first >= 0;
    EXPECT_EQ(m.positions->Count(), hasEdges ? 5 : 0);
    EXPECT_EQ(m.positions->fixed, hasEdges ? j % 2 : 0);
    EXPECT_EQ(m.positions->motion, hasEdges && j % 2 ? j : -1);
    // The rings of domain j's chain piece, as j computed them.
    const int n = chain_edges(p);
    for (int i = 0; hasEdges && i < 3; ++i) {
      const EDGE_POSITION& e = (*m.positions)[i];
      EXPECT_EQ(e.startRing, n - (piece_of(j, p).first + i));
      EXPECT_EQ(e.endRing, e.startRing);
    }
    char line[96];
    std::snprintf(line, sizeof line, "domain=%d: from=%d, to=%d, count=%d\n", j, j, process_rank,
                  hasEdges ? 5 : 0);
    EXPECT_NE(written.find(line), std::string::npos) << line;
  }
  mpi_barrier();
}

// Each domain holds its piece of the chain: on two or more processes domain 0 holds the
// last ring (z = 0) and the domain of the highest piece the first, none both. A far
// boundary with Bn = 0 fixes domain 0's edge on the last ring once the edges are marked.
// Every domain then leaves the last ring without slide unknowns, also those that hold
// none of its edges, keeps the first ring's, whose edges nobody fixes (a domain without
// edge positions votes for nothing), and so numbers as many slide unknowns as every other.
TEST_F(SlidingBoundaryMpiTest, EveryDomainLeavesAnEndRingThatOneDomainFixesWithoutUnknowns) {
  SlidingBoundaryList list;
  list.items.push_back(std::move(boundary));
  VX_SlidingBoundary& b = *list.items[0];
  FILE* saved = check_stream;
  check_stream = nullptr;
  list.MakeSlideEdgeChains(geometry);
  list.MarkSlideEdges();
  check_stream = saved;
  VX_SlidingMeshExtruction& x = *b.extrusion;
  x.hasSlidingNodes = x.edgePositions != nullptr;
  const int lastRing = chain_edges(process_count);
  settings.far_boundary_condition = 0;
  int fixedHere = 0;
  for (int i = 0; x.edgePositions && i < x.edgePositions->Count(); ++i) {
    const EDGE_POSITION& p = (*x.edgePositions)[i];
    if (process_rank == 0 && p.startRing == lastRing && p.endRing == lastRing) {
      (*mesh->edges)[p.edge].flags |= VX_EdgeElement::OnFarBoundary;
      ++fixedHere;
    }
  }
  EXPECT_EQ(fixedHere, process_rank == 0 ? 1 : 0);
  const int positions = x.edgePositions ? x.edgePositions->Count() : 0;
  b.AgreeEndRings();
  // The fixed position is dropped where it lies.
  EXPECT_EQ(x.edgePositions ? x.edgePositions->Count() : 0, positions - fixedHere);
  std::vector<int> flags(static_cast<size_t>(process_count));
  mpi_allgather_int(x.hasSlidingNodes ? 2 * x.firstRingFree + x.lastRingFree : -1, flags.data());
  std::vector<int> counts(static_cast<size_t>(process_count));
  mpi_allgather_int(x.hasSlidingNodes ? x.CreateSlidingVariables() : -1, counts.data());
  for (int r = 0; r < process_count; ++r) {
    SCOPED_TRACE("domain " + std::to_string(r));
    if (piece_of(r, process_count).first < 0) {
      EXPECT_EQ(flags[static_cast<size_t>(r)], -1);
      continue;
    }
    EXPECT_EQ(flags[static_cast<size_t>(r)], 2) << "first ring free, last ring not";
    // Chain edges times DIVISION 8 for the columns, 8 per ring but the last.
    EXPECT_EQ(counts[static_cast<size_t>(r)], 8 * lastRing + 8 * lastRing);
  }
}

}  // namespace
