/*
 * Pins down the starting values of mesh records and the behaviour of the node array, element
 * arrays and ID range that go with them. Most record checks construct an object on garbage-filled
 * storage, take its raw bytes, and either compare those or copy them back into a typed object to
 * read its fields. The array tests change capacity and look at which slots were constructed and
 * which values survived. Byte offsets and bit masks are written as plain numbers, so a change of
 * record layout has to be matched here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cstring>
#include <new>

#include "mesh/data/VX_ElementArray.h"
#include "mesh/data/VX_MeshRecords.h"
#include "mesh/data/VX_NodeArray.h"
#include "support/JobStop.h"

namespace {

// The bytes of a record constructed on storage that held garbage, so that a field or a
// padding byte that construction leaves alone shows up.
template <class T>
std::array<unsigned char, sizeof(T)> fresh_image() {
  // Placement new needs storage aligned for T, which a plain unsigned char array does not
  // guarantee.
  alignas(T) unsigned char storage[sizeof(T)];
  std::memset(storage, 0xAB, sizeof storage);
  // The parentheses matter: for a type without a user-provided default constructor they zero the
  // object, while a plain new T could leave fields holding 0xAB.
  T* record = new (storage) T();
  std::array<unsigned char, sizeof(T)> image;
  std::memcpy(image.data(), record, sizeof(T));
  record->~T();
  return image;
}

template <class T>
void expect_all_zero(const char* what) {
  const auto image = fresh_image<T>();
  for (size_t i = 0; i < image.size(); ++i) EXPECT_EQ(image[i], 0) << what << " byte " << i;
}

TEST(MeshRecords, EdgeAndElementRecordsStartAllZero) {
  expect_all_zero<VX_EdgeElement>("edge");
  expect_all_zero<VX_SolidElement>("solid");
  expect_all_zero<VX_FacetElement>("facet");
  expect_all_zero<VX_LineElement>("line");
  expect_all_zero<VX_PointElement>("point");
}

TEST(MeshRecords, NewNodeIsInTheInitialStateWithZeroPadding) {
  const auto image = fresh_image<VX_Node>();
  VX_Node node;
  std::memcpy(&node, image.data(), sizeof node);
  EXPECT_EQ(node.state, 3);
  EXPECT_EQ(node.relationSign, 1);
  EXPECT_EQ(node.relatedNode, nullptr);
  EXPECT_EQ(node.boundaryFlags, 0);
  EXPECT_EQ(node.linkFlags, 0);
  EXPECT_EQ(node.id, 0);
  // Padding has no field name, so it is checked by offset in the image.
  for (size_t offset : {30, 31, 41, 42, 43, 46, 47}) EXPECT_EQ(image[offset], 0) << offset;
}

TEST(MeshRecords, ClearFlagsResetsFlagsAndKeepsCoordinatesIdAndTopStateBits) {
  VX_Node other;
  VX_Node node;
  node.x = 1.5;
  node.y = -2.0;
  node.z = 3.25;
  node.id = 77;
  node.boundaryFlags = 0xFF;
  node.linkFlags = 0xFF;
  node.relatedNode = &other;
  node.relationSign = 0;
  node.state = 0xFFFF;
  // All bits are set beforehand to show which ones survive: linkFlags loses its low two bits (0xFF
  // to 0xFC), while state keeps its top two bits and has the other fourteen replaced by 3 (0xFFFF
  // to 0xC003).
  node.ClearFlags();
  EXPECT_EQ(node.boundaryFlags, 0);
  EXPECT_EQ(node.linkFlags, 0xFC);
  EXPECT_EQ(node.relatedNode, nullptr);
  EXPECT_EQ(node.relationSign, 1);
  EXPECT_EQ(node.state, 0xC003);
  EXPECT_EQ(node.x, 1.5);
  EXPECT_EQ(node.y, -2.0);
  EXPECT_EQ(node.z, 3.25);
  EXPECT_EQ(node.id, 77);

  // The opposite pattern, with the top two and low two bits clear, shows that the low bits are set
  // to 3 and the top bits are not forced on.
  node.state = 0x3FFC;
  node.ClearFlags();
  EXPECT_EQ(node.state, 0x0003);
}

TEST(MeshRecords, FacetAndGapRecordsStartWithoutSides) {
  const VX_IncidentFacetElement facet;
  EXPECT_EQ(facet.lowerSolid, -1);
  EXPECT_EQ(facet.upperSolid, -1);
  EXPECT_EQ(facet.facet, -1);
  const auto facetImage = fresh_image<VX_IncidentFacetElement>();
  EXPECT_EQ(facetImage[30], 0);
  EXPECT_EQ(facetImage[31], 0);

  const VX_GapElement gap;
  EXPECT_EQ(gap.lowerSolid, -1);
  EXPECT_EQ(gap.upperSolid, -1);
  EXPECT_EQ(gap.alignment, 0);
  const auto gapImage = fresh_image<VX_GapElement>();
  EXPECT_EQ(gapImage[14], 0);
  EXPECT_EQ(gapImage[15], 0);
}

void expect_empty_box(const VX_ControlSolidElement& volume) {
  // On each axis min is the largest finite double and lies above max, so the interval contains no
  // value.
  for (const VX_Interval<double>& axis : volume.box) {
    EXPECT_EQ(axis.min, 1.7976931348623157e308);
    EXPECT_EQ(axis.max, 2.2250738585072014e-308);
  }
}

TEST(MeshRecords, ControlVolumeStartsAsZeroSolidWithEmptyBoundingBox) {
  const auto image = fresh_image<VX_ControlSolidElement>();
  // The leading bytes, as many as a plain solid record has, must be zero; the box is checked
  // separately because its bounds are not.
  for (size_t i = 0; i < sizeof(VX_SolidElement); ++i) EXPECT_EQ(image[i], 0) << i;
  VX_ControlSolidElement volume;
  std::memcpy(static_cast<void*>(&volume), image.data(), sizeof volume);
  expect_empty_box(volume);
}

TEST(MeshRecords, CapacityIncreasesConstructNodesAndControlVolumes) {
  VX_NodeArray nodes;
  nodes.SetCapacity(3);
  // SetCount is not called first, so these reads rely on SetCapacity itself constructing the
  // slots.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nodes[i].state, 3);
    EXPECT_EQ(nodes[i].relationSign, 1);
    EXPECT_EQ(nodes[i].relatedNode, nullptr);
  }

  VX_ControlSolidElementArray volumes(nullptr);
  volumes.SetCapacity(2);
  volumes.SetCount(2);
  volumes[0].box[1].min = 0.5;
  volumes.SetCapacity(5);
  EXPECT_EQ(volumes.Count(), 2);
  EXPECT_EQ(volumes[0].box[1].min, 0.5);
  // Slot 0 was edited above, so the loop starts at 1: that slot existed before the growth, and
  // slots 2 to 4 are new.
  for (int i = 1; i < 5; ++i) expect_empty_box(volumes[i]);
  // Shrinking capacity below the count of 2 cuts the count down to 1.
  volumes.SetCapacity(1);
  EXPECT_EQ(volumes.Count(), 1);
}

TEST(IdRange, EmptyRangeIsNeutralForWideningAndJoining) {
  VX_IdRange range;
  EXPECT_EQ(range.min, INT_MAX);
  EXPECT_EQ(range.max, 0);
  EXPECT_EQ(range.third, 0);
  EXPECT_TRUE(range.IsEmpty());

  VX_IdRange other;
  // From the empty state, 40 becomes both min and max; 7 then lowers only min.
  other.Widen(40);
  other.Widen(7);
  other.third = 9;
  range.Join(other);
  EXPECT_EQ(range.min, 7);
  EXPECT_EQ(range.max, 40);
  // Join merges min and max but does not take over the other range's 9.
  EXPECT_EQ(range.third, 0);
  EXPECT_FALSE(range.IsEmpty());

  range.Join(VX_IdRange());
  EXPECT_EQ(range.min, 7);
  EXPECT_EQ(range.max, 40);
}

TEST(IdRange, ShiftMovesAllThreeValuesAndRefusesToWrap) {
  VX_IdRange range;
  range.Widen(1);
  range.Widen(500);
  range.third = 4;
  range.Shift(1000);
  EXPECT_EQ(range.min, 1001);
  EXPECT_EQ(range.max, 1500);
  EXPECT_EQ(range.third, 1004);

  // Only max is near the limit: adding 10 would reach INT_MAX exactly, so 11 is the smallest shift
  // that must be refused.
  range.max = INT_MAX - 10;
  EXPECT_CHECK_FAILS(range.Shift(11), "Assertion failed: .*src/mesh/VX_MeshRecords.cpp");
}

TEST(ElementArrays, NewArraysAreEmptyWithTheirKindNames) {
  VX_SolidElementArray solids;
  VX_FaceElementArray facets;
  VX_LineElementArray lines;
  VX_PointElementArray points;
  VX_ControlSolidElementArray volumes(nullptr);
  EXPECT_STREQ(solids.TypeName(), "Solid");
  EXPECT_STREQ(facets.TypeName(), "Facet");
  EXPECT_STREQ(lines.TypeName(), "Line");
  EXPECT_STREQ(points.TypeName(), "Point");
  EXPECT_STREQ(volumes.TypeName(), "ControlVolume");
  EXPECT_EQ(solids.Count(), 0);
  EXPECT_EQ(solids.nodeList.Count(), 0);
  EXPECT_EQ(solids.secondList.Count(), 0);
  EXPECT_EQ(solids.centres, nullptr);
  // Unlike the counts and maxima around it, propertyIds starts at 1.
  EXPECT_EQ(solids.propertyIds, 1);
  EXPECT_EQ(solids.maxNodes, 0);
  EXPECT_EQ(solids.maxEdges, 0);
  EXPECT_EQ(solids.maxFaceNodes, 0);
  EXPECT_EQ(solids.maxFaceEdges, 0);
  EXPECT_TRUE(solids.IsEmpty());
  EXPECT_EQ(solids.third, 0);
}

}  // namespace
