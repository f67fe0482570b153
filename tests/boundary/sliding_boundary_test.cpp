#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "boundary/VX_SlidingBoundary.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "mesh/core/VX_Mesh.h"
#include "support/JobStop.h"

namespace {

VX_SimpleArray<SIGNED_INDEX>* indices(const std::vector<int>& values) {
  auto* list = new VX_SimpleArray<SIGNED_INDEX>;
  for (int v : values) list->Append(signed_index(v, true));
  return list;
}

std::vector<int> entries(const VX_PutGetIndices<SIGNED_INDEX>& list) {
  std::vector<int> out;
  for (int k = 0; k < list.Count(); ++k) out.push_back(list[k].index);
  return out;
}

// The put/get lists of one process of a two-domain set whose connection with the other
// domain is made by hand; process_rank plays the process.
class SlidingPutGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRank = process_rank;
    boundary.numDomains = 2;
  }
  void TearDown() override { process_rank = savedRank; }

  void Connect(int rank, const std::vector<int>& own, const std::vector<int>& theirs) {
    process_rank = rank;
    boundary.extrusion = std::make_unique<VX_SlidingMeshExtruction>(1, &mesh, 2, nullptr, nullptr);
    boundary.extrusion->hasSlidingNodes = true;
    boundary.extrusion->AddConnectionMesh(rank, 1 - rank, std::make_unique<EdgePositionArray>());
    VX_SlidingConnectionMesh& c = *boundary.extrusion->connectionMeshes[0];
    c.ownIndices.reset(indices(own));
    c.neighbourIndices.reset(indices(theirs));
  }

  int savedRank = 0;
  VX_Mesh mesh{0};
  VX_SlidingBoundary boundary{1};
};

TEST_F(SlidingPutGetTest, OnlyTheReceivingRankRecordsBothDirections) {
  for (int rank : {0, 1}) {
    SCOPED_TRACE(rank);
    Connect(rank, {0, -1, 2, 2, 4}, {5, 6, -1, 7, 8});
    VX_BlockVectorPutGetProfile profile(2, 0);
    std::vector<char> text(4096, 0);
    FILE* saved = check_stream;
    check_stream = fmemopen(text.data(), text.size() - 1, "w");
    boundary.MakeEdgePutGetProfile(profile);
    std::fclose(check_stream);
    check_stream = saved;
    const std::string check(text.data());
    if (rank == 0) {
      EXPECT_EQ(profile.GetLists(0).Count(), 0);
      EXPECT_EQ(profile.GetLists(1).Count(), 0);
      EXPECT_EQ(check, "");
      continue;
    }
    ASSERT_EQ(profile.GetLists(1).Count(), 1);
    ASSERT_EQ(profile.GetLists(0).Count(), 1);
    const VX_PutGetIndices<SIGNED_INDEX>& out = *profile.GetLists(1)[0];
    const VX_PutGetIndices<SIGNED_INDEX>& in = *profile.GetLists(0)[0];
    EXPECT_EQ(out.fromDomain, 1);
    EXPECT_EQ(out.toDomain, 0);
    EXPECT_EQ(entries(out), (std::vector<int>{5, 7, 8}));
    EXPECT_EQ(in.fromDomain, 0);
    EXPECT_EQ(in.toDomain, 1);
    // Repeated own indices enter once.
    EXPECT_EQ(entries(in), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(check, "neighbor from=1 to=0\n--- VariableArray from 1 to 0 ---\n---  5  5 ---\n");
  }
}

TEST_F(SlidingPutGetTest, ConnectionListsOfDifferentLengthsStopNamingBothDomains) {
  Connect(1, {0, 1, 2}, {5, 6});
  VX_BlockVectorPutGetProfile profile(2, 0);
  EXPECT_STOP(boundary.MakeEdgePutGetProfile(profile), 1,
              "do not match: 3 in domain 1, 2 in domain 0");
}

}  // namespace
