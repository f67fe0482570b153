#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/topo/VX_MeshEdges.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"

namespace {

namespace types = vxtest::types;
using Pair = std::pair<int, int>;

bool direction_bit(const uint32_t* words, int k) { return (words[k / 32] >> (31 - k % 32)) & 1u; }

// The edges the mesh holds, as (start, end) pairs in array order.
std::vector<Pair> edge_pairs(const VX_Mesh& mesh) {
  std::vector<Pair> pairs;
  for (int i = 0; i < mesh.edges->Count(); ++i) {
    pairs.emplace_back((*mesh.edges)[i].startNode, (*mesh.edges)[i].endNode);
  }
  return pairs;
}

// Checks what every mesh holds after GetEdges, independently of how it was built: the
// edges strictly ascend by (start, end) with start < end, are numbered 1 to n with no
// other field set, and each one is some element's edge; every local edge of every
// solid, facet and line points at the edge joining its two nodes and carries the
// direction bit of its node order; the segments tile the edge lists.
void expect_consistent_edges(const VX_Mesh& mesh, int edgeCount) {
  const VX_EdgeElementArray& edges = *mesh.edges;
  ASSERT_EQ(edges.Count(), edgeCount);
  EXPECT_EQ(edges.Capacity(), edgeCount);
  for (int i = 0; i < edges.Count(); ++i) {
    const VX_EdgeElement& e = edges[i];
    EXPECT_LT(e.startNode, e.endNode) << "edge " << i;
    EXPECT_EQ(e.number, i + 1);
    EXPECT_EQ(e.flags | e.relationSign | e.state, 0);
    EXPECT_EQ(e.relatedEdge, nullptr);
    if (i > 0) {
      EXPECT_LT(compare_edge_keys(&edges[i - 1], &e), 0) << "edge " << i;
    }
  }
  std::vector<bool> used(static_cast<size_t>(edges.Count()), false);
  auto check_edge = [&](const char* kind, int element, int k, int entry, int p, int q, bool bit) {
    ASSERT_TRUE(entry >= 0 && entry < edges.Count()) << kind << " " << element << " edge " << k;
    used[static_cast<size_t>(entry)] = true;
    EXPECT_EQ(Pair(edges[entry].startNode, edges[entry].endNode),
              Pair(std::min(p, q), std::max(p, q)))
        << kind << " " << element << " edge " << k;
    EXPECT_EQ(bit, p < q) << kind << " " << element << " edge " << k;
  };

  const VX_SolidElementArray& solids = *mesh.solids;
  int next = 0;
  for (int i = 0; i < solids.Count(); ++i) {
    const VX_SolidElement& s = solids[i];
    const VX_SolidTypeSizes& type = element_type_table.Solid(s.typeIndex);
    EXPECT_EQ(s.edgeStart, next);
    const int* nodes = solids.nodeList.Array() + s.nodeStart;
    for (int k = 0; k < type.edges; ++k) {
      check_edge("solid", i, k, solids.secondList[s.edgeStart + k], nodes[type.edgeNodes[k][0] - 1],
                 nodes[type.edgeNodes[k][1] - 1], direction_bit(s.edgeDirections, k));
    }
    next += type.edges;
  }
  EXPECT_EQ(solids.secondList.Count(), next);

  const VX_FaceElementArray& facets = *mesh.facets;
  next = 0;
  for (int i = 0; i < facets.Count(); ++i) {
    const VX_FacetElement& f = facets[i];
    const VX_FacetTypeSizes& type = element_type_table.Facet(f.typeIndex);
    EXPECT_EQ(f.edgeStart, next);
    const int* nodes = facets.nodeList.Array() + f.nodeStart;
    for (int k = 0; k < type.edges; ++k) {
      check_edge("facet", i, k, facets.secondList[f.edgeStart + k], nodes[type.edgeNodes[k][0] - 1],
                 nodes[type.edgeNodes[k][1] - 1], direction_bit(&f.edgeDirections, k));
    }
    next += type.edges;
  }
  EXPECT_EQ(facets.secondList.Count(), next);

  const VX_LineElementArray& lines = *mesh.lines;
  EXPECT_EQ(lines.secondList.Count(), lines.Count());
  for (int i = 0; i < lines.Count(); ++i) {
    const VX_LineElement& l = lines[i];
    const int* nodes = lines.nodeList.Array() + l.nodeStart;
    check_edge("line", i, 0, lines.secondList[l.nodeStart / 2], nodes[0], nodes[1],
               direction_bit(&l.edgeDirections, 0));
  }
  EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "edges no element has";
}

// Small meshes built element by element; node k has index k and id k + 1.
struct MeshBuilder {
  explicit MeshBuilder(int nodeCount) {
    vxtest::record_element_types();
    for (int k = 0; k < nodeCount; ++k) {
      VX_Node& node = mesh.nodes->AppendNew();
      node.id = k + 1;
      node.x = k;
    }
  }
  void Solid(int id, int type, std::initializer_list<int> nodes) {
    std::copy(nodes.begin(), nodes.end(),
              mesh.solids->Append(id, type, 1, static_cast<int>(nodes.size())));
  }
  void Facet(int id, int type, std::initializer_list<int> nodes) {
    std::copy(nodes.begin(), nodes.end(),
              mesh.facets->Append(id, type, 1, static_cast<int>(nodes.size())));
  }
  void Line(int id, int p, int q) {
    int* nodes = mesh.lines->Append(id, 102, 1, 2);
    nodes[0] = p;
    nodes[1] = q;
  }
  VX_Mesh mesh{0};
};

TEST(CompareEdgeKeys, OrdersByStartThenEnd) {
  struct Case {
    Pair a, b;
    int expected;
  };
  const Case cases[] = {{{1, 5}, {2, 3}, -1}, {{2, 3}, {1, 5}, 1}, {{1, 5}, {1, 6}, -1},
                        {{1, 6}, {1, 5}, 1},  {{4, 7}, {4, 7}, 0}, {{0, 9}, {3, 4}, -1}};
  for (const Case& c : cases) {
    VX_EdgeElement a, b;
    a.startNode = c.a.first;
    a.endNode = c.a.second;
    b.startNode = c.b.first;
    b.endNode = c.b.second;
    EXPECT_EQ(compare_edge_keys(&a, &b), c.expected) << c.a.first << "," << c.a.second;
  }
}

// The raw records of a 2 x 2 x 2 hexahedral box, then its numbered edges: on an
// nx x ny x nz box of cells nx (ny+1)(nz+1) + (nx+1) ny (nz+1) + (nx+1)(ny+1) nz.
TEST(MeshEdges, HexahedralBoxGivesRawRecordsThenDistinctEdges) {
  vxtest::record_element_types();
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.Fill(&mesh);

  EXPECT_EQ(AppendElementEdges(*mesh.solids, mesh), 96);
  EXPECT_EQ(mesh.edges->Count(), 96);
  EXPECT_EQ(mesh.edges->Capacity(), 96);
  EXPECT_EQ(mesh.solids->secondList.Count(), 96);
  EXPECT_EQ(AppendElementEdges(*mesh.facets, mesh), 0);
  EXPECT_EQ(AppendElementEdges(*mesh.lines, mesh), 0);
  EXPECT_EQ(NumberEdges(mesh), 54);

  EXPECT_EQ(mesh.GetEdges(), 54);
  expect_consistent_edges(mesh, 54);
}

// Every box kind against the count of its edges: the hexahedral edges, plus for prisms
// one diagonal per cell and horizontal layer, plus for tetrahedra one diagonal per cell
// face and one per cell. The tetrahedral count also satisfies Euler's relation
// V - E + F - C = 1 of a ball.
TEST(MeshEdges, BoxesOfEveryCellKindGiveTheirEdgeCounts) {
  vxtest::record_element_types();
  const int nx = 3, ny = 2, nz = 4;
  const int hexEdges =
      nx * (ny + 1) * (nz + 1) + (nx + 1) * ny * (nz + 1) + (nx + 1) * (ny + 1) * nz;
  const int cellFaces = (nx + 1) * ny * nz + nx * (ny + 1) * nz + nx * ny * (nz + 1);
  const int cells = nx * ny * nz;
  const int tetEdges = hexEdges + cellFaces + cells;
  const int vertices = (nx + 1) * (ny + 1) * (nz + 1);
  const int triangles = (4 * 6 * cells + 4 * (nx * ny + ny * nz + nz * nx)) / 2;
  ASSERT_EQ(vertices - tetEdges + triangles - 6 * cells, 1);

  const std::pair<vxtest::BoxCells, int> cases[] = {
      {vxtest::BoxCells::Hexahedra, hexEdges},
      {vxtest::BoxCells::Prisms, hexEdges + nx * ny * (nz + 1)},
      {vxtest::BoxCells::Tetrahedra, tetEdges}};
  for (const auto& [kind, expected] : cases) {
    VX_Mesh mesh(0);
    vxtest::BoxMesh box;
    box.nx = nx;
    box.ny = ny;
    box.nz = nz;
    box.cells = kind;
    box.Fill(&mesh);
    EXPECT_EQ(mesh.GetEdges(), expected) << static_cast<int>(kind);
    expect_consistent_edges(mesh, expected);
  }
}

// Nodes relabelled at random: the numbering must not depend on the node order of the
// box, and the edges stay those of the box.
TEST(MeshEdges, RelabelledNodesGiveTheSameEdges) {
  vxtest::record_element_types();
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 4;
  box.ny = 3;
  box.nz = 3;
  box.cells = vxtest::BoxCells::Tetrahedra;
  box.Fill(&mesh);
  VX_Mesh reference(0);
  box.Fill(&reference);
  const int expected = reference.GetEdges();

  std::vector<int> label(static_cast<size_t>(box.NodeCount()));
  for (int k = 0; k < box.NodeCount(); ++k) label[static_cast<size_t>(k)] = k;
  std::shuffle(label.begin(), label.end(), std::mt19937(29));
  int* nodes = mesh.solids->nodeList.Array();
  for (int j = 0; j < mesh.solids->nodeList.Count(); ++j)
    nodes[j] = label[static_cast<size_t>(nodes[j])];

  EXPECT_EQ(mesh.GetEdges(), expected);
  expect_consistent_edges(mesh, expected);
  std::vector<Pair> mapped;
  for (const Pair& e : edge_pairs(reference)) {
    const int a = label[static_cast<size_t>(e.first)];
    const int b = label[static_cast<size_t>(e.second)];
    mapped.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(mapped.begin(), mapped.end());
  EXPECT_EQ(edge_pairs(mesh), mapped);
}

// The one-pass numbering of GetEdges against the raw records numbered by NumberEdges,
// record for record: boxes of unequal cell counts and two materials, with facets and
// lines on them, with the node indices spread over a node array four times as long
// (nodes below and above all elements unused) and shuffled.
TEST(MeshEdges, GetEdgesGivesTheRecordsOfRawRecordsThenNumbering) {
  vxtest::record_element_types();
  struct Case {
    const char* what;
    vxtest::BoxCells cells;
    int n[3];
    bool spread;
  };
  const Case cases[] = {{"hexahedra 4 x 1 x 3", vxtest::BoxCells::Hexahedra, {4, 1, 3}, false},
                        {"prisms 1 x 3 x 2, spread", vxtest::BoxCells::Prisms, {1, 3, 2}, true},
                        {"tetrahedra 3 x 2 x 1, spread", vxtest::BoxCells::Tetrahedra, {3, 2, 1},
                         true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto make = [&c](VX_Mesh& mesh) {
      vxtest::BoxMesh box;
      box.nx = c.n[0];
      box.ny = c.n[1];
      box.nz = c.n[2];
      box.cells = c.cells;
      box.Fill(&mesh);
      for (int i = 0; i < mesh.solids->Count(); i += 2) (*mesh.solids)[i].property = 2;
      box.AddFacetsAtX(&mesh, 1, 5, 500);
      int* line = mesh.lines->Append(900, 102, 1, 2);
      line[0] = box.NodeCount() - 1;
      line[1] = 0;
      if (!c.spread) return;
      const int count = box.NodeCount();
      std::vector<int> label(static_cast<size_t>(count));
      for (int k = 0; k < count; ++k) label[static_cast<size_t>(k)] = 4 * k + 2;
      std::shuffle(label.begin(), label.end(), std::mt19937(122));
      for (int k = 0; k < 3 * count; ++k) mesh.nodes->AppendNew().id = 100000 + k;
      for (VX_SimpleArray<int>* list :
           {&mesh.solids->nodeList, &mesh.facets->nodeList, &mesh.lines->nodeList}) {
        for (int j = 0; j < list->Count(); ++j)
          (*list)[j] = label[static_cast<size_t>((*list)[j])];
      }
    };
    VX_Mesh reference(0);
    make(reference);
    AppendElementEdges(*reference.solids, reference);
    AppendElementEdges(*reference.facets, reference);
    AppendElementEdges(*reference.lines, reference);
    const int expected = NumberEdges(reference);
    VX_Mesh mesh(0);
    make(mesh);
    ASSERT_EQ(mesh.GetEdges(), expected);
    expect_consistent_edges(mesh, expected);
    EXPECT_EQ(edge_pairs(mesh), edge_pairs(reference));
    auto entries = [](const VX_SimpleArray<int>& list) {
      return std::vector<int>(list.Array(), list.Array() + list.Count());
    };
    EXPECT_EQ(entries(mesh.solids->secondList), entries(reference.solids->secondList));
    EXPECT_EQ(entries(mesh.facets->secondList), entries(reference.facets->secondList));
    EXPECT_EQ(entries(mesh.lines->secondList), entries(reference.lines->secondList));
    for (int i = 0; i < mesh.solids->Count(); ++i) {
      const VX_SolidElement& got = (*mesh.solids)[i];
      const VX_SolidElement& want = (*reference.solids)[i];
      EXPECT_EQ(got.edgeStart, want.edgeStart) << i;
      EXPECT_EQ(got.edgeDirections[0], want.edgeDirections[0]) << i;
      EXPECT_EQ(got.edgeDirections[1], want.edgeDirections[1]) << i;
    }
    for (int i = 0; i < mesh.facets->Count(); ++i) {
      EXPECT_EQ((*mesh.facets)[i].edgeDirections, (*reference.facets)[i].edgeDirections) << i;
    }
    EXPECT_EQ((*mesh.lines)[0].edgeDirections, (*reference.lines)[0].edgeDirections);
  }
}

// An element node beyond the node array fails the check before any edge is placed.
TEST(MeshEdges, NodesBeyondTheNodeArrayFailTheCheck) {
  MeshBuilder b(4);
  b.Solid(1, types::tetrahedron, {0, 1, 2, 3});
  b.Line(2, 1, 4);
  EXPECT_CHECK_FAILS(b.mesh.GetEdges(), "outside");
}

// Tetrahedra (0 1 2 3) and (1 2 3 4) share the face 1 2 3. The tetrahedral edge table
// is 1-2, 1-3, 1-4, 2-3, 3-4, 4-2.
TEST(MeshEdges, TwoTetrahedraSharingAFace) {
  MeshBuilder b(5);
  b.Solid(1, types::tetrahedron, {0, 1, 2, 3});
  b.Solid(2, types::tetrahedron, {4, 3, 2, 1});
  EXPECT_EQ(AppendElementEdges(*b.mesh.solids, b.mesh), 12);
  EXPECT_EQ(NumberEdges(b.mesh), 9);

  ASSERT_EQ(b.mesh.GetEdges(), 9);
  expect_consistent_edges(b.mesh, 9);
  const std::vector<Pair> expected = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3},
                                      {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  EXPECT_EQ(edge_pairs(b.mesh), expected);
  const VX_SimpleArray<int>& list = b.mesh.solids->secondList;
  EXPECT_EQ(std::vector<int>(list.Array(), list.Array() + 12),
            std::vector<int>({0, 1, 2, 3, 6, 4,     // 0-1 0-2 0-3 1-2 2-3 3-1
                              8, 7, 5, 6, 3, 4}));  // 4-3 4-2 4-1 3-2 2-1 1-3
  // The shared edges 1-2, 2-3, 1-3 are local edges 4, 5, 6 of the first and 5, 4, 6
  // of the second (1-based).
  EXPECT_EQ(list[3], list[6 + 4]);
  EXPECT_EQ(list[4], list[6 + 3]);
  EXPECT_EQ(list[5], list[6 + 5]);
  EXPECT_EQ((*b.mesh.solids)[0].edgeDirections[0], 0xF8000000u);  // 1 1 1 1 1 0
  EXPECT_EQ((*b.mesh.solids)[1].edgeDirections[0], 0x04000000u);  // 0 0 0 0 0 1
  EXPECT_EQ((*b.mesh.solids)[1].edgeStart, 6);
}

// A facet on a hexahedron's face and lines along its edges get the hexahedron's edges;
// only a line off the solid adds one. The reversed line 5 -> 4 clears its bit and
// still points at the edge stored as 4 -> 5.
TEST(MeshEdges, FacetsAndLinesOnSolidEdgesReuseThem) {
  MeshBuilder b(9);
  b.Solid(1, types::hexahedron, {0, 1, 2, 3, 4, 5, 6, 7});
  b.Facet(11, types::quadrilateral, {0, 3, 2, 1});
  b.Facet(12, types::triangle, {0, 1, 5});
  b.Line(21, 5, 4);
  b.Line(22, 2, 6);
  b.Line(23, 0, 8);

  EXPECT_EQ(AppendElementEdges(*b.mesh.solids, b.mesh), 12);
  EXPECT_EQ(AppendElementEdges(*b.mesh.facets, b.mesh), 7);
  EXPECT_EQ(AppendElementEdges(*b.mesh.lines, b.mesh), 3);
  EXPECT_EQ(b.mesh.edges->Count(), 22);

  // 12 hexahedral edges, the face diagonal 0-5 of the triangle and the line 0-8.
  ASSERT_EQ(b.mesh.GetEdges(), 14);
  expect_consistent_edges(b.mesh, 14);
  const VX_LineElementArray& lines = *b.mesh.lines;
  EXPECT_EQ(lines[0].edgeDirections, 0u);
  EXPECT_EQ(lines[1].edgeDirections, 0x80000000u);
  const VX_EdgeElement& reversed = (*b.mesh.edges)[lines.secondList[0]];
  EXPECT_EQ(Pair(reversed.startNode, reversed.endNode), Pair(4, 5));
  // Hexahedral local edge 4 runs 5 -> 6 in the type's numbering: nodes 4 -> 5 here.
  EXPECT_EQ(lines.secondList[0], b.mesh.solids->secondList[3]);
  // The quadrilateral's first edge 0 -> 3 is the hexahedron's fifth, 1 -> 4.
  EXPECT_EQ(b.mesh.facets->secondList[0], b.mesh.solids->secondList[4]);
  // The triangle's first edge 0 -> 1 is the hexahedron's first.
  EXPECT_EQ(b.mesh.facets->secondList[4], b.mesh.solids->secondList[0]);
}

// A fan of triangles around node 0 puts more than a hundred raw records on one start
// node; second-order solids take their edges from their own tables.
TEST(MeshEdges, LargeBucketsAndSecondOrderTypes) {
  const int blades = 60;
  MeshBuilder b(blades + 2 + 10);
  for (int i = 1; i <= blades; ++i) b.Facet(i, types::triangle, {0, i, i + 1});
  b.Solid(100, types::tetrahedron10, {62, 63, 64, 65, 66, 67, 68, 69, 70, 71});
  const int expected = (blades + 1) + blades + 6;
  EXPECT_EQ(b.mesh.GetEdges(), expected);
  expect_consistent_edges(b.mesh, expected);
}

// Rebuilding gives the same edges and lists: stale edge lists are not appended to.
TEST(MeshEdges, GetEdgesTwiceGivesTheSameResult) {
  vxtest::record_element_types();
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 2;
  box.cells = vxtest::BoxCells::Prisms;
  box.Fill(&mesh);
  const int n = mesh.GetEdges();
  const std::vector<Pair> first = edge_pairs(mesh);
  const VX_SimpleArray<int>& list = mesh.solids->secondList;
  const std::vector<int> entries(list.Array(), list.Array() + list.Count());
  EXPECT_EQ(mesh.GetEdges(), n);
  EXPECT_EQ(edge_pairs(mesh), first);
  EXPECT_EQ(std::vector<int>(list.Array(), list.Array() + list.Count()), entries);
  expect_consistent_edges(mesh, n);
}

TEST(MeshEdges, MeshWithoutElementsHasNoEdges) {
  MeshBuilder b(3);
  b.mesh.points->Append(1, 101, 1, 1)[0] = 2;
  EXPECT_EQ(b.mesh.GetEdges(), 0);
  EXPECT_EQ(b.mesh.edges->Count(), 0);
  EXPECT_EQ(b.mesh.points->secondList.Count(), 0);
}

// An element edge that joins a node to itself stops the job naming the element, the
// 1-based local edge and the node id.
TEST(MeshEdges, DegenerateEdgesStopTheJob) {
  struct Case {
    const char* name;
    std::function<void(MeshBuilder&)> fill;
    const char* message;
  };
  const Case cases[] = {{"solid",
                         [](MeshBuilder& b) {
                           b.Solid(1, types::tetrahedron, {0, 1, 2, 3});
                           b.Solid(7, types::tetrahedron, {0, 1, 3, 3});
                         },
                         "Edge 5 of Solid Element\\(7\\) joins Node\\(4\\) to itself"},
                        {"facet",
                         [](MeshBuilder& b) {
                           b.Facet(8, types::triangle, {2, 1, 2});
                         },
                         "Edge 3 of Facet Element\\(8\\) joins Node\\(3\\) to itself"},
                        {"line", [](MeshBuilder& b) { b.Line(9, 1, 1); },
                         "Edge 1 of Line Element\\(9\\) joins Node\\(2\\) to itself"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBuilder b(4);
    c.fill(b);
    EXPECT_STOP(b.mesh.GetEdges(), 1, c.message);
  }
}

// The last entries of both registries are beyond the real types: one stays empty, the
// other gets sizes without an edge table.
TEST(MeshEdges, TypesWithoutEdgeTablesFailTheCheck) {
  {
    MeshBuilder b(4);
    b.Solid(1, VX_ElementTypeTable::solidCapacity - 1, {0, 1, 2, 3});
    EXPECT_CHECK_FAILS(b.mesh.GetEdges(), "table\\.Has");
  }
  MeshBuilder b(4);
  const int sizesOnly = VX_ElementTypeTable::facetCapacity - 1;
  element_type_table.SetFacet(sizesOnly, {3, 3});
  b.Facet(1, sizesOnly, {0, 1, 2});
  EXPECT_CHECK_FAILS(b.mesh.GetEdges(), "type\\.pairs");
}

}  // namespace
