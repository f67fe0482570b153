#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "mesh/DividerFixtures.h"
#include "mesh/part/VX_METIS_Mesh.h"
#include "mesh/part/VX_MeshDivider.h"
#include "support/TestSupport.h"

namespace {

using vxtest::element_ids;

class MeshDivision : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    saved = run_directory;
    run_directory = dir.Dir() + "/";
    check_stream = std::fopen(dir.File("check").c_str(), "w");
  }
  void TearDown() override {
    CloseCheck();
    run_directory = saved;
  }
  void CloseCheck() {
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
  }
  std::string CheckText() {
    CloseCheck();
    return dir.Read("check");
  }

  vxtest::RunDirectory dir;
  std::string saved;

  VX_GeometrySettings geometry;
};

// The 2 x 2 x 2 box in two blocks along x: process 0 keeps the cells at x < 1, process
// 1 receives the others; each holds 4 hexahedra and 18 nodes with the source's ids,
// the solids in their sorted order (by x, then y, then z).
TEST_F(MeshDivision, TwoBlocksOfTheBoxOnTwoProcesses) {
  const int rank = mpi_rank();
  if (mpi_size() < 2) GTEST_SKIP() << "needs two processes";
  const int blocks[3] = {2, 1, 1};
  auto divider = make_mesh_divider(mpi_size(), 2, blocks, geometry);
  divider->SetPartCount(2);
  int first = 0;
  std::unique_ptr<VX_Mesh> own =
      divider->Distribute(first, rank == 0 ? vxtest::box_with_centres(2, 2, 2) : nullptr, nullptr);
  EXPECT_EQ(first, 2);
  const std::string check = CheckText();
  if (rank >= 2) {
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(check, "");
    return;
  }
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->solids->Count(), 4);
  EXPECT_EQ(own->nodes->Count(), 18);
  EXPECT_EQ(own->rotorFlag, 0);
  if (rank == 0) {
    EXPECT_EQ(element_ids(*own->solids), (std::vector<int>{1, 5, 3, 7}));
    EXPECT_EQ(check, "send to 1, nodeCount=18, solidCount=4\n");
  } else {
    EXPECT_EQ(element_ids(*own->solids), (std::vector<int>{2, 6, 4, 8}));
    EXPECT_EQ(vxtest::node_ids(*own)[0], 2);
    EXPECT_EQ(own->nodes->max, 27);
    EXPECT_EQ(check, " recieve Nodes fromRank 0\n");
  }
}

// 9 solids in one block per process: with 4 processes 3, 3, 3 and an empty block,
// which is still sent.
TEST_F(MeshDivision, EveryBlockIsSentEvenWhenEmpty) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  const int blocks[3] = {size, 1, 1};
  auto divider = make_mesh_divider(size, 2, blocks, geometry);
  divider->SetPartCount(size);
  int first = 0;
  std::unique_ptr<VX_Mesh> own =
      divider->Distribute(first, rank == 0 ? vxtest::box_with_centres(9, 1, 1) : nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  const int run = (9 + size - 1) / size;
  const int expected = 9 - rank * run < 0 ? 0 : (9 - rank * run < run ? 9 - rank * run : run);
  EXPECT_EQ(own->solids->Count(), expected);
  if (size == 4 && rank == 3) {
    EXPECT_EQ(own->nodes->Count(), 0);
    EXPECT_EQ(CheckText(), " recieve Nodes fromRank 0\n");
  }
}

// A second mesh whose domains follow the first, divided by METIS: process 0 keeps
// nothing and the others receive their parts as rotor domains. With two processes
// there is one part, which METIS is not asked for: the whole mesh goes to process 1.
TEST_F(MeshDivision, FollowingMeshGoesToTheLaterProcesses) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  if (size < 2) GTEST_SKIP() << "needs two processes";
  const int parts = size - 1;
  const int blocks[3] = {1, 1, 1};
  auto divider = make_mesh_divider(size, 1, blocks, geometry);
  divider->SetPartCount(parts);
  int first = 1;
  std::unique_ptr<VX_Mesh> own = divider->Distribute(
      first, rank == 0 ? vxtest::box_with_centres(2 * parts, 1, 1, 1) : nullptr, nullptr);
  EXPECT_EQ(first, size);
  if (rank == 0) {
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(dir.Exists("graphfile.1"), parts > 1);
    return;
  }
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->rotorFlag, 1);
  EXPECT_GT(own->solids->Count(), 0);
  if (parts == 1) {
    EXPECT_EQ(own->solids->Count(), 2);
  }
}

}  // namespace
