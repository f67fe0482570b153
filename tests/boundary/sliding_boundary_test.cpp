/*
 * Checks how a sliding boundary turns the edge pairing of two domains into the list of unknowns
 * that one process exchanges with the other. Connect builds a new extrusion for one rank and fills
 * its connection mesh with an own and a neighbour list, whose entries belong together by position.
 * MakeEdgePutGetProfile then reads both lists, leaves its result in the profile and writes a trace
 * to the global check_stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "mesh/core/VX_Mesh.h"
#include "support/JobStop.h"

namespace {

// The caller owns the returned list; Connect hands it straight to reset().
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
    boundary.extrusion = std::make_unique<VX_SlidingMeshExtruction>(1, &mesh, 2, nullptr, nullptr,
                                                                    settings, geometry);
    boundary.extrusion->hasSlidingNodes = true;
    boundary.extrusion->AddConnectionMesh(rank, 1 - rank, std::make_unique<EdgePositionArray>());
    VX_SlidingConnectionMesh& c = *boundary.extrusion->connectionMeshes[0];
    c.ownIndices.reset(indices(own));
    c.neighbourIndices.reset(indices(theirs));
  }

  int savedRank = 0;
  VX_Mesh mesh{0};
  VX_BoundarySettings settings;
  VX_SlidingBoundary boundary{1};

  VX_GeometrySettings geometry;
};

// Each side lists, towards the other, the unknowns both use in its own numbering; an
// entry that either side lacks (-1) is dropped, a repeated one enters once.
TEST_F(SlidingPutGetTest, EveryRankListsItsOwnSharedUnknownsTowardsTheOther) {
  for (int rank : {0, 1}) {
    SCOPED_TRACE(rank);
    Connect(rank, {0, -1, 2, 2, 4}, {5, 6, -1, 7, 8});
    VX_BlockVectorPutGetProfile profile(2, 0);
    std::vector<char> text(4096, 0);
    FILE* saved = check_stream;
    // One byte less than the buffer is offered, so the last byte stays 0 and the text is
    // terminated even when full. The stream has to be closed before text is read, since closing
    // flushes it.
    check_stream = fmemopen(text.data(), text.size() - 1, "w");
    boundary.MakeEdgePutGetProfile(profile);
    std::fclose(check_stream);
    check_stream = saved;
    const int other = 1 - rank;
    EXPECT_EQ(profile.GetLists(other).Count(), 0);
    ASSERT_EQ(profile.GetLists(rank).Count(), 1);
    const VX_PutGetIndices<SIGNED_INDEX>& out = *profile.GetLists(rank)[0];
    EXPECT_EQ(out.fromDomain, rank);
    EXPECT_EQ(out.toDomain, other);
    // Traced by position: 0/5 stays, -1/6 and 2/-1 go, 2/7 and 4/8 stay, which leaves 0, 2, 4. The
    // 5 and 5 in the trace are the lengths before anything is dropped.
    EXPECT_EQ(entries(out), (std::vector<int>{0, 2, 4}));
    const std::string r = std::to_string(rank);
    const std::string o = std::to_string(other);
    EXPECT_EQ(std::string(text.data()), "neighbor from=" + r + " to=" + o +
                                            "\n--- VariableArray from " + r + " to " + o +
                                            " ---\n---  5  5 ---\n");
  }
}

TEST_F(SlidingPutGetTest, ConnectionListsOfDifferentLengthsStopNamingBothDomains) {
  // Rank 1 makes the three own entries those of domain 1 and the two others those of domain 0.
  Connect(1, {0, 1, 2}, {5, 6});
  VX_BlockVectorPutGetProfile profile(2, 0);
  EXPECT_STOP(boundary.MakeEdgePutGetProfile(profile), 1,
              "do not match: 3 in domain 1, 2 in domain 0");
}

}  // namespace
