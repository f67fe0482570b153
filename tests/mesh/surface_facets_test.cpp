#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "mesh/FacetTestSupport.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"

namespace {

namespace types = vxtest::types;
using vxtest::box_mesh;
using vxtest::BoxCells;
using vxtest::CheckCapture;

// The surface-facet builds of these tests run without gap materials.
constexpr bool gap_surfaces = false;

VX_IncidentFacetElement key_of(std::vector<int> corners) {
  VX_IncidentFacetElement face;
  face.cornerCount = static_cast<int>(corners.size());
  for (size_t m = 0; m < corners.size(); ++m) face.corners[m] = corners[m];
  return face;
}

TEST(FacetKeys, CanonicalCornersAndSide) {
  struct Case {
    std::vector<int> outward;
    std::vector<int> key;
    bool reversed;  // the solid goes on the upper side
  };
  const Case cases[] = {
      {{2, 4, 6}, {2, 4, 6}, false},
      {{2, 6, 4}, {2, 4, 6}, true},  // the neighbour's view of the same face
      {{4, 6, 2}, {2, 4, 6}, false},
      {{6, 2, 4}, {2, 4, 6}, false},
      {{7, 3, 9, 5}, {3, 7, 5, 9}, true},
      {{3, 7, 5, 9}, {3, 7, 5, 9}, false},
      {{5, 9, 3, 7}, {3, 7, 5, 9}, false},
      {{9, 5, 7, 3}, {3, 7, 5, 9}, true},
  };
  for (const Case& c : cases) {
    int key[4] = {};
    const bool reversed =
        canonical_facet_corners(c.outward.data(), static_cast<int>(c.outward.size()), key);
    EXPECT_EQ(std::vector<int>(key, key + c.key.size()), c.key) << c.outward[0];
    EXPECT_EQ(reversed, c.reversed) << c.outward[0];
  }
}

TEST(FacetKeys, CompareOrdersByCountThenFirstSecondAndLastCorner) {
  struct Case {
    std::vector<int> a, b;
    int expected;
  };
  const Case cases[] = {
      {{2, 4, 6}, {2, 4, 6}, 0},         {{2, 4, 6}, {1, 7, 8, 9}, -1},  // triangles before
                                                                         // quadrilaterals
      {{1, 4, 6}, {2, 3, 4}, -1},        {{2, 4, 6}, {2, 5, 3}, -1},    {{2, 4, 7}, {2, 4, 6}, 1},
      {{3, 7, 5, 9}, {3, 7, 8, 9}, 0},  // the opposite corner is not compared
      {{3, 7, 5, 9}, {3, 7, 5, 10}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_facet_keys(key_of(c.a), key_of(c.b)), c.expected);
    EXPECT_EQ(compare_facet_keys(key_of(c.b), key_of(c.a)), -c.expected);
  }
}

struct Counts {
  int all, distinct, boundary;
};

// Builds the surface facets and returns the three counts (from the "check" lines'
// sources: the collection, the merge and the kept list).
Counts build(VX_Mesh& mesh) {
  const int all = mesh.CollectSolidFaces();
  const int distinct = MergeIncidentFacets(mesh);
  JoinSplitQuadrilaterals(mesh);
  mesh.MatchFacetElements();
  mesh.perKindFacets->count = distinct;
  const int boundary = mesh.KeepOneSidedSurfaceFacets();
  return {all, distinct, boundary};
}

void expect_sorted(const VX_FacetElementArray& list) {
  for (int i = 1; i < list.Count(); ++i) {
    EXPECT_LT(compare_facet_keys(list[i - 1], list[i]), 0) << "record " << i;
  }
}

TEST(SurfaceFacets, CountsOfBoxes) {
  struct Case {
    int nx, ny, nz;
    BoxCells cells;
    Counts expected;
  };
  const Case cases[] = {
      {1, 1, 1, BoxCells::Hexahedra, {6, 6, 6}},
      {2, 1, 1, BoxCells::Hexahedra, {12, 11, 10}},
      {2, 2, 2, BoxCells::Hexahedra, {48, 36, 24}},
      // 48 tetrahedra: 192 faces, 48 boundary triangles, (192 + 48) / 2 distinct.
      {2, 2, 2, BoxCells::Tetrahedra, {192, 120, 48}},
      // 16 prisms: 80 faces; 8 + 8 triangles below and above, 16 quadrilaterals on the sides.
      {2, 2, 2, BoxCells::Prisms, {80, 56, 32}},
  };
  for (const Case& c : cases) {
    auto mesh = box_mesh(c.nx, c.ny, c.nz, c.cells);
    const Counts got = build(*mesh);
    EXPECT_EQ(got.all, c.expected.all);
    EXPECT_EQ(got.distinct, c.expected.distinct);
    EXPECT_EQ(got.boundary, c.expected.boundary);
    EXPECT_EQ(mesh->perKindFacets->count, c.expected.distinct);
    const VX_FacetElementArray& list = *mesh->surfaceFacets;
    EXPECT_EQ(list.Capacity(), list.Count());
    expect_sorted(list);
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_NE(list[i].lowerSolid == -1, list[i].upperSolid == -1);
      EXPECT_EQ(list[i].facet, -1);
    }
  }
}

VX_3dPoint position(const VX_Mesh& mesh, int node) {
  const VX_Node& n = (*mesh.nodes)[node];
  return {n.x, n.y, n.z};
}

// The geometric meaning of the sides: the canonical corners (first, second, last) run
// counter-clockwise seen from outside of the lower solid. So the normal of a boundary
// face points away from the centre of its solid when the solid is the lower side and
// towards it when it is the upper side; on an interior face it points from the lower
// solid into the upper one.
TEST(SurfaceFacets, SidesFollowTheOutwardNormal) {
  for (BoxCells cells : {BoxCells::Hexahedra, BoxCells::Prisms, BoxCells::Tetrahedra}) {
    auto mesh = box_mesh(2, 2, 1, cells);
    mesh->CollectSolidFaces();
    MergeIncidentFacets(*mesh);
    const VX_SolidElementArray& solids = *mesh->solids;
    auto centre = [&](int s) {
      const VX_SolidTypeSizes& type = element_type_table.Solid(solids[s].typeIndex);
      VX_3dPoint c = {0, 0, 0};
      for (int m = 0; m < type.nodes; ++m) {
        const VX_3dPoint p = position(*mesh, solids.nodeList[solids[s].nodeStart + m]);
        c.x += p.x / type.nodes, c.y += p.y / type.nodes, c.z += p.z / type.nodes;
      }
      return c;
    };
    const VX_FacetElementArray& list = *mesh->surfaceFacets;
    int interior = 0;
    for (int i = 0; i < list.Count(); ++i) {
      const VX_IncidentFacetElement& f = list[i];
      const VX_3dPoint a = position(*mesh, f.corners[0]);
      const VX_3dPoint b = position(*mesh, f.corners[1]);
      const VX_3dPoint c = position(*mesh, f.corners[f.cornerCount - 1]);
      const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
      const double v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
      auto side = [&](int s) {
        const VX_3dPoint m = centre(s);
        return n[0] * (m.x - a.x) + n[1] * (m.y - a.y) + n[2] * (m.z - a.z);
      };
      if (f.lowerSolid >= 0) {
        EXPECT_LT(side(f.lowerSolid), 0.0) << "face " << i;
      }
      if (f.upperSolid >= 0) {
        EXPECT_GT(side(f.upperSolid), 0.0) << "face " << i;
      }
      interior += f.lowerSolid >= 0 && f.upperSolid >= 0;
    }
    EXPECT_GT(interior, 0);
  }
}

TEST(SurfaceFacets, BuildWritesTheThreeCountLinesInCodePage932) {
  CheckCapture check;
  auto mesh = box_mesh(2, 2, 2);
  mesh->BuildSurfaceFacets(gap_surfaces, VX_GeometrySettings{});
  EXPECT_EQ(mesh->surfaceFacets->Count(), 24);
  EXPECT_EQ(mesh->perKindFacets->count, 36);
  EXPECT_EQ(check.Text(), vxtest::to_cp932(" 領域(0) 要素の全ての面の数             = 48\n"
                                           " 領域(0) 重複を除いた面の数             = 36\n"
                                           " 領域(0) 境界上の面の数                 = 24\n"));
}

TEST(SurfaceFacets, ExcludedSolidsGiveNoFaces) {
  struct Case {
    uint8_t flags;
    int records;
  };
  // Only the value 1 of the two-bit field at bits 4-5 excludes a solid.
  const Case cases[] = {{0x00, 12}, {0x10, 6}, {0x20, 12}, {0x30, 12}, {0x1F, 6}};
  for (const Case& c : cases) {
    auto mesh = box_mesh(2, 1, 1);
    (*mesh->solids)[1].flags = c.flags;
    EXPECT_EQ(mesh->CollectSolidFaces(), c.records) << int(c.flags);
  }
}

// Faces that do not pair, one solid on each side, would stay surface facets inside the
// model, where the far boundary fixes them: the merge stops naming the face and the
// solids instead.
TEST(SurfaceFacets, FacesThatDoNotPairStopNamingTheSolids) {
  struct Case {
    const char* what;
    int nx;
    void (*spoil)(VX_Mesh& mesh);
    const char* message;
  };
  const Case cases[] = {
      {"a hexahedron entered twice", 1,
       [](VX_Mesh& mesh) {
         VX_SolidElementArray& solids = *mesh.solids;
         const std::vector<int> nodes(solids.nodeList.Array(), solids.nodeList.Array() + 8);
         int* copy = solids.Append(99, solids[0].typeIndex, 1, 8);
         for (int m = 0; m < 8; ++m) copy[m] = nodes[static_cast<size_t>(m)];
       },
       "^\\*\\* Error:MESH-6 \\*\\* Solid elements 1 and 99 of Mesh 0 lie on the same side of "
       "the face with nodes( [0-9]+){4}: an element entered twice, or elements that overlap\\.\n$"},
      {"an inverted neighbour", 2,
       [](VX_Mesh& mesh) {
         int* list = mesh.solids->nodeList.Array() + (*mesh.solids)[1].nodeStart;
         for (int k = 0; k < 4; ++k) std::swap(list[k], list[k + 4]);
       },
       "Solid elements 1 and 2 of Mesh 0 lie on the same side of the face with nodes 2 5 11 8:"},
      {"a face of three solids", 2,
       [](VX_Mesh& mesh) {
         // A third hexahedron on the face between the two, over new nodes elsewhere.
         VX_SolidElementArray& solids = *mesh.solids;
         std::vector<int> nodes(solids.nodeList.Array() + solids[1].nodeStart,
                                solids.nodeList.Array() + solids[1].nodeStart + 8);
         for (int m : {1, 2, 5, 6}) {
           VX_Node node = (*mesh.nodes)[nodes[static_cast<size_t>(m)]];
           node.id += 100;
           node.y += 5.0;
           nodes[static_cast<size_t>(m)] = mesh.nodes->Count();
           mesh.nodes->Append(node);
         }
         int* third = solids.Append(99, solids[1].typeIndex, 1, 8);
         for (int m = 0; m < 8; ++m) third[m] = nodes[static_cast<size_t>(m)];
       },
       "^\\*\\* Error:MESH-6 \\*\\* The face with nodes 2 5 11 8 of Mesh 0 belongs to more than "
       "two solid elements: 1, 2 and 99\\.\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckCapture check;
    auto mesh = box_mesh(c.nx, 1, 1);
    c.spoil(*mesh);
    mesh->CollectSolidFaces();
    EXPECT_STOP(MergeIncidentFacets(*mesh), 6, c.message);
    // The build of a run collects the distinct faces in one step and stops alike.
    auto built = box_mesh(c.nx, 1, 1);
    c.spoil(*built);
    EXPECT_STOP(built->BuildSurfaceFacets(gap_surfaces, VX_GeometrySettings{}), 6, c.message);
  }
}

// The build in one step against the collection of every solid face followed by the
// merge, record for record, on meshes that mix triangles and quadrilaterals, hold
// excluded solids, and, with the node indices shuffled, put far more than a few faces
// on one lowest corner.
TEST(SurfaceFacets, OneStepBuildGivesTheRecordsOfCollectThenMerge) {
  vxtest::record_element_types();
  auto hybrid = [] {
    VX_Division d;
    d.ELEMENT_TYPE = 0;
    d.HYBRID = true;
    for (VX_Division::Axis* axis : {&d.x, &d.y, &d.z}) {
      axis->airLower = 0.0;
      axis->matLower = 1.0;
      axis->matUpper = 2.0;
      axis->airUpper = 3.0;
      axis->lowerAir.count = 1;
      axis->material.count = 1;
      axis->upperAir.count = 2;
      for (VX_Division::Interval* i : {&axis->lowerAir, &axis->material, &axis->upperAir})
        d.ReadRatios(*i, nullptr);
    }
    auto mesh = std::make_unique<VX_Mesh>(0);
    d.Generate({0.0, 0.0, 0.0}, *mesh, 0, 0, 0);
    return mesh;
  };
  auto shuffled = [](std::unique_ptr<VX_Mesh> mesh) {
    std::vector<int> label(static_cast<size_t>(mesh->nodes->Count()));
    for (size_t k = 0; k < label.size(); ++k) label[k] = static_cast<int>(k);
    std::shuffle(label.begin(), label.end(), std::mt19937(7));
    int* nodes = mesh->solids->nodeList.Array();
    for (int j = 0; j < mesh->solids->nodeList.Count(); ++j)
      nodes[j] = label[static_cast<size_t>(nodes[j])];
    return mesh;
  };
  // The node indices spread over a node array four times as long: nodes below and
  // above all solids stay unused.
  auto spread = [](std::unique_ptr<VX_Mesh> mesh) {
    const int count = mesh->nodes->Count();
    for (int k = 0; k < 3 * count; ++k) mesh->nodes->AppendNew().id = 100000 + k;
    int* nodes = mesh->solids->nodeList.Array();
    for (int j = 0; j < mesh->solids->nodeList.Count(); ++j) nodes[j] = 4 * nodes[j] + 2;
    return mesh;
  };
  auto excluded = [](std::unique_ptr<VX_Mesh> mesh) {
    for (int i = 0; i < mesh->solids->Count(); i += 3) (*mesh->solids)[i].flags = 0x10;
    return mesh;
  };
  // A facet element on three corners of the first tetrahedron: a face of the mesh,
  // so the faces inside the mesh are kept until the facets are matched.
  auto withFacet = [](std::unique_ptr<VX_Mesh> mesh) {
    const int* corners = mesh->solids->nodeList.Array() + (*mesh->solids)[0].nodeStart;
    std::copy(corners, corners + 3, mesh->facets->Append(900, types::triangle, 1, 3));
    return mesh;
  };
  struct Case {
    const char* what;
    std::function<std::unique_ptr<VX_Mesh>()> make;
  };
  const Case cases[] = {
      {"hybrid division", hybrid},
      {"hybrid division with a facet element", [&] { return withFacet(hybrid()); }},
      {"hybrid division, shuffled", [&] { return shuffled(hybrid()); }},
      {"tetrahedra, shuffled", [&] { return shuffled(box_mesh(3, 3, 2, BoxCells::Tetrahedra)); }},
      {"hybrid division, spread over unused nodes", [&] { return spread(hybrid()); }},
      {"prisms 4 x 1 x 2, spread, shuffled",
       [&] { return shuffled(spread(box_mesh(4, 1, 2, BoxCells::Prisms))); }},
      {"prisms, shuffled, excluded solids",
       [&] { return excluded(shuffled(box_mesh(3, 2, 2, BoxCells::Prisms))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reference = c.make();
    reference->CollectSolidFaces();
    MergeIncidentFacets(*reference);
    JoinSplitQuadrilaterals(*reference);
    reference->MatchFacetElements();
    reference->KeepOneSidedSurfaceFacets();
    auto mesh = c.make();
    mesh->MakeSurfaceFacets();
    const VX_FacetElementArray& want = *reference->surfaceFacets;
    const VX_FacetElementArray& got = *mesh->surfaceFacets;
    ASSERT_GT(want.Count(), 0);
    ASSERT_EQ(got.Count(), want.Count());
    EXPECT_EQ(got.Capacity(), got.Count());
    for (int i = 0; i < want.Count(); ++i) {
      EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(VX_IncidentFacetElement)), 0)
          << "record " << i;
    }
  }
}

// A hybrid box: hexahedra in the material block, six tetrahedra in every air cell. A
// quadrilateral face of a hexahedron meets the two triangles of a split air cell; the
// three records are one face inside the mesh, not three boundary facets (which the far
// boundary would take and fix, cutting the block off from the air). Only the faces on
// the outer planes of the box stay, covering them exactly once.
TEST(SurfaceFacets, HexahedraMeetingSplitCellsLeaveOnlyTheOuterFaces) {
  vxtest::record_element_types();
  struct Case {
    const char* what;
    int zLowerAir;  // 0: the block touches the plane z = 0
    int boundary;   // surface facets left
    int joined;     // quadrilaterals joined to their triangles
  };
  const Case cases[] = {
      // 6 planes of 3 x 3 air cells, two triangles each.
      {"block inside", 1, 6 * 9 * 2, 6},
      // The bottom plane keeps the block's quadrilateral: 1 + 8 * 2 + 18 + 4 * 6 * 2.
      {"block on the bottom plane", 0, 83, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VX_Division d;
    d.ELEMENT_TYPE = 0;
    d.HYBRID = true;
    for (auto [axis, low] : {std::pair{&d.x, 1}, {&d.y, 1}, {&d.z, c.zLowerAir}}) {
      axis->airLower = 0.0;
      axis->matLower = low;
      axis->matUpper = low + 1.0;
      axis->airUpper = low + 2.0;
      axis->lowerAir.count = low;
      axis->material.count = 1;
      axis->upperAir.count = 1;
      for (VX_Division::Interval* i : {&axis->lowerAir, &axis->material, &axis->upperAir})
        d.ReadRatios(*i, nullptr);
    }
    VX_Mesh mesh(0);
    d.Generate({0.0, 0.0, 0.0}, mesh, 0, 0, 0);
    mesh.CollectSolidFaces();
    MergeIncidentFacets(mesh);
    EXPECT_EQ(JoinSplitQuadrilaterals(mesh), c.joined);
    mesh.MatchFacetElements();
    const int joinedQuads = [&] {
      int n = 0;
      const VX_FacetElementArray& list = *mesh.surfaceFacets;
      for (int i = 0; i < list.Count(); ++i) {
        const VX_IncidentFacetElement& f = list[i];
        if (f.cornerCount != 4 || f.lowerSolid == -1 || f.upperSolid == -1) continue;
        // One side is the hexahedron, the other a tetrahedron.
        const int a = (*mesh.solids)[f.lowerSolid].typeIndex;
        const int b = (*mesh.solids)[f.upperSolid].typeIndex;
        EXPECT_EQ(std::min(a, b), types::hexahedron);
        EXPECT_EQ(std::max(a, b), types::tetrahedron);
        ++n;
      }
      return n;
    }();
    EXPECT_EQ(joinedQuads, c.joined);
    EXPECT_EQ(mesh.KeepOneSidedSurfaceFacets(), c.boundary);

    const double size[3] = {3.0, 3.0, 2.0 + c.zLowerAir};
    double area = 0.0;
    const VX_FacetElementArray& list = *mesh.surfaceFacets;
    for (int i = 0; i < list.Count(); ++i) {
      const VX_IncidentFacetElement& f = list[i];
      // Every corner lies on one plane of the box that all corners share.
      bool onPlane = false;
      for (int axis = 0; axis < 3; ++axis) {
        for (double plane : {0.0, size[axis]}) {
          bool all = true;
          for (int m = 0; m < f.cornerCount; ++m) {
            const VX_3dPoint p = position(mesh, f.corners[m]);
            all = all && (axis == 0 ? p.x : axis == 1 ? p.y : p.z) == plane;
          }
          onPlane = onPlane || all;
        }
      }
      EXPECT_TRUE(onPlane) << "surface facet " << i << " lies inside the box";
      // Half the cross product of the diagonals (of the two sides of a triangle).
      const VX_3dPoint p0 = position(mesh, f.corners[0]);
      const VX_3dPoint p1 = position(mesh, f.corners[1]);
      const VX_3dPoint p2 = position(mesh, f.corners[2]);
      const VX_3dPoint p3 = position(mesh, f.corners[f.cornerCount - 1]);
      const double u[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
      const double v[3] = {f.cornerCount == 4 ? p3.x - p1.x : p1.x - p0.x,
                           f.cornerCount == 4 ? p3.y - p1.y : p1.y - p0.y,
                           f.cornerCount == 4 ? p3.z - p1.z : p1.z - p0.z};
      area += 0.5 * std::sqrt(std::pow(u[1] * v[2] - u[2] * v[1], 2) +
                              std::pow(u[2] * v[0] - u[0] * v[2], 2) +
                              std::pow(u[0] * v[1] - u[1] * v[0], 2));
    }
    EXPECT_NEAR(area, 2.0 * (size[0] * size[1] + size[1] * size[2] + size[2] * size[0]), 1e-12);
  }
}

// A quadrilateral facet element on the given node indices.
void add_quad_facet(VX_Mesh& mesh, int id, std::array<int, 4> nodes) {
  int* list = mesh.facets->Append(id, types::quadrilateral, 1, 4);
  for (int m = 0; m < 4; ++m) list[m] = nodes[static_cast<size_t>(m)];
}

const VX_IncidentFacetElement* find_face(const VX_FacetElementArray& list,
                                         std::vector<int> corners) {
  int key[4];
  canonical_facet_corners(corners.data(), static_cast<int>(corners.size()), key);
  for (int i = 0; i < list.Count(); ++i) {
    if (std::vector<int>(list[i].corners, list[i].corners + list[i].cornerCount) ==
        std::vector<int>(key, key + corners.size())) {
      return &list[i];
    }
  }
  return nullptr;
}

TEST(SurfaceFacets, FacetElementsAreMatchedAndSetTheLowerSide) {
  CheckCapture check;
  auto mesh = box_mesh(2, 1, 1);  // node index = id - 1; x fastest, 3 x 2 x 2 nodes
  // The bottom face of solid 0, in its outward order (seen from below) and reversed.
  add_quad_facet(*mesh, 501, {0, 3, 4, 1});
  add_quad_facet(*mesh, 502, {1, 2, 5, 4});          // bottom of solid 1, inward order
  add_quad_facet(*mesh, 503, {1, 4, 10, 7});         // the shared face x = 1
  add_quad_facet(*mesh, 504, {100, 101, 102, 103});  // on no face
  mesh->CollectSolidFaces();
  MergeIncidentFacets(*mesh);
  EXPECT_EQ(mesh->MatchFacetElements(), 3);
  const VX_FacetElementArray& list = *mesh->surfaceFacets;

  const VX_IncidentFacetElement* bottom0 = find_face(list, {0, 3, 4, 1});
  ASSERT_NE(bottom0, nullptr);
  EXPECT_EQ(bottom0->facet, 0);
  EXPECT_EQ(bottom0->lowerSolid, 0);
  EXPECT_EQ(bottom0->upperSolid, -1);

  const VX_IncidentFacetElement* bottom1 = find_face(list, {1, 2, 5, 4});
  ASSERT_NE(bottom1, nullptr);
  EXPECT_EQ(bottom1->facet, 1);
  EXPECT_EQ(bottom1->lowerSolid, -1);  // swapped: the facet runs against the outward cycle
  EXPECT_EQ(bottom1->upperSolid, 1);

  // On the shared face the lower side is the solid whose outward cycle runs like the
  // facet's nodes: (1, 4, 10, 7) turns about +x, out of solid 0.
  const VX_IncidentFacetElement* shared = find_face(list, {1, 4, 10, 7});
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->facet, 2);
  EXPECT_EQ(shared->lowerSolid, 0);
  EXPECT_EQ(shared->upperSolid, 1);
  EXPECT_NE(check.Text().find(" **** Warning: 1 facet elements of Mesh 0 lie on no face of a "
                              "solid and stay unmatched (first: facet element 504)."),
            std::string::npos)
      << check.Text();
}

TEST(SurfaceFacets, AppendCopiesTheFacetAndMarksItTaken) {
  auto mesh = box_mesh(2, 2, 2);
  build(*mesh);
  VX_FacetElementArray& list = *mesh->surfaceFacets;
  const VX_IncidentFacetElement before = list[5];
  mesh->AddBn0Facet(5);
  mesh->AddFarBoundaryFacet(7);
  mesh->AddPeriodicFacet(9);
  const VX_FacetElementArray& bn0 = *(*mesh->perKindFacets)[FacetKind::Bn0];
  ASSERT_EQ(bn0.Count(), 1);
  EXPECT_EQ(std::memcmp(&bn0[0], &before, sizeof before), 0);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Far]->Count(), 1);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Periodic]->Count(), 1);
  EXPECT_TRUE(list[5].Taken());
  EXPECT_EQ(std::memcmp(list[5].corners, before.corners, sizeof before.corners), 0);
  EXPECT_EQ(list[5].facet, before.facet);
  EXPECT_EQ(list.Count(), 24);  // the list keeps it until the next compaction
  EXPECT_EQ(mesh->DropTakenSurfaceFacets(), 21);
  expect_sorted(list);
}

// The facets whose corners all lie on z = 0, taken as a Bn = 0 plane set would.
void take_bottom(VX_Mesh& mesh) {
  const VX_FacetElementArray& list = *mesh.surfaceFacets;
  for (int i = 0; i < list.Count(); ++i) {
    bool bottom = true;
    for (int m = 0; m < list[i].cornerCount; ++m)
      bottom &= position(mesh, list[i].corners[m]).z == 0.0;
    if (bottom) mesh.AddBn0Facet(i);
  }
  mesh.DropTakenSurfaceFacets();
}

void take_all_far(VX_Mesh& mesh) {
  for (int i = 0; i < mesh.surfaceFacets->Count(); ++i) mesh.AddFarBoundaryFacet(i);
  mesh.DropTakenSurfaceFacets();
}

// A Bn = 0 plane at z = 0 and, unless left out, a far boundary that takes the rest.
class BottomAndFarTakers : public vxtest::FakeMeshPreprocessing {
 public:
  void TakeBn0Facets(VX_Mesh& mesh) override { take_bottom(mesh); }
  void TakeFarBoundaryFacets(VX_Mesh& mesh) override {
    if (far) take_all_far(mesh);
  }
  bool far = true;
};

TEST(AssignBoundaryFacets, EveryOuterFacetTakenLeavesNone) {
  auto mesh = box_mesh(2, 2, 2);
  build(*mesh);
  BottomAndFarTakers takers;
  EXPECT_EQ(AssignBoundaryFacets(*mesh, takers), 0);
  EXPECT_EQ(mesh->surfaceFacets->Count(), 0);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Bn0]->Count(), 4);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Far]->Count(), 20);
  expect_sorted(*(*mesh->perKindFacets)[FacetKind::Far]);
}

TEST(AssignBoundaryFacets, FacetsLeftOverStopTheJob) {
  auto mesh = box_mesh(1, 1, 1);
  build(*mesh);
  BottomAndFarTakers takers;
  takers.far = false;
  // The first face left in key order is y = 0: node indices (0, 1, 5, 4).
  EXPECT_STOP(AssignBoundaryFacets(*mesh, takers), 7,
              "\\*\\* Error:MESH-7 \\*\\* 5 surface facets of Mesh 0 lie on no boundary "
              "condition \\(first: nodes 1 2 6 5\\)");
}

TEST(SurfaceFacets, DeleteBoundaryFacetArraysOnlyOnTheOwnDomain) {
  vxtest::record_element_types();
  VX_MeshSet set(1);
  VX_Mesh& mesh = *set.Mesh(0);
  mesh.perKindFacets->count = 11;
  const int rank = process_rank;
  process_rank = 1;  // a process beyond the single domain changes nothing
  set.DeleteBoundaryFacetArrays();
  process_rank = rank;
  EXPECT_NE((*mesh.perKindFacets)[FacetKind::Bn0], nullptr);
  set.DeleteBoundaryFacetArrays();
  for (int k = 0; k < facet_kind_count; ++k) {
    EXPECT_EQ((*mesh.perKindFacets)[static_cast<FacetKind>(k)], nullptr);
  }
  EXPECT_EQ(mesh.perKindFacets->count, 11);
}

}  // namespace
