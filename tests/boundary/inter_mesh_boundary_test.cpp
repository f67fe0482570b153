#include <gtest/gtest.h>

#include <vector>

#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "domain/VX_BlockPutGetProfiles.h"

namespace {

std::vector<int> entries(const VX_PutGetIndices<SIGNED_INDEX>& list) {
  std::vector<int> v;
  for (int k = 0; k < list.Count(); ++k) {
    v.push_back(list[k].positive ? list[k].index : -100 - list[k].index);
  }
  return v;
}

// The index list of a pair takes the listed positions in list order, each once,
// without the -1 entries, with their signs (nodes always positive); a second list for
// the same partner (the node unknowns after the edge unknowns) continues the first;
// a list without positions adds nothing.
TEST(InterMeshIndexList, ListsEachPositionOnceInOrderAndContinuesThePairsList) {
  VX_BlockVectorPutGetProfile profile(3, 1);
  VX_SimpleArray<SIGNED_INDEX> edges;
  for (const SIGNED_INDEX& e : {signed_index(4, true), signed_index(-1, false),
                                signed_index(7, false), signed_index(4, false)}) {
    edges.Append(e);
  }
  MakeEdgeIndexList(profile, 2, 1, edges);
  VX_SimpleArray<int32_t> nodes;
  for (int n : {-1, 9, 2, 9}) nodes.Append(n);
  MakeNodeIndexList(profile, 2, 1, nodes);
  VX_SimpleArray<int32_t> none;
  for (int n : {-1, -1}) none.Append(n);
  MakeNodeIndexList(profile, 0, 1, none);
  MakeNodeIndexList(profile, 0, 1, VX_SimpleArray<int32_t>());

  const VX_BlockPutGetProfile::IndexLists& lists = profile.GetLists(1);
  ASSERT_EQ(lists.Count(), 1);
  EXPECT_EQ(lists[0]->fromDomain, 1);
  EXPECT_EQ(lists[0]->toDomain, 2);
  EXPECT_EQ(entries(*lists[0]), (std::vector<int>{4, -107, 9, 2}));
  EXPECT_EQ(profile.GetLists(0).Count(), 0);
  EXPECT_EQ(profile.GetLists(2).Count(), 0);
}

}  // namespace
