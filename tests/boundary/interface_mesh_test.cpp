#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "io/VX_File.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using Point = std::tuple<double, double, double>;

Point point(const VX_Mesh& mesh, int node) {
  const VX_Node& n = (*mesh.nodes)[node];
  return {n.x, n.y, n.z};
}

// Node indices in reverse order (the solids keep their nodes), so that every edge of
// the mesh runs the other way than in a box numbered x fastest.
void reverse_nodes(VX_Mesh& mesh) {
  VX_NodeArray& nodes = *mesh.nodes;
  const int n = nodes.Count();
  std::reverse(nodes.Array(), nodes.Array() + n);
  VX_SimpleArray<int>& list = mesh.solids->nodeList;
  for (int i = 0; i < list.Count(); ++i) list[i] = n - 1 - list[i];
}

// A 2 x 2 x 2 box of unit hexahedra from x = x0, with edges and surface facets.
std::unique_ptr<VX_Mesh> box(int number, double x0, bool reversed) {
  vxtest::record_element_types();
  auto mesh = std::make_unique<VX_Mesh>(number);
  vxtest::BoxMesh b;
  b.nx = b.ny = b.nz = 2;
  b.origin = {x0, 0.0, 0.0};
  b.Fill(mesh.get());
  if (reversed) reverse_nodes(*mesh);
  mesh->GetEdges();
  mesh->MakeSurfaceFacets();
  return mesh;
}

// Two boxes that share the plane x = 2 (9 nodes, 12 edges, 4 faces); the second is
// numbered the other way round.
class TwoBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    savedInterfaces = potential_interface_count;
    potential_interface_count = 1;
    meshA = box(0, 0.0, false);
    meshB = box(1, 2.0, true);
    a = std::make_unique<VX_InterfaceMesh>(meshA.get(), 2);
    b = std::make_unique<VX_InterfaceMesh>(meshB.get(), 2);
  }
  void TearDown() override { potential_interface_count = savedInterfaces; }
  // B's surface nodes go to A, which matches them; B keeps A's reply, as the exchange
  // between two processes does.
  void PairNodes() {
    std::unique_ptr<VX_PutGetIndices<int>> reply = a->MatchNodes(1, *b->nodes, geometry);
    ASSERT_NE(reply, nullptr);
    b->neighbours.Append(new VX_NeighborMesh(1, 0, std::move(reply)));
  }

  VX_GeometrySettings geometry;
  int savedInterfaces = 0;
  std::unique_ptr<VX_Mesh> meshA, meshB;
  std::unique_ptr<VX_InterfaceMesh> a, b;
};

TEST_F(TwoBoxes, SurfaceNodesAreListedOnceAndMatchedByPosition) {
  std::set<int> listed;
  for (int i = 0; i < a->nodes->Count(); ++i) listed.insert((*a->nodes)[i].index);
  EXPECT_EQ(a->nodes->Count(), 26);  // all but the centre node
  EXPECT_EQ(listed.size(), 26u);

  PairNodes();
  const VX_NeighborMesh* onA = a->Neighbour(1);
  const VX_NeighborMesh* onB = b->Neighbour(0);
  ASSERT_NE(onA, nullptr);
  ASSERT_EQ(onA->nodePairs->Count(), 9);
  ASSERT_EQ(onB->nodePairs->Count(), 9);
  EXPECT_EQ(onA->ownDomain, 0);
  EXPECT_EQ(onA->nodePairs->toDomain, 1);
  for (int p = 0; p < 9; ++p) {
    EXPECT_EQ(point(*meshA, (*onA->nodePairs)[p]), point(*meshB, (*onB->nodePairs)[p])) << p;
    EXPECT_DOUBLE_EQ(std::get<0>(point(*meshA, (*onA->nodePairs)[p])), 2.0);
  }
}

// A received point matches an own node when every coordinate lies within
// DISTANCE_JUDGE; one beyond it in any coordinate matches nothing.
TEST_F(TwoBoxes, NodesMatchWithinTheToleranceInEveryCoordinate) {
  const struct {
    double dx, dy, dz;
    bool matches;
  } cases[] = {{0.0, 0.0, 0.0, true},
               {0.9e-4, -0.9e-4, 0.9e-4, true},
               {1.1e-4, 0.0, 0.0, false},
               {0.0, -1.1e-4, 0.0, false},
               {0.0, 0.0, 1.1e-4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx + 10 * c.dy + 100 * c.dz);
    VX_InterfaceMesh fresh(meshA.get(), 2);
    VX_SimpleArray<SimpleMesh::Node> received;
    received.Append(SimpleMesh::Node(2.0 + c.dx, 1.0 + c.dy, 1.0 + c.dz, 77));
    std::unique_ptr<VX_PutGetIndices<int>> reply = fresh.MatchNodes(1, received, geometry);
    EXPECT_EQ(reply != nullptr, c.matches);
    EXPECT_EQ(fresh.Neighbour(1) != nullptr, c.matches);
    if (!reply) continue;
    EXPECT_EQ((*reply)[0], 77);
    EXPECT_EQ(reply->fromDomain, 1);
    EXPECT_EQ(point(*meshA, (*fresh.Neighbour(1)->nodePairs)[0]), (Point{2.0, 1.0, 1.0}));
  }
  // A point that coincides with two own nodes is a tolerance too large for the mesh:
  // the run stops naming DISTANCE_JUDGE and its card.
  set_distance_judge(geometry, 0.6);
  geometry.distanceJudgeCard = 21;
  geometry.distanceJudgeFile = "input";
  VX_InterfaceMesh wide(meshA.get(), 2);
  VX_SimpleArray<SimpleMesh::Node> between;
  between.Append(SimpleMesh::Node(2.0, 0.5, 0.0, 1));
  EXPECT_STOP(wide.MatchNodes(1, between, geometry), 1,
              "Error in card No.21 in file input\n 2 nodes of this domain lie within "
              "DISTANCE_JUDGE 6.00000e-01 m of the node at \\(2.00000e\\+00, 5.00000e-01, "
              "0.00000e\\+00\\) on the cut with domain 1");
}

// Periodic matching compares points within the tolerance: matched own nodes become
// periodic images (relation kind from the kind value on the source side, 0 and relation
// sign 1 on the image side); a node of the claw-type map keeps its marks. The first
// match for a partner makes a neighbour mesh, on the image list for the source side.
TEST_F(TwoBoxes, PeriodicMatchingMarksTheMatchedNodes) {
  VX_SimpleArray<SimpleMesh::Node> received;
  received.Append(SimpleMesh::Node(0.0, 1.0, 2.0, 101));
  received.Append(SimpleMesh::Node(0.0, 2.0, 0.0, 102));
  received.Append(SimpleMesh::Node(5.0, 0.0, 0.0, 103));  // matches nothing
  const auto own = [&](int i) -> VX_Node& {
    for (int n = 0; n < meshA->nodes->Count(); ++n) {
      const VX_Node& node = (*meshA->nodes)[n];
      if (std::abs(node.x) < 1e-9 && node.y == received[i].y && node.z == received[i].z) {
        return (*meshA->nodes)[n];
      }
    }
    return (*meshA->nodes)[0];
  };
  own(1).linkFlags |= VX_Node::OnPeriodic;
  std::unique_ptr<VX_PutGetIndices<int>> reply =
      a->MatchPeriodicNodes(1, received, 6, true, geometry);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->Count(), 2);
  EXPECT_EQ((*reply)[1], 102);
  EXPECT_EQ(a->imageNeighbours.Count(), 1);
  EXPECT_EQ(a->neighbours.Count(), 0);
  EXPECT_EQ(own(0).linkFlags & VX_Node::OnInterMeshPeriodic, VX_Node::OnInterMeshPeriodic);
  EXPECT_EQ(own(0).state & VX_Node::PeriodicSignMask, 2);
  EXPECT_EQ(own(0).relationSign, 0);
  EXPECT_EQ(own(1).linkFlags & VX_Node::OnInterMeshPeriodic, 0);

  // The image side searches the image nodes.
  a->imageNodes = std::make_unique<SimpleMesh::NodeArray>();
  a->imageNodes->Append((*a->nodes)[0]);
  VX_SimpleArray<SimpleMesh::Node> one;
  one.Append((*a->nodes)[0]);
  one[0].index = 42;
  reply = a->MatchPeriodicNodes(2, one, 6, false, geometry);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)[0], 42);
  EXPECT_EQ(a->neighbours.Count(), 1);
  const VX_Node& image = (*meshA->nodes)[(*a->nodes)[0].index];
  EXPECT_EQ(image.state & VX_Node::PeriodicSignMask, 0);
  EXPECT_EQ(image.relationSign, 1);
  received.SetCount(0);
  received.Append(one[0]);
  received[0].x += 1.0;
  EXPECT_EQ(a->MatchPeriodicNodes(3, received, 6, false, geometry), nullptr);
}

// Both sides pair the 12 shared edges position by position; B's edges run the other
// way, so every pair has opposite signs, and the signed directions agree.
TEST_F(TwoBoxes, PairedEdgesAgreeInPositionAndSignedDirection) {
  PairNodes();
  a->PairEdges(*b);
  const VX_PutGetIndices<SIGNED_INDEX>& onA = *a->Neighbour(1)->edgePairs;
  const VX_PutGetIndices<SIGNED_INDEX>& onB = *b->Neighbour(0)->edgePairs;
  ASSERT_EQ(onA.Count(), 12);
  ASSERT_EQ(onB.Count(), 12);
  for (int p = 0; p < 12; ++p) {
    SCOPED_TRACE(p);
    const VX_EdgeElement& ea = (*meshA->edges)[onA[p].index];
    const VX_EdgeElement& eb = (*meshB->edges)[onB[p].index];
    Point fromA = point(*meshA, ea.startNode), toA = point(*meshA, ea.endNode);
    Point fromB = point(*meshB, eb.startNode), toB = point(*meshB, eb.endNode);
    if (!onA[p].positive) std::swap(fromA, toA);
    if (!onB[p].positive) std::swap(fromB, toB);
    EXPECT_EQ(fromA, fromB);
    EXPECT_EQ(toA, toB);
    EXPECT_NE(onA[p].positive, onB[p].positive);
  }
}

// An edge whose start node has pair position 7 and end node position 3 is keyed
// (3, 7) and reversed; stored the other way it is not.
TEST_F(TwoBoxes, EdgeKeysRunFromTheSmallerPosition) {
  const int e = 5;
  const VX_EdgeElement& edge = (*meshA->edges)[e];
  for (bool startAtSeven : {true, false}) {
    SCOPED_TRACE(startAtSeven);
    VX_NeighborMesh pairs(0, 1);
    std::vector<int> order;
    for (int n = 0; (int)order.size() < 8; ++n) {
      if (n != edge.startNode && n != edge.endNode) order.push_back(n);
    }
    order[3] = startAtSeven ? edge.endNode : edge.startNode;
    order[7] = startAtSeven ? edge.startNode : edge.endNode;
    for (int n : order) pairs.nodePairs->Append(n);
    std::unique_ptr<VX_SimpleArray<SimpleMesh::Edge>> list = a->MakeEdgeList(&pairs);
    bool found = false;
    for (int i = 0; i < list->Count(); ++i) {
      const SimpleMesh::Edge& r = (*list)[i];
      if (i > 0) {
        EXPECT_LT(std::make_pair((*list)[i - 1].start, (*list)[i - 1].end),
                  std::make_pair(r.start, r.end));
      }
      if (r.edge != e) continue;
      found = true;
      EXPECT_EQ(r.start, 3);
      EXPECT_EQ(r.end, 7);
      EXPECT_EQ(r.reversed, startAtSeven ? 1 : 0);
    }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(a->MakeEdgeList(nullptr), nullptr);
  VX_NeighborMesh none(0, 1);
  EXPECT_EQ(a->MakeEdgeList(&none)->Count(), 0);
}

// The facet key does not depend on where the corner cycle starts or which way it
// runs: corner positions 5, 2, 8, 3 and 8, 3, 5, 2 both give 2, 5, 3, 8.
TEST_F(TwoBoxes, FacetKeysAreCanonical) {
  const VX_IncidentFacetElement& facet = (*meshA->surfaceFacets)[0];
  ASSERT_EQ(facet.cornerCount, 4);
  for (const std::vector<int>& q :
       {std::vector<int>{5, 2, 8, 3}, std::vector<int>{8, 3, 5, 2}, std::vector<int>{3, 8, 2, 5}}) {
    SCOPED_TRACE(q[0]);
    std::vector<int> order(9, -1);
    for (int k = 0; k < 4; ++k) order[static_cast<size_t>(q[k])] = facet.corners[k];
    int next = 0;
    for (int& n : order) {
      while (n == -1) {
        if (std::find(facet.corners, facet.corners + 4, next) == facet.corners + 4) n = next;
        ++next;
      }
    }
    VX_NeighborMesh pairs(0, 1);
    for (int n : order) pairs.nodePairs->Append(n);
    for (int e = 0; e < meshA->edges->Count(); ++e) pairs.edgePairs->Append(signed_index(e, true));
    std::unique_ptr<VX_SimpleArray<SimpleMesh::Facet>> list = a->MakeFacetList(&pairs);
    const SimpleMesh::Facet* record = nullptr;
    for (int i = 0; i < list->Count(); ++i) {
      if ((*list)[i].facet == 0) record = &(*list)[i];
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->count, 4);
    EXPECT_EQ(std::vector<int>(record->positions, record->positions + 4),
              (std::vector<int>{2, 5, 3, 8}));
  }
}

// The four shared faces are listed on both sides with equal keys in the same order;
// a face loses its place when one of its edges is not paired.
TEST_F(TwoBoxes, SharedFacesNeedAllTheirEdgesPaired) {
  PairNodes();
  a->PairEdges(*b);
  VX_NeighborMesh* onA = a->Neighbour(1);
  std::unique_ptr<VX_SimpleArray<SimpleMesh::Facet>> listA = a->MakeFacetList(onA);
  std::unique_ptr<VX_SimpleArray<SimpleMesh::Facet>> listB = b->MakeFacetList(b->Neighbour(0));
  ASSERT_EQ(listA->Count(), 4);
  ASSERT_EQ(listB->Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(compare_simple_facets((*listA)[i], (*listB)[i]), 0);

  // Drop an edge pair; only the faces with both its nodes as corners go.
  const SIGNED_INDEX dropped = (*onA->edgePairs)[0];
  const VX_EdgeElement& edge = (*meshA->edges)[dropped.index];
  std::vector<int> position(static_cast<size_t>(meshA->nodes->Count()), -1);
  for (int p = 0; p < onA->nodePairs->Count(); ++p) position[(*onA->nodePairs)[p]] = p;
  const int s = position[edge.startNode], t = position[edge.endNode];
  int touching = 0;
  for (int i = 0; i < 4; ++i) {
    const int* c = (*listA)[i].positions;
    touching += std::count(c, c + 4, s) && std::count(c, c + 4, t);
  }
  ASSERT_GT(touching, 0);
  for (int p = 1; p < onA->edgePairs->Count(); ++p) (*onA->edgePairs)[p - 1] = (*onA->edgePairs)[p];
  onA->edgePairs->SetCount(11);
  EXPECT_EQ(a->MakeFacetList(onA)->Count(), 4 - touching);
}

// Facet pairing of two meshes held by one process: the four shared faces leave both
// surface-facet lists; A's faces, of region 1 against B's plain region, join A's
// interface 1, and B's faces are marked with A's region.
TEST_F(TwoBoxes, MeshesHeldByOneProcessPairTheirFacets) {
  for (int s = 0; s < meshA->solids->Count(); ++s) (*meshA->solids)[s].flags |= 1u << 1;
  PairNodes();
  a->PairEdges(*b);
  VX_InterMeshBoundary boundary;
  boundary.numDomains = 2;
  boundary.extrusions = std::make_unique<std::unique_ptr<VX_InterfaceExtruction>[]>(2);
  boundary.extrusions[0] = std::move(a);
  boundary.extrusions[1] = std::move(b);
  const int before = meshA->surfaceFacets->Count();
  EXPECT_EQ(boundary.MatchMeshesImpl(meshA.get(), meshB.get()), 4);
  EXPECT_EQ(meshA->surfaceFacets->Count(), before - 4);
  EXPECT_EQ(meshB->surfaceFacets->Count(), before - 4);
  EXPECT_EQ(meshA->potentialInterfaces->Interface(1).faces.Count(), 4);
  EXPECT_EQ(meshB->potentialInterfaces->Interface(1).faces.Count(), 0);
  int marked = 0;
  for (int n = 0; n < meshB->nodes->Count(); ++n) {
    const bool mark = ((*meshB->nodes)[n].boundaryFlags & VX_Node::InterfaceKindMask) == 1u << 5;
    marked += mark;
    if (mark) {
      EXPECT_DOUBLE_EQ((*meshB->nodes)[n].x, 2.0);
    }
  }
  EXPECT_EQ(marked, 9);
  // No extrusion for a third mesh: nothing to pair.
  VX_Mesh other(5);
  EXPECT_EQ(boundary.MatchMeshesImpl(meshA.get(), &other), 0);
}

// The pair print lists the node ids side by side and each edge with its end nodes and
// the sign.
TEST_F(TwoBoxes, PairPrintShowsBothSides) {
  PairNodes();
  a->PairEdges(*b);
  vxtest::RunDirectory dir;
  const std::string saved = run_directory;
  run_directory = dir.Dir() + "/";
  VX_TextFile file("pairs");
  file.Open("w");
  VX_InterMeshBoundary boundary;
  boundary.PrintPairs(&file, meshA.get(), meshB.get(), a->Neighbour(1), b->Neighbour(0));
  boundary.PrintPairs(&file, meshA.get(), nullptr, a->Neighbour(1), nullptr);
  file.Close();
  run_directory = saved;
  const std::string text = dir.Read("pairs");
  const VX_NeighborMesh& onA = *a->Neighbour(1);
  const VX_NeighborMesh& onB = *b->Neighbour(0);
  const VX_EdgeElement& ea = (*meshA->edges)[(*onA.edgePairs)[0].index];
  const VX_EdgeElement& eb = (*meshB->edges)[(*onB.edgePairs)[0].index];
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "IntermeshBoundary:nodePairs(Mesh::0, Mesh:1), Count=9\n  %d  --- %d \n",
                (*meshA->nodes)[(*onA.nodePairs)[0]].id, (*meshB->nodes)[(*onB.nodePairs)[0]].id);
  EXPECT_EQ(text.find(expected), 0u) << text;
  std::snprintf(expected, sizeof expected,
                "IntermeshBoundary:edgePairs(Mesh::0, Mesh:1), Count=12\n %d (%d->%d)  --- %d "
                "(%d->%d), %d \n",
                ea.number, (*meshA->nodes)[ea.startNode].id, (*meshA->nodes)[ea.endNode].id,
                eb.number, (*meshB->nodes)[eb.startNode].id, (*meshB->nodes)[eb.endNode].id,
                (*onA.edgePairs)[0].positive);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  std::snprintf(expected, sizeof expected, "  %d  --- -1 \n",
                (*meshA->nodes)[(*onA.nodePairs)[0]].id);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// The boundary's print of a process holding both extrusions: the title, then each
// pair once, from the lower domain's side (domain 1's list ends at its partner 0).
TEST_F(TwoBoxes, BoundaryPrintShowsEachPairOnceFromTheLowerDomain) {
  PairNodes();
  a->PairEdges(*b);
  vxtest::RunDirectory dir;
  const std::string saved = run_directory;
  run_directory = dir.Dir() + "/";
  VX_InterMeshBoundary boundary;
  boundary.numDomains = 2;
  boundary.extrusions = std::make_unique<std::unique_ptr<VX_InterfaceExtruction>[]>(2);
  boundary.extrusions[0] = std::move(a);
  boundary.extrusions[1] = std::move(b);
  VX_TextFile file("boundary");
  file.Open("w");
  boundary.Print(&file);
  file.Close();
  run_directory = saved;
  const std::string text = dir.Read("boundary");
  EXPECT_EQ(text.find("----------- IntermeshBoundary -----------------------\n"
                      "IntermeshBoundary:nodePairs(Mesh::0, Mesh:1), Count=9\n"),
            0u)
      << text;
  EXPECT_EQ(text.find("IntermeshBoundary:nodePairs", 60), std::string::npos) << text;
  EXPECT_EQ(text.find("(Mesh::1, Mesh:0)"), std::string::npos) << text;
}

// Every unordered pair of n domains meets in exactly one stage, and a sender's
// destination receives from it in the same stage.
TEST(StageSchedule, EveryPairMeetsOnceAndBothEndsAgree) {
  for (int n = 2; n <= 9; ++n) {
    SCOPED_TRACE(n);
    std::set<std::pair<int, int>> met;
    int meetings = 0;
    for (int stage = 1; stage <= n / 2; ++stage) {
      for (int r = 0; r < n; ++r) {
        const VX_StagePartners mine = stage_partners(n, r, stage);
        if (mine.destination != -1) {
          EXPECT_EQ(stage_partners(n, mine.destination, stage).source, r);
          met.insert({std::min(r, mine.destination), std::max(r, mine.destination)});
          ++meetings;
        }
        if (mine.source != -1) {
          EXPECT_EQ(stage_partners(n, mine.source, stage).destination, r);
        }
      }
    }
    EXPECT_EQ(meetings, n * (n - 1) / 2);
    EXPECT_EQ(met.size(), static_cast<size_t>(n * (n - 1) / 2));
  }
  // Four domains: stage 1 is the ring, stage 2 only 0 -> 2 and 1 -> 3.
  const VX_StagePartners four[2][4] = {{{1, 3}, {2, 0}, {3, 1}, {0, 2}},
                                       {{2, -1}, {3, -1}, {-1, 0}, {-1, 1}}};
  for (int stage = 1; stage <= 2; ++stage) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(stage_partners(4, r, stage).destination, four[stage - 1][r].destination);
      EXPECT_EQ(stage_partners(4, r, stage).source, four[stage - 1][r].source);
    }
  }
  EXPECT_EQ(stage_partners(2, 0, 1).destination, 1);
  EXPECT_EQ(stage_partners(2, 1, 1).destination, -1);
  // A process beyond the domains has no partner.
  EXPECT_EQ(stage_partners(3, 3, 1).destination, -1);
  EXPECT_EQ(stage_partners(3, 3, 1).source, -1);
}

}  // namespace
