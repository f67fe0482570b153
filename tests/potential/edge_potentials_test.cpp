/*
 * Checks how edge potentials, alone or combined with node potentials, are created, fixed, tied
 * periodically, numbered, printed and stored. The fixture fills a 2 x 2 x 2 box of hexahedra,
 * small enough that the numbers of unknowns and couplings can be derived by hand. Tests of
 * creation first mark nodes, edges or solids and install run services or the global boundary
 * conditions, because Create acts on them. Where a test fixes items itself, it calls
 * CreatePotentials instead of Create and then lets SetBoundaryConditions count the unknowns that
 * remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PeriodicConditions.h"
#include "basic/VX_Lists.h"
#include "basic/VX_Process.h"
#include "element/VX_ElementRef.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/data/VX_ElementArray.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

using vxtest::OnePeriodicCondition;

// Fixes, through the kind's own operation, every edge (and node) whose Bn0 bit is set.
class FlaggedBoundary : public VX_PotentialBoundaryConditions {
 public:
  void FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials, int) override {
    dynamic_cast<VX_A_Potentials*>(potentials)->FixFlaggedItems(mesh);
  }
  int PeriodicCount() const override { return 0; }
  VX_PeriodicItemLists& PeriodicLists(int) override { return lists; }
  VX_PeriodicItemLists lists;
};

// The solids of the conducting material (every material unless a test names one)
// conduct.
class ConductorRun : public vxtest::FakeMeshRun {
 public:
  bool SolidIsConductor(int property) override { return conductor < 0 || property == conductor; }
  int conductor = -1;
};

class EdgePotentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    box.nx = box.ny = box.nz = 2;
    box.Fill(&mesh);
    // Each of the 3 directions has 2 edges on each of its 3 x 3 grid lines, so 3 x 2 x 9 = 54. The
    // literal counts in the tests depend on this number.
    ASSERT_EQ(mesh.GetEdges(), 54);
  }
  // The boundary conditions that a test installs are locals of its body, so the global pointer
  // must be cleared before another test can follow it.
  void TearDown() override { potential_boundary_conditions = nullptr; }

  // Looks at the first variable only; -1 means that the reference has no variables, which is how
  // the tests recognise a fixed item.
  static int Position(const VX_PotentialRef& ref) {
    int count = 0;
    const VARIABLE* v = ref.Variables(count);
    return v ? v[0].position : -1;
  }
  int EdgeIndex(int element, int k) const {
    const VX_SolidElement& e = (*mesh.solids)[element];
    return mesh.solids->secondList[e.edgeStart + k];
  }
  int NodeIndex(int element, int k) const { return VX_SolidRef(element, &mesh).NodeIndex(k); }
  // The box runs from 0 to 2 on each axis, so a node is inside only when all its coordinates are
  // 1. That leaves the centre node alone.
  bool OnBoundary(int node) const {
    const VX_Node& n = (*mesh.nodes)[node];
    for (double c : {n.x, n.y, n.z}) {
      if (c == 0.0 || c == 2.0) return true;
    }
    return false;
  }
  // The edge joining two nodes; -1 when there is none.
  int EdgeBetween(int a, int b) const {
    for (int i = 0; i < mesh.edges->Count(); ++i) {
      const VX_EdgeElement& e = (*mesh.edges)[i];
      if ((e.startNode == a && e.endNode == b) || (e.startNode == b && e.endNode == a)) return i;
    }
    return -1;
  }
  // A symmetric profile holds each coupled pair once, plus one diagonal entry per unknown. Taking
  // off the dimension leaves the pairs: for the 54 edges, 510 entries minus 54 give 456.
  static long Couplings(VX_MeshPotentials& p) {
    std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = p.MakeMatrixProfile();
    const VX_MatrixProfile* block = profile->GetBlock(0, 0);
    return static_cast<long>(block->NumEntries()) - block->GetDimension();
  }

  vxtest::BoxMesh box;
  VX_Mesh mesh{0};
};

// The 8 hexahedra hold 8 x 66 = 528 edge pairs. Each of the 12 inner faces has 6 pairs that two
// hexahedra share, so 528 - 72 = 456 distinct pairs remain.
TEST_F(EdgePotentialsTest, EveryEdgeGetsOneUnknownInOrderOfFirstVisit) {
  VX_A_Potentials p(&mesh);
  p.Create();
  ASSERT_EQ(p.numVariables, 54);
  EXPECT_EQ(p.VectorProfile()->BlockSize(0), 54);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Position(p.EdgePotential(EdgeIndex(0, k))), k);
  std::vector<int> seen(54, 0);
  for (int i = 0; i < 54; ++i) {
    int count = 0;
    const VARIABLE* v = p.EdgePotential(i).Variables(count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(v[0].name, magnetic_variable_name);
    EXPECT_EQ(v[0].coefficient, 1.0);
    ++seen[static_cast<size_t>(v[0].position)];
  }
  for (int s : seen) EXPECT_EQ(s, 1);
  // Two edges are coupled when a hexahedron holds both.
  EXPECT_EQ(Couplings(p), 456);
}

TEST_F(EdgePotentialsTest, FixingTheBoundaryEdgesLeavesTheInteriorOnes) {
  int flagged = 0;
  for (int i = 0; i < mesh.edges->Count(); ++i) {
    VX_EdgeElement& e = (*mesh.edges)[i];
    // An edge has an end inside the box only if it meets the centre node, which has 6 edges; the
    // other 48 are flagged and 6 unknowns remain.
    if (OnBoundary(e.startNode) && OnBoundary(e.endNode)) {
      e.flags |= VX_EdgeElement::OnBn0Plane;
      ++flagged;
    }
  }
  ASSERT_EQ(flagged, 48);
  FlaggedBoundary boundary;
  potential_boundary_conditions = &boundary;
  VX_A_Potentials p(&mesh);
  p.Create();
  EXPECT_EQ(p.numVariables, 6);
  for (int i = 0; i < mesh.edges->Count(); ++i) {
    const bool fixed = ((*mesh.edges)[i].flags & VX_EdgeElement::OnBn0Plane) != 0;
    EXPECT_EQ(Position(p.EdgePotential(i)) == -1, fixed) << "edge " << i;
  }
  EXPECT_EQ(p.NumPotentials(), 6);
  EXPECT_EQ(p.NumVariableRecords(), 6);
}

// Fixing by face clears the potential itself, so each edge whose table entry points to it loses
// its unknown too. FixEdge works on the table instead and sets the edge's own entry to -1.
TEST_F(EdgePotentialsTest, FixingByFaceEmptiesThePotentialOfEveryItemSharingIt) {
  VX_A_Potentials p(&mesh);
  p.CreatePotentials();
  // An edge of the last element, outside element 0, shares the potential of an edge of
  // element 0; a second one is detached by FixEdge alone.
  const int sharing = EdgeIndex(7, 0);
  const int detached = EdgeIndex(7, 6);
  p.AssignEdgePotential(sharing, p.edge_index_table[EdgeIndex(0, 0)]);
  p.FixEdge(detached);

  VX_FacetElementArray faces(&mesh);
  // Each of the 12 edges lies on two of the six faces, so it is reached twice, and the second
  // visit must change nothing.
  for (uint8_t f = 0; f < 6; ++f) {
    VX_IncidentFacetElement face;
    face.lowerSolid = 0;
    face.lowerFace = f;
    faces.Append(face);
  }
  p.FixBoundaryFaces(faces);
  std::vector<int> ofElement0;
  for (int k = 0; k < 12; ++k) ofElement0.push_back(EdgeIndex(0, k));
  for (int i = 0; i < 54; ++i) {
    const bool inElement0 = std::find(ofElement0.begin(), ofElement0.end(), i) != ofElement0.end();
    const bool empty = Position(p.EdgePotential(i)) == -1;
    EXPECT_EQ(empty, inElement0 || i == sharing || i == detached) << "edge " << i;
    // By face the edge keeps its index; FixEdge detaches it.
    if (inElement0) {
      EXPECT_NE(p.edge_index_table[i], -1);
    }
  }
  EXPECT_EQ(p.edge_index_table[detached], -1);
  // The sharing edge's own unknown is no longer held by anything.
  EXPECT_EQ(p.SetBoundaryConditions(), 54 - 12 - 2);
}

TEST_F(EdgePotentialsTest, OneFaceFixesItsFourEdgesInOnePlane) {
  VX_A_Potentials p(&mesh);
  p.CreatePotentials();
  VX_FacetElementArray faces(&mesh);
  VX_IncidentFacetElement face;
  face.upperSolid = 3;  // a face given by its upper side only
  face.upperFace = 2;
  faces.Append(face);
  p.FixBoundaryFaces(faces);
  std::vector<const VX_Node*> nodes;
  for (int i = 0; i < 54; ++i) {
    if (Position(p.EdgePotential(i)) != -1) continue;
    nodes.push_back(&(*mesh.nodes)[(*mesh.edges)[i].startNode]);
    nodes.push_back(&(*mesh.nodes)[(*mesh.edges)[i].endNode]);
  }
  ASSERT_EQ(nodes.size(), 8u);
  const bool sameX =
      std::all_of(nodes.begin(), nodes.end(), [&](auto n) { return n->x == nodes[0]->x; });
  const bool sameY =
      std::all_of(nodes.begin(), nodes.end(), [&](auto n) { return n->y == nodes[0]->y; });
  const bool sameZ =
      std::all_of(nodes.begin(), nodes.end(), [&](auto n) { return n->z == nodes[0]->z; });
  // Edges around one face agree in exactly one coordinate, so the three bools, added as 0 or 1,
  // must sum to 1.
  EXPECT_EQ(sameX + sameY + sameZ, 1);
}

// The state bit has no effect by itself; it takes the unknown away only when the run services
// report displacement2. The same marked mesh therefore gives 54 unknowns first and 53 afterwards.
TEST_F(EdgePotentialsTest, SlidingEdgesAreLeftToTheSlidingBoundaryOnlyWithSlidingMeshes) {
  (*mesh.edges)[EdgeIndex(0, 3)].state |= 1u << 8;
  {
    VX_A_Potentials p(&mesh);
    p.Create();
    EXPECT_EQ(p.numVariables, 54);
  }
  vxtest::FakeMeshRun slidingRun;
  slidingRun.analysisType.displacement2 = true;
  mesh.SetRunServices(&slidingRun);
  VX_A_Potentials p(&mesh);
  p.Create();
  EXPECT_EQ(p.numVariables, 53);
  EXPECT_EQ(Position(p.EdgePotential(EdgeIndex(0, 3))), -1);
}

// With every node conducting there are 54 edge and 27 node unknowns, 81 in all, and element 0
// takes positions 0 to 19. The 588 node-edge pairs follow per edge direction: 4 pairs of an
// interval and one of its ends along the edge, times 7 x 7 neighbouring positions across it, give
// 196, and three directions give 588.
TEST_F(EdgePotentialsTest, APhiNumbersEachElementsEdgesBeforeItsConductorNodes) {
  for (int i = 0; i < mesh.nodes->Count(); ++i) (*mesh.nodes)[i].state |= VX_Node::Conductor;
  ConductorRun run;
  mesh.SetRunServices(&run);
  std::unique_ptr<VX_MeshPotentials> owner(new_A_Phi_potentials(&mesh));
  VX_MeshPotentials& p = *owner;
  p.Create();
  ASSERT_EQ(p.numVariables, 81);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Position(p.EdgePotential(EdgeIndex(0, k))), k);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Position(p.NodePotential(NodeIndex(0, k))), 12 + k);
  // 456 edge-edge, 158 node-node and 588 node-edge pairs that share a hexahedron.
  EXPECT_EQ(Couplings(p), 1202);
}

// The other seven elements share nodes with element 0, at least the centre node, but do not
// conduct, so they must add no pairs that involve a node.
TEST_F(EdgePotentialsTest, APhiGivesUnknownsOnlyToConductorNodesAndCouplesThemInConductors) {
  // Element 0 conducts; its nodes carry the conductor bit, also where they belong to
  // non-conducting elements.
  for (int k = 0; k < 8; ++k) (*mesh.nodes)[NodeIndex(0, k)].state |= VX_Node::Conductor;
  (*mesh.solids)[0].property = 7;
  ConductorRun run;
  run.conductor = 7;
  mesh.SetRunServices(&run);
  VX_A_Phi_Potentials p(&mesh);
  p.Create();
  EXPECT_EQ(p.numVariables, 54 + 8);
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    const bool conductor = ((*mesh.nodes)[i].state & VX_Node::Conductor) != 0;
    EXPECT_EQ(Position(p.NodePotential(i)) != -1, conductor) << "node " << i;
  }
  // Only element 0 couples its nodes: 8 x 12 node-edge and 28 node-node pairs.
  EXPECT_EQ(Couplings(p), 456 + 96 + 28);

  // The list takes its nodes from the pool, so the values are copied out before the pool is freed;
  // list must not be followed after that.
  BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(sizeof(SORTED_INT_NODE));
  SORTED_INT_LIST list{pool, nullptr};
  p.AddElementVariables(VX_SolidRef(0, &mesh), &list);
  std::vector<int> listed;
  for (auto* n = list.head; n; n = n->next) listed.push_back(n->value);
  free_blocked_array_list(&pool);
  // AddElementVariables yields the edge positions alone, in ascending order, although this element
  // conducts and its nodes have unknowns.
  ASSERT_EQ(listed.size(), 12u);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(listed[static_cast<size_t>(k)], k);
}

// Here fixing by face sets the table entries of nodes and edges to -1, unlike VX_A_Potentials,
// where an edge fixed by face keeps its index.
TEST_F(EdgePotentialsTest, APhiFixesFaceNodesAndEdgesByDetaching) {
  for (int i = 0; i < mesh.nodes->Count(); ++i) (*mesh.nodes)[i].state |= VX_Node::Conductor;
  VX_A_Phi_Potentials p(&mesh);
  p.CreatePotentials();
  VX_FacetElementArray faces(&mesh);
  VX_IncidentFacetElement face;
  face.lowerSolid = 0;
  face.lowerFace = 0;
  faces.Append(face);
  p.FixBoundaryFaces(faces);
  int nodes = 0;
  int edges = 0;
  for (int i = 0; i < mesh.nodes->Count(); ++i) nodes += p.node_index_table[i] == -1;
  for (int i = 0; i < mesh.edges->Count(); ++i) edges += p.edge_index_table[i] == -1;
  EXPECT_EQ(nodes, 4);
  EXPECT_EQ(edges, 4);
  EXPECT_EQ(p.SetBoundaryConditions(), 81 - 8);
}

struct EdgeTieCase {
  uint16_t kind;       // edge state bits 0-1: 1 is an antiperiodic tie
  bool sameDirection;  // the image runs along its partner (no PeriodicReversed mark)
  double coefficient;
};

class EdgePeriodicTie : public EdgePotentialsTest,
                        public ::testing::WithParamInterface<EdgeTieCase> {};

TEST_P(EdgePeriodicTie, TheImageEdgeTakesItsPartnersUnknownWithTheSignOfTieAndDirection) {
  // The edge from node (0, 0, 0) to (0, 1, 0) is the image of the edge from (2, 0, 0)
  // to (2, 1, 0).
  const int a = box.NodeId(0, 0, 0) - 1, b = box.NodeId(0, 1, 0) - 1;
  // NodeId counts from 1, while the node array is indexed from 0.
  const int c = box.NodeId(2, 0, 0) - 1, d = box.NodeId(2, 1, 0) - 1;
  const int image = EdgeBetween(a, b);
  const int partner = EdgeBetween(c, d);
  ASSERT_GE(image, 0);
  ASSERT_GE(partner, 0);
  VX_EdgeElement& e = (*mesh.edges)[image];
  e.flags |= VX_EdgeElement::OnPeriodic;
  (*mesh.edges)[partner].flags |= VX_EdgeElement::OnPeriodic;
  (*mesh.edges)[partner].relationSign = 1;
  e.relatedEdge = &(*mesh.edges)[partner];
  e.relationSign = 0;
  e.state = GetParam().kind;
  if (!GetParam().sameDirection) e.state |= VX_EdgeElement::PeriodicReversed;
  OnePeriodicCondition conditions;
  potential_boundary_conditions = &conditions;

  VX_A_Potentials p(&mesh);
  p.Create();
  EXPECT_EQ(p.numVariables, 53);
  int count = 0;
  const VARIABLE* v = p.EdgePotential(image).Variables(count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(v[0].position, Position(p.EdgePotential(partner)));
  EXPECT_EQ(v[0].coefficient, GetParam().coefficient);
  EXPECT_FALSE(conditions.lists.edges);
  EXPECT_FALSE(conditions.lists.edgeIndices);
}

// The two signs multiply: an antiperiodic tie gives -1 and a reversed direction another -1, so
// kind 1 with a reversed image comes back to 1.
INSTANTIATE_TEST_SUITE_P(Ties, EdgePeriodicTie,
                         ::testing::Values(EdgeTieCase{3, true, 1.0}, EdgeTieCase{3, false, -1.0},
                                           EdgeTieCase{1, true, -1.0}, EdgeTieCase{1, false, 1.0}));

// The partner lacks the OnPeriodic flag, so it is not listed although relatedEdge points to it.
// The image still gives up its own unknown and, with nothing to take over, has no variables.
TEST_F(EdgePotentialsTest, AnImageWithoutListedPartnerKeepsNoUnknown) {
  const int image = EdgeBetween(box.NodeId(0, 0, 0) - 1, box.NodeId(0, 1, 0) - 1);
  VX_EdgeElement& e = (*mesh.edges)[image];
  e.flags |= VX_EdgeElement::OnPeriodic;
  e.relatedEdge = &(*mesh.edges)[EdgeBetween(box.NodeId(2, 0, 0) - 1, box.NodeId(2, 1, 0) - 1)];
  e.relationSign = 0;
  OnePeriodicCondition conditions;
  potential_boundary_conditions = &conditions;
  VX_A_Potentials p(&mesh);
  p.Create();
  EXPECT_EQ(p.numVariables, 53);
  EXPECT_EQ(Position(p.EdgePotential(image)), -1);
}

class EdgePotentialsFile : public EdgePotentialsTest {
 protected:
  void SetUp() override {
    EdgePotentialsTest::SetUp();
    run_directory = dir.Dir() + "/";
  }
  void TearDown() override {
    // The directory is global state, so it must not outlast the test that set it.
    run_directory.clear();
    EdgePotentialsTest::TearDown();
  }
  vxtest::RunDirectory dir;
};

TEST_F(EdgePotentialsFile, PrintListsTheEdgesWithVariablesAndMarksPeriodicOnes) {
  VX_A_Potentials p(&mesh);
  p.Create();
  // With edge 10 detached the listing has 53 lines. The printed index counts lines, so it falls
  // one behind the edge index from there on, and edge 53 is printed as 52.
  p.FixEdge(10);
  // Edge 1 (index 0) is periodic and an image; edge 2 (index 1) a periodic partner.
  (*mesh.edges)[0].flags |= VX_EdgeElement::OnPeriodic;
  (*mesh.edges)[0].relationSign = 0;
  (*mesh.edges)[1].flags |= VX_EdgeElement::OnPeriodic;
  (*mesh.edges)[1].relationSign = 1;
  {
    VX_TextFile file("output");
    file.Open("w");
    p.Print(&file);
    file.Close();
  }
  const std::string text = dir.Read("output");
  const std::string stars(97, '*');
  const std::string head =
      stars + "\n*                              Edge potentials" + std::string(50, ' ') + "*\n" +
      stars + "\n\n  Mesh No.1\n" +
      "      Index      No.              name         position    coefficient  independent\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6 + 53 + 2);
  auto line = [&](int edge, int printed, const char* mark) {
    const VX_EdgeElement& e = (*mesh.edges)[edge];
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "   %5d:   %5d(%5d-%5d):  A_EDGE          %6d    1.0%s \n", printed, e.number,
                  (*mesh.nodes)[e.startNode].id, (*mesh.nodes)[e.endNode].id,
                  Position(p.EdgePotential(edge)), mark);
    return std::string(expected);
  };
  EXPECT_NE(text.find(line(0, 0, "      *")), std::string::npos) << text;
  EXPECT_NE(text.find(line(1, 1, "       ")), std::string::npos) << text;
  EXPECT_EQ(text.find(line(53, 52, "")), text.size() - line(53, 52, "").size() - 2) << text;
}

// The integer 4711 behind the block is a marker: reading it back shows that Read, and later Skip,
// stopped exactly at the block's end. The detached edge 5 makes sure that a -1 entry is stored as
// well.
TEST_F(EdgePotentialsFile, WriteThenReadGivesTheSameTablesAndSkipEndsAtTheBlockEnd) {
  VX_A_Potentials p(&mesh);
  p.Create();
  p.FixEdge(5);
  {
    VX_BinaryFile file("potentials");
    file.Open("w");
    p.Write(&file);
    file.WriteInt(4711);
    file.Close();
  }
  VX_A_Potentials copy(&mesh);
  VX_BinaryFile file("potentials");
  file.Open("r");
  copy.Read(&file);
  EXPECT_EQ(file.ReadInt(), 4711);
  for (int i = 0; i < 54; ++i) {
    EXPECT_EQ(copy.edge_index_table[i], p.edge_index_table[i]);
    EXPECT_EQ(Position(copy.EdgePotential(i)), Position(p.EdgePotential(i)));
  }
  file.Open("r");
  p.Skip(&file);
  EXPECT_EQ(file.ReadInt(), 4711);
  file.Close();

  VX_A_Phi_Potentials aphi(&mesh);
  VX_BinaryFile other("aphi");
  // The combined kind refuses to be written or read, each time through a failing check.
  EXPECT_CHECK_FAILS(aphi.Write(&other), "false");
  EXPECT_CHECK_FAILS(aphi.Read(&other), "false");
}

TEST_F(EdgePotentialsFile, AnEdgeCountBeyondTheMeshStopsTheRead) {
  {
    VX_BinaryFile file("potentials");
    file.Open("w");
    file.WriteInt(54);
    // The second integer is taken as the edge count. It exceeds the mesh by one, so even the
    // smallest excess has to stop the job.
    file.WriteInt(55);
    file.Close();
  }
  VX_A_Potentials p(&mesh);
  VX_BinaryFile file("potentials");
  file.Open("r");
  EXPECT_STOP(p.Read(&file), 1, "potentials: 55 edges for a mesh of 54");
  file.Close();
}

}  // namespace
