#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "basic/VX_Geometry.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "mesh/data/VX_SolidGeometry.h"
#include "mesh/gen/VX_MeshRefiner.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"

namespace {

namespace types = vxtest::types;

constexpr int line_code = 102;

VX_3dPoint position(const VX_Mesh& mesh, int node) {
  const VX_Node& n = (*mesh.nodes)[node];
  return {n.x, n.y, n.z};
}

double volume(const VX_Mesh& mesh, int solid) {
  const VX_SolidElement& e = (*mesh.solids)[solid];
  const VX_SolidTypeSizes& type = element_type_table.Solid(e.typeIndex);
  VX_3dPoint corners[8];
  for (int k = 0; k < type.nodes; ++k) {
    corners[k] = position(mesh, mesh.solids->nodeList[e.nodeStart + k]);
  }
  return solid_volume(type.shape, corners);
}

double total_volume(const VX_Mesh& mesh) {
  double sum = 0.0;
  for (int i = 0; i < mesh.solids->Count(); ++i) sum += volume(mesh, i);
  return sum;
}

void expect_near(const VX_3dPoint& a, const VX_3dPoint& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

void add_nodes(VX_Mesh& mesh, const std::vector<VX_3dPoint>& points) {
  for (const VX_3dPoint& p : points) mesh.nodes->Append(mesh.nodes->Count() + 1, p);
}

template <class T>
void add_element(VX_ElementArray<T>& array, int id, int type, const std::vector<int>& nodes) {
  int* list = array.Append(id, type, 7, static_cast<int>(nodes.size()));
  for (size_t k = 0; k < nodes.size(); ++k) list[k] = nodes[k];
}

// Every id of the array in its range, and the range no wider.
template <class T>
void expect_exact_range(const VX_ElementArray<T>& array) {
  std::set<int> ids;
  for (int i = 0; i < array.Count(); ++i) ids.insert(array[i].id);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(array.min, *ids.begin());
  EXPECT_EQ(array.max, *ids.rbegin());
}

class MeshRefinerTest : public ::testing::Test {
 protected:
  void SetUp() override { vxtest::record_element_types(); }

  VX_GeometrySettings geometry;
};

// Reference corners of the hexahedron in its node order.
const double hexa_corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

VX_3dPoint trilinear(const std::vector<VX_3dPoint>& p, double xi, double eta, double zeta) {
  VX_3dPoint r = {0.0, 0.0, 0.0};
  for (int k = 0; k < 8; ++k) {
    const double w = (1 + xi * hexa_corners[k][0]) * (1 + eta * hexa_corners[k][1]) *
                     (1 + zeta * hexa_corners[k][2]) / 8.0;
    r.x += w * p[k].x;
    r.y += w * p[k].y;
    r.z += w * p[k].z;
  }
  return r;
}

// A distorted hexahedron: each child is the image of one octant of the reference cube
// under the parent's map, so child k's node j lies at the parent point
// ((xi_j + s_xi) / 2, ...) for octant s, and the children fill the parent exactly.
TEST_F(MeshRefinerTest, HexahedronSplitsIntoTheEightOctantsOfItsMap) {
  VX_Mesh mesh(0);
  const std::vector<VX_3dPoint> corners = {{0.0, 0.0, 0.0}, {1.2, 0.1, 0.0}, {1.3, 1.1, 0.2},
                                           {-0.1, 0.9, 0.1}, {0.1, 0.0, 1.0}, {1.0, 0.2, 1.1},
                                           {1.1, 1.0, 0.9}, {0.0, 1.2, 1.3}};
  add_nodes(mesh, corners);
  add_element(*mesh.solids, 1, types::hexahedron, {0, 1, 2, 3, 4, 5, 6, 7});
  mesh.UpdateElementIdRange();
  const double parent = volume(mesh, 0);

  VX_MeshRefiner(mesh, geometry).Refine();

  ASSERT_EQ(mesh.nodes->Count(), 27);
  ASSERT_EQ(mesh.solids->Count(), 8);
  EXPECT_EQ(mesh.nodes->searchTree, nullptr);  // the pass's own tree is gone
  EXPECT_EQ(mesh.nodes->max, 27);              // no candidate was dropped
  double sum = 0.0;
  for (int c = 0; c < 8; ++c) {
    const VX_SolidElement& child = (*mesh.solids)[c];
    EXPECT_EQ(child.id, 2 + c);
    EXPECT_EQ(child.typeIndex, types::hexahedron);
    EXPECT_EQ(child.property, 7);
    EXPECT_EQ(child.nodeStart, 8 * c);
    const double s[3] = {c & 1 ? 1.0 : -1.0, c & 2 ? 1.0 : -1.0, c & 4 ? 1.0 : -1.0};
    for (int j = 0; j < 8; ++j) {
      const VX_3dPoint expected =
          trilinear(corners, (hexa_corners[j][0] + s[0]) / 2, (hexa_corners[j][1] + s[1]) / 2,
                    (hexa_corners[j][2] + s[2]) / 2);
      expect_near(position(mesh, mesh.solids->nodeList[8 * c + j]), expected, "child node");
    }
    const double v = volume(mesh, c);
    EXPECT_GT(v, 0.0);
    sum += v;
  }
  EXPECT_NEAR(sum, parent, 1e-12 * parent);
  expect_exact_range(*mesh.solids);
  EXPECT_EQ(mesh.elementIdRange.min, 2);
  EXPECT_EQ(mesh.elementIdRange.max, 9);
  EXPECT_EQ(mesh.solids->centres, nullptr);
}

// Shared edge midpoints and face centres are made once, also with a tolerance of 0 and
// coordinates that are not round numbers: every element computes the same bits.
TEST_F(MeshRefinerTest, BoxSharesItsNewNodesWithAnyTolerance) {
  for (double tolerance : {1e-4, 0.0}) {
    SCOPED_TRACE(tolerance);
    set_distance_judge(geometry, tolerance);
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.dx = 0.1;
    box.dy = 0.3;
    box.dz = 0.7;
    box.origin = {0.01, -0.2, 0.3};
    const double boxVolume = 8 * 0.1 * 0.3 * 0.7;

    VX_Mesh once(0);
    box.Fill(&once);
    VX_MeshRefiner(once, geometry).Refine();
    EXPECT_EQ(once.nodes->Count(), 125);
    EXPECT_EQ(once.solids->Count(), 64);
    EXPECT_NEAR(total_volume(once), boxVolume, 1e-12);
    // Kept new nodes take increasing ids; dropped candidates leave gaps.
    for (int i = 28; i < 125; ++i) EXPECT_GT((*once.nodes)[i].id, (*once.nodes)[i - 1].id);
    EXPECT_GT(once.nodes->max, 125);
    EXPECT_EQ(once.GetEdges(), 300);

    // Two passes as the mesh-set check runs them: the caller's tree, rebuilt balanced
    // between passes.
    VX_Mesh twice(0);
    box.Fill(&twice);
    twice.nodes->searchTree = NodeSearchTree::Build(*twice.nodes);
    VX_MeshRefiner(twice, geometry).Refine();
    ASSERT_NE(twice.nodes->searchTree, nullptr);
    EXPECT_EQ(twice.nodes->searchTree->Count(), 125);
    twice.nodes->searchTree = NodeSearchTree::Build(*twice.nodes);
    VX_MeshRefiner(twice, geometry).Refine();
    EXPECT_EQ(twice.nodes->Count(), 729);
    EXPECT_EQ(twice.solids->Count(), 512);
    EXPECT_EQ(twice.nodes->searchTree->Count(), 729);
    EXPECT_NEAR(total_volume(twice), boxVolume, 1e-12);
    for (int i = 0; i < 512; ++i) EXPECT_NEAR(volume(twice, i), boxVolume / 512, 1e-14);
    expect_exact_range(*twice.solids);
  }
}

// A quadrilateral on the boundary face and a line on an edge of a hexahedron find the
// hexahedron's new nodes again and add none; children take ids above the mesh's element
// range; a point element keeps its id and node.
TEST_F(MeshRefinerTest, FacetsAndLinesOnASolidReuseItsNodes) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.Fill(&mesh);
  // Box nodes: index = i + 2j + 4k for the corner (i, j, k).
  add_element(*mesh.facets, 20, types::quadrilateral, {0, 2, 3, 1});
  add_element(*mesh.lines, 30, line_code, {0, 1});
  add_element(*mesh.points, 50, 101, {3});
  mesh.UpdateElementIdRange();

  VX_MeshRefiner(mesh, geometry).Refine();

  EXPECT_EQ(mesh.nodes->Count(), 27);
  ASSERT_EQ(mesh.lines->Count(), 2);
  const VX_3dPoint line_nodes[2][2] = {{{0, 0, 0}, {0.5, 0, 0}}, {{0.5, 0, 0}, {1, 0, 0}}};
  for (int c = 0; c < 2; ++c) {
    const VX_LineElement& line = (*mesh.lines)[c];
    EXPECT_EQ(line.id, 51 + c);
    EXPECT_EQ(line.typeCode, line_code);
    EXPECT_EQ(line.property, 7);
    for (int j = 0; j < 2; ++j) {
      expect_near(position(mesh, mesh.lines->nodeList[line.nodeStart + j]), line_nodes[c][j],
                  "line node");
    }
  }
  // The facet's corners 1..4 are (0,0), (0,1), (1,1), (1,0): child c is quadrant c of
  // its reference square.
  ASSERT_EQ(mesh.facets->Count(), 4);
  const double quad_corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int c = 0; c < 4; ++c) {
    const VX_FacetElement& facet = (*mesh.facets)[c];
    EXPECT_EQ(facet.id, 53 + c);
    EXPECT_EQ(facet.typeIndex, types::quadrilateral);
    const double s[2] = {c & 1 ? 1.0 : -1.0, c & 2 ? 1.0 : -1.0};
    for (int j = 0; j < 4; ++j) {
      const double a = ((quad_corners[j][0] + s[0]) / 2 + 1) / 2;  // along corner 1 -> 2
      const double b = ((quad_corners[j][1] + s[1]) / 2 + 1) / 2;  // along corner 1 -> 4
      expect_near(position(mesh, mesh.facets->nodeList[facet.nodeStart + j]), {b, a, 0.0},
                  "facet node");
    }
  }
  ASSERT_EQ(mesh.points->Count(), 1);
  EXPECT_EQ((*mesh.points)[0].id, 50);
  EXPECT_EQ(mesh.points->nodeList[0], 3);
  expect_exact_range(*mesh.lines);
  expect_exact_range(*mesh.facets);
  EXPECT_EQ(mesh.elementIdRange.min, 2);
  EXPECT_EQ(mesh.elementIdRange.max, 56);
  EXPECT_TRUE(mesh.CheckElementIdRanges());
}

// Two passes with the ids shifted before and between them, as the mesh set shifts a
// domain's ids: every cell names the element of the file it lies in, and its line, and
// says that it is a cell; the file's elements themselves are no cells.
TEST_F(MeshRefinerTest, CellsNameTheFileElementTheyComeFrom) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 2;
  box.Fill(&mesh);
  box.AddFacetsAtX(&mesh, 0, 7, 20);
  mesh.UpdateElementIdRange();
  mesh.places.Set("pre_geom", {{1, 11}, {2, 12}}, {{20, 30}});
  mesh.ShiftElementIds(100);
  EXPECT_FALSE(mesh.places.IsCell(101));
  EXPECT_EQ(mesh.places.Entered(102), " Solid element 2 is entered at line 12 of mesh file pre_geom.\n");

  VX_MeshRefiner(mesh, geometry).Refine();
  mesh.ShiftElementIds(1000);
  VX_MeshRefiner(mesh, geometry).Refine();

  ASSERT_EQ(mesh.solids->Count(), 128);
  int ofFirst = 0;
  for (int e = 0; e < mesh.solids->Count(); ++e) {
    const int id = (*mesh.solids)[e].id;
    // Solid 1 spans x in (0, 1), solid 2 x in (1, 2).
    double x = 0.0;
    for (int k = 0; k < 8; ++k) x += position(mesh, mesh.solids->nodeList[(*mesh.solids)[e].nodeStart + k]).x / 8;
    const int file = x < 1.0 ? 1 : 2;
    ofFirst += file == 1;
    EXPECT_EQ(mesh.places.FileElementId(id), file) << id;
    EXPECT_TRUE(mesh.places.IsCell(id));
    EXPECT_EQ(mesh.places.Entered(id),
              " Solid element " + std::to_string(file) + " is entered at line " +
                  std::to_string(10 + file) +
                  " of mesh file pre_geom; the element met is a cell that REFINE made of it.\n");
  }
  EXPECT_EQ(ofFirst, 64);
  ASSERT_EQ(mesh.facets->Count(), 16);
  for (int f = 0; f < mesh.facets->Count(); ++f) {
    EXPECT_EQ(mesh.places.FileElementId((*mesh.facets)[f].id, true), 20);
    EXPECT_EQ(mesh.places.Of((*mesh.facets)[f].id, true), "line 30 of mesh file pre_geom");
  }
  // Without a file (a generated mesh) the cell is still named by its element.
  mesh.places.file.clear();
  const int cell = (*mesh.solids)[0].id;
  EXPECT_EQ(mesh.places.Entered(cell),
            " The element met is a cell that REFINE made of Solid element " +
                std::to_string(mesh.places.FileElementId(cell)) + ".\n");
}

// A sheared prism: 9 edge midpoints and 3 quadrilateral-face centres, 8 children of
// equal volume; a triangle on its lower face adds no node.
TEST_F(MeshRefinerTest, PrismSplitsIntoEightEqualPrisms) {
  for (double tolerance : {1e-4, 0.0}) {
    SCOPED_TRACE(tolerance);
    set_distance_judge(geometry, tolerance);
    VX_Mesh mesh(0);
    add_nodes(mesh, {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
                     {0.2, 0.1, 2.0}, {1.2, 0.1, 2.0}, {0.2, 1.1, 2.0}});
    add_element(*mesh.solids, 1, types::prism, {0, 1, 2, 3, 4, 5});
    add_element(*mesh.facets, 2, types::triangle, {0, 2, 1});
    mesh.UpdateElementIdRange();
    const double parent = volume(mesh, 0);
    ASSERT_NEAR(parent, 1.0, 1e-12);

    VX_MeshRefiner(mesh, geometry).Refine();

    EXPECT_EQ(mesh.nodes->Count(), 18);
    ASSERT_EQ(mesh.solids->Count(), 8);
    for (int c = 0; c < 8; ++c) EXPECT_NEAR(volume(mesh, c), parent / 8, 1e-12) << c;
    ASSERT_EQ(mesh.facets->Count(), 4);
    // Triangle children: corners 1, 2, 3 with the midpoints towards the next and the
    // previous corner, then the middle triangle.
    const VX_3dPoint expected[4][3] = {{{0, 0, 0}, {0, 0.5, 0}, {0.5, 0, 0}},
                                       {{0, 1, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}},
                                       {{1, 0, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}},
                                       {{0, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0, 0}}};
    for (int c = 0; c < 4; ++c) {
      for (int j = 0; j < 3; ++j) {
        expect_near(position(mesh, mesh.facets->nodeList[3 * c + j]), expected[c][j],
                    "triangle node");
      }
    }
  }
}

// A ring cell between r = 1 and r = 2 over 30 degrees, the wedge between it and the z
// axis, and a facet on the cylinder r = 2. For curved cells (METRIC_MOD 1) the new nodes
// of the arcs lie on the arcs, the radial midpoint of the ring cell at the radius
// sqrt((1 + 4) / 2) of its (r^2 / 2, theta, z) map, and the new nodes of the wedge's
// edges from the axis at the Cartesian midpoints; the wedge, the ring cell and the facet
// still share every node they share (the same count as without curved cells). Without
// curved cells the arc midpoints lie on the chords.
TEST_F(MeshRefinerTest, CurvedCellsSplitOnTheirArcs) {
  const double t = 30.0 * 3.14159265358979323846 / 180.0;
  int counts[2] = {0, 0};
  for (const bool curved : {false, true}) {
    SCOPED_TRACE(curved);
    VX_Mesh mesh(0);
    for (int k = 0; k < 2; ++k) {
      add_nodes(mesh, {{0, 0, 1.0 * k}, {1, 0, 1.0 * k}, {std::cos(t), std::sin(t), 1.0 * k},
                       {2, 0, 1.0 * k}, {2 * std::cos(t), 2 * std::sin(t), 1.0 * k}});
    }
    add_element(*mesh.solids, 1, types::prism, {0, 1, 2, 5, 6, 7});
    add_element(*mesh.solids, 2, types::hexahedron, {1, 3, 4, 2, 6, 8, 9, 7});
    add_element(*mesh.facets, 3, types::quadrilateral, {3, 4, 9, 8});
    mesh.UpdateElementIdRange();
    VX_MeshRefiner(mesh, geometry, curved).Refine();
    counts[curved] = mesh.nodes->Count();
    for (int i = 10; i < mesh.nodes->Count(); ++i) {
      const VX_3dPoint p = position(mesh, i);
      for (int j = 0; j < i; ++j) {
        const VX_3dPoint q = position(mesh, j);
        EXPECT_GT(std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z), 1e-9);
      }
    }
    const auto has_node = [&](double x, double y, double z) {
      for (int i = 10; i < mesh.nodes->Count(); ++i) {
        const VX_3dPoint p = position(mesh, i);
        if (std::fabs(p.x - x) + std::fabs(p.y - y) + std::fabs(p.z - z) < 1e-12) return true;
      }
      return false;
    };
    const double arc = curved ? 1.0 : std::cos(t / 2);  // of the arc midpoints, per radius
    EXPECT_TRUE(has_node(2 * arc * std::cos(t / 2), 2 * arc * std::sin(t / 2), 0.0));
    EXPECT_TRUE(has_node(arc * std::cos(t / 2), arc * std::sin(t / 2), 0.5));
    EXPECT_TRUE(has_node(curved ? std::sqrt(2.5) : 1.5, 0.0, 1.0));
    EXPECT_TRUE(has_node(0.5, 0.0, 0.0));
    EXPECT_TRUE(has_node(0.5 * std::cos(t), 0.5 * std::sin(t), 1.0));
  }
  EXPECT_EQ(counts[1], counts[0]);
}

TEST_F(MeshRefinerTest, EmptyMeshStaysEmpty) {
  VX_Mesh mesh(0);
  VX_MeshRefiner(mesh, geometry).Refine();
  EXPECT_EQ(mesh.nodes->Count(), 0);
  EXPECT_EQ(mesh.solids->Count(), 0);
  EXPECT_TRUE(mesh.elementIdRange.IsEmpty());
}

// What a pass cannot refine stops the job with a message that says why.
TEST_F(MeshRefinerTest, UnrefinableMeshesStop) {
  {
    VX_Mesh mesh(0);
    add_nodes(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    add_element(*mesh.solids, 4, types::tetrahedron, {0, 1, 2, 3});
    EXPECT_STOP(VX_MeshRefiner(mesh, geometry).Refine(), 1,
                "Solid element type TETRA_N4E6 \\(type index 2\\) of Solid Element\\(4\\) "
                "cannot be refined");
  }
  {
    VX_Mesh mesh(0);
    vxtest::BoxMesh().Fill(&mesh);
    add_element(*mesh.facets, 9, types::quadrilateral8, {0, 2, 3, 1, 0, 0, 0, 0});
    EXPECT_STOP(VX_MeshRefiner(mesh, geometry).Refine(), 1,
                "Facet element type QUAD_N8E4 .* of Facet Element\\(9\\) cannot be refined");
  }
  {
    // Two nodes near the midpoint of the edge from (0,0,0) to (1,0,0), both within the
    // tolerance of it.
    VX_Mesh mesh(0);
    vxtest::BoxMesh().Fill(&mesh);
    add_nodes(mesh, {{0.5 - 3e-5, 0, 0}, {0.5 + 3e-5, 0, 0}});
    EXPECT_STOP(
        VX_MeshRefiner(mesh, geometry).Refine(), 1,
        "Node\\((9|10)\\) at .* and Node\\((9|10)\\) at .* both lie within .*DISTANCE_JUDGE");
  }
  {
    VX_Mesh mesh(0);
    add_nodes(mesh, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    add_element(*mesh.lines, 3, line_code, {1, 1});
    EXPECT_STOP(VX_MeshRefiner(mesh, geometry).Refine(), 1,
                "Line Element\\(3\\) joins Node\\(2\\) to itself");
  }
}

}  // namespace
