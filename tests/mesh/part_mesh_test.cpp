#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mesh/core/VX_Mesh.h"
#include "support/BoxMesh.h"

namespace {

namespace types = vxtest::types;

template <class Array>
std::vector<int> ids(const Array& array) {
  std::vector<int> result;
  for (int i = 0; i < array.Count(); ++i) result.push_back(array[i].id);
  return result;
}

template <class Array>
std::vector<int> nodes_of(const Array& array, int element, int count) {
  const int* list = array.nodeList.Array() + array[element].nodeStart;
  return std::vector<int>(list, list + count);
}

// Two hexahedra side by side along x, cut into part 0 (nodes at x = 0 and 1) and part 1
// (x = 1 and 2): node (i, j, k) has index i + 3 j + 6 k, so the nodes at x = 1 belong
// to both parts. Facets: 101 on x = 0, 102 on the cut x = 1, 103 and 104 on x = 2,
// 104 claimed by a field source. Lines: 201 from x = 0 to 1, 202 from x = 1 to 2, 203
// along the cut.
class PartMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    vxtest::BoxMesh box;
    box.nx = 2;
    box.property = 6;
    box.Fill(&source);
    VX_SolidElement& second = (*source.solids)[1];
    second.volume = 5.0;
    second.meshNumber = 3;
    second.edgeStart = 7;
    second.flags = 0xFF;
    second.edgeDirections[0] = 0xFFFFFFFFu;

    AddFacet(101, {0, 6, 9, 3});
    AddFacet(102, {1, 4, 10, 7});
    AddFacet(103, {2, 8, 11, 5});
    AddFacet(104, {2, 5, 11, 8});
    AddLine(201, 0, 1);
    AddLine(202, 1, 2);
    AddLine(203, 1, 4);
  }

  void AddFacet(int id, std::initializer_list<int> nodes) {
    VX_FacetElement& facet = source.facets->AppendNew();
    facet.id = id;
    facet.nodeStart = source.facets->nodeList.Count();
    facet.typeIndex = types::quadrilateral;
    facet.property = id - 100;
    facet.flags = 0xFF;
    for (int n : nodes) source.facets->nodeList.Append(n);
    source.facets->Widen(id);
  }
  void AddLine(int id, int a, int b) {
    VX_LineElement& line = source.lines->AppendNew();
    line.id = id;
    line.nodeStart = source.lines->nodeList.Count();
    line.typeCode = 102;
    line.property = 9;
    source.lines->nodeList.Append(a);
    source.lines->nodeList.Append(b);
    source.lines->Widen(id);
  }

  // The part's node map: the source nodes at x = part and x = part + 1, numbered in
  // source order.
  std::vector<int> NodeMap(int part) const {
    std::vector<int> map(12, -1);
    int next = 0;
    for (int n = 0; n < 12; ++n) {
      const int i = n % 3;
      if (i == part || i == part + 1) map[n] = next++;
    }
    return map;
  }

  // The divider's steps for part i.
  void BuildPart(VX_Mesh& part, int i) {
    part.AppendSolidCopy(source, i);
    part.AppendFacetCopy(source, claimed);
    marks[claimed] = 1;
    const std::vector<int> map = NodeMap(i);
    part.TakeLines(source, map.data());
    part.TakeFacets(source, map.data(), marks);
  }

  VX_Mesh source{0};
  const int claimed = 3;
  uint8_t marks[4] = {};
};

TEST_F(PartMeshTest, SolidCopyTakesIdTypeAndPropertyAndKeepsSourceNodeNumbers) {
  VX_Mesh part(0);
  part.AppendSolidCopy(source, 1);
  ASSERT_EQ(part.solids->Count(), 1);
  const VX_SolidElement& copy = (*part.solids)[0];
  EXPECT_EQ(copy.id, 2);
  EXPECT_EQ(copy.nodeStart, 0);
  EXPECT_EQ(copy.typeIndex, types::hexahedron);
  EXPECT_EQ(copy.property, 6);
  EXPECT_EQ(copy.volume, 0.0);
  EXPECT_EQ(copy.meshNumber, 0);
  EXPECT_EQ(copy.edgeStart, 0);
  EXPECT_EQ(copy.flags, 0);
  EXPECT_EQ(copy.edgeDirections[0], 0u);
  EXPECT_EQ(nodes_of(*part.solids, 0, 8), nodes_of(*source.solids, 1, 8));
  EXPECT_EQ(part.solids->min, 2);
  EXPECT_EQ(part.solids->max, 2);
}

TEST_F(PartMeshTest, EachFacetAndLineGoesToTheFirstPartHoldingAllItsNodes) {
  VX_Mesh part0(0);
  BuildPart(part0, 0);
  VX_Mesh part1(0);
  BuildPart(part1, 1);

  // The claimed facet reaches both parts in source numbering; the facet on the cut
  // goes to part 0 only.
  EXPECT_EQ(ids(*part0.facets), (std::vector<int>{104, 101, 102}));
  EXPECT_EQ(ids(*part1.facets), (std::vector<int>{104, 103}));
  EXPECT_EQ(nodes_of(*part0.facets, 0, 4), (std::vector<int>{2, 5, 11, 8}));
  EXPECT_EQ(nodes_of(*part1.facets, 0, 4), (std::vector<int>{2, 5, 11, 8}));
  EXPECT_EQ(nodes_of(*part0.facets, 1, 4), (std::vector<int>{0, 4, 6, 2}));
  EXPECT_EQ(nodes_of(*part0.facets, 2, 4), (std::vector<int>{1, 3, 7, 5}));
  EXPECT_EQ(nodes_of(*part1.facets, 1, 4), (std::vector<int>{1, 5, 7, 3}));
  for (const VX_Mesh* part : {&part0, &part1}) {
    const VX_FaceElementArray& facets = *part->facets;
    for (int f = 0; f < facets.Count(); ++f) {
      EXPECT_EQ(facets[f].flags, 0);
      EXPECT_EQ(facets[f].typeIndex, types::quadrilateral);
      EXPECT_EQ(facets[f].property, facets[f].id - 100);
      EXPECT_EQ(facets[f].nodeStart, 4 * f);
    }
    EXPECT_EQ(facets.Capacity(), facets.Count());
    EXPECT_EQ(facets.nodeList.Capacity(), facets.nodeList.Count());
  }
  EXPECT_EQ(part0.facets->min, 101);
  EXPECT_EQ(part0.facets->max, 104);
  EXPECT_EQ(part1.facets->min, 103);

  EXPECT_EQ(ids(*part0.lines), (std::vector<int>{201, 203}));
  EXPECT_EQ(ids(*part1.lines), (std::vector<int>{202}));
  EXPECT_EQ(nodes_of(*part0.lines, 1, 2), (std::vector<int>{1, 3}));
  EXPECT_EQ(nodes_of(*part1.lines, 0, 2), (std::vector<int>{0, 1}));
  EXPECT_EQ((*part0.lines)[1].nodeStart, 2);
  EXPECT_EQ((*part1.lines)[0].typeCode, 102);
  EXPECT_EQ((*part1.lines)[0].property, 9);
  EXPECT_EQ(part0.lines->Capacity(), 2);
  EXPECT_EQ(part1.lines->min, 202);

  // Everything taken is marked in the source; the divider then drops it there.
  EXPECT_EQ(ids(*source.facets), (std::vector<int>{-1, -1, -1, 104}));
  EXPECT_EQ(ids(*source.lines), (std::vector<int>{-1, -1, -1}));
  source.facets->UpdateNodeLists();
  source.lines->UpdateNodeLists();
  EXPECT_EQ(ids(*source.facets), (std::vector<int>{104}));
  EXPECT_EQ(nodes_of(*source.facets, 0, 4), (std::vector<int>{2, 5, 11, 8}));
  EXPECT_EQ(source.lines->Count(), 0);
  EXPECT_EQ(source.lines->nodeList.Count(), 0);
}

}  // namespace
