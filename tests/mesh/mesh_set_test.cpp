/*
 * Checks how the ids of several domain meshes are made disjoint and how a mesh set holds the mesh
 * of one process. The first tests call id_range_shifts on plain ranges; it writes one shift per
 * range and moves the ranges in place. The fixture tests build a VX_MeshSet, which picks its mesh
 * by the global process_rank, so the rank is set before each set is constructed. They cover slot
 * replacement, range checks and a single domain, whose ids stay as they are.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"

namespace {

VX_IdRange range(int min, int max) {
  VX_IdRange r;
  r.min = min;
  r.max = max;
  return r;
}
const VX_IdRange empty_range;

// A range that starts at or below the highest earlier id moves by the smallest multiple of 1000
// greater than the difference. For 1 to 5000 and then 1 to 3000 the difference is 4999, so the
// second range becomes 5001 to 8000. A difference of exactly 1000 needs 2000, since 1000 would put
// id 1 on the occupied 1001. Later ranges are compared with the shifted ones, hence 2000 for the
// third equal domain.
TEST(IdRangeShifts, OverlapsAreRoundedUpToTheNextThousand) {
  struct Case {
    const char* what;
    std::vector<VX_IdRange> ranges;
    std::vector<int> shifts;
  };
  const Case cases[] = {
      {"overlap 4999", {range(1, 5000), range(1, 3000)}, {0, 5000}},
      {"already above", {range(1, 5000), range(5001, 8000)}, {0, 0}},
      {"three equal domains", {range(1, 100), range(1, 100), range(1, 100)}, {0, 1000, 2000}},
      {"overlap of exactly 1000", {range(1, 1001), range(1, 50)}, {0, 2000}},
      {"overlap of one id", {range(1, 10), range(10, 20)}, {0, 1000}},
      // An empty domain neither moves nor hides the domains before it.
      {"empty in the middle", {range(1, 5000), empty_range, range(1, 10)}, {0, 0, 5000}},
      {"empty first", {empty_range, range(1, 100), range(1, 100)}, {0, 0, 1000}},
      {"all empty", {empty_range, empty_range}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VX_IdRange> ranges = c.ranges;
    // The -1 exposes an entry that the call leaves unwritten, which a 0 could hide.
    std::vector<int> shifts(ranges.size(), -1);
    id_range_shifts(static_cast<int>(ranges.size()), ranges.data(), shifts.data());
    EXPECT_EQ(shifts, c.shifts);
    // Afterwards every non-empty range lies above all earlier ones.
    int highest = INT_MIN;
    for (const VX_IdRange& r : ranges) {
      // An empty range has max 0; taking it into highest would lower the mark and let a later
      // overlap pass.
      if (r.IsEmpty()) continue;
      EXPECT_GT(r.min, highest);
      highest = r.max;
    }
  }
}

// Ids near the top of the 32-bit range cannot be raised above the earlier meshes: the
// job stops naming the mesh and the largest ids that fit, which do fit.
TEST(IdRangeShifts, IdsThatWouldPassTheLargestIdStop) {
  std::vector<VX_IdRange> ranges = {range(1, 2147483646), range(2147483646, 2147483646)};
  std::vector<int> shifts(2);
  EXPECT_STOP(id_range_shifts(2, ranges.data(), shifts.data()), 1,
              "^\\*\\*\\*\\* The ids of mesh 1 \\(2147483646 to 2147483646\\) would be raised by "
              "1000 above those of the meshes before it, past the largest id 2147483647\\. Number "
              "the mesh with ids of at most 1073740823 for 2 meshes\\.");
  // For 2 meshes the bound is 2147483647 / 2 - 1000 = 1073740823; the second mesh moves by
  // 1073741000 and ends at 2147481823. The 1000 taken off leaves room for the rounding.
  for (const int count : {2, 3, 4}) {
    const int bound = INT32_MAX / count - 1000;
    ranges.assign(static_cast<size_t>(count), range(1, bound));
    shifts.resize(static_cast<size_t>(count));
    id_range_shifts(count, ranges.data(), shifts.data());
    EXPECT_GT(ranges.back().min, ranges[count - 2].max);
  }
}

class MeshSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRank = process_rank;
    vxtest::record_element_types();
  }
  void TearDown() override {
    process_rank = savedRank;
    if (check_stream) std::fclose(check_stream);
    // The stream is global like the rank, so a pointer left set would lead later tests to a closed
    // file.
    check_stream = nullptr;
  }
  int savedRank = 0;
};

TEST_F(MeshSetTest, EachProcessHoldsOnlyItsOwnDomainMesh) {
  process_rank = 0;
  const VX_MeshSet single(1);
  ASSERT_NE(single.Mesh(0), nullptr);
  EXPECT_EQ(single.OwnMesh(), single.Mesh(0));
  EXPECT_STREQ(single.Mesh(0)->FileBaseName(), "pre_geom");
  EXPECT_EQ(single.impedanceFacetTotal + single.thinConductorFacetTotal + single.gapElementTotal, 0);
  EXPECT_TRUE(single.elementIdRange.IsEmpty());
  EXPECT_TRUE(single.nodeIdRange.IsEmpty());

  process_rank = 2;
  const VX_MeshSet three(3);
  EXPECT_EQ(three.DomainCount(), 3);
  EXPECT_EQ(three.Mesh(0), nullptr);
  EXPECT_EQ(three.Mesh(1), nullptr);
  ASSERT_EQ(three.OwnMesh(), three.Mesh(2));
  EXPECT_EQ(three.OwnMesh()->meshNumber, 2);
  EXPECT_STREQ(three.OwnMesh()->Name(), "Rotor Mesh2");

  // A process beyond the domains holds no mesh and has no ranges to check.
  process_rank = 5;
  VX_MeshSet beyond(3);
  EXPECT_EQ(beyond.OwnMesh(), nullptr);
  EXPECT_TRUE(beyond.CheckIdRanges());
  beyond.MakeIdsUnique();
}

TEST_F(MeshSetTest, PutMeshReplacesTheSlotAndNumbersTheMesh) {
  process_rank = 1;
  VX_MeshSet set(2);
  auto received = std::make_unique<VX_Mesh>(-1);
  VX_Mesh* mesh = received.get();
  set.PutMesh(1, std::move(received));
  EXPECT_EQ(set.OwnMesh(), mesh);
  EXPECT_EQ(mesh->meshNumber, 1);
  EXPECT_STREQ(mesh->FileBaseName(), "rotor_mesh");
  ASSERT_NE(mesh->potentialInterfaces, nullptr);
  EXPECT_EQ(set.PotentialInterfaceFacetCount(), 0);

  // The mesh takes the set's run answers before its name, which follows DISPLACEMENT 2.
  process_rank = 0;
  // The mesh keeps this pointer, so the run is declared before the set and outlives it.
  vxtest::FakeMeshRun sliding;
  sliding.analysisType.displacement2 = 1;
  VX_MeshSet stator(1, &sliding);
  auto first = std::make_unique<VX_Mesh>(-1);
  VX_Mesh* own = first.get();
  stator.PutMesh(0, std::move(first));
  EXPECT_EQ(own->RunServices(), &sliding);
  EXPECT_STREQ(own->Name(), "Stator Mesh");
}

TEST_F(MeshSetTest, CheckIdRangesWidensAndFailsOnAStaleRange) {
  process_rank = 0;
  VX_MeshSet set(1);
  vxtest::BoxMesh box;
  box.nx = 3;
  box.Fill(set.OwnMesh());
  // The check widens the mesh range by the arrays before it compares, so an emptied range becomes
  // 1 to 3 and passes. Widening cannot shrink a range, which is why the max of 9 below is caught.
  set.OwnMesh()->elementIdRange = VX_IdRange();
  EXPECT_TRUE(set.CheckIdRanges());
  EXPECT_EQ(set.OwnMesh()->elementIdRange.min, 1);
  EXPECT_EQ(set.OwnMesh()->elementIdRange.max, 3);
  // A mesh range wider than its arrays' join.
  set.OwnMesh()->elementIdRange.max = 9;
  EXPECT_CHECK_FAILS(set.CheckIdRanges(), "Assertion failed: rc, file src/mesh/core/VX_MeshSet.cpp");
  // An array whose stored range differs from its elements.
  set.OwnMesh()->elementIdRange.max = 3;
  set.OwnMesh()->solids->max = 2;
  EXPECT_CHECK_FAILS(set.CheckIdRanges(), "Assertion failed");
}

TEST_F(MeshSetTest, OneDomainKeepsItsIds) {
  process_rank = 0;
  std::FILE* check = std::tmpfile();
  check_stream = check;
  VX_MeshSet set(1);
  vxtest::BoxMesh box;
  box.Fill(set.OwnMesh());
  set.MakeIdsUnique();
  EXPECT_EQ((*set.OwnMesh()->solids)[0].id, 1);
  EXPECT_EQ((*set.OwnMesh()->nodes)[0].id, 1);
  // The position reported by ftell includes buffered output, so no flush is needed before this
  // check.
  EXPECT_EQ(std::ftell(check), 0) << "no shift line";
}

}  // namespace
