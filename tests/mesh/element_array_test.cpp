/*
 * Checks the element arrays, whose elements hold only start offsets into a node list and an edge
 * list shared by the whole array. Compaction must drop the elements with id -1 together with their
 * list segments, move the later segments down and correct the starts. The test data is a table of
 * cases; fill turns a case into a real array, appending segments in element order as the
 * compaction demands, and templates let one check serve the five array kinds. Segment lengths and
 * size maxima follow from the element type, so the fixture records the types before each test.
 * Further tests cover printing, mesh numbers and the checks that fail on inconsistent lists.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementArray.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

namespace types = vxtest::types;

// Chosen at run time from the case table; a switch in each test maps it to the array class, which
// the templates need at compile time.
enum class Kind { Solid, Facet, Line, Point, ControlVolume };

// An element as the test builds it: its node and edge segments are appended to the
// array's lists in element order (a line's edge is its single entry, a point's edges
// only fill the edge list).
struct Element {
  // An id of -1 marks the element as deleted.
  int id;
  // For solids, facets and control volumes this is an index into the element type table, for lines
  // and points a code such as 102 or 101.
  int type;
  std::vector<int> nodes;
  std::vector<int> edges;
};

// The base-class test lets element types derived from the solid element count as well, while
// facets must match exactly. Lines and points are left out, so no code that names edgeStart is
// compiled for them.
template <class T>
constexpr bool has_edge_start = std::is_base_of<VX_SolidElement, T>::value ||
                                std::is_same<T, VX_FacetElement>::value;

// The discarded branch is not instantiated, so each element type needs only the one member it has.
// The result is a reference so that fill can assign through it.
template <class T>
int& type_field(T& e) {
  if constexpr (std::is_same<T, VX_LineElement>::value || std::is_same<T, VX_PointElement>::value) {
    return e.typeCode;
  } else {
    return e.typeIndex;
  }
}

template <class T>
void fill(VX_ElementArray<T>& array, const std::vector<Element>& elements) {
  for (const Element& source : elements) {
    T& e = array.AppendNew();
    e.id = source.id;
    type_field(e) = source.type;
    // The start is the list length before this element's own entries go in: after one tetrahedron
    // the next element starts at 4. An element without edges gets the current edge count in the
    // same way.
    e.nodeStart = array.nodeList.Count();
    if constexpr (has_edge_start<T>) e.edgeStart = array.secondList.Count();
    for (int node : source.nodes) array.nodeList.Append(node);
    for (int edge : source.edges) array.secondList.Append(edge);
  }
}

// Copies the used entries only, not the reserved capacity, so lists compare by content; an empty
// list gives an empty vector.
template <class T>
std::vector<int> entries(const ON_ClassArray<T>& list) {
  return std::vector<int>(list.Array(), list.Array() + list.Count());
}

struct CompactionCase {
  const char* name;
  Kind kind;
  std::vector<Element> elements;
  // Expected afterwards.
  std::vector<int> ids;
  // Offsets into the compacted lists, not those that fill assigned.
  std::vector<int> nodeStarts;
  std::vector<int> edgeStarts;  // solids, facets and control volumes
  std::vector<int> nodeList;
  std::vector<int> secondList;
};

template <class T>
void expect_compaction(VX_ElementArray<T>& array, const CompactionCase& c) {
  fill(array, c.elements);
  array.UpdateNodeLists();
  // This must be an ASSERT: with a wrong count the loop would index past the end of the expected
  // vectors.
  ASSERT_EQ(array.Count(), static_cast<int>(c.ids.size()));
  for (int i = 0; i < array.Count(); ++i) {
    EXPECT_EQ(array[i].id, c.ids[i]) << i;
    EXPECT_EQ(array[i].nodeStart, c.nodeStarts[i]) << i;
    if constexpr (has_edge_start<T>) {
      EXPECT_EQ(array[i].edgeStart, c.edgeStarts[i]) << i;
    }
  }
  EXPECT_EQ(entries(array.nodeList), c.nodeList);
  EXPECT_EQ(entries(array.secondList), c.secondList);
  // The update also gives back spare memory, so capacity equals count in the elements and in both
  // lists.
  EXPECT_EQ(array.Capacity(), array.Count());
  EXPECT_EQ(array.nodeList.Capacity(), array.nodeList.Count());
  EXPECT_EQ(array.secondList.Capacity(), array.secondList.Count());
}

class ElementArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { vxtest::record_element_types(); }
};

TEST_F(ElementArrayTest, UpdateNodeListsRemovesDeletedElementsWithTheirListEntries) {
  const int tet = types::tetrahedron;
  const int tri = types::triangle;
  const int quad = types::quadrilateral;
  // In the first case solid 3 starts at node entry 8 and edge entry 12; removing the 4 nodes and 6
  // edges of the deleted solid moves these to 4 and 6. Lines carry no edge start, so their edge
  // entry goes by position: deleting the first line removes entry 40. The edge list of points is
  // emptied even for the points that stay.
  const CompactionCase cases[] = {
      {"middle solid deleted",
       Kind::Solid,
       {{1, tet, {0, 1, 2, 3}, {10, 11, 12, 13, 14, 15}},
        {-1, tet, {4, 5, 6, 7}, {16, 17, 18, 19, 20, 21}},
        {3, tet, {8, 9, 10, 11}, {22, 23, 24, 25, 26, 27}}},
       {1, 3},
       {0, 4},
       {0, 6},
       {0, 1, 2, 3, 8, 9, 10, 11},
       {10, 11, 12, 13, 14, 15, 22, 23, 24, 25, 26, 27}},
      {"nothing deleted",
       Kind::Solid,
       {{4, types::hexahedron, {0, 1, 2, 3, 4, 5, 6, 7}, {}}, {5, tet, {8, 9, 10, 11}, {}}},
       {4, 5},
       {0, 8},
       {0, 0},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {}},
      {"solids without edges yet",
       Kind::Solid,
       {{-1, tet, {0, 1, 2, 3}, {}}, {2, tet, {4, 5, 6, 7}, {}}},
       {2},
       {0},
       {0},
       {4, 5, 6, 7},
       {}},
      {"triangle and quadrilateral facets",
       Kind::Facet,
       {{1, quad, {0, 1, 2, 3}, {1, 2, 3, 4}},
        {-1, tri, {4, 5, 6}, {5, 6, 7}},
        {3, tri, {7, 8, 9}, {8, 9, 10}}},
       {1, 3},
       {0, 4},
       {0, 4},
       {0, 1, 2, 3, 7, 8, 9},
       {1, 2, 3, 4, 8, 9, 10}},
      {"first line deleted",
       Kind::Line,
       {{-1, 102, {0, 1}, {40}}, {2, 102, {1, 2}, {41}}, {3, 102, {2, 3}, {42}}},
       {2, 3},
       {0, 2},
       {},
       {1, 2, 2, 3},
       {41, 42}},
      {"middle line deleted",
       Kind::Line,
       {{1, 102, {0, 1}, {40}}, {-1, 102, {1, 2}, {41}}, {3, 102, {2, 3}, {42}}},
       {1, 3},
       {0, 2},
       {},
       {0, 1, 2, 3},
       {40, 42}},
      {"points lose their edge list",
       Kind::Point,
       {{1, 101, {5}, {7, 8}}, {-1, 101, {6}, {}}, {3, 101, {9}, {}}},
       {1, 3},
       {0, 1},
       {},
       {5, 9},
       {}},
      {"every element deleted",
       Kind::Facet,
       {{-1, tri, {0, 1, 2}, {0, 1, 2}}, {-1, tri, {2, 3, 4}, {3, 4, 5}}},
       {},
       {},
       {},
       {},
       {}},
      {"control volume deleted",
       Kind::ControlVolume,
       {{-1, tet, {0, 1, 2, 3}, {}}, {7, tet, {4, 5, 6, 7}, {}}},
       {7},
       {0},
       {0},
       {4, 5, 6, 7},
       {}},
  };
  for (const CompactionCase& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.kind) {
      case Kind::Solid: {
        VX_SolidElementArray array;
        expect_compaction(array, c);
        break;
      }
      case Kind::Facet: {
        VX_FaceElementArray array;
        expect_compaction(array, c);
        break;
      }
      case Kind::Line: {
        VX_LineElementArray array;
        expect_compaction(array, c);
        break;
      }
      case Kind::Point: {
        VX_PointElementArray array;
        expect_compaction(array, c);
        break;
      }
      case Kind::ControlVolume: {
        VX_ControlSolidElementArray array(nullptr);
        array.Reserve(2);  // new slots carry the empty bounding box
        expect_compaction(array, c);
        // The largest double is the lower bound of an empty box, which the first real coordinate
        // would replace. Finding it in slot 0 shows that the surviving control volume kept its
        // box.
        EXPECT_EQ(array[0].box[2].min, 1.7976931348623157e308);
        break;
      }
    }
  }
}

TEST_F(ElementArrayTest, CompactionsKeepEverythingButCapacityWhenNothingIsDeleted) {
  VX_LineElementArray lines;
  fill(lines, {{1, 102, {0, 1}, {9}}, {2, 102, {1, 2}, {8}}});
  lines.Reserve(10);
  lines.nodeList.Reserve(40);
  // Room for 10 elements and 40 node entries shrinks to the 2 and 4 in use, with the order of the
  // entries unchanged.
  lines.CompactNodeList();
  EXPECT_EQ(lines.Capacity(), 2);
  EXPECT_EQ(lines.nodeList.Capacity(), 4);
  EXPECT_EQ(entries(lines.nodeList), (std::vector<int>{0, 1, 1, 2}));
  lines.CompactSecondList();
  EXPECT_EQ(entries(lines.secondList), (std::vector<int>{9, 8}));

  // An empty edge list is left alone, even with a deleted element.
  VX_SolidElementArray solids;
  fill(solids, {{1, types::tetrahedron, {0, 1, 2, 3}, {}}, {-1, types::tetrahedron, {3, 4, 5, 6}, {}}});
  solids.CompactSecondList();
  // The element with id -1 is still counted and its 4 node entries remain, so this call alone
  // removed nothing.
  EXPECT_EQ(solids.Count(), 2);
  EXPECT_EQ(solids.nodeList.Count(), 8);
}

TEST_F(ElementArrayTest, ListsOutOfElementOrderFailTheCompactionCheck) {
  VX_SolidElementArray solids;
  fill(solids, {{1, types::tetrahedron, {0, 1, 2, 3}, {}},
                {-1, types::tetrahedron, {4, 5, 6, 7}, {}},
                {3, types::tetrahedron, {8, 9, 10, 11}, {}}});
  // The first solid's segment now runs from 8 to 12, while the later ones start at 4 and 0, before
  // that end. Moving entries down in one pass needs ascending segments that do not overlap.
  std::swap(solids[0].nodeStart, solids[2].nodeStart);
  EXPECT_CHECK_FAILS(solids.CompactNodeList(), "Assertion failed: .*s.start >= previousEnd");

  VX_FaceElementArray facets;
  fill(facets, {{1, types::triangle, {0, 1, 2}, {}}});
  // A triangle needs entries 0 to 2, so start 0 plus length 3 exceeds the 2 entries left.
  facets.nodeList.SetCount(2);  // the segment runs past the end of the list
  EXPECT_CHECK_FAILS(facets.CompactNodeList(), "Assertion failed: .*s.start \\+ s.length <= n");

  VX_SolidElementArray unknown;
  fill(unknown, {{1, 9, {0, 1, 2, 3}, {}}});  // no type recorded at index 9
  EXPECT_CHECK_FAILS(unknown.UpdateNodeLists(), "src/mesh/VX_ElementTypeTable.h");
}

// The maxima are running values: a start of 20 nodes survives a tetrahedron with 4, while a start
// of 1 edge rises to 6. Each maximum is raised on its own, so in a mixed array they may come from
// different types.
TEST_F(ElementArrayTest, ComputeMaxSizesOnlyRaisesTheMaxima) {
  struct Case {
    const char* name;
    Kind kind;
    std::vector<int> types;
    int startNodes, startEdges;
    // The face values are compared for solids only; the other kinds carry 0 here as a filler.
    int nodes, edges, faceNodes, faceEdges;
  };
  const Case cases[] = {
      {"empty lines", Kind::Line, {}, 0, 0, 0, 0, 0, 0},
      {"one line", Kind::Line, {102}, 0, 0, 2, 1, 0, 0},
      {"points", Kind::Point, {101, 101}, 0, 0, 1, 0, 0, 0},
      {"tetrahedra", Kind::Solid, {types::tetrahedron}, 0, 0, 4, 6, 3, 3},
      {"mixed solids", Kind::Solid, {types::tetrahedron, types::hexahedron, types::prism}, 0, 0, 8, 12, 4, 4},
      {"second order", Kind::Solid, {types::tetrahedron10}, 0, 0, 10, 6, 6, 3},
      {"larger start", Kind::Solid, {types::tetrahedron}, 20, 1, 20, 6, 3, 3},
      {"facets", Kind::Facet, {types::triangle, types::quadrilateral8}, 0, 0, 8, 4, 0, 0},
      {"control volumes", Kind::ControlVolume, {types::pyramid}, 0, 0, 5, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Element> elements;
    // Node and edge entries are left out because the sizes must come from the type, not from the
    // lists.
    for (int type : c.types) elements.push_back({1, type, {}, {}});
    auto check = [&](auto& array) {
      fill(array, elements);
      // Set after fill, so that the values ComputeMaxSizes starts from are exactly those of the
      // case.
      array.maxNodes = c.startNodes;
      array.maxEdges = c.startEdges;
      array.ComputeMaxSizes();
      EXPECT_EQ(array.maxNodes, c.nodes);
      EXPECT_EQ(array.maxEdges, c.edges);
    };
    switch (c.kind) {
      case Kind::Solid: {
        VX_SolidElementArray array;
        check(array);
        EXPECT_EQ(array.maxFaceNodes, c.faceNodes);
        EXPECT_EQ(array.maxFaceEdges, c.faceEdges);
        break;
      }
      case Kind::Facet: {
        VX_FaceElementArray array;
        check(array);
        break;
      }
      case Kind::Line: {
        VX_LineElementArray array;
        check(array);
        break;
      }
      case Kind::Point: {
        VX_PointElementArray array;
        check(array);
        break;
      }
      case Kind::ControlVolume: {
        VX_ControlSolidElementArray array(nullptr);
        check(array);
        break;
      }
    }
  }
}

TEST_F(ElementArrayTest, FacetArrayPrintsSolidIdsAndMinusOneForAMissingSide) {
  vxtest::RunDirectory dir;
  const std::string savedRunDirectory = run_directory;
  run_directory = dir.Dir() + "/";
  VX_Mesh mesh(0);
  // The ids 7 and 9 differ from the indices 0 and 1, so printing an index instead of an id would
  // show in the text.
  fill(*mesh.solids, {{7, types::tetrahedron, {}, {}}, {9, types::tetrahedron, {}, {}}});
  VX_FacetElementArray& faces = *mesh.surfaceFacets;
  VX_IncidentFacetElement both;
  // Facets refer to solids by index: lower solid 1 is printed as id 9 and upper solid 0 as id 7,
  // each followed by its local face in brackets.
  both.lowerSolid = 1;
  both.upperSolid = 0;
  both.lowerFace = 2;
  both.upperFace = 3;
  faces.Append(both);
  // The upper side is left at its defaults, which print as -1 (0); the next facet does the same
  // for the lower side.
  VX_IncidentFacetElement lowerOnly;
  lowerOnly.lowerSolid = 0;
  lowerOnly.lowerFace = 1;
  faces.Append(lowerOnly);
  VX_IncidentFacetElement upperOnly;
  upperOnly.upperSolid = 1;
  upperOnly.upperFace = 4;
  faces.Append(upperOnly);

  VX_TextFile file("faces");
  file.Open("w");
  faces.Print(&file);
  file.Close();
  // Restored before the comparisons, since the name has been used by then and dir reads through
  // its own path.
  run_directory = savedRunDirectory;
  EXPECT_EQ(dir.Read("faces"),
            "face:0    solids: 9 (2),  7 (3)\n"
            "face:1    solids: 7 (1),  -1 (0)\n"
            "face:2    solids: -1 (0),  9 (4)\n");

  VX_EdgeElementArray edges;
  // Edge arrays do not support printing, so the call must end in the failed check.
  EXPECT_CHECK_FAILS(edges.Print(&file), "Assertion failed: false");
}

TEST_F(ElementArrayTest, EverySolidTakesTheMeshNumber) {
  VX_Mesh mesh(3);
  vxtest::BoxMesh box;
  box.nx = 2;
  box.cells = vxtest::BoxCells::Prisms;
  box.Fill(&mesh);
  // The number 3 given to the mesh constructor has to reach the solids through this call; the loop
  // then looks at each one.
  mesh.SetElementMeshNumber();
  for (int e = 0; e < mesh.solids->Count(); ++e) EXPECT_EQ((*mesh.solids)[e].meshNumber, 3);
}

}  // namespace
