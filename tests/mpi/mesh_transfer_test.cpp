/*
 * Checks that a mesh sent by process 0 arrives unchanged, and that the receiving side stops on a
 * missing target or an impossible count. Sender and receiver build the mesh for process p with the
 * same function, so the receiver compares what arrived with a mesh it made itself. Each receive
 * has to stand in the same order as its matching send. With a single process the tests are
 * skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/part/VX_MeshTransfer.h"
#include "mpi/MpiStops.h"
#include "support/BoxMesh.h"
#include "support/TestSupport.h"

namespace {

// The domain mesh process 0 sends to process p: a 2x2x2 box of hexahedra shifted by p
// in x, with two facets and a line when withExtras, maxima from the element types,
// resolved solid properties and motion index p + 2.
std::unique_ptr<VX_Mesh> domain_mesh(int p, bool withExtras) {
  auto mesh = std::make_unique<VX_Mesh>(-1);
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.origin = {static_cast<double>(p), 0.0, 0.0};
  box.property = 3 + p;
  box.Fill(mesh.get());
  for (int i = 0; i < mesh->nodes->Count(); ++i) (*mesh->nodes)[i].state |= VX_Node::Conductor;
  mesh->solids->propertyIds = 0;
  if (withExtras) {
    // Append returns the node slots of the new element, which are filled before the next Append to
    // the same array. The quadrilateral and the triangle give facets of different node counts, so
    // the largest, 4, has to be worked out. The line runs from node 0 to node 26, the last of the
    // 3 x 3 x 3 nodes.
    int* quad = mesh->facets->Append(40 + p, vxtest::types::quadrilateral, 7, 4);
    quad[0] = 0, quad[1] = 1, quad[2] = 4, quad[3] = 3;
    int* triangle = mesh->facets->Append(41, vxtest::types::triangle, 8, 3);
    triangle[0] = 9, triangle[1] = 10, triangle[2] = 12;
    int* line = mesh->lines->Append(90, 102, 2, 2);
    line[0] = 0, line[1] = 26;
    mesh->facets->ComputeMaxSizes();
    mesh->lines->ComputeMaxSizes();
  }
  mesh->solids->ComputeMaxSizes();
  mesh->motionIndex = p + 2;
  return mesh;
}

// A receiving mesh that already holds something, so that the receive must replace it.
std::unique_ptr<VX_Mesh> used_mesh() {
  auto mesh = std::make_unique<VX_Mesh>(-1);
  vxtest::BoxMesh box;
  box.nx = 3;
  box.Fill(mesh.get());
  int* quad = mesh->facets->Append(5, vxtest::types::quadrilateral, 1, 4);
  for (int k = 0; k < 4; ++k) quad[k] = k;
  int* line = mesh->lines->Append(6, 102, 1, 2);
  line[0] = 0, line[1] = 1;
  // No line here has 99 nodes. A receive that kept the old maximum, or only raised it, would miss
  // the 2 that the test expects.
  mesh->lines->maxNodes = 99;
  mesh->motionIndex = 17;
  return mesh;
}

// The counts are compared first, so memcmp stays inside both arrays. Empty arrays never reach it,
// because their pointer may be null.
template <class T>
bool same_bytes(const VX_SimpleArray<T>& a, const VX_SimpleArray<T>& b) {
  return a.Count() == b.Count() &&
         (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(T) * a.Count()) == 0);
}

bool same_range(const VX_IdRange& a, const VX_IdRange& b) {
  return std::memcmp(&a, &b, sizeof(VX_IdRange)) == 0;
}

// Beyond equal content, the received arrays must have no spare capacity, and an empty one must
// hold no storage at all. This shows that the receive replaced the old allocation instead of
// reusing it.
template <class T>
void expect_same_elements(const VX_ElementArray<T>& got, const VX_ElementArray<T>& sent) {
  SCOPED_TRACE(sent.TypeName());
  EXPECT_TRUE(same_range(got, sent));
  EXPECT_TRUE(same_bytes<T>(got, sent));
  EXPECT_EQ(got.Capacity(), got.Count());
  EXPECT_TRUE(same_bytes(got.nodeList, sent.nodeList));
  EXPECT_EQ(got.nodeList.Capacity(), got.nodeList.Count());
  EXPECT_EQ(got.maxNodes, sent.maxNodes);
  EXPECT_EQ(got.maxEdges, sent.maxEdges);
  EXPECT_EQ(got.propertyIds, sent.propertyIds);
  if (got.Count() == 0) {
    EXPECT_EQ(got.Array(), nullptr);
  }
}

void expect_same_mesh(const VX_Mesh& got, const VX_Mesh& sent) {
  EXPECT_TRUE(same_range(*got.nodes, *sent.nodes));
  EXPECT_TRUE(same_bytes<VX_Node>(*got.nodes, *sent.nodes));
  EXPECT_EQ(got.nodes->Capacity(), got.nodes->Count());
  expect_same_elements(*got.solids, *sent.solids);
  EXPECT_EQ(got.solids->maxFaceNodes, sent.solids->maxFaceNodes);
  EXPECT_EQ(got.solids->maxFaceEdges, sent.solids->maxFaceEdges);
  expect_same_elements(*got.lines, *sent.lines);
  expect_same_elements(*got.facets, *sent.facets);
  EXPECT_EQ(got.motionIndex, sent.motionIndex);
}

class MeshTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    check_stream = std::fopen(dir.File("check").c_str(), "w");
  }
  void TearDown() override { CloseCheck(); }
  // Closing writes out what is still buffered, so CheckText can read the whole file. The pointer
  // is nulled so that TearDown may call this again after a test has already read the text.
  void CloseCheck() {
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
  }
  std::string CheckText() {
    CloseCheck();
    return dir.Read("check");
  }

  vxtest::RunDirectory dir;
};

// Process 0 sends every other process its domain mesh, then one without lines and
// facets; each arrives byte for byte, into meshes that held other data before.
TEST_F(MeshTransfer, DomainMeshesArriveBitIdentical) {
  const int rank = mpi_rank();
  if (mpi_size() < 2) GTEST_SKIP() << "needs two processes";
  if (rank == 0) {
    for (int p = 1; p < mpi_size(); ++p) {
      // The link put into node 0 is an address of process 0 and means nothing elsewhere. The
      // receiver's expected mesh has no such link, so the byte comparison of the nodes also fails
      // if the address travels.
      auto mesh = domain_mesh(p, true);
      (*mesh->nodes)[0].relatedNode = &(*mesh->nodes)[5];
      sendMesh(mesh.get(), p);
      sendMesh(domain_mesh(p, false).get(), p);
    }
    EXPECT_EQ(CheckText(), "");
    return;
  }
  // The full mesh must be received first, as it was sent first. Each receive gets its own used
  // mesh, so the second also has to drop lines and facets for which nothing arrives.
  auto full = used_mesh();
  recieveMesh(full.get(), 0);
  auto bare = used_mesh();
  recieveMesh(bare.get(), 0);

  auto expected = domain_mesh(rank, true);
  expect_same_mesh(*full, *expected);
  EXPECT_EQ(full->lines->maxNodes, 2);
  EXPECT_EQ(full->facets->maxNodes, 4);
  EXPECT_EQ((*full->nodes)[0].relatedNode, nullptr);  // the sender's address is cleared

  auto expectedBare = domain_mesh(rank, false);
  expect_same_mesh(*bare, *expectedBare);
  EXPECT_EQ(bare->lines->Count(), 0);
  EXPECT_EQ(bare->lines->Capacity(), 0);
  EXPECT_EQ(bare->facets->nodeList.Capacity(), 0);
  EXPECT_TRUE(bare->lines->IsEmpty());

  // One trace line for each of the two received meshes; process 0 checks above that sending leaves
  // no trace.
  EXPECT_EQ(CheckText(), " recieve Nodes fromRank 0\n recieve Nodes fromRank 0\n");
}

// Process 0 sends just an id range and a count of 4, without any nodes. The call with no mesh must
// stop before it takes either message, because the range is received afterwards and the count
// after that. The count of 4 then meets a null array and stops as well.
TEST_F(MeshTransfer, MissingTargetMeshFailsTheCheck) {
  const int rank = mpi_rank();
  if (mpi_size() < 2) GTEST_SKIP() << "needs two processes";
  if (rank == 0) {
    sendRecord(VX_IdRange(), 1);
    mpi_send_count(4, 1);  // nodes on the way: the receiver cannot take them
  } else if (rank == 1) {
    vxtest::ThrowingStops stops;
    EXPECT_CHECK_FAILS(recieveMesh(nullptr, 0), "Assertion failed: recieve,");
    VX_IdRange range;
    recieveRecord(range, 0);
    EXPECT_STOP(recieveArray<int>(nullptr, 0), 3, "Assertion failed: recieveArray,");
  }
}

// One record is 1 MiB, so 2147483647 of them would need about 2 PiB, and the count has to be
// refused before memory is requested.
struct Huge {
  unsigned char bytes[1 << 20];
};

// Counts from a peer are checked before they size an allocation.
TEST(PeerCounts, ImpossibleCountsStopTheJob) {
  const int rank = mpi_rank();
  if (mpi_size() < 2) GTEST_SKIP() << "needs two processes";
  if (rank == 0) {
    mpi_send_count(-3, 1);
    mpi_send_count(2147483647, 1);
  } else if (rank == 1) {
    vxtest::ThrowingStops stops;
    VX_SimpleArray<int> ints;
    EXPECT_STOP(recieveArray(&ints, 0), 1, "count of -3 records .* from process 0");
    VX_SimpleArray<Huge> huge;
    EXPECT_STOP(recieveArray(&huge, 0), 1, "count of 2147483647 records");
    // The capacity is still 0, so the stop came before the array was sized.
    EXPECT_EQ(huge.Capacity(), 0);
  }
}

}  // namespace
