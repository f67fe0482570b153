/*
 * Holds the periodic boundary kinds to values worked out by hand: images of points and vectors,
 * periods, symmetry records, regular-mesh steps, motions and forces on the axis. Kinds builds one
 * boundary of each kind, and the first two tests drive these through the VX_Cyclic interface,
 * while the later ones construct what they need on the spot. A rotational or claw-type boundary
 * constructed with a first argument of 1 adds a line to the shared A_fixed_lines, so the tests
 * that do this reset it before they end. The last two tests go through VX_PeriodicConditions, with
 * PeriodicRecorder listing the marked nodes and edges and keeping what gets fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BoundaryMesh.h"
#include "FixRecorder.h"
#include "basic/VX_Geometry.h"
#include "boundary/cards/VX_FixedLines.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "support/JobStop.h"

namespace {

constexpr double pi = 3.14159265358979323846;

struct Kinds {
  Kinds() {
    const double shift[3] = {0.1, 0.0, 0.0};
    const double screw[3] = {0.0, 0.0, 0.05};
    base = std::make_unique<VX_Cyclic>();
    translation = std::make_unique<VX_TransitionalPeriodicBoundary>(0, shift);
    rotation = std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0);
    claw = std::make_unique<VX_ClawTypePeriodicBoundary>(0, 90.0);
    // The screw rises 0.05 per period on a pitch of 0.2, so one period is a quarter turn, as for
    // the rotation and the claw: 2 pi * 0.05 / 0.2 = pi / 2.
    helix = std::make_unique<VX_HericalPeriodicBoundary>(0, 0.2, screw);
  }
  // The list is shared by all tests in the process, so it is cleared here to keep lines from
  // passing into the next one.
  ~Kinds() { A_fixed_lines.reset(); }
  std::unique_ptr<VX_Cyclic> base, translation, rotation, claw, helix;
};

std::vector<double> vec(const double v[3]) { return {v[0], v[1], v[2]}; }

// The size check protects the indexing of want. A failed ASSERT leaves just this helper, so the
// calling test goes on with its next check.
void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-14) << "component " << k;
}

// Every operation of every kind on one point p = (1, 2, 3) and one vector v = (1, 2, 3).
TEST(CyclicKinds, EveryOperationOfEveryKind) {
  Kinds k;
  const double p[3] = {1.0, 2.0, 3.0};
  // p serves both as the point and as the vector. For the translation and the helix, point and
  // forward therefore differ by the shift alone, which moves points but not directions: 1.1
  // against 1 in x, 3.05 against 3 in z.
  struct Case {
    const char* name;
    VX_Cyclic* boundary;
    int kind;
    std::vector<double> point;     // TransformPoint (the base leaves out as it was: p)
    std::vector<double> forward;   // TransformVector forward
    std::vector<double> backward;  // TransformVector backward
    std::vector<double> image2;    // ImagePoint with k = 2 (base: p)
    double motion;                 // MotionToPeriodic(90)
    double coordinate;             // PeriodicCoordinate(p)
    int cyclic;                    // CyclicIndex(4, 1, 2)
  };
  const double b = 2.0 * pi * 0.05 / 0.2;
  // Two periods of the helix turn by 2b, hence the second pair. With b = pi / 2 the first row
  // entry cb - 2 sb comes to -2, the same x as the plain rotation gives.
  const double cb = std::cos(b), sb = std::sin(b), c2b = std::cos(2 * b), s2b = std::sin(2 * b);
  // A quarter turn takes (1, 2) to (-2, 1), back to (2, -1), and twice to (-1, -2). The claw also
  // negates z on each period, so two periods restore z = 3. Rotation and claw turn 90 degrees into
  // pi / 2 and measure a point by its angle; the translation measures it by x, the direction of
  // its shift.
  const Case cases[] = {
      {"base", k.base.get(), 0, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 90.0, 0.0, 3},
      {"translation",
       k.translation.get(),
       1,
       {1.1, 2, 3},
       {1, 2, 3},
       {1, 2, 3},
       {1.2, 2, 3},
       90.0,
       1.0,
       3},
      {"rotation",
       k.rotation.get(),
       2,
       {-2, 1, 3},
       {-2, 1, 3},
       {2, -1, 3},
       {-1, -2, 3},
       pi / 2,
       std::atan2(2.0, 1.0),
       3},
      {"claw",
       k.claw.get(),
       3,
       {-2, 1, -3},
       {-2, 1, -3},
       {2, -1, -3},
       {-1, -2, 3},
       pi / 2,
       std::atan2(2.0, 1.0),
       3},
      {"helix",
       k.helix.get(),
       4,
       {cb - 2 * sb, sb + 2 * cb, 3.05},
       {cb - 2 * sb, sb + 2 * cb, 3},
       {cb + 2 * sb, -sb + 2 * cb, 3},
       {c2b - 2 * s2b, s2b + 2 * c2b, 3.1},
       90.0,
       0.0,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.boundary->Kind(), c.kind);
    EXPECT_EQ(c.boundary->periodic, 1);
    double out[3] = {p[0], p[1], p[2]};
    c.boundary->TransformPoint(p, out);
    expect_near(vec(out), c.point);
    // The sevens show that the base really writes its zero vector: an output left alone would fail
    // the comparison.
    out[0] = out[1] = out[2] = 7.0;
    c.boundary->TransformVector(p, out, true);
    expect_near(vec(out), c.forward);
    c.boundary->TransformVector(p, out, false);
    expect_near(vec(out), c.backward);
    // out still holds the backward vector. With p put back, a kind whose ImagePoint writes nothing
    // still yields p, which is what the base's row expects.
    std::memcpy(out, p, sizeof out);
    c.boundary->ImagePoint(p, out, 2.0);
    expect_near(vec(out), c.image2);
    EXPECT_DOUBLE_EQ(c.boundary->MotionToPeriodic(90.0), c.motion);
    EXPECT_DOUBLE_EQ(c.boundary->PeriodicCoordinate(p), c.coordinate);
    EXPECT_EQ(c.boundary->CyclicIndex(4, 1, 2), c.cyclic);
    EXPECT_EQ(c.boundary->PeriodicQueryC(5), 0);
    EXPECT_EQ(c.boundary->PeriodicQueryD(5), 5);
    EXPECT_EQ(c.boundary->PeriodicQueryB(), c.kind == 3 ? 0 : 1);
  }
  // Here the index wraps round the four positions, (3 + 2) mod 4 = 1, while 1 + 2 = 3 in the table
  // stays inside them.
  EXPECT_EQ(k.rotation->CyclicIndex(4, 3, 2), 1);
  EXPECT_EQ(k.claw->CyclicIndex(4, 1, 2), 3);
  EXPECT_EQ(k.claw->CyclicIndex(4, 3, 2), 1);

  // The period and the periodic kind.
  EXPECT_DOUBLE_EQ(k.translation->Period(), 0.1);
  EXPECT_DOUBLE_EQ(k.rotation->Period(), pi / 2);
  EXPECT_DOUBLE_EQ(k.helix->Period(), b);
  EXPECT_DOUBLE_EQ(b, pi / 2);  // b = 2 pi |DZ| / P
  int axis = -1;
  double length = 0.0;
  k.rotation->PeriodicKind(axis, length);
  // 3 lies beyond the coordinate axes 0 to 2, and the length that goes with it is an angle in
  // radians.
  EXPECT_EQ(axis, 3);
  EXPECT_DOUBLE_EQ(length, pi / 2);
  const double yShift[3] = {0.0, -0.3, 0.2};
  VX_TransitionalPeriodicBoundary alongY(0, yShift);
  alongY.PeriodicKind(axis, length);
  // The shift has both y and z components; the axis reported is y, and the length is the signed
  // component -0.3, not the shift's magnitude.
  EXPECT_EQ(axis, 1);
  EXPECT_DOUBLE_EQ(length, -0.3);
  double surface[2];
  alongY.SurfaceCoordinates(p, surface);
  EXPECT_EQ(surface[0], 1.0);  // coordinate (1 + 2) mod 3 = x
  EXPECT_EQ(surface[1], 3.0);  // coordinate (1 + 1) mod 3 = z
  k.claw->SurfaceCoordinates(p, surface);
  // The claw describes a surface point by radius and height: sqrt(1 + 4) and z.
  EXPECT_DOUBLE_EQ(surface[0], std::sqrt(5.0));
  EXPECT_EQ(surface[1], 3.0);

  // The claw-type image mirrors z once per period: k = 1 gives -z, k = 0 the point, a
  // fraction of a period has no mirror.
  double image[3];
  k.claw->ImagePoint(p, image, 1.0);
  expect_near(vec(image), {-2, 1, -3});
  k.claw->ImagePoint(p, image, 0.0);
  expect_near(vec(image), {1, 2, 3});
  k.claw->ImagePoint(p, image, -1.0);
  expect_near(vec(image), {2, -1, -3});
  EXPECT_CHECK_FAILS(k.claw->ImagePoint(p, image, 0.5), "false|k ==");

  // What a kind does not provide ends the job.
  VX_RegularMeshPeriod record;
  EXPECT_CHECK_FAILS(k.helix->PeriodIndex(p, image, record, VX_GeometrySettings{}), "false");
  EXPECT_CHECK_FAILS(k.helix->SurfaceCoordinates(p, surface), "false");
  EXPECT_CHECK_FAILS(k.helix->PeriodicKind(axis, length), "false");
  EXPECT_CHECK_FAILS(k.claw->PeriodicQueryA(), "false");
  EXPECT_CHECK_FAILS(k.base->Period(), "false");
  EXPECT_CHECK_FAILS(k.base->SetRegularMesh(record), "false");
  // The nines are markers: the translation and the helix return 0 and leave rotation as it was, so
  // a caller must fill the record beforehand.
  SYMMETRY_FLAGS flags = {9, 9, 9, 9, 9};
  EXPECT_CHECK_FAILS(k.base->SymmetryInfo(flags), "false");
  EXPECT_EQ(k.translation->SymmetryInfo(flags), 0);
  EXPECT_EQ(k.helix->SymmetryInfo(flags), 0);
  EXPECT_EQ(flags.rotation, 9);
}

// For random points, k periods on and k back is the point again, and one period on is
// TransformPoint.
TEST(CyclicKinds, ImagesInvertAndAgreeWithTheTransform) {
  Kinds k;
  // The fixed seed makes a failing point come up again on the next run.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
  // The base is left out because its TransformPoint writes nothing, so transformed would be read
  // uninitialised.
  for (VX_Cyclic* boundary : {k.translation.get(), k.rotation.get(), k.claw.get(), k.helix.get()}) {
    SCOPED_TRACE(boundary->Kind());
    for (int n = 0; n < 50; ++n) {
      const double p[3] = {coordinate(random), coordinate(random), coordinate(random)};
      // The inner cast cuts to a whole number of periods of either sign, for example -1.7 * 3 =
      // -5.1 to -5. The claw needs this, since it ends the job on a fraction such as 0.5.
      const double steps = static_cast<double>(static_cast<int>(coordinate(random) * 3.0));
      double there[3], back[3], once[3], transformed[3];
      boundary->ImagePoint(p, there, steps);
      boundary->ImagePoint(there, back, -steps);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], p[c], 1e-12);
      boundary->ImagePoint(p, once, 1.0);
      boundary->TransformPoint(p, transformed);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(once[c], transformed[c], 1e-12);
      // Image is compared without a tolerance, so it must give the very same doubles as
      // TransformPoint; ImagePoint with k = 1 may differ by rounding.
      const VX_3dPoint viaMap = boundary->Image({p[0], p[1], p[2]});
      EXPECT_EQ(viaMap.x, transformed[0]);
      EXPECT_EQ(viaMap.z, transformed[2]);
    }
  }
}

TEST(CyclicKinds, AntiperiodicRotationsAddTheZAxisToTheFixedLines) {
  A_fixed_lines.reset();
  VX_RotationalPeriodicBoundary periodic(0, 90.0);
  EXPECT_FALSE(A_fixed_lines);
  VX_RotationalPeriodicBoundary antiperiodic(1, 90.0);
  ASSERT_TRUE(A_fixed_lines);
  ASSERT_EQ(A_fixed_lines->Count(), 1);
  EXPECT_EQ((*A_fixed_lines)[0].end.z, 1.0);
  EXPECT_EQ((*A_fixed_lines)[0].end.x, 0.0);
  VX_ClawTypePeriodicBoundary claw(1, 45.0);
  // The second antiperiodic boundary adds a line of its own, so the list does not merge repeated
  // axes.
  EXPECT_EQ(A_fixed_lines->Count(), 2);
  A_fixed_lines.reset();
}

TEST(CyclicKinds, SymmetryRecordsCountTheSectorsOfATurn) {
  struct Case {
    double degrees;
    int symmetricity;
    bool claw;
    int rotation;
  };
  // 360/7 degrees: 2 pi / angle may come out just below 7.
  const Case cases[] = {{360.0 / 7.0, 0, false, 7},
                        {360.0 / 7.0, 1, false, -7},
                        {90.0, 1, true, -4},
                        {120.0, 0, true, 3},
                        {360.0, 0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    std::unique_ptr<VX_RotationalPeriodicBoundary> boundary;
    if (c.claw) {
      boundary = std::make_unique<VX_ClawTypePeriodicBoundary>(c.symmetricity, c.degrees);
    } else {
      boundary = std::make_unique<VX_RotationalPeriodicBoundary>(c.symmetricity, c.degrees);
    }
    // The fives tell a written field from an untouched one: the plain rotation leaves z at 5,
    // while the claw sets it to 0 and reserved to 1.
    SYMMETRY_FLAGS flags = {5, 5, 5, 5, 5};
    EXPECT_EQ(boundary->SymmetryInfo(flags), 0);
    EXPECT_EQ(flags.rotation, c.rotation);
    EXPECT_EQ(flags.x, 0);
    EXPECT_EQ(flags.y, 0);
    EXPECT_EQ(flags.z, c.claw ? 0 : 5);
    EXPECT_EQ(flags.reserved, c.claw ? 1 : 0);
  }
  A_fixed_lines.reset();
}

TEST(CyclicKinds, RegularMeshStepsAndPeriodIndices) {
  VX_RegularMeshPeriod record;
  record.ndiv = 36;
  record.velocity = 180.0;
  // The limit for a full turn lies between 359.8 and 359.9 degrees. The velocity is converted in
  // place from degrees to radians, 180 to pi, and the pitch is the sector angle in radians over
  // ndiv.
  VX_RotationalPeriodicBoundary(0, 359.9).SetRegularMesh(record);
  EXPECT_EQ(record.fullTurn, 1);
  EXPECT_DOUBLE_EQ(record.velocity, pi);
  EXPECT_DOUBLE_EQ(record.pitch, 359.9 * pi / 180.0 / 36.0);
  record = VX_RegularMeshPeriod();
  VX_RotationalPeriodicBoundary(0, 359.8).SetRegularMesh(record);
  EXPECT_EQ(record.fullTurn, 0);
  const double shift[3] = {0.0, 0.3, 0.4};
  record = VX_RegularMeshPeriod();
  record.ndiv = 10;
  VX_TransitionalPeriodicBoundary(0, shift).SetRegularMesh(record);
  // The shift is sqrt(0.09 + 0.16) = 0.5 long, and 0.5 / 10 divisions = 0.05.
  EXPECT_DOUBLE_EQ(record.pitch, 0.05);

  // 2.95 and 2.85 steps apart: 0.1 is added before the truncation.
  VX_GeometrySettings geometry;
  set_distance_judge(geometry, 1e-6);
  VX_RotationalPeriodicBoundary rotation(0, 90.0);
  VX_RegularMeshPeriod steps;
  steps.pitch = 0.1;
  const double p[3] = {0.5, 0.0, 0.2};
  // 2.95 + 0.1 = 3.05 is cut to 3, but 2.85 + 0.1 = 2.95 is cut to 2. Each q lies on p's circle of
  // radius 0.5, at the same height and count pitches further round.
  for (const auto& [count, index] : {std::pair<double, int>{2.95, 3}, {2.85, 2}, {0.0, 0}}) {
    const double q[3] = {0.5 * std::cos(count * 0.1), 0.5 * std::sin(count * 0.1), 0.2};
    EXPECT_EQ(rotation.PeriodIndex(p, q, steps, geometry), index) << count;
  }
  // The angle is exactly three steps, but the height is off by 1e-3, far more than the distance
  // judge of 1e-6, so q is no image of p.
  const double off[3] = {0.5 * std::cos(0.3), 0.5 * std::sin(0.3), 0.2 + 1e-3};
  EXPECT_EQ(rotation.PeriodIndex(p, off, steps, geometry), 0);
  // A point paired with itself also gives 0, so the result alone does not tell "same point" from
  // "no image".
  EXPECT_EQ(rotation.PeriodIndex(p, p, steps, geometry), 0);
  VX_TransitionalPeriodicBoundary translation(0, shift);
  steps.pitch = 0.05;
  for (const auto& [count, index] : {std::pair<double, int>{2.95, 3}, {2.85, 2}}) {
    // 0.6 and 0.8 are the y and z parts of the shift's unit vector, so q lies count pitches of
    // 0.05 along the shift.
    const double q[3] = {0.5, count * 0.05 * 0.6, 0.2 + count * 0.05 * 0.8};
    EXPECT_EQ(translation.PeriodIndex(p, q, steps, geometry), index) << count;
  }
  // From p this is one whole pitch along the shift, (0.03, 0.04) in y and z, but also 0.1 aside in
  // x, which rules it out.
  const double aside[3] = {0.6, 0.03, 0.24};
  EXPECT_EQ(translation.PeriodIndex(p, aside, steps, geometry), 0);
}

TEST(CyclicKinds, CompatibleMotions) {
  const double xShift[3] = {0.1, 0.0, 0.0};
  VX_TransitionalPeriodicBoundary translation(0, xShift);
  VX_RotationalPeriodicBoundary rotation(0, 90.0);
  VX_MotionComponents alongX;
  alongX.x = true;
  VX_MotionComponents alongY;
  alongY.y = true;
  VX_MotionComponents turn;
  turn.phi = true;
  EXPECT_TRUE(translation.IsCompatibleMotion(alongX));
  EXPECT_FALSE(translation.IsCompatibleMotion(alongY));
  EXPECT_FALSE(translation.IsCompatibleMotion(turn));
  EXPECT_FALSE(rotation.IsCompatibleMotion(alongX));
  EXPECT_TRUE(rotation.IsCompatibleMotion(VX_MotionComponents()));
  EXPECT_TRUE(rotation.IsCompatibleMotion(turn));
  // An axis that differs from (0, 0, 1) in the last bit, or an origin off the axis.
  VX_MotionComponents tilted = turn;
  // Axis and origin are compared exactly, with no tolerance, so even rounding in the axis makes
  // the rotation refuse a turn.
  tilted.axis.z = std::nextafter(1.0, 0.0);
  EXPECT_FALSE(rotation.IsCompatibleMotion(tilted));
  VX_MotionComponents moved = turn;
  moved.origin.x = 1e-300;
  EXPECT_FALSE(rotation.IsCompatibleMotion(moved));
  const double screw[3] = {0.0, 0.0, 0.1};
  // The helix accepts a motion along y, across its own screw axis, where the translation along x
  // refused the same motion.
  EXPECT_TRUE(VX_HericalPeriodicBoundary(0, 1.0, screw).IsCompatibleMotion(alongY));
}

// In a quarter sector a node on the z axis carries a quarter of the force along z and
// none across; the full model's force is four times the sector's. Nodes off the axis
// and nodes with factor 0 keep theirs; translations and screws change nothing.
TEST(CyclicKinds, ForceSymmetryOfTheNodesOnTheAxis) {
  std::unique_ptr<VX_Mesh> mesh = vxtest::cube_mesh(1);
  VX_NodeArray& nodes = *mesh->nodes;
  ASSERT_GE(nodes.Count(), 3);
  const int n = nodes.Count();
  // Every node is first moved off the axis, so that nodes 0 and 1 are the only ones on it; the
  // mesh serves here as a list of nodes and no longer has a sensible shape.
  for (int i = 0; i < n; ++i) nodes[i].x = nodes[i].y = 1.0;
  nodes[0].x = nodes[0].y = 0.0;  // on the axis
  nodes[1].x = nodes[1].y = 0.0;  // on the axis, factor 0
  std::vector<double> forces(3 * static_cast<size_t>(n), 2.0);
  std::vector<int> factors(static_cast<size_t>(n), 1);
  factors[1] = 0;
  const std::vector<double> before = forces;
  const double shift[3] = {0.1, 0.0, 0.0};
  VX_TransitionalPeriodicBoundary(0, shift).ForceSymmetry(*mesh, forces.data(), factors.data(),
                                                          VX_GeometrySettings{});
  VX_HericalPeriodicBoundary(0, 1.0, shift)
      .ForceSymmetry(*mesh, forces.data(), factors.data(), VX_GeometrySettings{});
  EXPECT_EQ(forces, before);
  VX_RotationalPeriodicBoundary(0, 90.0).ForceSymmetry(*mesh, forces.data(), factors.data(),
                                                       VX_GeometrySettings{});
  EXPECT_EQ(forces[0], 0.0);
  EXPECT_EQ(forces[1], 0.0);
  // Four sectors of 90 degrees make the turn, so 2 becomes 4 * 2 = 8, and the node's factor goes
  // from 1 to 4 with it.
  EXPECT_EQ(forces[2], 8.0);
  EXPECT_EQ(factors[0], 4);
  // Entries 3 to 5 belong to node 1, which is on the axis but has factor 0; the rest belong to
  // nodes off the axis.
  for (size_t k = 3; k < forces.size(); ++k) EXPECT_EQ(forces[k], 2.0) << k;
  EXPECT_EQ(factors[1], 0);
  EXPECT_EQ(factors[2], 1);
}

// The claw's image of a point on the axis is its mirror in z = 0, so the negative half of the axis
// repeats the positive half. With the default settings -1e-3 is refused and -1e-5 still counts as
// level; a point off the axis is accepted at negative z too.
TEST(CyclicKinds, ClawTypeRefusesPointsOnTheNegativeAxis) {
  VX_ClawTypePeriodicBoundary claw(0, 90.0);
  const VX_GeometrySettings geometry;
  const double below[3] = {0.0, 0.0, -1e-3};
  const double level[3] = {0.0, 0.0, -1e-5};
  const double above[3] = {0.0, 0.0, 1.0};
  const double aside[3] = {1.0, 0.0, -1.0};
  EXPECT_FALSE(claw.AcceptsPoint(below, geometry));
  EXPECT_TRUE(claw.AcceptsPoint(level, geometry));
  EXPECT_TRUE(claw.AcceptsPoint(above, geometry));
  EXPECT_TRUE(claw.AcceptsPoint(aside, geometry));
}

}  // namespace

namespace {

// Mesh potentials that list the items of the mesh's own periodic maps and record what
// is fixed.
class PeriodicRecorder : public vxtest::FixRecorder {
 public:
  // The lists run in parallel: entry k of nodeIndices is the mesh index of entry k of nodes, and
  // likewise for the edges. They hold pointers into the mesh's own arrays, so those arrays must
  // not grow while the lists are in use.
  void SetUpPeriodic(VX_Mesh* m, VX_PeriodicItemLists& lists) override {
    lists.nodes = std::make_unique<VX_SimpleArray<VX_Node*>>();
    lists.nodeIndices = std::make_unique<VX_SimpleArray<int>>();
    lists.edges = std::make_unique<VX_SimpleArray<VX_EdgeElement*>>();
    lists.edgeIndices = std::make_unique<VX_SimpleArray<int>>();
    for (int i = 0; i < m->nodes->Count(); ++i) {
      if (!((*m->nodes)[i].linkFlags & VX_Node::OnPeriodic)) continue;
      lists.nodes->Append(&(*m->nodes)[i]);
      lists.nodeIndices->Append(i);
    }
    for (int i = 0; i < m->edges->Count(); ++i) {
      if (!((*m->edges)[i].flags & VX_EdgeElement::OnPeriodic)) continue;
      lists.edges->Append(&(*m->edges)[i]);
      lists.edgeIndices->Append(i);
    }
  }
};

// The image items of the map are fixed (their partner's unknown replaces theirs later);
// the items that found no partner are fixed too, unless the condition's symmetricity
// is -1.
TEST(PeriodicConditionsList, SymmetricityMinusOneLeavesTheUnpairedItemsFree) {
  std::unique_ptr<VX_Mesh> mesh = vxtest::cube_mesh(2);
  mesh->GetEdges();
  VX_NodeArray& nodes = *mesh->nodes;
  VX_EdgeElementArray& edges = *mesh->edges;
  // Node 0 is periodic without a partner. Nodes 1 and 2 are partners, with 1 as the image to be
  // fixed and 2 as the one that keeps its unknown, so 2 is fixed in neither run.
  for (int i : {0, 1, 2}) nodes[i].linkFlags |= VX_Node::OnPeriodic;
  nodes[1].relatedNode = &nodes[2];
  nodes[1].relationSign = 0;
  nodes[2].relatedNode = &nodes[1];
  // Edge 0 has no partner, so its fate depends on the symmetricity. Edge 1 is its own partner and
  // stays free in both runs.
  for (int i : {0, 1}) edges[i].flags |= VX_EdgeElement::OnPeriodic;
  edges[0].relationSign = 1;
  edges[1].relatedEdge = &edges[1];
  edges[1].relationSign = 1;
  for (int symmetricity : {-1, 0}) {
    SCOPED_TRACE(symmetricity);
    VX_PeriodicConditions list;
    list.Append(std::make_unique<VX_ClawTypePeriodicBoundary>(symmetricity, 90.0));
    // The mesh and its links serve both runs, but each gets its own recorder, as what was fixed in
    // the first would otherwise count in the second.
    PeriodicRecorder recorder;
    list.SetPotentials(mesh.get(), &recorder);
    const std::set<int> fixedNodes =
        symmetricity == -1 ? std::set<int>({1}) : std::set<int>({0, 1});
    const std::set<int> fixedEdges = symmetricity == -1 ? std::set<int>() : std::set<int>({0});
    EXPECT_EQ(recorder.nodes, fixedNodes);
    EXPECT_EQ(recorder.edges, fixedEdges);
  }
}

TEST(PeriodicConditionsList, AFourthConditionStopsTheJob) {
  VX_PeriodicConditions list;
  for (int k = 0; k < 3; ++k) {
    list.Append(std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0));
    // Conditions are numbered from 1, while the list is indexed from 0.
    EXPECT_EQ(list.Condition(k).ConditionNumber(), k + 1);
    // The cast turns the condition's address into that of its VX_PeriodicMap part, which need not
    // be the same, before the pointers are compared.
    EXPECT_EQ(&list[k], static_cast<VX_PeriodicMap*>(&list.Condition(k)));
  }
  // Three conditions fill the list, so this one has no place. The pattern must match the program's
  // message letter for letter, with the parentheses escaped because it is a regular expression.
  EXPECT_STOP(list.Append(std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0)), 1,
              "Number of periodic conditions exceds NUMCYCLICS\\(3\\)");
}

}  // namespace
