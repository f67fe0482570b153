#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Geometry.h"
#include "mesh/FacetTestSupport.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/topo/VX_PeriodicMaps.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "support/BoxMesh.h"
#include "support/MeshRunFakes.h"

namespace {

using vxtest::box_mesh;
using vxtest::BoxCells;
using vxtest::CheckCapture;

// Stand-ins for the periodic boundaries of the boundary conditions.
class Translation : public VX_PeriodicMap {
 public:
  Translation(VX_3dVector shift, int symmetry) : shift(shift) { symmetricity = symmetry; }
  int Kind() const override { return 1; }
  VX_3dPoint Image(const VX_3dPoint& p) const override {
    return {p.x + shift.x, p.y + shift.y, p.z + shift.z};
  }
  VX_3dVector shift;
};

class Rotation : public VX_PeriodicMap {
 public:
  Rotation(double angle, int symmetry) : angle(angle) { symmetricity = symmetry; }
  int Kind() const override { return 2; }
  VX_3dPoint Image(const VX_3dPoint& p) const override {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
  }
  double angle;
};

// Every point of a plane x = const goes to the line (1, y, z): many images coincide.
class Collapse : public VX_PeriodicMap {
 public:
  Collapse() { symmetricity = 0; }
  int Kind() const override { return 1; }
  VX_3dPoint Image(const VX_3dPoint& p) const override { return {1.0, p.y, p.z}; }
};

// A domain mesh as the per-domain set-up has it before the reduction.
std::unique_ptr<VX_Mesh> prepared(std::unique_ptr<VX_Mesh> mesh) {
  mesh->GetEdges();
  mesh->MakeSurfaceFacets();
  return mesh;
}

int node_at(const VX_Mesh& mesh, double x, double y, double z) {
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    const VX_Node& n = (*mesh.nodes)[i];
    if (std::fabs(n.x - x) < 1e-12 && std::fabs(n.y - y) < 1e-12 && std::fabs(n.z - z) < 1e-12)
      return i;
  }
  return -1;
}

int edge_between(const VX_Mesh& mesh, int a, int b) {
  for (int i = 0; i < mesh.edges->Count(); ++i) {
    const VX_EdgeElement& e = (*mesh.edges)[i];
    if ((e.startNode == a && e.endNode == b) || (e.startNode == b && e.endNode == a)) return i;
  }
  return -1;
}

TEST(SurfaceReduction, TranslationalPairInsideTheDomain) {
  auto mesh = prepared(box_mesh(2, 2, 2, BoxCells::Hexahedra, 0.5));  // the unit cube
  Translation shift({1.0, 0.0, 0.0}, 0);
  VX_PeriodicMaps periodic;
  periodic.boundaries = {&shift};
  mesh->periodicList = &periodic;
  CheckCapture check;
  vxtest::FakeMeshPreprocessing no_planes;  // no plane takes a facet
  mesh->ReduceSurfaceFacets(no_planes, VX_GeometrySettings{});
  EXPECT_EQ(check.Text(), vxtest::to_cp932(" 領域内の周期境界上の独立な節点数 = 9\n"
                                           " 領域内の周期境界上の独立な辺数   = 12\n"
                                           " 領域(0) Bn=0を除いた面の数             = 24\n"
                                           " 領域(0) Ht=0を除いた面の数             = 24\n"
                                           " 領域(0) 領域内の周期境界を除いた面の数 = 16\n"));
  EXPECT_EQ(mesh->surfaceFacets->Count(), 16);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Periodic]->Count(), 8);

  const VX_NodeArray& nodes = *mesh->nodes;
  int pairs = 0;
  for (int j = 0; j < nodes.Count(); ++j) {
    const VX_Node& n = nodes[j];
    if (n.x != 0.0) continue;
    // J on x = 0 is independent: its image v on x = 1 depends on it.
    const int v = node_at(*mesh, 1.0, n.y, n.z);
    ASSERT_GE(v, 0);
    EXPECT_TRUE(n.linkFlags & VX_Node::OnPeriodic);
    EXPECT_EQ(n.relationSign, 1);
    EXPECT_EQ(n.state & VX_Node::PeriodicSignMask, 0);  // periodic, not antiperiodic
    EXPECT_EQ(n.relatedNode, &nodes[v]);
    EXPECT_EQ(nodes[v].relationSign, 0);
    EXPECT_EQ(nodes[v].relatedNode, &n);
    EXPECT_EQ(mesh->periodicNodeMap[j], -2 - v);  // the independent side names its image so
    EXPECT_EQ(mesh->periodicNodeMap[v], j);
    ++pairs;
  }
  EXPECT_EQ(pairs, 9);
  for (int i = 0; i < mesh->edges->Count(); ++i) {
    const VX_EdgeElement& e = (*mesh->edges)[i];
    const double x0 = nodes[e.startNode].x, x1 = nodes[e.endNode].x;
    const bool onSide = (x0 == 0.0 && x1 == 0.0) || (x0 == 1.0 && x1 == 1.0);
    EXPECT_EQ((e.flags & VX_EdgeElement::OnPeriodic) != 0, onSide) << i;
    if (!onSide) continue;
    EXPECT_EQ(e.relationSign, x0 == 0.0 ? 1 : 0);
    ASSERT_NE(e.relatedEdge, nullptr);
    EXPECT_EQ(mesh->periodicEdgeMap[i], static_cast<int>(e.relatedEdge - mesh->edges->Array()));
  }
}

TEST(SurfaceReduction, WithoutPeriodicBoundariesOnlyTheCountLines) {
  auto mesh = prepared(box_mesh(1, 1, 1));
  CheckCapture check;
  vxtest::FakeMeshPreprocessing no_planes;  // no plane takes a facet
  mesh->ReduceSurfaceFacets(no_planes, VX_GeometrySettings{});
  EXPECT_EQ(check.Text(), vxtest::to_cp932(" 領域(0) Bn=0を除いた面の数             = 6\n"
                                           " 領域(0) Ht=0を除いた面の数             = 6\n"
                                           " 領域(0) 領域内の周期境界を除いた面の数 = 6\n"));
  EXPECT_EQ(mesh->periodicNodeMap, nullptr);
}

// The pairs as the plain scan finds them: each surface node with the first image in
// list order that coincides with it.
// A slab one cell thick (2 x 2 x 1 cells of 0.5) that repeats along x by its width and
// along z by its thickness: the faces of the two conditions meet along the slab's edges.
// The edges across the thickness join a node to its own image under the second condition
// and lie on no periodic face: the faces y = 0 and y = 1 stay surface facets. Every
// periodic edge leads through its links (where the faces meet, to an image of the other
// condition) to the independent edge at its place modulo the two periods, running the
// same way.
TEST(SurfaceReduction, TwoConditionsWhoseFacesMeetLinkEveryEdgeToOneIndependentEdge) {
  auto mesh = prepared(box_mesh(2, 2, 1, BoxCells::Hexahedra, 0.5));
  Translation across({1.0, 0.0, 0.0}, 0), through({0.0, 0.0, 0.5}, 0);
  VX_PeriodicMaps periodic;
  periodic.boundaries = {&across, &through};
  mesh->periodicList = &periodic;
  CheckCapture check;
  vxtest::FakeMeshPreprocessing no_planes;
  mesh->ReduceSurfaceFacets(no_planes, VX_GeometrySettings{});
  EXPECT_EQ(mesh->surfaceFacets->Count(), 4);
  for (int f = 0; f < mesh->surfaceFacets->Count(); ++f) {
    const VX_Node& corner = (*mesh->nodes)[(*mesh->surfaceFacets)[f].corners[0]];
    const VX_Node& opposite = (*mesh->nodes)[(*mesh->surfaceFacets)[f].corners[2]];
    EXPECT_EQ(corner.y, opposite.y) << f;  // a face y = 0 or y = 1
  }
  const VX_NodeArray& nodes = *mesh->nodes;
  const VX_EdgeElementArray& edges = *mesh->edges;
  const auto middle = [&](const VX_EdgeElement& e) {
    const VX_Node &a = nodes[e.startNode], &b = nodes[e.endNode];
    return VX_3dPoint{0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)};
  };
  const auto direction = [&](const VX_EdgeElement& e) {
    const VX_Node &a = nodes[e.startNode], &b = nodes[e.endNode];
    return VX_3dVector{b.x - a.x, b.y - a.y, b.z - a.z};
  };
  int linked = 0;
  for (int i = 0; i < edges.Count(); ++i) {
    const VX_EdgeElement& e = edges[i];
    const VX_3dVector d = direction(e);
    const VX_3dPoint m = middle(e);
    if (d.z != 0.0 && m.x != 0.0 && m.x != 1.0) {
      EXPECT_FALSE(e.flags & VX_EdgeElement::OnPeriodic) << i;
    }
    if (!(e.flags & VX_EdgeElement::OnPeriodic) || e.relationSign != 0) continue;
    const VX_EdgeElement* root = &e;
    bool against = false;
    for (int hops = 0; root->relationSign == 0 && hops < 4; ++hops) {
      against = against != ((root->state & VX_EdgeElement::PeriodicReversed) != 0);
      root = root->relatedEdge;
    }
    ASSERT_EQ(root->relationSign, 1) << i;
    const VX_3dPoint r = middle(*root);
    EXPECT_NEAR(r.x, std::fmod(m.x, 1.0), 1e-12) << i;
    EXPECT_NEAR(r.y, m.y, 1e-12) << i;
    EXPECT_NEAR(r.z, std::fmod(m.z, 0.5), 1e-12) << i;
    const VX_3dVector dr = direction(*root);
    EXPECT_EQ(against ? -dr.x : dr.x, d.x) << i;
    EXPECT_EQ(against ? -dr.y : dr.y, d.y) << i;
    ++linked;
  }
  // The image edges: the 7 of the face x = 1 and the 12 of the face z = 0.5, the 2 they
  // share counted once.
  EXPECT_EQ(linked, 7 + 12 - 2);
}

std::vector<int> scanned_partners(VX_Mesh& mesh, const VX_PeriodicMap& boundary) {
  VX_SimpleArray<SimpleMesh::Node> surface;
  mesh.CollectSurfaceNodes(surface);
  std::vector<int> partner(static_cast<size_t>(mesh.nodes->Count()), -1);
  for (int i = 0; i < surface.Count(); ++i) {
    const VX_3dPoint p = {surface[i].x, surface[i].y, surface[i].z};
    for (int b = 0; b < surface.Count(); ++b) {
      const VX_3dPoint image = boundary.Image({surface[b].x, surface[b].y, surface[b].z});
      if (compare_points_xyz(&p, &image, VX_GeometrySettings{}) == 0) {
        partner[static_cast<size_t>(surface[i].index)] = surface[b].index;
        break;
      }
    }
  }
  return partner;
}

TEST(SurfaceReduction, TreeMatchingFindsThePairsOfTheScan) {
  Translation shift({1.0, 0.0, 0.0}, 1);
  Collapse collapse;  // several images in one tolerance box: the first one counts
  for (const VX_PeriodicMap* boundary : {static_cast<const VX_PeriodicMap*>(&shift),
                                         static_cast<const VX_PeriodicMap*>(&collapse)}) {
    auto mesh = prepared(box_mesh(2, 2, 2, BoxCells::Tetrahedra, 0.5));
    const std::vector<int> expected = scanned_partners(*mesh, *boundary);
    VX_SimpleArray<SimpleMesh::Node> surface, images;
    mesh->CollectSurfaceNodes(surface);
    const int matched = mesh->MatchPeriodicNodes(*boundary, surface, images, VX_GeometrySettings{});
    int linked = 0;
    for (int v = 0; v < mesh->nodes->Count(); ++v) {
      const VX_Node& n = (*mesh->nodes)[v];
      if (expected[static_cast<size_t>(v)] < 0 || n.relationSign != 0) continue;
      EXPECT_EQ(n.relatedNode, &(*mesh->nodes)[expected[static_cast<size_t>(v)]]) << v;
      ++linked;
    }
    int expectedCount = 0;
    for (int p : expected) expectedCount += p >= 0;
    EXPECT_EQ(matched, expectedCount);
    EXPECT_GT(linked, 0);
  }
}

// A quarter sector about the z axis: the face y = 0 turns by 90 degrees onto x = 0,
// and the nodes and the edge on the axis are their own images.
TEST(SurfaceReduction, RotationAxisNodesAndEdges) {
  struct Case {
    int symmetry;
    bool fixed;  // antiperiodic: the axis is fixed as on a Bn = 0 plane
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    auto mesh = prepared(box_mesh(1, 1, 1));
    Rotation quarter(M_PI / 2, c.symmetry);
    VX_PeriodicMaps periodic;
    periodic.boundaries = {&quarter};
    mesh->periodicList = &periodic;
    CheckCapture check;
    vxtest::FakeMeshPreprocessing no_planes;  // no plane takes a facet
    mesh->ReduceSurfaceFacets(no_planes, VX_GeometrySettings{});
    EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Periodic]->Count(), 2);
    const int axis = node_at(*mesh, 0, 0, 0);
    const int top = node_at(*mesh, 0, 0, 1);
    const int axisEdge = edge_between(*mesh, axis, top);
    VX_Node& node = (*mesh->nodes)[axis];
    VX_EdgeElement& edge = (*mesh->edges)[axisEdge];
    EXPECT_EQ(node.relatedNode, &node);
    EXPECT_EQ(node.relationSign, 0);
    EXPECT_EQ(mesh->periodicNodeMap[axis], axis);
    EXPECT_EQ(edge.relatedEdge, &edge);
    EXPECT_EQ(edge.relationSign, 1);
    EXPECT_TRUE(edge.flags & VX_EdgeElement::OnPeriodic);
    // (1, 0, 0) turns onto (0, 1, 0): the image depends on it.
    const int j = node_at(*mesh, 1, 0, 0);
    const int v = node_at(*mesh, 0, 1, 0);
    EXPECT_EQ((*mesh->nodes)[j].state & VX_Node::PeriodicSignMask, c.symmetry);
    EXPECT_EQ((*mesh->nodes)[v].relatedNode, &(*mesh->nodes)[j]);

    node.boundaryFlags |= VX_Node::OnFarBoundary;
    edge.flags |= VX_EdgeElement::OnFarBoundary;
    mesh->TreatRotationAxis();
    EXPECT_FALSE(node.linkFlags & VX_Node::OnPeriodic);
    EXPECT_FALSE(edge.flags & VX_EdgeElement::OnPeriodic);
    EXPECT_EQ((node.boundaryFlags & VX_Node::OnBn0Plane) != 0, c.fixed);
    EXPECT_EQ((node.boundaryFlags & VX_Node::OnFarBoundary) != 0, !c.fixed);
    EXPECT_EQ((edge.flags & VX_EdgeElement::OnBn0Plane) != 0, c.fixed);
    EXPECT_EQ((edge.flags & VX_EdgeElement::OnFarBoundary) != 0, !c.fixed);
    // The pair off the axis keeps its link.
    EXPECT_TRUE((*mesh->nodes)[v].linkFlags & VX_Node::OnPeriodic);
  }
}

// Under a half turn each face of a sector is the image of the other: the two points of
// a pair take opposite roles, every point of a face (at any radius and height, whatever
// point of the model next to it is given) the same one, at any angle of the faces,
// also where the faces are perpendicular to the direction along which the roles were once
// decided (147.3 / 327.3 degrees); the face from which the model turns forward (counter-
// clockwise) is the source. A point on the axis and any point under a quarter turn are
// on no such pair.
TEST(SurfaceReduction, MutualPairSidesOfAHalfTurn) {
  const Rotation half(M_PI, 1);
  const double tolerance = VX_GeometrySettings{}.distanceJudge;
  const auto at = [](double degrees, double r, double z) {
    const double a = degrees * M_PI / 180.0;
    return VX_3dPoint{r * std::cos(a), r * std::sin(a), z};
  };
  for (const double degrees : {0.0, 30.0, 45.0, 57.2958, 90.0, 120.0, 135.0, 147.2958, 147.3, 147.5,
                               180.0, 237.2958, 270.0, 327.3, -60.0}) {
    SCOPED_TRACE(degrees);
    // Points of the model, which spans the half turn from the face at `degrees` on.
    const std::vector<VX_3dPoint> inside = {at(degrees + 90.0, 0.01, 0.0),
                                            at(degrees + 0.5, 0.05, 0.02),
                                            at(degrees + 179.5, 0.001, -0.01)};
    for (const double r : {1e-4, 0.02, 0.09, 3.0}) {
      for (const double z : {-0.03, 0.0, 0.05}) {
        const VX_3dPoint p = at(degrees, r, z);
        for (const VX_3dPoint& q : inside) {
          EXPECT_EQ(half.MutualPairSide(p, q, tolerance), 0) << r << " " << z;
          EXPECT_EQ(half.MutualPairSide(half.Image(p), q, tolerance), 1) << r << " " << z;
        }
      }
    }
  }
  // A half turn with a mirror in z (claw type): off the axis by the face as well, on the
  // axis the point above its partner is the image.
  class ClawHalfTurn : public VX_PeriodicMap {
   public:
    int Kind() const override { return 3; }
    VX_3dPoint Image(const VX_3dPoint& p) const override { return {-p.x, -p.y, -p.z}; }
  } claw;
  for (const double z : {-0.03, 0.0, 0.05}) {
    EXPECT_EQ(claw.MutualPairSide(at(147.3, 0.02, z), at(237.3, 0.01, 0.0), tolerance), 0);
    EXPECT_EQ(claw.MutualPairSide(at(327.3, 0.02, -z), at(237.3, 0.01, 0.0), tolerance), 1);
  }
  EXPECT_EQ(claw.MutualPairSide({0.0, 0.0, 0.01}, {0.0, 0.01, 0.0}, tolerance), 1);
  EXPECT_EQ(claw.MutualPairSide({0.0, 0.0, -0.01}, {0.0, 0.01, 0.0}, tolerance), 0);
  EXPECT_FALSE(half.OnMutualPair({0.0, 0.0, 0.01}, tolerance));
  EXPECT_EQ(half.MutualPairSide({0.0, 0.0, 0.01}, {0.0, 0.01, 0.0}, tolerance), -1);
  EXPECT_TRUE(half.OnMutualPair({0.02, 0.0, 0.0}, tolerance));
  EXPECT_EQ(Rotation(M_PI / 2, 1).MutualPairSide({0.02, 0.0, 0.0}, {0.0, 0.01, 0.0}, tolerance),
            -1);
  EXPECT_EQ(
      Translation({1.0, 0.0, 0.0}, 1).MutualPairSide({0.5, 0.0, 0.0}, {0.0, 0.01, 0.0}, tolerance),
      -1);
}

// A half-turn sector about the z axis meshed as one box: its face y = 0 holds both
// periodic faces (x > 0 and x < 0), each the other's image. Within the mesh every pair
// of nodes and of edges is linked once: one of the two is the image, linked to the
// other, which is independent and carries the antiperiodic sign.
TEST(SurfaceReduction, AHalfTurnLinksEachPairOnce) {
  for (const BoxCells cells : {BoxCells::Hexahedra, BoxCells::Tetrahedra}) {
    auto mesh = prepared(box_mesh(4, 1, 2, cells, 0.5, {-1.0, 0.0, 0.0}));
    Rotation half(M_PI, 1);
    VX_PeriodicMaps periodic;
    periodic.boundaries = {&half};
    mesh->periodicList = &periodic;
    CheckCapture check;
    vxtest::FakeMeshPreprocessing no_planes;
    mesh->ReduceSurfaceFacets(no_planes, VX_GeometrySettings{});
    const VX_NodeArray& nodes = *mesh->nodes;
    int pairs = 0;
    for (int v = 0; v < nodes.Count(); ++v) {
      const VX_Node& n = nodes[v];
      if (n.y != 0.0 || n.x <= 0.0) continue;
      const VX_Node& w = nodes[node_at(*mesh, -n.x, 0.0, n.z)];
      const bool vImage = n.relationSign == 0 && n.relatedNode == &w;
      const bool wImage = w.relationSign == 0 && w.relatedNode == &n;
      EXPECT_NE(vImage, wImage) << n.x << " " << n.z;
      const VX_Node& source = vImage ? w : n;
      EXPECT_EQ(source.relationSign, 1) << n.x << " " << n.z;
      EXPECT_EQ(source.state & VX_Node::PeriodicSignMask, 1) << n.x << " " << n.z;
      ++pairs;
    }
    EXPECT_EQ(pairs, 2 * 3);
    const VX_EdgeElementArray& edges = *mesh->edges;
    int images = 0;
    for (int e = 0; e < edges.Count(); ++e) {
      const VX_EdgeElement& edge = edges[e];
      if (!(edge.flags & VX_EdgeElement::OnPeriodic) || edge.relatedEdge == &edge) continue;
      ASSERT_NE(edge.relatedEdge, nullptr);
      const VX_EdgeElement& partner = *edge.relatedEdge;
      EXPECT_NE(edge.relationSign == 0, partner.relationSign == 0) << e;
      if (edge.relationSign != 0) continue;
      ++images;
      EXPECT_EQ(partner.relatedEdge, &edge) << e;
    }
    EXPECT_GT(images, 0);
  }
}

// The same box turned about the z axis so that its periodic faces lie at 147.5 and
// 327.5 degrees, with a tolerance of 5e-3 m: the roles of the pairs follow the faces, so
// every node of one face is the image and its every edge too, also the nodes within the
// tolerance of the line perpendicular to the direction at 1 radian from x (those at
// 0.5 m from the axis, which once took the role opposite to that of the nodes at 1 m).
// The reduction keeps the surface nodes it looked at for the pairing between the
// domains, those of the facets it took as well.
TEST(SurfaceReduction, AHalfTurnAtAnyAngleMakesOneFaceTheImage) {
  const double turn = 147.5 * M_PI / 180.0;
  for (const BoxCells cells : {BoxCells::Hexahedra, BoxCells::Tetrahedra}) {
    auto mesh = box_mesh(4, 1, 2, cells, 0.5, {-1.0, 0.0, 0.0});
    for (int v = 0; v < mesh->nodes->Count(); ++v) {
      VX_Node& n = (*mesh->nodes)[v];
      const double x = n.x, y = n.y;
      n.x = x * std::cos(turn) - y * std::sin(turn);
      n.y = x * std::sin(turn) + y * std::cos(turn);
    }
    mesh = prepared(std::move(mesh));
    const int surfaceFacets = mesh->surfaceFacets->Count();
    VX_SimpleArray<SimpleMesh::Node> surfaceNodes;
    mesh->CollectSurfaceNodes(surfaceNodes);
    Rotation half(M_PI, 1);
    VX_PeriodicMaps periodic;
    periodic.boundaries = {&half};
    mesh->periodicList = &periodic;
    CheckCapture check;
    vxtest::FakeMeshPreprocessing no_planes;
    VX_GeometrySettings geometry;
    set_distance_judge(geometry, 5e-3);
    mesh->ReduceSurfaceFacets(no_planes, geometry);
    // The hexahedra's face quadrilaterals pair (the tetrahedra's face diagonals run the
    // same way on both faces, which the half turn does not map onto each other).
    if (cells == BoxCells::Hexahedra) {
      EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Periodic]->Count(), 8);
      EXPECT_EQ(mesh->surfaceFacets->Count(), surfaceFacets - 8);
    }
    ASSERT_TRUE(mesh->periodicSurfaceKept);
    EXPECT_EQ(static_cast<int>(mesh->periodicSurfaceNodes.size()), surfaceNodes.Count());
    const VX_NodeArray& nodes = *mesh->nodes;
    // Per face (by the side of the axis), the roles its paired nodes took.
    int images[2] = {0, 0}, sources[2] = {0, 0};
    for (int v = 0; v < nodes.Count(); ++v) {
      const VX_Node& n = nodes[v];
      if (!(n.linkFlags & VX_Node::OnPeriodic) || !n.relatedNode || n.relatedNode == &n) continue;
      const int face = n.x * std::cos(turn) + n.y * std::sin(turn) > 0.0 ? 1 : 0;
      ++(n.relationSign == 0 ? images : sources)[face];
    }
    EXPECT_EQ(images[0] + sources[0], 6);
    EXPECT_EQ(images[1] + sources[1], 6);
    // The face from which the half turns forward about z (the one at 147.5 degrees, x > 0
    // before the turn) is the source.
    EXPECT_EQ(images[1], 0);
    EXPECT_EQ(sources[0], 0);
    const VX_EdgeElementArray& edges = *mesh->edges;
    for (int e = 0; e < edges.Count(); ++e) {
      const VX_EdgeElement& edge = edges[e];
      if (!(edge.flags & VX_EdgeElement::OnPeriodic) || edge.relatedEdge == &edge) continue;
      ASSERT_NE(edge.relatedEdge, nullptr);
      const VX_Node& start = nodes[edge.startNode];
      const VX_Node& end = nodes[edge.endNode];
      const bool imageFace =
          (start.x + end.x) * std::cos(turn) + (start.y + end.y) * std::sin(turn) < 0.0;
      EXPECT_EQ(edge.relationSign == 0, imageFace) << e;
      EXPECT_NE(edge.relationSign == 0, edge.relatedEdge->relationSign == 0) << e;
    }
  }
}

// Face material index 0 conducts.
class ConductingFaceRun : public vxtest::FakeMeshRun {
 public:
  bool FaceIsConductor(int property) override { return property == 0; }
};

TEST(SurfaceReduction, NoSourceEdgesOfTotalPotentialSolidsAndConductingFacets) {
  auto mesh = box_mesh(3, 1, 1);       // solids 0, 1, 2 along x
  (*mesh->solids)[1].flags = 1u << 1;  // a reduced-potential region
  (*mesh->solids)[2].flags = 2u << 1;
  // A conducting facet on the far end x = 3 of solid 2 (node ids x + 4 y + 8 z + 1).
  int* facet = mesh->facets->Append(1, vxtest::types::quadrilateral, 0, 4);
  const int far[4] = {3, 7, 15, 11};
  for (int m = 0; m < 4; ++m) facet[m] = far[m];
  mesh->facets->propertyIds = 0;
  mesh->GetEdges();
  ConductingFaceRun run;
  mesh->SetRunServices(&run);
  const VX_NodeArray& nodes = *mesh->nodes;
  for (int i = 0; i < mesh->edges->Count(); ++i)
    (*mesh->edges)[i].flags |= VX_EdgeElement::TotalPotential;
  mesh->MarkNoSourceEdges();
  for (int i = 0; i < mesh->edges->Count(); ++i) {
    const VX_EdgeElement& e = (*mesh->edges)[i];
    const double x0 = nodes[e.startNode].x, x1 = nodes[e.endNode].x;
    const bool ofSolid0 = x0 <= 1.0 && x1 <= 1.0;
    const bool ofFacet = x0 == 3.0 && x1 == 3.0;
    EXPECT_EQ((e.flags & VX_EdgeElement::TotalPotential) != 0, ofSolid0 || ofFacet)
        << x0 << " " << x1;
  }
}

}  // namespace
