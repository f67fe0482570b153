/*
 * Checks coordinate systems that convert points, vectors and 3 by 3 tensors between local and
 * global components, in cartesian, cylindrical and global forms. Skewed axes go through
 * Orthonormalize, which straightens ex and ez and derives ey, before conversions use them.
 * Cylindrical vector and tensor conversions also need the cosine and sine that AngleAt gives for a
 * point, while cartesian ones are passed null instead. Later tests cover frames aligned to a
 * direction, ownership of copied symmetry flags, lookup by id, and axis systems that may be the
 * shared global one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "basic/VX_Coordinate.h"
#include "support/JobStop.h"

namespace {

const double s2 = 1 / std::sqrt(2.0);

// A tolerance of 0 asks for exact equality, which suits results that are copied rather than
// computed.
void expect_vector(const VX_3dVector& v, const VX_3dVector& expected, double tolerance = 1e-14) {
  EXPECT_NEAR(v.x, expected.x, tolerance);
  EXPECT_NEAR(v.y, expected.y, tolerance);
  EXPECT_NEAR(v.z, expected.z, tolerance);
}

// A cartesian system with the given origin and axes, orthonormalised.
VX_CartecianCoordinate cartesian(const VX_3dPoint& origin, const VX_3dVector& x,
                                 const VX_3dVector& z) {
  VX_CartecianCoordinate c(7, origin);
  c.ex = x;
  c.ez = z;
  EXPECT_TRUE(c.Orthonormalize());
  return c;
}

TEST(Coordinate, OrthonormalizeStraightensSkewedAxes) {
  struct Case {
    VX_3dVector x, z;
    VX_3dVector ex, ey, ez;
  };
  // ez keeps its direction, ex loses its part along ez, and ey is ez cross ex. In the last row ez
  // becomes (0, s2, s2); taking (0, 0.5, 0.5) from (0, 1, 0) leaves (0, 0.5, -0.5), which
  // normalises to (0, s2, -s2).
  const Case cases[] = {
      {{1, 1, 0}, {0, 0, 2}, {s2, s2, 0}, {-s2, s2, 0}, {0, 0, 1}},
      {{3, 0, 5}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {{2, 1, 0}, {4, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 1, 0}, {0, 1, 1}, {0, s2, -s2}, {-1, 0, 0}, {0, s2, s2}},
  };
  for (const Case& c : cases) {
    VX_CartecianCoordinate system(1);
    system.ex = c.x;
    system.ez = c.z;
    EXPECT_TRUE(system.Orthonormalize());
    expect_vector(system.ex, c.ex);
    expect_vector(system.ey, c.ey);
    expect_vector(system.ez, c.ez);
  }
}

TEST(Coordinate, OrthonormalizeReportsAxesWithoutAFrame) {
  const VX_3dVector zero = {0, 0, 0};
  const VX_3dVector along = {0, 0, 3};
  const VX_3dVector z = {0, 0, 1};
  VX_CartecianCoordinate noZ(1);
  noZ.ez = zero;
  EXPECT_FALSE(noZ.Orthonormalize());
  VX_CartecianCoordinate parallel(1);
  // This x axis lies wholly along z, so nothing remains of it once that part is removed.
  parallel.ex = along;
  parallel.ez = z;
  EXPECT_FALSE(parallel.Orthonormalize());
}

TEST(Coordinate, CartesianTransformsRoundTrip) {
  // Local x along global y, local z along global x, so local y is global z.
  const VX_CartecianCoordinate c = cartesian({1, 2, 3}, {0, 1, 0}, {1, 0, 0});
  const VX_3dPoint p = {0.5, -2, 4};
  VX_3dPoint g;
  c.LocalToGlobalPoint(&g, &p);
  expect_vector(g, {1 + 4, 2 + 0.5, 3 - 2});
  c.GlobalToLocalPoint(&g, &g);  // in place
  expect_vector(g, p);

  // Vectors ignore the origin: local (1, 2, 3) puts 3 on global x, 1 on y and 2 on z.
  VX_3dVector v = {1, 2, 3};
  c.LocalToGlobalVector(&v, &v, nullptr);
  expect_vector(v, {3, 1, 2});
  c.GlobalToLocalVector(&v, &v, nullptr);
  expect_vector(v, {1, 2, 3});

  double cosine = 0, sine = 9;
  c.AngleAt(&p, &cosine, &sine);
  EXPECT_EQ(cosine, 1.0);
  EXPECT_EQ(sine, 0.0);
  EXPECT_EQ(c.IsCylindrical(), 0);
}

TEST(Coordinate, TensorsTurnWithTheAxes) {
  const VX_CartecianCoordinate c = cartesian({0, 0, 0}, {1, 1, 0}, {0, 0, 1});
  // A conductivity of 4 along local x and 2 along local y and z.
  const double local[9] = {4, 0, 0, 0, 2, 0, 0, 0, 2};
  double global[9];
  c.TransformTensor(local, global, nullptr);
  // At 45 degrees the xx term is 4/2 + 2/2 = 3 and the xy term is 4/2 - 2/2 = 1.
  const double expected[9] = {3, 1, 0, 1, 3, 0, 0, 0, 2};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(global[i], expected[i], 1e-14) << i;

  // A full tensor: B L B^T with B = [ex ey ez].
  const VX_CartecianCoordinate skew = cartesian({5, 5, 5}, {1, 2, 0}, {0, 1, 3});
  // The tensor is not symmetric, so a transposed rotation or swapped indices would show.
  const double full[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  skew.TransformTensor(full, global, nullptr);
  const VX_3dVector b[3] = {skew.ex, skew.ey, skew.ez};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
          // x, y and z are read as three consecutive doubles, so the vector type must keep them
          // adjacent and in this order.
          const double bik = (&b[k].x)[i];
          const double bjl = (&b[l].x)[j];
          sum += bik * full[3 * k + l] * bjl;
        }
      }
      EXPECT_NEAR(global[3 * i + j], sum, 1e-13) << i << j;
    }
  }
}

TEST(Coordinate, CylindricalComponentsFollowTheAngleOfThePoint) {
  const VX_CylindricalCoordinate c(3, {1, 0, 0});
  const VX_3dPoint p = {1, 2, 0};
  double angle[2];
  // Relative to the origin (1, 0, 0) the point is (0, 2, 0), which is at 90 degrees: cosine 0 and
  // sine 1, stored in that order for the calls below.
  c.AngleAt(&p, &angle[0], &angle[1]);
  EXPECT_NEAR(angle[0], 0, 1e-15);
  EXPECT_NEAR(angle[1], 1, 1e-15);

  const VX_3dVector radial = {1, 0, 0};
  VX_3dVector g;
  c.LocalToGlobalVector(&g, &radial, angle);
  expect_vector(g, {0, 1, 0});
  const VX_3dVector tangential = {0, 1, 5};
  c.LocalToGlobalVector(&g, &tangential, angle);
  expect_vector(g, {-1, 0, 5});
  c.GlobalToLocalVector(&g, &g, angle);
  expect_vector(g, tangential);

  // A tensor of 4 radially and 1 tangentially at 90 degrees is 4 along global y.
  const double local[9] = {4, 0, 0, 0, 1, 0, 0, 0, 2};
  double global[9];
  c.TransformTensor(local, global, angle);
  const double expected[9] = {1, 0, 0, 0, 4, 0, 0, 0, 2};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(global[i], expected[i], 1e-14) << i;

  // Points keep cartesian local components.
  VX_3dPoint local_p;
  c.GlobalToLocalPoint(&local_p, &p);
  expect_vector(local_p, {0, 2, 0});

  const VX_3dPoint onAxis = {1, 0, 7};
  c.AngleAt(&onAxis, &angle[0], &angle[1]);
  // A point on the axis has no angle of its own; it gets angle zero, so radial there means local
  // x.
  EXPECT_EQ(angle[0], 1.0);
  EXPECT_EQ(angle[1], 0.0);
  EXPECT_EQ(c.IsCylindrical(), 1);
}

TEST(Coordinate, CylindricalPointConversionsRoundTrip) {
  const VX_CartecianCoordinate c = cartesian({1, 1, 1}, {0, 1, 0}, {1, 0, 0});
  // The local cartesian components are (0, 2, 3), laid along global y, z and x from the origin (1,
  // 1, 1).
  VX_3dPoint p = {2, std::acos(-1.0) / 2, 3};  // r 2, theta 90 degrees, z 3
  c.CylindricalToGlobal(&p);
  // ex = global y, ey = global z, ez = global x.
  expect_vector(p, {1 + 3, 1, 1 + 2});
  c.GlobalToCylindrical(&p);
  expect_vector(p, {2, std::acos(-1.0) / 2, 3});
}

TEST(Coordinate, GlobalSystemCopies) {
  VX_Coordinate* g = global_coordinate;
  EXPECT_EQ(g->id, 0);
  EXPECT_EQ(g->type, 0);
  const VX_3dVector v = {1, -2, 3};
  VX_3dVector out;
  g->LocalToGlobalVector(&out, &v, nullptr);
  expect_vector(out, v, 0);
  g->GlobalToLocalPoint(&out, &v);
  expect_vector(out, v, 0);
  const double local[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double global[9];
  g->TransformTensor(local, global, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(global[i], local[i]);
}

TEST(Coordinate, DirectionFrameOfACartesianSystemIsCartesianAlongTheDirection) {
  const VX_CartecianCoordinate rotated = cartesian({1, 2, 3}, {0, 1, 0}, {1, 0, 0});
  const VX_Coordinate* systems[] = {&rotated, global_coordinate};
  for (const VX_Coordinate* system : systems) {
    VX_3dVector direction = {0.6, 0, 0.8};
    VX_3dVector g;
    // DirectionFrame overwrites direction with its components in the new frame, so the global
    // vector to compare with is taken first.
    system->LocalToGlobalVector(&g, &direction, nullptr);
    std::unique_ptr<VX_Coordinate> frame(system->DirectionFrame(&direction));
    expect_vector(direction, {0, 0, 1}, 0);
    EXPECT_EQ(frame->type, 1);
    EXPECT_NE(dynamic_cast<VX_CartecianCoordinate*>(frame.get()), nullptr);
    // Even the global system must return a plain cartesian frame, since the global class copies
    // components and would drop the new axes.
    EXPECT_EQ(dynamic_cast<VX_GlobalCoordinate*>(frame.get()), nullptr);
    expect_vector(frame->origin, system->origin, 0);
    // The direction's components in the new frame map back to the direction.
    VX_3dVector back;
    frame->LocalToGlobalVector(&back, &direction, nullptr);
    expect_vector(back, g);
    EXPECT_NEAR(vector_dot(&frame->ex, &frame->ez), 0, 1e-15);
    EXPECT_NEAR(vector_length(&frame->ex), 1, 1e-15);
  }
}

TEST(Coordinate, DirectionFrameOfACylindricalSystemIsAPlainClone) {
  VX_CylindricalCoordinate c(4, {1, 2, 3});
  c.SetSymmetry({1, 0, 0, 1, 0});
  VX_3dVector direction = {0.6, 0, 0.8};
  std::unique_ptr<VX_Coordinate> frame(c.DirectionFrame(&direction));
  // The caller's direction stays as it was, unlike with a cartesian system.
  expect_vector(direction, {0.6, 0, 0.8}, 0);
  EXPECT_EQ(frame->IsCylindrical(), 1);
  EXPECT_EQ(frame->id, 4);
  ASSERT_NE(frame->symmetry, nullptr);
  EXPECT_NE(frame->symmetry, c.symmetry);
  EXPECT_EQ(frame->symmetry->x, 1);
}

TEST(Coordinate, FrameAtAPointOfACylindricalSystem) {
  VX_CylindricalCoordinate c(4, {0, 0, 0});
  const VX_3dPoint p = {0, 2, 0};  // at 90 degrees
  const VX_3dVector radial = {1, 0, 0};
  VX_CartecianCoordinate frame(9);
  c.FrameAt(&p, &radial, &frame);
  EXPECT_EQ(frame.type, 1);
  EXPECT_EQ(frame.id, 4);
  // Radial at 90 degrees is global y, which becomes ez; ex is then (-y, x, 0) of ez, as in the
  // MakeAlignedCoordinate cases below.
  expect_vector(frame.ez, {0, 1, 0});
  expect_vector(frame.ex, {-1, 0, 0});
  expect_vector(frame.ey, {0, 0, 1});

  // Other systems copy themselves.
  const VX_CartecianCoordinate rotated = cartesian({1, 2, 3}, {0, 1, 0}, {1, 0, 0});
  rotated.FrameAt(&p, &radial, &frame);
  EXPECT_EQ(frame.id, 7);
  expect_vector(frame.ex, rotated.ex, 0);
}

TEST(Coordinate, MakeAlignedCoordinateChoosesTheXAxisByTheLargestComponents) {
  struct Case {
    VX_3dVector g, ex, ey;
  };
  // ez is the given vector. With |z| above 0.5, ex points along (z, 0, -x), so (0.6, 0, 0.8) gives
  // (0.8, 0, -0.6); otherwise it points along (-y, x, 0).
  const Case cases[] = {
      {{0.6, 0, 0.8}, {0.8, 0, -0.6}, {0, 1, 0}},        // |g.z| > 0.5
      {{0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1}},        // otherwise
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    VX_CartecianCoordinate out(2, {5, 5, 5});
    // The changed type and the origin away from zero show that the call sets the first and keeps
    // the second.
    out.type = 0;
    global_coordinate->MakeAlignedCoordinate(&c.g, nullptr, &out);
    EXPECT_EQ(out.type, 1);
    expect_vector(out.origin, {5, 5, 5}, 0);
    expect_vector(out.ez, c.g);
    expect_vector(out.ex, c.ex);
    expect_vector(out.ey, c.ey);
  }
  // A cylindrical system turns its local vector at the angle first.
  const VX_CylindricalCoordinate cyl(1, {0, 0, 0});
  const double angle[2] = {0, 1};
  const VX_3dVector radial = {1, 0, 0};
  VX_CartecianCoordinate out;
  cyl.MakeAlignedCoordinate(&radial, angle, &out);
  expect_vector(out.ez, {0, 1, 0});
}

TEST(Coordinate, CopiesOwnTheirFlags) {
  auto* original = new VX_CartecianCoordinate(3);
  original->SetSymmetry({1, -1, 0, 1, 0});
  VX_Coordinate* clone = original->Clone();
  ASSERT_NE(clone->symmetry, nullptr);
  EXPECT_NE(clone->symmetry, original->symmetry);
  EXPECT_EQ(clone->symmetry->y, -1);
  VX_CartecianCoordinate assigned(8);
  assigned = *original;
  EXPECT_NE(assigned.symmetry, original->symmetry);
  // The original goes first: flags shared with either copy would be read after their release
  // below.
  delete original;
  EXPECT_EQ(clone->symmetry->x, 1);
  delete clone;
  EXPECT_EQ(assigned.symmetry->x, 1);
  assigned = VX_CartecianCoordinate(1);
  EXPECT_EQ(assigned.symmetry, nullptr);
}

// A system class that provides none of the class-specific operations.
struct BareCoordinate : VX_Coordinate {
  BareCoordinate() : VX_Coordinate(1, 1, {0, 0, 0}) {}
};

TEST(Coordinate, TheBaseClassHasNoVectorOperations) {
  BareCoordinate bare;
  VX_3dVector v = {1, 0, 0};
  const char* message = "Assertion failed: false, file src/basic/VX_Coordinate.cpp";
  // The operations must fail a check in the base class rather than return untransformed values.
  EXPECT_CHECK_FAILS(bare.Clone(), message);
  EXPECT_CHECK_FAILS(bare.LocalToGlobalVector(&v, &v, nullptr), message);
  EXPECT_CHECK_FAILS(bare.GlobalToLocalVector(&v, &v, nullptr), message);
  EXPECT_CHECK_FAILS(bare.DirectionFrame(&v), message);
  double t[9] = {};
  EXPECT_CHECK_FAILS(bare.TransformTensor(t, t, nullptr), message);
}

TEST(Coordinate, FindCoordinateWithoutSystems) {
  // The lookups rely on no list of systems having been left behind by an earlier test in the same
  // process.
  ASSERT_EQ(coordinate_systems, nullptr);
  EXPECT_EQ(find_coordinate(0), global_coordinate);
  EXPECT_STOP(find_coordinate(1), 1,
              "\\*\\*\\*\\* Coordinate ID 1 is not found\\. \\*\\*\\*\\*\\*\\*\\*");
  // The field that gave the id is named after the id.
  EXPECT_STOP(find_coordinate(4, "COORD_ID of MOTION 2"), 1,
              "^\\*\\*\\*\\* Coordinate ID 4 is not found \\(the COORD_ID of MOTION 2\\): no "
              "COORDINATE card has this ID\\. \\*\\*\\*\\*\\*\\*\\*\n$");
}

TEST(Coordinate, AxisCoordinate) {
  // An axis through the origin along positive z yields the global system itself, here for a length
  // of 2, so a caller may be holding a shared object.
  EXPECT_EQ(create_axis_coordinate(0, 0, 0, 0, 0, 2), global_coordinate);
  struct Case {
    VX_3dPoint origin;
    VX_3dVector axis, ex;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, -1}, {1, 0, 0}},
      {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, {1, 1, 0}, {s2, -s2, 0}},
  };
  for (const Case& c : cases) {
    VX_Coordinate* axis =
        create_axis_coordinate(c.origin.x, c.origin.y, c.origin.z, c.axis.x, c.axis.y, c.axis.z);
    ASSERT_NE(axis, global_coordinate);
    EXPECT_EQ(axis->id, 0);
    EXPECT_EQ(axis->type, 1);
    expect_vector(axis->origin, c.origin, 0);
    VX_3dVector unit = c.axis;
    vector_normalize(&unit);
    expect_vector(axis->ez, unit);
    expect_vector(axis->ex, c.ex);
    release_axis_coordinate(axis);
  }
  // Release accepts the shared system too and must leave it intact, so a caller can release
  // whatever create_axis_coordinate returned.
  release_axis_coordinate(global_coordinate);
  EXPECT_EQ(global_coordinate->type, 0);
  EXPECT_CHECK_FAILS(create_axis_coordinate(1, 0, 0, 0, 0, 0), "Assertion failed: usable");
}

}  // namespace
