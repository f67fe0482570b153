/*
 * Builds small meshes and marker lines by hand and drives VX_SlidingMeshExtruction through its
 * setup steps, checking the state after each. Marker edges go into surfaceNodes and surfaceEdges,
 * MakeSlideEdgeChain orders them into chainPoints, and MarkSlideEdges then places mesh edges
 * against those points as rings and coordinates along the sliding direction. Chain point k defines
 * ring k, so the chain has to exist before anything is marked. The extrusions take a pointer to
 * the fixture's data, and a setting changed in one block of a test stays changed for the blocks
 * after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BoundaryMesh.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "support/JobStop.h"

namespace {

// The text written to a stream while the object lives.
class CapturedStream {
 public:
  // The slot is a reference to the program's own stream pointer, so assigning to it redirects what
  // is written through that pointer. The old pointer is saved by the initializer, before the body
  // overwrites it.
  explicit CapturedStream(FILE*& slot) : slot(slot), saved(slot), file(std::tmpfile()) {
    slot = file;
  }
  // The slot gets its old stream back before the temporary file is closed, so it does not point to
  // a closed file. The text is gone afterwards, so Text has to be called while the object lives.
  ~CapturedStream() {
    slot = saved;
    std::fclose(file);
  }
  // Flushes what is still buffered, then reads the file from its start. The read runs to the end
  // of the file, so later output is appended after the text already there.
  std::string Text() const {
    std::fflush(file);
    std::string text;
    std::rewind(file);
    // An int keeps EOF distinct from a byte of value 255, which a char could confuse with it.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  FILE*& slot;
  FILE* saved;
  FILE* file;
};

// The list holds one condition, which sets the sliding direction and the period. For this rotation
// the surface coordinates are radius and height, so the point (1, 0, 3) has u = 1 and v = 3. A
// symmetricity of 1 makes the condition antiperiodic.
std::unique_ptr<VX_PeriodicConditions> rotation(double degrees, int symmetricity = 0) {
  auto list = std::make_unique<VX_PeriodicConditions>();
  list->Append(std::make_unique<VX_RotationalPeriodicBoundary>(symmetricity, degrees));
  return list;
}

std::unique_ptr<VX_PeriodicConditions> translation_x(double length) {
  auto list = std::make_unique<VX_PeriodicConditions>();
  const double shift[3] = {length, 0.0, 0.0};
  list->Append(std::make_unique<VX_TransitionalPeriodicBoundary>(0, shift));
  return list;
}

// Nodes go in with -1 as the fourth value. The stored node that the first collection case looks at
// has its position in surfaceNodes as its index.
SimpleMesh::Node node(double x, double y, double z) { return SimpleMesh::Node(x, y, z, -1); }

// A mesh of bare nodes and edges (no elements), the edges flagged as sliding edges of
// boundary 1.
std::unique_ptr<VX_Mesh> bare_mesh(const std::vector<VX_3dPoint>& points,
                                   const std::vector<std::pair<int, int>>& edges) {
  auto mesh = std::make_unique<VX_Mesh>(0);
  for (const VX_3dPoint& p : points) {
    VX_Node n;
    n.x = p.x;
    n.y = p.y;
    n.z = p.z;
    mesh->nodes->Append(n);
  }
  // The pairs hold node indices counted from 0, while the edge number counts from 1.
  for (const auto& [a, b] : edges) {
    VX_EdgeElement e;
    e.startNode = a;
    e.endNode = b;
    e.number = mesh->edges->Count() + 1;
    // A bare mesh has no facets from which the sliding marks could be derived, so the mark is set
    // by hand for MarkSlideEdges to find.
    e.state = static_cast<uint16_t>(1u << 7);
    mesh->edges->Append(e);
  }
  return mesh;
}

// Appends a line element between two node indices counted from 0. It belongs to the marker when
// its property equals the surfaceMaterial of the data, which is 9 in these tests.
void add_line(VX_Mesh& mesh, int a, int b, int property) {
  VX_LineElement line;
  line.id = mesh.lines->Count() + 1;
  // The offset of this element's nodes in the list shared by the lines. It is read before the two
  // nodes are appended: the first line gets 0, the second 2.
  line.nodeStart = mesh.lines->nodeList.Count();
  line.typeCode = 102;
  line.property = property;
  mesh.lines->Append(line);
  mesh.lines->nodeList.Append(a);
  mesh.lines->nodeList.Append(b);
}

// GoogleTest makes a new fixture for each test, so changes to data or boundary do not reach
// another test.
class SlidingSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_distance_judge(geometry, 1e-6);
    // With a period of 90 degrees, 4 divisions give a pitch of pi / 8.
    data.division = 4;
    data.surfaceMaterial = 9;
  }

  // The mesh, the list and data are passed as plain pointers, so the caller keeps them alive for
  // as long as the extrusion is used.
  std::unique_ptr<VX_SlidingMeshExtruction> Extrusion(VX_Mesh* mesh,
                                                      const VX_PeriodicConditions* list) {
    return std::make_unique<VX_SlidingMeshExtruction>(1, mesh, 1, list, &data, boundary, geometry);
  }

  SlideSurfaceData data;
  VX_BoundarySettings boundary;
  VX_GeometrySettings geometry;
};

// ---------------------------------------------------------------------------------------
// Collection

TEST_F(SlidingSurfaceTest, CollectionOfSlidingEdges) {
  // The blocks share this condition and the empty mesh, but each makes its own extrusion, so nodes
  // and edges collected in one block do not carry over.
  auto list = rotation(90.0);
  VX_Mesh empty(0);
  {
    SCOPED_TRACE("the first edge makes nodes 0 and 1 even when they coincide");
    auto x = Extrusion(&empty, list.get());
    x->AddSurfaceEdge(node(1, 0, 0), node(1, 0, 0), "line element", 1);
    // A merge by coordinates would leave one node here. The first edge stores both of its ends
    // instead, so edge 0 runs from node 0 to node 1 whatever its length.
    ASSERT_EQ(x->surfaceNodes->Count(), 2);
    EXPECT_EQ((*x->surfaceNodes)[1].index, 1);
    ASSERT_EQ(x->surfaceEdges->Count(), 1);
    EXPECT_EQ((*x->surfaceEdges)[0].start, 0);
    EXPECT_EQ((*x->surfaceEdges)[0].end, 1);
    EXPECT_EQ((*x->surfaceEdges)[0].reversed, 0);
  }
  {
    SCOPED_TRACE("two line elements sharing a point, by coordinates, not node numbers");
    // Nodes 1 and 2 both lie at (1, 0, 1) under different numbers, as in meshes made separately.
    // The four ends of the two matching lines therefore give three surface nodes, and the second
    // edge starts at surface node 1.
    auto mesh = bare_mesh({{1, 0, 0}, {1, 0, 1}, {1, 0, 1}, {1, 0, 2}, {5, 0, 0}, {6, 0, 0}}, {});
    add_line(*mesh, 0, 1, 9);
    add_line(*mesh, 2, 3, 9);
    add_line(*mesh, 4, 5, 8);  // another property
    auto x = Extrusion(mesh.get(), list.get());
    EXPECT_EQ(x->CollectSlideLines(), 2);
    EXPECT_EQ(x->surfaceNodes->Count(), 3);
    ASSERT_EQ(x->surfaceEdges->Count(), 2);
    EXPECT_EQ((*x->surfaceEdges)[1].edge, 1);
    EXPECT_EQ((*x->surfaceEdges)[1].start, 1);
    EXPECT_EQ((*x->surfaceEdges)[1].end, 2);
  }
  {
    SCOPED_TRACE("an edge from the larger to the smaller position is reversed");
    auto x = Extrusion(&empty, list.get());
    x->AddSurfaceEdge(node(1, 0, 0), node(1, 0, 1), "line element", 1);
    // The point at z = 2 is new and becomes node 2, while z = 0 is found as node 0. The edge is
    // stored from the smaller position, 0 to 2, and the reversed flag keeps the direction in which
    // it was given.
    x->AddSurfaceEdge(node(1, 0, 2), node(1, 0, 0), "line element", 2);
    const SimpleMesh::Edge& e = (*x->surfaceEdges)[1];
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.end, 2);
    EXPECT_EQ(e.reversed, 1);
  }
  {
    SCOPED_TRACE("no line elements of the property: 0");
    auto mesh = bare_mesh({{1, 0, 0}, {1, 0, 1}}, {});
    // Property 3 differs from the surfaceMaterial 9, so the line is passed over and the count of 0
    // is returned without a stop.
    add_line(*mesh, 0, 1, 3);
    auto x = Extrusion(mesh.get(), list.get());
    EXPECT_EQ(x->CollectSlideLines(), 0);
    EXPECT_EQ(x->surfaceEdges->Count(), 0);
  }
  {
    SCOPED_TRACE("LINE_INPUT: only edges with both nodes on the line, either direction");
    auto mesh =
        bare_mesh({{1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {2, 0, 2}}, {{1, 0}, {1, 2}, {2, 3}, {0, 3}});
    // The two points only give the line's position and direction: they lie at z = 5 and 6, yet
    // edges between z = 0 and 2 count as on the line. The two edges that reach (2, 0, 2) have one
    // end off it and are left out.
    data.line = {{1, 0, 5}, {1, 0, 6}};
    auto x = Extrusion(mesh.get(), list.get());
    x->CollectSlideEdgesOnLine();
    EXPECT_EQ(x->surfaceEdges->Count(), 2);
    EXPECT_EQ(x->surfaceNodes->Count(), 3);
    // The sign compares the edge with the line's direction, here +z: from z = 1 to 0 gives -1,
    // from z = 1 to 2 gives 1, and an edge that leaves the line gives 0.
    EXPECT_EQ(edge_direction_on_line(data.line, {1, 0, 1}, {1, 0, 0}, geometry), -1);
    EXPECT_EQ(edge_direction_on_line(data.line, {1, 0, 1}, {1, 0, 2}, geometry), 1);
    EXPECT_EQ(edge_direction_on_line(data.line, {1, 0, 1}, {2, 0, 2}, geometry), 0);
  }
}

// A marker line that sweeps no surface stops the collection naming its line element: one
// whose nodes coincide, and one round the axis, of one radius and height (only the
// marker's surface coordinates span the sliding surface).
TEST_F(SlidingSurfaceTest, AMarkerLineThatSweepsNoSurfaceStopsNamingItsLineElement) {
  auto list = rotation(90.0);
  const struct {
    // The end of the second line element, which starts at (1, 0, 1). The first case repeats that
    // point, so the element has no length at all. In the second, (0, 1, 1) is a different point
    // with the same radius 1 and height 1, so the length vanishes only in surface coordinates.
    VX_3dPoint last;
    // A regular expression, hence the escaped parentheses. The second one leaves the element and
    // node numbers open.
    const char* stop;
  } cases[] = {
      {{1, 0, 1}, "sliding edge of line element 2 has two coincident nodes at \\(1, 0, 1\\)"},
      {{0, 1, 1},
       "Line element [0-9]+ \\(nodes [0-9]+ and [0-9]+\\) of SURFACE_MAT_ID 9 \\(CYCLIC card\\) "
       "runs along the sliding direction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    auto mesh = bare_mesh({{1, 0, 0}, {1, 0, 1}, c.last}, {});
    add_line(*mesh, 0, 1, 9);
    add_line(*mesh, 1, 2, 9);
    auto x = Extrusion(mesh.get(), list.get());
    EXPECT_STOP(x->CollectSlideLines(), 1, c.stop);
  }
}

// ---------------------------------------------------------------------------------------
// Chain

// The chain of the points in the order given, edge k from point k to point k + 1.
std::unique_ptr<VX_SlidingMeshExtruction> chain_of(VX_Mesh* mesh, const VX_PeriodicConditions* list,
                                                   const SlideSurfaceData* data,
                                                   const VX_BoundarySettings& boundary,
                                                   const VX_GeometrySettings& geometry,
                                                   const std::vector<VX_3dPoint>& points,
                                                   bool closed) {
  auto x = std::make_unique<VX_SlidingMeshExtruction>(1, mesh, 1, list, data, boundary, geometry);
  const size_t n = points.size();
  // An open chain of n points gets n - 1 edges, a closed one n. Writing k + 1 on the left avoids n
  // - 1, which would wrap round to a huge number for an empty list of points.
  for (size_t k = 0; k + 1 < n + (closed ? 1 : 0); ++k) {
    const VX_3dPoint& p = points[k];
    // The modulo matters for the last edge of a closed chain: with 6 points, edge 5 runs from
    // point 5 back to point 0.
    const VX_3dPoint& q = points[(k + 1) % n];
    x->AddSurfaceEdge(node(p.x, p.y, p.z), node(q.x, q.y, q.z), "line element",
                      static_cast<int>(k) + 1);
  }
  return x;
}

TEST_F(SlidingSurfaceTest, ChainOfSlidingEdges) {
  auto list = rotation(90.0);
  VX_Mesh mesh(0);
  {
    SCOPED_TRACE("an open chain of 3 edges, given backwards, has 4 chain points");
    // Each edge here runs from the larger to the smaller z. The chain keeps the direction in which
    // the edges were given, so v falls from 3 to 0 along it.
    auto x = chain_of(&mesh, list.get(), &data, boundary, geometry,
                      {{1, 0, 3}, {1, 0, 2}, {1, 0, 1}, {1, 0, 0}}, false);
    x->MakeSlideEdgeChain();
    ASSERT_EQ(x->chainPoints->Count(), 4);
    EXPECT_EQ(x->circulating, 0);
    EXPECT_DOUBLE_EQ(x->pitch, M_PI / 2 / 4);
    EXPECT_EQ(x->coordinateKind, 3);
    for (int k = 0; k < 4; ++k) {
      EXPECT_DOUBLE_EQ((*x->chainPoints)[k].u, 1.0);
      EXPECT_DOUBLE_EQ((*x->chainPoints)[k].v, 3.0 - k);
    }
  }
  {
    SCOPED_TRACE("a chain not monotone in coordinate order is chained head to tail");
    // The path goes out along the radius, up and back in, so u runs 1, 2, 2, 1. Sorting the points
    // by coordinate would put (1, 1) directly after (1, 0) and lose the path, which only the links
    // between the edges give.
    auto x = chain_of(&mesh, list.get(), &data, boundary, geometry,
                      {{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}}, false);
    x->MakeSlideEdgeChain();
    ASSERT_EQ(x->chainPoints->Count(), 4);
    EXPECT_DOUBLE_EQ((*x->chainPoints)[1].u, 2.0);
    EXPECT_DOUBLE_EQ((*x->chainPoints)[3].u, 1.0);
    EXPECT_DOUBLE_EQ((*x->chainPoints)[3].v, 1.0);
  }
  {
    SCOPED_TRACE("a closed chain warns in stderr and check and continues");
    // Both streams are redirected before the chain is made, because the warning is written during
    // that call.
    CapturedStream errors(stderr_stream);
    CapturedStream check(check_stream);
    auto x =
        chain_of(&mesh, list.get(), &data, boundary, geometry,
                 {{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1.5, 0, 2}, {1, 0, 1}, {0.8, 0, 0.5}}, true);
    x->MakeSlideEdgeChain();
    EXPECT_EQ(x->circulating, 1);
    EXPECT_EQ(x->surfaceNodes->Count(), 6);
    // The first point is repeated at the end, so 6 nodes give 7 chain points. Edge k then lies
    // between points k and k + 1 for the closing edge as well.
    ASSERT_EQ(x->chainPoints->Count(), 7);
    EXPECT_DOUBLE_EQ((*x->chainPoints)[6].u, (*x->chainPoints)[0].u);
    EXPECT_DOUBLE_EQ((*x->chainPoints)[6].v, (*x->chainPoints)[0].v);
    const std::string warning = "** Warning ** Sliding edges are circulating. Job continues. \n";
    EXPECT_NE(errors.Text().find(warning), std::string::npos);
    EXPECT_NE(check.Text().find(warning), std::string::npos);
  }
  {
    SCOPED_TRACE("no sliding edges");
    auto x = chain_of(&mesh, list.get(), &data, boundary, geometry, {}, false);
    EXPECT_STOP(x->MakeSlideEdgeChain(), 1,
                "No sliding edges: no mesh holds a line element \\(code 102\\) of "
                "SURFACE_MAT_ID 9 \\(CYCLIC card\\)");
  }
  {
    SCOPED_TRACE("edges that do not form one path");
    auto x = chain_of(&mesh, list.get(), &data, boundary, geometry, {{1, 0, 0}, {1, 0, 1}}, false);
    x->AddSurfaceEdge(node(1, 0, 2), node(1, 0, 3), "line element", 2);
    // The two chains may be reported in either order, so the pattern accepts 0 or 2 as a start and
    // 1 or 3 as an end.
    EXPECT_STOP(x->MakeSlideEdgeChain(), 1,
                "The sliding edges of the sliding-surface marker \\(line elements of "
                "SURFACE_MAT_ID 9, CYCLIC card\\) do not connect: they form 2 separate chains: "
                "from \\(1, 0, [02]\\) to \\(1, 0, [13]\\); from \\(1, 0, [02]\\) to "
                "\\(1, 0, [13]\\)\\.");
    auto y = chain_of(&mesh, list.get(), &data, boundary, geometry,
                      {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}}, false);
    // The third edge starts at the middle node, where two edges already meet, so the path has no
    // single way on from there.
    y->AddSurfaceEdge(node(1, 0, 1), node(2, 0, 1), "line element", 3);
    EXPECT_STOP(y->MakeSlideEdgeChain(), 1,
                "do not connect: they branch: more than two of them meet at \\(1, 0, 1\\)");
    auto z = chain_of(&mesh, list.get(), &data, boundary, geometry, {{1, 0, 0}, {1, 0, 1}}, false);
    // Both edges end at (1, 0, 1). A chain needs one edge arriving and one leaving at an inner
    // point, so these two do not join although they share the point.
    z->AddSurfaceEdge(node(1, 0, 2), node(1, 0, 1), "line element", 2);
    EXPECT_STOP(z->MakeSlideEdgeChain(), 1,
                "do not connect: they run in opposite directions at \\(1, 0, 1\\)");
  }
}

// A further condition joins the chain's ends when its map of one period takes the first
// chain point onto the last: a quarter turn for a chain around the axis, the axial period
// for a chain along z (the gap's bottom and top rings of a rotor that repeats along its
// axis). The end sign is that condition's: -1 when antiperiodic.
TEST_F(SlidingSurfaceTest, TheEndSignComesFromTheFurtherConditionThatJoinsTheChainEnds) {
  // The middle point has a radius of about 0.99, not 1, so neither edge has equal surface
  // coordinates at its two ends. A 90 degree turn takes (1, 0, 0) onto the last point, while 45
  // degrees takes it to about (0.71, 0.71, 0), which is not an end.
  const std::vector<VX_3dPoint> quarterTurn = {{1, 0, 0}, {0.7, 0.7, 0}, {0, 1, 0}};
  const std::vector<VX_3dPoint> alongZ = {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
  // The chain along z is 2 long. The period of 2 takes its first point onto its last, while the
  // period of 1 only reaches the middle point and so gives the end sign 0.
  const double axial[3] = {0.0, 0.0, 2.0}, half[3] = {0.0, 0.0, 1.0};
  const struct {
    const char* name;
    // A function that makes the condition, because each list takes ownership of the one appended
    // to it.
    std::function<std::unique_ptr<VX_Cyclic>()> further;
    const std::vector<VX_3dPoint>& chain;
    int endSign;
  } cases[] = {
      {"quarter turn", [] { return std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0); },
       quarterTurn, 1},
      {"antiperiodic quarter turn",
       [] { return std::make_unique<VX_RotationalPeriodicBoundary>(1, 90.0); }, quarterTurn, -1},
      {"eighth turn", [] { return std::make_unique<VX_RotationalPeriodicBoundary>(0, 45.0); },
       quarterTurn, 0},
      {"axial period",
       [&] { return std::make_unique<VX_TransitionalPeriodicBoundary>(0, axial); }, alongZ, 1},
      {"antiperiodic axial period",
       [&] { return std::make_unique<VX_TransitionalPeriodicBoundary>(1, axial); }, alongZ, -1},
      {"half the chain", [&] { return std::make_unique<VX_TransitionalPeriodicBoundary>(0, half); },
       alongZ, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first condition in the list gives the sliding direction. The one under test is appended
    // after it and can only decide how the chain's ends meet.
    auto list = rotation(90.0);
    list->Append(c.further());
    VX_Mesh mesh(0);
    auto x = chain_of(&mesh, list.get(), &data, boundary, geometry, c.chain, false);
    x->MakeSlideEdgeChain();
    EXPECT_EQ(x->endSign, c.endSign);
  }
}

// ---------------------------------------------------------------------------------------
// Edge positions

TEST_F(SlidingSurfaceTest, EdgePositionsAndRings) {
  auto list = translation_x(1.0);
  // Surface coordinates of a translation along x: (z, y). The chain runs along z at
  // y = 0 from z = 0 to z = 5.
  std::vector<VX_3dPoint> chain;
  for (int k = 0; k <= 5; ++k) chain.push_back({0, 0, static_cast<double>(k)});
  {
    SCOPED_TRACE("an edge across rings 3 and 5 loses its sliding bits");
    // Edge 0 runs from z = 3 to z = 5 and passes over ring 4, so it fits neither on one ring nor
    // between two neighbouring ones. Edge 1 lies on ring 4 from x = 0 to x = 0.5, and x is its
    // coordinate along the sliding direction.
    auto mesh = bare_mesh({{0, 0, 3}, {0, 0, 5}, {0, 0, 4}, {0.5, 0, 4}}, {{0, 1}, {2, 3}});
    auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry, chain, false);
    x->MakeSlideEdgeChain();
    x->MarkSlideEdges();
    EXPECT_EQ((*mesh->edges)[0].state & VX_EdgeElement::SlidingMarksMask, 0);
    ASSERT_TRUE(x->edgePositions);
    ASSERT_EQ(x->edgePositions->Count(), 1);
    // A position keeps the index of its edge in the mesh, so it can be traced back although the
    // list has become shorter than the mesh's edge list.
    EXPECT_EQ((*x->edgePositions)[0].edge, 1);
    EXPECT_EQ((*x->edgePositions)[0].startRing, 4);
    EXPECT_EQ((*x->edgePositions)[0].endRing, 4);
    EXPECT_DOUBLE_EQ((*x->edgePositions)[0].endCoordinate, 0.5);
    EXPECT_EQ(x->firstRingFree, 1);
    EXPECT_EQ(x->lastRingFree, 1);
  }
  struct Case {
    const char* name;
    uint8_t flags;  // of the edge on ring 0
    int far;        // far_boundary_condition
    int firstRingFree;
    // The mesh of each case has two edges, one on ring 0 and one between rings 0 and 1. A fixed
    // ring edge loses its position and the other keeps its own, which leaves 1 of 2.
    int recorded;  // edge positions
  };
  const Case cases[] = {
      {"a free edge on ring 0", 0, 0, 1, 2},
      {"a fixed edge on ring 0 frees ring 0 of unknowns", VX_EdgeElement::OnBn0Plane, 0, 0, 1},
      {"a far-boundary edge with Bn0 is fixed", VX_EdgeElement::OnFarBoundary, 0, 0, 1},
      {"a far-boundary edge with Ht0 is free", VX_EdgeElement::OnFarBoundary, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the extrusion is made. It decides whether an edge on the far boundary counts as
    // fixed: with 0 it does, with 1 it stays free.
    boundary.far_boundary_condition = c.far;
    auto mesh = bare_mesh({{0, 0, 0}, {0.5, 0, 0}, {0, 0, 1}}, {{0, 1}, {0, 2}});
    (*mesh->edges)[0].flags = c.flags;
    auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry, chain, false);
    x->MakeSlideEdgeChain();
    x->MarkSlideEdges();
    ASSERT_TRUE(x->edgePositions);
    EXPECT_EQ(x->firstRingFree, c.firstRingFree);
    EXPECT_EQ(x->edgePositions->Count(), c.recorded);
  }
  {
    // The fixed edge loses its own position, so one of two is left. It does not lie along ring 0,
    // however, and so it does not take the unknowns away from that ring.
    SCOPED_TRACE("a fixed edge between rings 0 and 1 changes nothing");
    auto mesh = bare_mesh({{0, 0, 0}, {0.5, 0, 0}, {0, 0, 1}}, {{0, 1}, {0, 2}});
    (*mesh->edges)[1].flags = VX_EdgeElement::OnBn0Plane;
    auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry, chain, false);
    x->MakeSlideEdgeChain();
    x->MarkSlideEdges();
    EXPECT_EQ(x->firstRingFree, 1);
    EXPECT_EQ(x->edgePositions->Count(), 1);
  }
  {
    SCOPED_TRACE("an edge off the chain stops the job");
    // The second node has the surface coordinates z = 0 and y = 0.5, while the chain stays at y =
    // 0, so no ring can be given to it.
    auto mesh = bare_mesh({{0, 0, 0}, {0, 0.5, 0}}, {{0, 1}});
    auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry, chain, false);
    x->MakeSlideEdgeChain();
    EXPECT_STOP(x->EdgePosition(0), 1, "Something is wrong in definition of sliding face");
  }
}

// The far boundary takes its faces after the sliding edges are marked: an edge on an end
// ring that it then fixes (Bn = 0) leaves that ring without unknowns and drops out of the
// edge positions, so that it keeps its fixed potential; an edge it fixes on an inner ring
// stays, and with Ht = 0 nothing changes.
TEST_F(SlidingSurfaceTest, AFarBoundaryFixedAfterTheMarkingStillFreesTheEndRings) {
  auto list = translation_x(1.0);
  std::vector<VX_3dPoint> chain;
  for (int k = 0; k <= 5; ++k) chain.push_back({0, 0, static_cast<double>(k)});
  struct Case {
    const char* name;
    int far;  // far_boundary_condition
    // The expected value of both firstRingFree and lastRingFree, since the far boundary touches
    // both ends alike.
    int endRingsFree;
    int recorded;
  };
  const Case cases[] = {
      {"Bn0 fixes the end-ring edges", 0, 0, 2},
      {"Ht0 leaves them free", 1, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boundary.far_boundary_condition = c.far;
    // Ring edges on rings 0, 5 and 2, and a column edge between rings 0 and 1.
    auto mesh = bare_mesh(
        {{0, 0, 0}, {0.5, 0, 0}, {0, 0, 5}, {0.5, 0, 5}, {0, 0, 2}, {0.5, 0, 2}, {0, 0, 1}},
        {{0, 1}, {2, 3}, {4, 5}, {0, 6}});
    auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry, chain, false);
    x->MakeSlideEdgeChain();
    x->MarkSlideEdges();
    ASSERT_TRUE(x->edgePositions);
    ASSERT_EQ(x->edgePositions->Count(), 4);
    // Flags the edges on rings 0, 5 and 2 after their positions were recorded, which is the order
    // of events this test is about. The column edge stays unflagged.
    for (int e : {0, 1, 2}) (*mesh->edges)[e].flags = VX_EdgeElement::OnFarBoundary;
    x->DropFixedEndRings();
    EXPECT_EQ(x->firstRingFree, c.endRingsFree);
    EXPECT_EQ(x->lastRingFree, c.endRingsFree);
    ASSERT_EQ(x->edgePositions->Count(), c.recorded);
    // What is left is the edge on inner ring 2 and the column edge, in their former order. The
    // edges on rings 0 and 5 have gone together with those rings' unknowns.
    if (c.recorded == 2) {
      EXPECT_EQ((*x->edgePositions)[0].edge, 2);
      EXPECT_EQ((*x->edgePositions)[1].edge, 3);
    }
  }
}

TEST_F(SlidingSurfaceTest, TheClosingEdgeOfACircularChainLiesBetweenRings5And6) {
  auto list = translation_x(1.0);
  std::vector<VX_3dPoint> hexagon;
  for (int k = 0; k < 6; ++k) {
    hexagon.push_back({0, std::sin(k * M_PI / 3), std::cos(k * M_PI / 3)});
  }
  // The last edge ends at node 0, which lies on ring 0 and on ring 6 at once, as the chain repeats
  // its first point. Taking ring 0 for it would give the pair 0 and 5, which are no neighbours, so
  // ring 6 has to be chosen.
  auto mesh = bare_mesh(hexagon, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}});
  auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry, hexagon, true);
  CapturedStream check(check_stream);
  x->MakeSlideEdgeChain();
  x->MarkSlideEdges();
  ASSERT_TRUE(x->edgePositions);
  ASSERT_EQ(x->edgePositions->Count(), 6);
  std::set<std::pair<int, int>> rings;
  for (int i = 0; i < 6; ++i) {
    const EDGE_POSITION& p = (*x->edgePositions)[i];
    // The smaller ring goes first so that the direction of an edge does not matter. Six different
    // pairs from six edges also show that no two edges were put between the same rings.
    rings.insert({std::min(p.startRing, p.endRing), std::max(p.startRing, p.endRing)});
  }
  const std::set<std::pair<int, int>> expected = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
  EXPECT_EQ(rings, expected);
}

TEST_F(SlidingSurfaceTest, AChainFromTheAxisLeavesRing0WithoutUnknowns) {
  auto list = rotation(90.0);
  auto mesh = bare_mesh({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}, {{0, 1}, {1, 2}});
  auto x = chain_of(mesh.get(), list.get(), &data, boundary, geometry,
                    {{1, 0, 0}, {0.5, 0, 0}, {0, 0, 0}}, false);
  // Given from the rim to the axis; the chain starts where its edges start.
  x->MakeSlideEdgeChain();
  EXPECT_DOUBLE_EQ((*x->chainPoints)[0].u, 1.0);
  // The same points from the axis outwards. Ring 0 has radius 0 and shrinks to a point, so edges
  // along it would have no length and it gets no unknowns, while the ring at radius 1 stays free.
  auto y = chain_of(mesh.get(), list.get(), &data, boundary, geometry,
                    {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}, false);
  y->MakeSlideEdgeChain();
  y->MarkSlideEdges();
  EXPECT_EQ(y->firstOnAxis, 1);
  EXPECT_EQ(y->firstRingFree, 0);
  EXPECT_EQ(y->lastOnAxis, 0);
  EXPECT_EQ(y->lastRingFree, 1);
}

TEST_F(SlidingSurfaceTest, EdgePositionArrayPrint) {
  EdgePositionArray list;
  list.fixed = 1;
  EDGE_POSITION p;
  p.edge = 7;
  p.startRing = 2;
  p.endRing = 3;
  list.Append(p);
  VX_TextFile file("edge_positions_print");
  // Opened for writing and reading, so the printed text can be read back through the same stream.
  // C requires the rewind between the last write and the first read.
  file.Open("w+");
  list.Print(&file);
  std::rewind(file.Stream());
  std::string text;
  for (int c; (c = std::fgetc(file.Stream())) != EOF;) text += static_cast<char>(c);
  file.Close();
  std::remove(file.FullPath().c_str());
  EXPECT_EQ(text, " no, fixed   = 0  1\n motion\n count = 1\n  7  (2) - (3)\n");
}

// ---------------------------------------------------------------------------------------
// A stator and a rotor of a 90-degree rotational sector meeting on the gap cylinder
// r = 1: hexahedra in cylindrical coordinates (r, theta, z).

struct SectorMesh {
  std::unique_ptr<VX_Mesh> mesh;
  // Numbers of elements along r, theta and z. With two layers of 0.1 the stator reaches from
  // radius 1.0 to 1.2 and the rotor from 0.8 to 1.0.
  int nr = 2, nt = 3, nz = 2;
  double r0 = 0.0, dr = 0.1;
};

SectorMesh sector(double r0, int meshNumber, bool chainAtOuterRadius, int property) {
  SectorMesh s;
  s.r0 = r0;
  vxtest::record_element_types();
  s.mesh = std::make_unique<VX_Mesh>(meshNumber);
  vxtest::BoxMesh box;
  box.nx = s.nr;
  box.ny = s.nt;
  box.nz = s.nz;
  box.dx = s.dr;
  // The box's y is used as the angle, so its side is 30 degrees in radians and not a length.
  box.dy = (M_PI / 2) / s.nt;
  box.dz = 0.05;
  box.origin = {r0, 0.0, 0.0};
  box.Fill(s.mesh.get());
  VX_NodeArray& nodes = *s.mesh->nodes;
  for (int i = 0; i < nodes.Count(); ++i) {
    // Radius and angle are both read before x is overwritten, because the new y needs the old x as
    // well.
    const double r = nodes[i].x, t = nodes[i].y;
    nodes[i].x = r * std::cos(t);
    nodes[i].y = r * std::sin(t);
  }
  s.mesh->GetEdges();
  vxtest::make_surface_facets(*s.mesh);
  // The radial layer of nodes on the gap: the outermost one of the rotor, the innermost one of the
  // stator.
  const int ir = chainAtOuterRadius ? s.nr : 0;
  for (int k = 0; k < s.nz; ++k) {
    // NodeId counts from 1 and add_line from 0, hence the subtraction. The marker runs up the gap
    // at theta = 0 in nz = 2 pieces.
    add_line(*s.mesh, box.NodeId(ir, 0, k) - 1, box.NodeId(ir, 0, k + 1) - 1, property);
  }
  return s;
}

// The radius comes out of a cosine and a sine, so it is compared with a tolerance instead of
// exactly.
bool on_gap(const VX_Node& n) { return std::fabs(std::hypot(n.x, n.y) - 1.0) < 1e-9; }

TEST_F(SlidingSurfaceTest, StatorAndRotorOfARotationalSectorMarkTheGapCylinder) {
  auto list = rotation(90.0);
  SectorMesh stator = sector(1.0, 0, false, 9);
  SectorMesh rotor = sector(0.8, 1, true, 9);
  // The gathered chain: the stator's lines, handed to both.
  auto gathered = std::make_unique<VX_SlidingMeshExtruction>(1, stator.mesh.get(), 2, list.get(),
                                                             &data, boundary, geometry);
  ASSERT_EQ(gathered->CollectSlideLines(), 2);
  for (SectorMesh* s : {&stator, &rotor}) {
    VX_Mesh& mesh = *s->mesh;
    SCOPED_TRACE(mesh.Name());
    const int facetsBefore = mesh.surfaceFacets->Count();
    auto x = std::make_unique<VX_SlidingMeshExtruction>(1, &mesh, 2, list.get(), &data, boundary,
                                                        geometry);
    // Nodes are copied in their order, because the surface edges refer to them by index.
    for (int i = 0; i < gathered->surfaceNodes->Count(); ++i) {
      x->surfaceNodes->Append((*gathered->surfaceNodes)[i]);
    }
    for (int i = 0; i < gathered->surfaceEdges->Count(); ++i) {
      x->surfaceEdges->Append((*gathered->surfaceEdges)[i]);
    }
    // The chain comes first since the faces and edges are found by their place on it. These mesh
    // edges carry no marks set by hand, so the faces are marked before the edges.
    x->MakeSlideEdgeChain();
    x->MarkSlidingFaces();
    x->MarkSlideEdges();
    x->MarkContactingElements();

    const VX_FacetElementArray& sliding = *(*mesh.perKindFacets)[FacetKind::Sliding];
    EXPECT_EQ(sliding.Count(), s->nt * s->nz);
    // Sliding facets are moved, not copied: the 3 * 2 = 6 facets on the gap leave the surface
    // facets.
    EXPECT_EQ(mesh.surfaceFacets->Count(), facetsBefore - s->nt * s->nz);
    for (int f = 0; f < sliding.Count(); ++f) {
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(on_gap((*mesh.nodes)[sliding[f].corners[k]]));
    }
    const VX_NodeArray& nodes = *mesh.nodes;
    int flaggedNodes = 0;
    for (int i = 0; i < nodes.Count(); ++i) {
      const bool flagged = (nodes[i].state & VX_Node::SlidingMarksMask) == (1u << 10);
      EXPECT_EQ(flagged, on_gap(nodes[i])) << "node " << i;
      flaggedNodes += flagged;
    }
    EXPECT_EQ(flaggedNodes, (s->nt + 1) * (s->nz + 1));
    EXPECT_EQ(x->slidingNodes->Count(), flaggedNodes);
    EXPECT_TRUE(x->hasSlidingNodes);
    const VX_EdgeElementArray& edges = *mesh.edges;
    int flaggedEdges = 0;
    for (int e = 0; e < edges.Count(); ++e) {
      const bool flagged = (edges[e].state & VX_EdgeElement::SlidingMarksMask) != 0;
      EXPECT_EQ(flagged, on_gap(nodes[edges[e].startNode]) && on_gap(nodes[edges[e].endNode]))
          << "edge " << e;
      flaggedEdges += flagged;
    }
    // Edges round the gap, 3 on each of 3 rings, plus edges along z, 2 on each of 4 lines: 9 + 8 =
    // 17.
    EXPECT_EQ(flaggedEdges, s->nt * (s->nz + 1) + (s->nt + 1) * s->nz);
    ASSERT_TRUE(x->edgePositions);
    EXPECT_EQ(x->edgePositions->Count(), flaggedEdges);
    const VX_SolidElementArray& solids = *mesh.solids;
    int contacting = 0;
    for (int i = 0; i < solids.Count(); ++i) {
      // Adds the value of the masked bit, so the sum is a number of elements only while
      // SlidingMark is 1. One layer of 3 * 2 = 6 elements touches the gap.
      contacting += solids[i].flags & VX_SolidElement::SlidingMark;
    }
    EXPECT_EQ(contacting, s->nt * s->nz);
  }
}

}  // namespace
