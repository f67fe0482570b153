#include <gtest/gtest.h>

#include "basic/VX_Process.h"
#include "element/VX_ElementRef.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CoilFluxDensity.h"
#include "support/BoxMesh.h"

namespace {

// Coils with a uniform field each: coil c gives (c + 1, 10 (c + 1), 100 (c + 1)) T per
// ampere-turn everywhere; the calls of their field are counted.
class UniformCoils : public VX_CoilFieldAccess {
 public:
  int Count() const override { return 3; }
  int PotentialNumber(int coil) const override { return numbers[coil]; }
  double Amplitude(int coil) const override { return amplitudes[coil]; }
  void FluxDensityAt(int coil, const VX_3dPoint&, double* B) const override {
    ++calls;
    B[0] = coil + 1.0, B[1] = 10.0 * (coil + 1), B[2] = 100.0 * (coil + 1);
  }
  bool Moving() const override { return moving; }
  double SourceAOnEdge(const VX_PrimitiveMesh&, int) const override { return 0.0; }
  double RegionSourceAOnEdge(const VX_PrimitiveMesh&, int, int) const override { return 0.0; }

  int numbers[3] = {1, 2, 1};
  double amplitudes[3] = {1.0, 2.0, 3.0};
  bool moving = false;
  mutable int calls = 0;
};

class CoilFluxDensityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    saved = process_rank;
    process_rank = 0;
    vxtest::BoxMesh box;
    box.nx = 2;
    box.Fill(meshSet.OwnMesh());
    meshSet.OwnMesh()->ComputeElementCenters();
    (*meshSet.OwnMesh()->solids)[1].flags = 1u << 1;  // potential region 1
    release_B_source_caches();
  }
  void TearDown() override {
    release_B_source_caches();
    process_rank = saved;
  }
  VX_SolidRef Element(int k) { return VX_SolidRef(k, meshSet.OwnMesh()); }
  // The x component of the selected coils' sum at element k's centre.
  double AtElement(double time, int k, CoilSelection selection) {
    double B[3];
    B_source_at_element_center(access, time, Element(k), B, selection, &meshSet);
    EXPECT_EQ(B[1], 10.0 * B[0]);
    return B[0];
  }
  double AtNode(double time, int node, int region, CoilSelection selection) {
    double B[3];
    B_source_at_node(access, time, node, region, B, selection, &meshSet);
    return B[0];
  }

  int saved = 0;
  VX_MeshSet meshSet{1};
  UniformCoils coils;
  const VX_CoilFieldAccess* access = &coils;
};

// Region 1 sums coils 0 and 2 (1 + 9), the other regions coil 1 (4), all of them 14;
// region 0 has no coil of its own.
TEST_F(CoilFluxDensityTest, SelectionsCompareTheCoilNumberWithTheRegion) {
  EXPECT_EQ(AtElement(0.0, 1, CoilSelection::sameRegion), 10.0);
  EXPECT_EQ(AtElement(0.0, 1, CoilSelection::otherRegions), 4.0);
  EXPECT_EQ(AtElement(0.0, 1, CoilSelection::all), 14.0);
  EXPECT_EQ(AtElement(0.0, 0, CoilSelection::sameRegion), 0.0);
  EXPECT_EQ(AtElement(0.0, 0, CoilSelection::otherRegions), 14.0);
}

// The same time reuses the sums; another time (also an earlier one) takes the new
// amplitudes, while each coil's own field is computed once per point.
TEST_F(CoilFluxDensityTest, SumsFollowTheTimeAndCoilFieldsAreComputedOnce) {
  EXPECT_EQ(AtElement(1.0, 0, CoilSelection::all), 14.0);
  const int calls = coils.calls;
  EXPECT_EQ(calls, 3);
  coils.amplitudes[0] = 5.0;
  EXPECT_EQ(AtElement(1.0, 0, CoilSelection::all), 14.0);
  EXPECT_EQ(AtElement(0.5, 0, CoilSelection::all), 18.0);
  EXPECT_EQ(coils.calls, calls);
  free_external_B_sources();
  EXPECT_EQ(AtElement(0.25, 0, CoilSelection::all), 18.0);
  EXPECT_EQ(coils.calls, 2 * calls);
}

TEST_F(CoilFluxDensityTest, MovingCoilsAreEvaluatedAtEveryRequest) {
  coils.moving = true;
  AtElement(1.0, 0, CoilSelection::all);
  AtElement(2.0, 0, CoilSelection::all);
  EXPECT_EQ(coils.calls, 6);
}

// A node shared by elements of regions 0 and 1 gets each region's own coils, whichever
// asks first.
TEST_F(CoilFluxDensityTest, NodeSumsAreKeptPerRegion) {
  const int shared = 1;  // node (1, 0, 0) lies on both hexahedra
  EXPECT_EQ(AtNode(0.0, shared, 0, CoilSelection::sameRegion), 0.0);
  EXPECT_EQ(AtNode(0.0, shared, 1, CoilSelection::sameRegion), 10.0);
  EXPECT_EQ(AtNode(0.0, shared, 0, CoilSelection::otherRegions), 14.0);
  EXPECT_EQ(AtNode(0.0, shared, 1, CoilSelection::otherRegions), 4.0);
}

// At a point of an element of region 1 the total field takes the solved value plus
// region 1's own coils (1 + 9); a coil whose amplitude is 0 at the step (a current zero)
// adds nothing and is not evaluated; region 0 and a run without coils add nothing.
TEST_F(CoilFluxDensityTest, RegionCoilFieldIsAddedToTheSolvedOne) {
  const VX_3dPoint p{0.5, 0.5, 0.5};
  double B[3] = {0.25, 0.0, 0.0};
  add_region_coil_field(access, 1, p, B);
  EXPECT_EQ(B[0], 10.25);
  EXPECT_EQ(B[2], 1000.0);
  EXPECT_EQ(coils.calls, 2);
  coils.amplitudes[2] = 0.0;
  add_region_coil_field(access, 1, p, B);
  EXPECT_EQ(B[0], 11.25);
  EXPECT_EQ(coils.calls, 3);
  add_region_coil_field(access, 0, p, B);
  add_region_coil_field(nullptr, 1, p, B);
  EXPECT_EQ(B[0], 11.25);
  EXPECT_EQ(coils.calls, 3);
}

TEST_F(CoilFluxDensityTest, WithoutCoilsTheFieldIsZero) {
  access = nullptr;
  EXPECT_EQ(AtElement(0.0, 1, CoilSelection::all), 0.0);
  EXPECT_EQ(AtNode(0.0, 0, 1, CoilSelection::sameRegion), 0.0);
  EXPECT_EQ(coils.calls, 0);
}

}  // namespace
