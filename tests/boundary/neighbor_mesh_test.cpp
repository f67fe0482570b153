#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_NeighborMesh.h"
#include "io/VX_File.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_NodePotentials.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

template <class T>
std::vector<T> values(const VX_SimpleArray<T>& list) {
  return std::vector<T>(list.Array(), list.Array() + list.Count());
}

std::vector<int> indices(const VX_SimpleArray<SIGNED_INDEX>& list) {
  std::vector<int> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list[i].index * 2 + list[i].positive);
  return v;
}

class NeighborMeshFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = run_directory;
    run_directory = dir.Dir() + "/";
  }
  void TearDown() override { run_directory = saved; }

  vxtest::RunDirectory dir;
  std::string saved;
};

// Full and empty neighbour meshes go through the file and come back with the same
// partner, pair lists, domains and signs; the own domain is not in the file.
TEST_F(NeighborMeshFiles, WriteThenReadGivesTheSameLists) {
  VX_NeighborMesh full(2, 5);
  for (int n : {7, 3, 11}) full.nodePairs->Append(n);
  full.edgePairs->Append(signed_index(4, true));
  full.edgePairs->Append(signed_index(9, false));
  VX_NeighborMesh empty(2, 0);
  {
    VX_BinaryFile file("pairs");
    file.Open("w");
    full.Write(file);
    empty.Write(file);
    file.Close();
  }
  // 4 header ints per list plus the domain: an empty neighbour mesh is 7 ints.
  EXPECT_EQ(dir.Read("pairs").size(), 7u * 4 + 3 * 4 + 2 * 8 + 7u * 4);

  VX_NeighborMesh a(2, -1);
  VX_NeighborMesh b(2, -1);
  b.nodePairs->Append(99);
  VX_BinaryFile file("pairs");
  file.Open("r");
  a.Read(file);
  b.Read(file);
  file.Close();
  EXPECT_EQ(a.domain, 5);
  EXPECT_EQ(values(*a.nodePairs), (std::vector<int>{7, 3, 11}));
  EXPECT_EQ(indices(*a.edgePairs), (std::vector<int>{9, 18}));
  EXPECT_EQ(a.nodePairs->fromDomain, 2);
  EXPECT_EQ(a.edgePairs->toDomain, 5);
  EXPECT_EQ(b.domain, 0);
  EXPECT_EQ(b.nodePairs->Count(), 0);
  EXPECT_EQ(b.edgePairs->Count(), 0);
  EXPECT_EQ(b.nodePairs->toDomain, 0);
}

// A count larger than the rest of the file stops the job naming the file, before it
// sizes the list; so does a neighbour-mesh count that the file cannot hold.
TEST_F(NeighborMeshFiles, CountsBeyondTheFileStopTheJob) {
  {
    VX_BinaryFile file("short");
    file.Open("w");
    for (int v : {1, 0, 1, 1000000, 5}) file.WriteInt(v);
    file.Close();
  }
  VX_NeighborMesh mesh(0, 1);
  VX_BinaryFile file("short");
  file.Open("r");
  EXPECT_STOP(mesh.Read(file), 1, "short claims 1000000 pairs");
  file.Close();

  vxtest::record_element_types();
  VX_Mesh own(0);
  VX_InterfaceExtruction extrusion(&own, 2);
  file.Open("r");
  EXPECT_STOP(extrusion.ReadNeighbours(file), 1, "short claims 1 neighbour meshes");
  file.Close();
}

// A write that the file refuses (a full disk, a file-size limit) stops the job naming the
// file, the process whose file it is and the system's reason: here the file stands for
// /dev/full, and the pair list is longer than the stream's buffer, so the list's own
// write is the one refused.
TEST_F(NeighborMeshFiles, AWriteTheFileRefusesStopsTheJobNamingProcessAndReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", dir.File("mesh_data").c_str()), 0);
  VX_NeighborMesh mesh(1, 0);
  for (int n = 0; n < 100000; ++n) mesh.nodePairs->Append(n);
  const int savedCount = process_count;
  const int savedRank = process_rank;
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    process_count = processes;
    process_rank = processes - 1;
    VX_BinaryFile file("mesh_data");
    file.Open("w");
    const std::string whose = processes > 1 ? " of process 1" : "";
    EXPECT_STOP(mesh.Write(file), 1,
                "^\\*\\*\\*\\* File mesh_data" + whose +
                    " cannot be written: No space left on device \\(the disk may be full\\)\\. "
                    "Job stops\\. \\*\\*\\*\\*\n$");
    file.CloseStream();
  }
  process_count = savedCount;
  process_rank = savedRank;
}

// Written neighbours read back into an extrusion that holds a different number of
// them: surplus ones go, missing ones are made, every list is the written one.
TEST_F(NeighborMeshFiles, ExtrusionReadsAsManyNeighboursAsWritten) {
  vxtest::record_element_types();
  VX_Mesh own(1);
  VX_InterfaceExtruction writer(&own, 3);
  for (int d : {0, 2}) {
    writer.neighbours.Append(new VX_NeighborMesh(1, d));
    writer.neighbours.Last()->nodePairs->Append(10 + d);
  }
  {
    VX_BinaryFile file("neighbours");
    file.Open("w");
    writer.WriteNeighbours(file);
    file.Close();
  }
  for (int held : {0, 1, 3}) {
    SCOPED_TRACE(held);
    VX_InterfaceExtruction reader(&own, 3);
    for (int i = 0; i < held; ++i) reader.neighbours.Append(new VX_NeighborMesh(1, 7));
    VX_BinaryFile file("neighbours");
    file.Open("r");
    reader.ReadNeighbours(file);
    file.Close();
    ASSERT_EQ(reader.neighbours.Count(), 2);
    EXPECT_EQ(reader.Neighbour(2)->nodePairs->Count(), 1);
    EXPECT_EQ((*reader.Neighbour(2)->nodePairs)[0], 12);
    EXPECT_EQ((*reader.Neighbour(0)->nodePairs)[0], 10);
  }
}

// A received mark replaces the own one unless it is 0; the list then carries the
// resulting own marks back. Node marks sit in bits 5-6, edge marks in bits 2-3, and the
// other flag bits stay.
TEST(NeighborMeshMarks, AppliedMarksReplaceNonZeroAndAreSentBack) {
  vxtest::record_element_types();
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.Fill(&mesh);
  mesh.GetEdges();
  VX_NeighborMesh pairs(0, 1);
  const uint32_t own[3] = {1, 0, 3};
  for (int p = 0; p < 3; ++p) {
    pairs.nodePairs->Append(p + 2);
    pairs.edgePairs->Append(signed_index(p + 4, true));
    (*mesh.nodes)[p + 2].boundaryFlags = static_cast<uint8_t>(own[p] << 5 | VX_Node::OnFarBoundary);
    (*mesh.edges)[p + 4].flags =
        static_cast<uint8_t>(own[p] << 2 | VX_EdgeElement::OnInterMeshBoundary);
  }
  std::unique_ptr<VX_SimpleArray<uint32_t>> nodeMarks = pairs.NodeMarks(mesh);
  EXPECT_EQ(values(*nodeMarks), (std::vector<uint32_t>{1, 0, 3}));
  EXPECT_EQ(values(*pairs.EdgeMarks(mesh)), (std::vector<uint32_t>{1, 0, 3}));

  VX_SimpleArray<uint32_t> received;
  for (uint32_t m : {0u, 2u, 1u}) received.Append(m);
  VX_SimpleArray<uint32_t> receivedEdges = received;
  pairs.ApplyNodeMarks(mesh, received);
  pairs.ApplyEdgeMarks(mesh, receivedEdges);
  EXPECT_EQ(values(received), (std::vector<uint32_t>{1, 2, 1}));
  EXPECT_EQ(values(receivedEdges), (std::vector<uint32_t>{1, 2, 1}));
  EXPECT_EQ(values(*pairs.NodeMarks(mesh)), (std::vector<uint32_t>{1, 2, 1}));
  EXPECT_EQ(values(*pairs.EdgeMarks(mesh)), (std::vector<uint32_t>{1, 2, 1}));
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE((*mesh.nodes)[p + 2].boundaryFlags & VX_Node::OnFarBoundary);
    EXPECT_TRUE((*mesh.edges)[p + 4].flags & VX_EdgeElement::OnInterMeshBoundary);
  }

  received.SetCount(2);
  EXPECT_CHECK_FAILS(pairs.ApplyNodeMarks(mesh, received), "Count\\(\\) == n");
  EXPECT_CHECK_FAILS(pairs.ApplyEdgeMarks(mesh, received), "Count\\(\\) == n");
}

// A node without an unknown gives -1, which the merge spreads to the partner's list
// at the same position; the edge list keeps each pair's sign whatever its index. The
// periodic forms also leave out the items of the claw-type maps.
TEST(NeighborMeshVariables, MissingUnknownsAreLeftOutOnBothSides) {
  vxtest::record_element_types();
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.Fill(&mesh);
  mesh.GetEdges();
  VX_NodePotentials potentials(&mesh);
  potentials.SetNodeUnknown(1, 4);
  potentials.SetNodeUnknown(3, 6);
  potentials.SetNodeUnknown(5, 2);
  VX_NeighborMesh pairs(0, 1);
  for (int node : {1, 2, 3, 5}) pairs.nodePairs->Append(node);
  pairs.edgePairs->Append(signed_index(0, false));
  pairs.edgePairs->Append(signed_index(1, true));

  std::unique_ptr<VX_SimpleArray<int32_t>> mine = pairs.NodeVariables(potentials);
  EXPECT_EQ(values(*mine), (std::vector<int>{4, -1, 6, 2}));
  (*mesh.nodes)[5].linkFlags |= VX_Node::OnPeriodic;
  EXPECT_EQ(values(*pairs.PeriodicNodeVariables(mesh, potentials)),
            (std::vector<int>{4, -1, 6, -1}));

  VX_SimpleArray<int32_t> partner;
  for (int v : {8, 9, -1, 7}) partner.Append(v);
  MergeMissingVariables(*mine, partner);
  EXPECT_EQ(values(*mine), (std::vector<int>{4, -1, -1, 2}));
  EXPECT_EQ(values(partner), (std::vector<int>{8, -1, -1, 7}));
  partner.SetCount(3);
  EXPECT_CHECK_FAILS(MergeMissingVariables(*mine, partner), "n==variableArray2\\.Count\\(\\)");

  // Edge unknowns carry their pair's sign, also where the edge has none.
  VX_EdgePotentials edgePotentials(&mesh);
  edgePotentials.SetEdgeVariable(2, -1, 1.0);
  edgePotentials.SetEdgeVariable(7, -1, 1.0);
  VX_NeighborMesh edgePairs(0, 1);
  edgePairs.edgePairs->Append(signed_index(2, false));
  edgePairs.edgePairs->Append(signed_index(7, true));
  edgePairs.edgePairs->Append(signed_index(4, false));
  EXPECT_EQ(indices(*edgePairs.EdgeVariables(edgePotentials, nullptr)),
            (std::vector<int>{0, 3, -2}));
  (*mesh.edges)[7].flags |= VX_EdgeElement::OnPeriodic;
  EXPECT_EQ(indices(*edgePairs.PeriodicEdgeVariables(mesh, edgePotentials, nullptr)),
            (std::vector<int>{0, -1, -2}));

  // An edge whose value is its unknown's negative (an antiperiodic image) shares the
  // unknown with the turned sign, so the partner gives the edge the same value; the
  // periodic pairs tie the unknowns themselves and keep the orientation only.
  edgePotentials.SetEdgeVariable(9, -1, -1.0);
  VX_NeighborMesh negated(0, 1);
  negated.edgePairs->Append(signed_index(9, true));
  negated.edgePairs->Append(signed_index(2, true));
  EXPECT_EQ(indices(*negated.EdgeVariables(edgePotentials, nullptr)), (std::vector<int>{4, 1}));
  EXPECT_EQ(indices(*negated.PeriodicEdgeVariables(mesh, edgePotentials, nullptr)),
            (std::vector<int>{5, 1}));

  // Edge lists merge on the index and keep the signs.
  VX_SimpleArray<SIGNED_INDEX> edges;
  edges.Append(signed_index(3, false));
  edges.Append(signed_index(5, true));
  VX_SimpleArray<SIGNED_INDEX> other;
  other.Append(signed_index(-1, true));
  other.Append(signed_index(2, true));
  MergeMissingVariables(edges, other);
  EXPECT_EQ(indices(edges), (std::vector<int>{-2, 11}));
  EXPECT_EQ(indices(other), (std::vector<int>{-1, 5}));
}

}  // namespace
