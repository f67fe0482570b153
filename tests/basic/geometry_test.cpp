/*
 * Checks geometric predicates and helpers that work within a distance tolerance, plus the rule for
 * the number of threads. The tolerance lives in a settings record together with its square;
 * set_distance_judge changes both, and the functions read the record passed to them. Point
 * comparisons accept a difference equal to the tolerance, while the line and plane tests need a
 * distance strictly below it. Planes get their frame from a point and a normal or from a
 * four-value row, and facets are then matched against a list of such planes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_Sort.h"
#include "support/TestSupport.h"

namespace {

void expect_vector(const VX_3dVector& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-15);
  EXPECT_NEAR(v.y, y, 1e-15);
  EXPECT_NEAR(v.z, z, 1e-15);
}

TEST(Tolerance, StartsAtOneTenthOfAMillimetreWithItsSquare) {
  const VX_GeometrySettings geometry;
  EXPECT_EQ(geometry.distanceJudge, 1e-4);
  EXPECT_EQ(geometry.distanceJudgeSquare, 1e-8);
}

TEST(PointComparison, ADifferenceOfExactlyTheToleranceIsEqual) {
  const VX_GeometrySettings geometry;
  const double tol = geometry.distanceJudge;
  // The next double above the tolerance is the smallest value that must count as a difference,
  // which pins the comparison at the boundary.
  const double more = std::nextafter(tol, 1.0);
  struct Case {
    VX_3dPoint b;
    int xyz, yzx, zxy, equal;
  };
  // Point a is the origin, so a coordinate of b above the tolerance gives -1. For (tol, 1, -1) x
  // counts as equal; xyz and yzx then decide on y = 1 and return -1, while zxy meets z = -1 first
  // and returns 1.
  const Case cases[] = {
      {{0, 0, 0}, 0, 0, 0, 1},
      {{tol, 0, 0}, 0, 0, 0, 1},
      {{-tol, tol, -tol}, 0, 0, 0, 1},
      {{more, 0, 0}, -1, -1, -1, 0},
      {{-more, 0, 0}, 1, 1, 1, 0},
      {{0, more, 0}, -1, -1, -1, 0},
      {{0, 0, -more}, 1, 1, 1, 0},
      // The first key that differs decides, in each function's own order.
      {{1, -1, 0}, -1, 1, -1, 0},
      {{1, tol, -1}, -1, 1, 1, 0},
      {{tol, 1, -1}, -1, -1, 1, 0},
      {{tol, -tol, 1}, -1, -1, -1, 0},
  };
  const VX_3dPoint a = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "b = (" << c.b.x << ", " << c.b.y << ", " << c.b.z << ")");
    EXPECT_EQ(compare_points_xyz(&a, &c.b, geometry), c.xyz);
    EXPECT_EQ(compare_points_yzx(&a, &c.b, geometry), c.yzx);
    EXPECT_EQ(compare_points_zxy(&a, &c.b, geometry), c.zxy);
    EXPECT_EQ(points_equal(&a, &c.b, geometry), c.equal);
  }
}

TEST(PointComparison, ReadTheToleranceAtTheCall) {
  VX_GeometrySettings geometry;
  const VX_3dPoint a = {1, 2, 3};
  const VX_3dPoint b = {1, 2, 3.001};
  EXPECT_EQ(points_equal(&a, &b, geometry), 0);
  set_distance_judge(geometry, 0.01);
  EXPECT_EQ(geometry.distanceJudgeSquare, 1e-4);
  EXPECT_EQ(points_equal(&a, &b, geometry), 1);
  set_distance_judge(geometry, 0.0);
  const VX_3dPoint tiny = {1, 2, std::nextafter(3.0, 4.0)};
  EXPECT_EQ(points_equal(&a, &a, geometry), 1);
  EXPECT_EQ(points_equal(&a, &tiny, geometry), 0);
  EXPECT_EQ(compare_points_zxy(&a, &tiny, geometry), -1);
}

// The sorts take the comparison with its tolerance as a callable, which reads the record
// at every comparison: points whose z differ by less than a coarse tolerance sort by z
// under a fine one and by x under the coarse one.
TEST(PointComparison, SortsOrderPointsByTheirKeysWithTheRecordsTolerance) {
  VX_GeometrySettings geometry;
  // The capture is by reference, so a later set_distance_judge changes the order without a new
  // callable.
  const auto zxy = [&geometry](const void* a, const void* b) {
    return compare_points_zxy(static_cast<const VX_3dPoint*>(a), static_cast<const VX_3dPoint*>(b),
                              geometry);
  };
  VX_3dPoint points[] = {{0, 0, 2}, {5, 0, 1}, {0, 0, 1}, {1, 0, 2}, {0, 3, 1}};
  heap_sort(points, 5, sizeof(VX_3dPoint), VX_RecordCompare(zxy));
  const VX_3dPoint expected[] = {{0, 0, 1}, {0, 3, 1}, {5, 0, 1}, {0, 0, 2}, {1, 0, 2}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(points_equal(&points[i], &expected[i], geometry), 1) << i;

  const VX_3dPoint close[] = {{2, 0, 1e-3}, {1, 0, 2e-3}, {0, 0, 3e-3}};
  uint32_t fine[] = {2, 0, 1};
  VX_QuickSort(fine, 3, close, sizeof(VX_3dPoint), VX_RecordCompare(zxy));
  EXPECT_EQ(std::vector<uint32_t>(fine, fine + 3), (std::vector<uint32_t>{0, 1, 2}));
  // The z values are all closer to each other than 1e-2, so the coarse sort falls through to x.
  // Equality within a tolerance is not transitive: keys spread over more than the tolerance could
  // give the sort contradictory answers.
  set_distance_judge(geometry, 1e-2);
  uint32_t coarse[] = {2, 0, 1};
  VX_QuickSort(coarse, 3, close, sizeof(VX_3dPoint), VX_RecordCompare(zxy));
  EXPECT_EQ(std::vector<uint32_t>(coarse, coarse + 3), (std::vector<uint32_t>{2, 1, 0}));
}

TEST(InfiniteLine, ContainsPointsCloserThanTheTolerance) {
  const VX_GeometrySettings geometry;
  const VX_InfiniteLine slanted = {{1, 1, 0}, {3, 3, 0}};
  struct Case {
    const VX_InfiniteLine* line;
    VX_3dPoint p;
    bool contains;
    bool onLine;
  };
  // The line runs on past its two points, so (-4, -4, 0) is on it; 0.9e-4 and 1.1e-4 lie on either
  // side of the tolerance of 1e-4.
  const Case cases[] = {
      {&z_axis_line, {0, 0, -50}, true, true},
      {&z_axis_line, {0.9e-4, 0, 7}, true, true},
      {&z_axis_line, {0, 1.1e-4, 7}, false, false},
      {&slanted, {-4, -4, 0}, true, true},
      {&slanted, {0, 0, 0.5e-4}, true, true},
      {&slanted, {1, -1, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "p = (" << c.p.x << ", " << c.p.y << ", " << c.p.z << ")");
    EXPECT_EQ(c.line->Contains(&c.p, geometry), c.contains);
    EXPECT_EQ(point_is_on_line(&c.p, c.line, geometry), c.onLine);
  }
}

TEST(InfiniteLine, ALineOfTwoEqualPoints) {
  const VX_GeometrySettings geometry;
  const VX_InfiniteLine degenerate = {{1, 2, 3}, {1, 2, 3}};
  const VX_3dPoint points[] = {{1, 2, 3}, {100, -7, 0}};
  for (const VX_3dPoint& p : points) {
    // Without a direction the two functions disagree: Contains accepts both points, even the
    // distant one, and point_is_on_line accepts neither, so one cannot simply replace the other.
    EXPECT_TRUE(degenerate.Contains(&p, geometry));
    EXPECT_FALSE(point_is_on_line(&p, &degenerate, geometry));
  }
}

TEST(InfiniteLine, ZeroToleranceMakesEveryStrictTestFalse) {
  VX_GeometrySettings geometry;
  set_distance_judge(geometry, 0.0);
  const VX_3dPoint onAxis = {0, 0, 3};
  // The distance is 0, and 0 < 0 is false, so not even a point on the line passes, unlike
  // points_equal at the same tolerance.
  EXPECT_FALSE(z_axis_line.Contains(&onAxis, geometry));
  EXPECT_FALSE(point_is_on_line(&onAxis, &z_axis_line, geometry));
  VX_PlaneSurface plane;
  const VX_3dVector normal = {0, 0, 1};
  plane.SetFrame(&onAxis, &normal);
  EXPECT_FALSE(plane.Contains(&onAxis, geometry));
}

TEST(PlaneSurface, SetFrameBuildsAnOrthonormalFrameOrReportsAMissingNormal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    VX_3dVector normal;
    bool usable;
    VX_3dVector x, y, z;
  };
  const double s = 1 / std::sqrt(2.0);
  // The tiny normals are usable although their squares underflow to 0, so a length taken without
  // scaling them first would look like that of a zero normal. A zero or NaN normal is refused and
  // leaves zero axes, yet the origin is still set.
  const Case cases[] = {
      {{0, 0, 1}, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 0, 0}, true, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1e-310}, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 3e-320, 3e-320}, true, {0, -s, s}, {1, 0, 0}, {0, s, s}},
      {{0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{nan, 0, 1}, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  const VX_3dPoint point = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "normal = (" << c.normal.x << ", " << c.normal.y << ", "
                                    << c.normal.z << ")");
    VX_PlaneSurface plane;
    EXPECT_EQ(plane.SetFrame(&point, &c.normal), c.usable);
    expect_vector(plane.origin, 1, 2, 3);
    expect_vector(plane.xAxis, c.x.x, c.x.y, c.x.z);
    expect_vector(plane.yAxis, c.y.x, c.y.y, c.y.z);
    expect_vector(plane.zAxis, c.z.x, c.z.y, c.z.z);
    EXPECT_EQ(plane.Normal(), &plane.zAxis);
  }
}

TEST(PlaneSurface, DistanceIsAlongTheNormal) {
  const VX_GeometrySettings geometry;
  VX_PlaneSurface plane;
  const VX_3dPoint origin = {1, 1, 1};
  const VX_3dVector normal = {0, 3, 4};
  ASSERT_TRUE(plane.SetFrame(&origin, &normal));
  EXPECT_NEAR(vector_dot(&plane.xAxis, &plane.zAxis), 0, 1e-15);
  EXPECT_NEAR(vector_dot(&plane.yAxis, &plane.zAxis), 0, 1e-15);
  EXPECT_NEAR(vector_length(&plane.yAxis), 1, 1e-15);
  // This is the origin minus the unit normal (0, 0.6, 0.8); the expected 1 rather than -1 shows
  // that DistanceTo gives no sign.
  const VX_3dPoint below = {9, 1 - 0.6, 1 - 0.8};
  EXPECT_NEAR(plane.DistanceTo(&below), 1.0, 1e-15);
  const VX_3dPoint inPlane = {-5, 1 + 4, 1 - 3};
  EXPECT_TRUE(plane.Contains(&inPlane, geometry));
  EXPECT_FALSE(plane.Contains(&below, geometry));
}

TEST(PlaneSurface, ARowIsANormalAndASignedDistanceAlongIt) {
  const VX_GeometrySettings geometry;
  struct Case {
    double row[4];
    VX_3dPoint on, off;
  };
  const double s = 1 / std::sqrt(2.0);
  // The distance is measured along the unit normal, whatever length is given: normal (0, 0, 2)
  // with 1 means the plane z = 1, not z = 0.5. The normal's sign picks the side, so (0, 0, -1)
  // with 1 is z = -1.
  const Case cases[] = {
      {{0, 0, 2, 1}, {5, -3, 1}, {0, 0, -1}},
      {{0, 0, 1, 1}, {5, -3, 1}, {0, 0, -1}},
      {{0, 0, -1, 1}, {2, 2, -1}, {2, 2, 1}},
      {{1, 1, 0, 1}, {s + 3, s - 3, 7}, {s + 0.1, s, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "row " << c.row[0] << " " << c.row[1] << " " << c.row[2] << " " << c.row[3]);
    VX_PlaneSurface plane;
    ASSERT_TRUE(plane.SetRow(c.row[0], c.row[1], c.row[2], c.row[3]));
    EXPECT_EQ(plane.row[3], c.row[3]);
    EXPECT_TRUE(plane.Contains(&c.on, geometry));
    EXPECT_FALSE(plane.Contains(&c.off, geometry));
  }

  // A zero normal gives an all-zero frame, which ResetFrame leaves as it is.
  VX_PlaneSurface plane;
  plane.SetRow(0, 0, 1, 3);
  EXPECT_FALSE(plane.SetRow(0, 0, 0, 3));
  expect_vector(plane.origin, 0, 0, 0);
  expect_vector(plane.zAxis, 0, 0, 0);
  plane.SetRow(0, 0, 1, 3);
  // The row can be edited directly, but the frame follows only when ResetFrame succeeds. With the
  // normal gone it fails and the origin stays at (0, 0, 3); row (4, 0, 0, 3) then moves it to (3,
  // 0, 0).
  plane.row[2] = 0;
  EXPECT_FALSE(plane.ResetFrame());
  expect_vector(plane.origin, 0, 0, 3);
  plane.row[0] = 4;
  EXPECT_TRUE(plane.ResetFrame());
  expect_vector(plane.origin, 3, 0, 0);
  expect_vector(plane.zAxis, 1, 0, 0);
}

TEST(PlaneSurface, FindPlaneOfFacetTestsAtMostFourCorners) {
  const VX_GeometrySettings geometry;
  VX_SimpleArray<VX_PlaneSurface> planes;
  const VX_3dPoint o = {0, 0, 0};
  const VX_3dPoint one = {1, 0, 0};
  const VX_3dVector ez = {0, 0, 1};
  const VX_3dVector ex = {1, 0, 0};
  // The returned references are used at once, since a later append may move the storage. The last
  // two planes are equal, so the search below has to return the first match.
  planes.AppendNew().SetFrame(&o, &ez);
  planes.AppendNew().SetFrame(&one, &ex);
  planes.AppendNew().SetFrame(&one, &ex);

  // An eight-node quadrilateral on x = 1 whose mid-side entries lie elsewhere.
  const VX_3dPoint quad[8] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1},
                              {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
  EXPECT_EQ(find_plane_of_facet(quad, 8, &planes, geometry), &planes[1]);
  // Its fourth corner moved off x = 1: no plane fits.
  VX_3dPoint bent[8];
  for (int i = 0; i < 8; ++i) bent[i] = quad[i];
  bent[3].x = 1.001;
  EXPECT_EQ(find_plane_of_facet(bent, 8, &planes, geometry), nullptr);
  // A triangle on z = 0 is tested on its three nodes only.
  const VX_3dPoint triangle[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}};
  EXPECT_EQ(find_plane_of_facet(triangle, 3, &planes, geometry), &planes[0]);
  // With a count of 4 the corner at (9, 9, 9) is tested as well and rules the plane out.
  EXPECT_EQ(find_plane_of_facet(triangle, 4, &planes, geometry), nullptr);

  VX_SimpleArray<VX_PlaneSurface> empty;
  EXPECT_EQ(find_plane_of_facet(triangle, 3, &empty, geometry), nullptr);
  EXPECT_EQ(find_plane_of_facet(triangle, 3, nullptr, geometry), nullptr);
}

TEST(VectorHelpers, PerpendicularFollowsTheTwoLargestComponents) {
  struct Case {
    VX_3dVector v, expected;
  };
  // Two components trade places, one with its sign changed, and the third becomes 0: (1, 2, 3)
  // gives (0, 3, -2). The result is not normalised.
  const Case cases[] = {
      {{1, 2, 3}, {0, 3, -2}},     // |y| > |x|, |z| > |y|
      {{1, 3, 2}, {0, -2, 3}},     // |y| > |x|, |y| >= |z| >= |x|
      {{2, 3, 1}, {3, -2, 0}},     // |y| > |x|, |z| < |x|
      {{2, 1, 3}, {3, 0, -2}},     // |y| <= |x|, |z| > |x|
      {{3, 1, 2}, {-2, 0, 3}},     // |y| <= |x|, |x| >= |z| > |y|
      {{3, 2, 1}, {-2, 3, 0}},     // |y| <= |x|, |z| <= |y|
      {{1, 1, 1}, {-1, 1, 0}},     // ties go to the last row
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const VX_3dVector p = perpendicular_to(&c.v);
    expect_vector(p, c.expected.x, c.expected.y, c.expected.z);
    // Exact equality is fair because the two products are the same number with opposite signs, as
    // in 2 * 3 - 3 * 2.
    EXPECT_EQ(vector_dot(&p, &c.v), 0.0);
  }
}

TEST(VectorHelpers, PlainOperations) {
  const VX_3dPoint p0 = {1, 1, 1};
  const VX_3dPoint p1 = {3, 1, 1};
  const VX_3dPoint p2 = {1, 4, 1};
  EXPECT_DOUBLE_EQ(triangle_area(&p0, &p1, &p2), 3.0);
  EXPECT_DOUBLE_EQ(point_distance(&p1, &p2), std::sqrt(13.0));

  VX_3dVector a = {1, 2, 3};
  const VX_3dVector b = {-2, 0, 5};
  // The result overwrites an operand, so the old components must be read before they are replaced:
  // 2*5 - 3*0 = 10, 3*(-2) - 1*5 = -11, 1*0 - 2*(-2) = 4.
  vector_cross(&a, &b, &a);
  expect_vector(a, 10, -11, 4);
  vector_normalize(&a);
  EXPECT_DOUBLE_EQ(vector_length(&a), 1.0);
  vector_zero(&a);
  expect_vector(a, 0, 0, 0);

  double values[5] = {1, 2, 3, 4, 5};
  zero_doubles(values + 1, 3);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1] + values[2] + values[3], 0);
  EXPECT_EQ(values[4], 5);

  EXPECT_EQ(is_finite(1e308), 1);
  EXPECT_EQ(is_finite(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(is_finite(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(is_finite(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ThreadCount, TakesTheRequestCapsItAndReportsOnlyCountsOtherThanOne) {
  vxtest::RunDirectory dir;
  check_stream = std::fopen(dir.File("check").c_str(), "w");
  ASSERT_NE(check_stream, nullptr);

  struct Case {
    int requested;
    int count;
  };
  // Fresh records: the first request sets the count; 0 leaves one thread.
  const Case fresh[] = {{1, 1}, {0, 1}, {4, 4}};
  for (const Case& c : fresh) {
    VX_ThreadRecord record = {0, 0, 0};
    set_number_of_threads(&record, c.requested);
    EXPECT_EQ(record.threadCount, c.count) << c.requested;
    EXPECT_EQ(record.cleared, 0);
  }
  // Later requests only lower the count.
  VX_ThreadRecord record = {0, 0, 0};
  // On a record already set, a request takes effect only if it is positive and below the current
  // count; 8, 0 and 3 change nothing.
  const Case later[] = {{6, 6}, {8, 6}, {0, 6}, {2, 2}, {1, 1}, {3, 1}};
  for (const Case& c : later) {
    set_number_of_threads(&record, c.requested);
    EXPECT_EQ(record.threadCount, c.count) << c.requested;
  }
  std::fclose(check_stream);
  check_stream = nullptr;
  // The first line comes from the fresh record asked for 4. The later requests 6, 8 and 0 each
  // report the 6 in force, 2 reports 2, and the last two write nothing because the count is then
  // 1.
  EXPECT_EQ(dir.Read("check"),
            "*** Number of threads= 4 ***********\n"
            "*** Number of threads= 6 ***********\n"
            "*** Number of threads= 6 ***********\n"
            "*** Number of threads= 6 ***********\n"
            "*** Number of threads= 2 ***********\n");
}

TEST(ThreadCount, TheRunRecordStartsUnset) {
  // This holds as long as other tests in the process work on records of their own, as the one
  // above does.
  EXPECT_EQ(thread_record.cleared, 0);
  EXPECT_EQ(thread_record.threadCount, 0);
}

}  // namespace
