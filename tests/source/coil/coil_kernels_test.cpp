/*
 * Checks the straight-segment, circular-loop and circular-arc field kernels against closed
 * formulas, a reference loop solution and one another. Small wrappers turn the kernels'
 * flag-and-pointer calls into functions of a point, so that the tests can sum results, turn them
 * or difference them numerically. The loop results are checked first; arcs that close to a circle
 * are then held to the loop, and a turned arc to an unturned one. Points on a filament or on an
 * axis, and points that are not finite, get tests of their own because the general formulas
 * degenerate there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "source/coil/CoilTestSupport.h"
#include "source/coil/VX_COIL_Element.h"
#include "source/coil/VX_CoilKernels.h"
#include "support/JobStop.h"

namespace {

using vxtest::coil_pi;

VX_3dVector segment_A(const VX_3dPoint& p, const double* record) {
  VX_3dVector A, B;
  // The address of x stands for the whole point or vector, so x, y and z must lie one after
  // another as doubles.
  segment_kernel(&p.x, record, 1, 1, &A.x, &B.x);
  return A;
}
VX_3dVector segment_B(const VX_3dPoint& p, const double* record) {
  // The 7s are a sentinel: with A flag 5 the kernel must not write A, and the check below would
  // see an overwritten x.
  VX_3dVector A{7.0, 7.0, 7.0}, B;
  segment_kernel(&p.x, record, 5, 1, &A.x, &B.x);
  EXPECT_EQ(A.x, 7.0) << "A flag 5 leaves A alone";
  return B;
}
VX_3dVector arc_B(const VX_3dPoint& p, const double* record) {
  VX_3dVector B;
  // The null pointer goes with A flag 0; a kernel that wrote A despite the flag would fail here.
  // arc_A does the same with the two roles exchanged.
  arc_kernel(&p.x, record, 0, 1, nullptr, &B.x);
  return B;
}
VX_3dVector arc_A(const VX_3dPoint& p, const double* record) {
  VX_3dVector A;
  arc_kernel(&p.x, record, 1, 0, &A.x, nullptr);
  return A;
}

TEST(SegmentKernel, AnalyticValuesBesideOnTheAxisAndOnTheFilament) {
  const double segment[7] = {0, 0, -1, 0, 0, 1, 1.0};
  const VX_3dVector B = segment_B({1, 0, 0}, segment);
  EXPECT_NEAR(B.x, 0.0, 1e-22);
  // Biot-Savart for a finite wire gives 1e-7 I (cos a + cos b) / d. Here d = 1 and both cosines
  // are 1/sqrt(2), so By = 1.414e-7.
  EXPECT_NEAR(B.y, 1e-7 * 2.0 / std::sqrt(2.0), 1e-20);
  EXPECT_NEAR(B.z, 0.0, 1e-22);
  const VX_3dVector A = segment_A({1, 0, 0}, segment);
  EXPECT_NEAR(A.z, 1e-7 * std::log((1 + std::sqrt(2.0)) / (std::sqrt(2.0) - 1)), 1e-20);
  EXPECT_EQ(A.x, 0.0);

  // On the axis beyond either end: B = 0, A = 1e-7 I ln(r / w) along t.
  const double I = 3.0;
  const double strong[7] = {0, 0, -1, 0, 0, 1, I};
  for (double z : {3.0, -3.0}) {
    const VX_3dVector b = segment_B({0, 0, z}, strong);
    EXPECT_EQ(vxtest::norm(b), 0.0);
    // r and w are the distances to the far and the near end. For z = 3 they are 4 and 2, so A =
    // 1e-7 * 3 * ln 2 = 2.08e-7.
    const double r = std::fabs(z) + 1.0;
    const double w = std::fabs(z) - 1.0;
    EXPECT_NEAR(segment_A({0, 0, z}, strong).z, 1e-7 * I * std::log(r / w), 1e-19) << z;
  }
  // On the filament itself, both fields vanish.
  for (double z : {0.0, 0.5, -0.99}) {
    // Exact zeros are required, also at -0.99, close to the end at -1.
    EXPECT_EQ(vxtest::norm(segment_A({0, 0, z}, strong)), 0.0) << z;
    EXPECT_EQ(vxtest::norm(segment_B({0, 0, z}, strong)), 0.0) << z;
  }
}

TEST(SegmentKernel, CurlOfAIsBAndBIsFreeOfDivergence) {
  const double segment[7] = {0.1, -0.2, 0.3, 0.7, 0.4, -0.5, 2.5};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int i = 0; i < 20; ++i) {
    const VX_3dPoint p{u(rng), u(rng), u(rng)};
    const VX_3dVector B = segment_B(p, segment);
    const VX_3dVector curl =
        vxtest::central_curl([&](const VX_3dPoint& q) { return segment_A(q, segment); }, p, 1e-5);
    // The tolerance is relative to B and leaves room for the error of central differences with
    // step 1e-5. The fixed seed repeats the same 20 points on every run.
    EXPECT_LT(vxtest::distance(curl, B), 1e-6 * vxtest::norm(B)) << i;
    EXPECT_LT(std::fabs(vxtest::central_divergence(
                  [&](const VX_3dPoint& q) { return segment_B(q, segment); }, p, 1e-5)),
              1e-6 * vxtest::norm(B));
  }
}

TEST(LoopKernels, AxisFieldOfTheTextbook) {
  const double R = 0.1;
  const double I = 1000.0;
  const double mu0 = 4e-7 * coil_pi;
  for (double dz : {0.0, R, -2.5 * R}) {
    // Brho starts at 1 so that the zero below must have been written by the kernel.
    double Brho = 1.0, Bz = 0.0;
    loop_flux_density_kernel(0.0, dz, R, 0.0, I, &Brho, &Bz);
    EXPECT_EQ(Brho, 0.0);
    EXPECT_NEAR(Bz, mu0 * I * R * R / (2 * std::pow(R * R + dz * dz, 1.5)), 1e-6 * Bz) << dz;
    EXPECT_EQ(loop_vector_potential_kernel(0.0, dz, R, 0.0, I), 0.0);
  }
  double Brho, Bz;
  loop_flux_density_kernel(0.0, 0.0, R, 0.0, I, &Brho, &Bz);
  // At the centre Bz = mu0 I / (2 R) = 4e-7 pi * 1000 / 0.2. One radius along the axis it falls by
  // 2^1.5, which gives the second value.
  EXPECT_NEAR(Bz, 6.283185e-3, 1e-9);
  loop_flux_density_kernel(0.0, R, R, 0.0, I, &Brho, &Bz);
  EXPECT_NEAR(Bz, 2.221441e-3, 1e-9);
}

TEST(LoopKernels, OffTheAxisTheyAgreeWithTheDoublePrecisionEllipticFormula) {
  const double R = 0.1;
  const double I = 1000.0;
  const double z0 = 0.02;
  // The points run from near the axis to far away, with two about 1.4 mm from the filament. The
  // last lies in the loop's plane, where Brho vanishes, so errors are measured against the whole
  // field and not against each component.
  const double points[][2] = {{0.001, 0.0}, {0.05, 0.03}, {0.099, 0.021}, {0.101, 0.019},
                              {0.15, -0.1}, {0.3, 0.5},   {2.0, 1.0},     {0.08, 0.02}};
  for (const auto& p : points) {
    double Aphi, Brho, Bz;
    vxtest::reference_loop(R, I, p[0], p[1] - z0, &Aphi, &Brho, &Bz);
    double brho, bz;
    loop_flux_density_kernel(p[0], p[1], R, z0, I, &brho, &bz);
    const double size = std::hypot(Brho, Bz);
    EXPECT_NEAR(brho, Brho, 1e-6 * size) << p[0] << " " << p[1];
    EXPECT_NEAR(bz, Bz, 1e-6 * size) << p[0] << " " << p[1];
    const double rhoA = loop_vector_potential_kernel(p[0], p[1], R, z0, I);
    // A = (4e-7 I / k) sqrt(R / rho) ((1 - m/2) K - E) cancels near the axis: there the
    // polynomials' absolute error 2e-8 bounds it.
    const double m = 4 * R * p[0] / ((R + p[0]) * (R + p[0]) + (p[1] - z0) * (p[1] - z0));
    // For the first point m = 0.0377 and the bound is about 8e-10, far above 1e-6 of Aphi (about
    // 3e-12), so this term decides there.
    const double bound = 4e-7 * I / std::sqrt(m) * std::sqrt(R / p[0]) * 4e-8;
    // The kernel returns rho times A, hence the division; no point of the table may have rho = 0.
    EXPECT_NEAR(rhoA / p[0], Aphi, 1e-6 * std::fabs(Aphi) + bound) << p[0] << " " << p[1];
  }
}

TEST(LoopKernels, APointOnTheFilamentPrintsTheErrorLineAndGivesZero) {
  testing::internal::CaptureStdout();
  double Brho = 1.0, Bz = 1.0;
  loop_flux_density_kernel(0.1, 0.2, 0.1, 0.2, 5.0, &Brho, &Bz);
  const double rhoA = loop_vector_potential_kernel(0.1, 0.2, 0.1, 0.2, 5.0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Brho, 0.0);
  EXPECT_EQ(Bz, 0.0);
  EXPECT_EQ(rhoA, 0.0);
  // The whole text is compared, blanks and digits included. The flux density is called first, so
  // its BRING line must precede the PSI line.
  EXPECT_EQ(out,
            " ***** ERROR IN CELID(BRING) IER=    1 R=      0.1000000 Z=      0.2000000 CR=      "
            "0.1000000 CZ=      0.2000000\n"
            " ***** ERROR IN CELID(PSI) IER=    1 R=      0.1000000 Z=      0.2000000 CR=      "
            "0.1000000 CZ=      0.2000000\n");
}

// Global field of the loop kernels for a loop about the z axis through the origin.
void loop_fields(const VX_3dPoint& p, double R, double I, VX_3dVector* A, VX_3dVector* B) {
  const double rho = std::hypot(p.x, p.y);
  double Brho, Bz;
  loop_flux_density_kernel(rho, p.z, R, 0.0, I, &Brho, &Bz);
  // A_phi is rhoA / rho and the azimuthal unit vector is (-y, x) / rho, which together give the
  // rho squared below. A point on the axis would divide by zero.
  const double rhoA = loop_vector_potential_kernel(rho, p.z, R, 0.0, I);
  *B = {Brho * p.x / rho, Brho * p.y / rho, Bz};
  *A = {-rhoA * p.y / (rho * rho), rhoA * p.x / (rho * rho), 0.0};
}

// Every point has rho > 0, as loop_fields needs. The sixth has rho = 0.1, equal to the radius, and
// so lies 1 mm above the filament.
const VX_3dPoint off_axis_points[] = {
    {0.05, 0.0, 0.01}, {-0.03, 0.04, -0.02}, {0.0, -0.2, 0.05},  {-0.12, -0.01, 0.0},
    {0.3, 0.3, 0.3},   {-0.08, 0.06, 0.001}, {0.1, 0.005, 0.001}};

TEST(ArcKernel, AFullCircleAndFourQuarterArcsEqualTheLoop) {
  const double R = 0.1;
  const double I = 1000.0;
  // An arc record holds the centre, the radius, two turning angles, the start and end angles and
  // the current.
  const double circle[9] = {0, 0, 0, R, 0, 0, 0, 2 * coil_pi, I};
  for (const VX_3dPoint& p : off_axis_points) {
    VX_3dVector A, B;
    loop_fields(p, R, I, &A, &B);
    VX_3dVector arcA, arcB;
    arc_kernel(&p.x, circle, 1, 1, &arcA.x, &arcB.x);
    EXPECT_LT(vxtest::distance(arcB, B), 1e-6 * vxtest::norm(B)) << p.x << " " << p.y << " " << p.z;
    EXPECT_LT(vxtest::distance(arcA, A), 1e-6 * vxtest::norm(A)) << p.x << " " << p.y << " " << p.z;
    VX_3dVector sumA{0, 0, 0}, sumB{0, 0, 0};
    for (int q = 0; q < 4; ++q) {
      // The fields are linear in the source, so the four arcs must add up to the loop; q = 2, for
      // example, covers pi to 3 pi / 2.
      const double quarter[9] = {0, 0, 0, R, 0, 0, q * coil_pi / 2, (q + 1) * coil_pi / 2, I};
      sumA = sumA + arc_A(p, quarter);
      sumB = sumB + arc_B(p, quarter);
    }
    EXPECT_LT(vxtest::distance(sumB, B), 1e-6 * vxtest::norm(B)) << p.x << " " << p.y;
    EXPECT_LT(vxtest::distance(sumA, A), 1e-6 * vxtest::norm(A)) << p.x << " " << p.y;
  }
}

TEST(ArcKernel, TurnedArcEqualsTheUnturnedArcSeenFromThePointTurnedBack) {
  const double alpha = 0.7;
  const double beta = -1.1;
  const VX_3dPoint c{0.2, -0.1, 0.3};
  const double turned[9] = {c.x, c.y, c.z, 0.15, alpha, beta, -0.4, 2.0, 10.0};
  const double plain[9] = {c.x, c.y, c.z, 0.15, 0.0, 0.0, -0.4, 2.0, 10.0};
  // The inverse undoes alpha first and beta second, in two calls. One call with both angles
  // negated would keep the forward order, and turns do not commute in general.
  const auto back = [&](const VX_3dVector& v) {
    return rotate_two_angles(0.0, -beta, rotate_two_angles(-alpha, 0.0, v));
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (int i = 0; i < 20; ++i) {
    const VX_3dPoint p{c.x + u(rng), c.y + u(rng), c.z + u(rng)};
    const VX_3dPoint q = c + back(p - c);
    const VX_3dVector B = rotate_two_angles(alpha, beta, arc_B(q, plain));
    const VX_3dVector A = rotate_two_angles(alpha, beta, arc_A(q, plain));
    // Both sides come from the same kernel and differ only by the turning, so the tolerance can be
    // far tighter than for the numerical curl below.
    EXPECT_LT(vxtest::distance(arc_B(p, turned), B), 1e-9 * vxtest::norm(B)) << i;
    EXPECT_LT(vxtest::distance(arc_A(p, turned), A), 1e-9 * vxtest::norm(A)) << i;
    // Curl A = B holds for the open arc too (its A is the filament's own).
    const VX_3dVector curl =
        vxtest::central_curl([&](const VX_3dPoint& x) { return arc_A(x, turned); }, p, 1e-6);
    EXPECT_LT(vxtest::distance(curl, arc_B(p, turned)), 1e-5 * vxtest::norm(B)) << i;
  }
}

TEST(ArcKernel, OnTheAxisOfAFullCircleOnlyBzRemainsAndOnTheFilamentNothing) {
  const double R = 0.1;
  const double I = 1000.0;
  const double circle[9] = {0, 0, 0.5, R, 0, 0, 0, 2 * coil_pi, I};
  // The circle's centre is at z = 0.5, so these heights give dz = 0, R and -3 R.
  for (double z : {0.5, 0.6, 0.2}) {
    VX_3dVector A, B;
    const VX_3dPoint p{0, 0, z};
    arc_kernel(&p.x, circle, 1, 1, &A.x, &B.x);
    const double dz = z - 0.5;
    const double expected = 4e-7 * coil_pi * I * R * R / (2 * std::pow(R * R + dz * dz, 1.5));
    EXPECT_NEAR(B.z, expected, 1e-6 * expected) << z;
    EXPECT_NEAR(B.x, 0.0, 1e-12 * expected);
    EXPECT_NEAR(B.y, 0.0, 1e-12 * expected);
    // The expected A is zero by symmetry, so the bound has to be absolute.
    EXPECT_NEAR(vxtest::norm(A), 0.0, 1e-15);
  }
  const double quarter[9] = {0, 0, 0, R, 0, 0, 0, coil_pi / 2, I};
  // The angle 0.3 lies inside the quarter. Its cosine and sine are rounded, so the point is on the
  // arc only to rounding, yet both fields must be exactly zero.
  const VX_3dPoint on{R * std::cos(0.3), R * std::sin(0.3), 0.0};
  EXPECT_EQ(vxtest::norm(arc_B(on, quarter)), 0.0);
  EXPECT_EQ(vxtest::norm(arc_A(on, quarter)), 0.0);
}

// A point that is not finite (a coil sent to infinity) ends every kernel: the result
// is not finite (or zero) instead of an iteration that never meets its exit test.
TEST(ArcKernel, APointThatIsNotFiniteEndsEveryKernel) {
  const double R = 0.1;
  const double quarter[9] = {0, 0, 0, R, 0, 0, 0, coil_pi / 2, 1000.0};
  const double nan = std::nan("");
  // Finite itself, but its square, 1e310, overflows a double to infinity.
  const double huge = 1e155;
  for (const VX_3dPoint& p :
       {VX_3dPoint{nan, 0.1, 0.2}, VX_3dPoint{0.1, 0.1, nan}, VX_3dPoint{huge, 0.05, 0.0},
        VX_3dPoint{-huge, huge, 1.0}, VX_3dPoint{HUGE_VAL, 0.0, 0.0}}) {
    VX_3dVector A, B;
    arc_kernel(&p.x, quarter, 1, 1, &A.x, &B.x);
    double Brho = 0.0, Bz = 0.0;
    loop_flux_density_kernel(std::hypot(p.x, p.y), p.z, R, 0.0, 1000.0, &Brho, &Bz);
    // Reaching this line already shows that both calls returned. A NaN or infinite norm passes,
    // and so does a finite one of at most 1e-3.
    EXPECT_FALSE(std::isfinite(vxtest::norm(B)) && vxtest::norm(B) > 1e-3) << p.x << " " << p.z;
  }
}

}  // namespace
