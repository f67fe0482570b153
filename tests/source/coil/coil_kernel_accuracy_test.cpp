#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "source/coil/BiotSavartReference.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/coil/VX_CoilKernels.h"

// The coil kernels against Biot-Savart quadrature written here: points inside, on the
// axis, near and far from the conductor, near the ends of arcs and on both sides of
// every switch between the kernels' forms.

namespace {

using vxtest::coil_pi;
using vxtest::distance;
using vxtest::norm;

VX_3dPoint cylinder(double rho, double phi, double z) {
  return {rho * std::cos(phi), rho * std::sin(phi), z};
}

// Relative distance of a field from its reference.
double relative(const VX_3dVector& v, const VX_3dVector& reference) {
  return distance(v, reference) / norm(reference);
}

struct FieldCase {
  const char* name;
  double rho, phi, z;
};

TEST(FilamentArcKernel, EqualsBiotSavartEverywhere) {
  const double R = 0.1, I = 100.0, phi1 = 0.3, phi2 = 2.0;
  const double arc[9] = {0, 0, 0, R, 0, 0, phi1, phi2, I};
  // The series switch: 2 rho R = (R^2 + rho^2) / 10 in the arc's plane.
  const double switchRho = R * (10.0 - std::sqrt(99.0));
  const FieldCase cases[] = {
      {"inside the circle", 0.05, 1.0, 0.01},
      {"on the axis", 0.0, 0.0, 0.05},
      {"beside the axis", 1e-9, 1.0, 0.03},
      {"in the centre", 1e-7, 0.4, 0.0},
      {"just outside the filament", R + 1e-3, 1.2, 0.0},
      {"just above the filament", R, 1.2, 1e-4},
      {"far in the plane", 10.0, 1.0, 0.0},
      {"far and high", 30.0, -2.0, 40.0},
      {"very far", 1e3, 0.5, 200.0},
      {"within 1e-5 rad of the end", R + 2e-3, phi2 + 1e-5, 1e-3},
      {"within 1e-4 rad of the end", R + 2e-3, phi2 - 1e-4, 1e-3},
      {"within 5e-4 rad of the start", R - 2e-3, phi1 + 5e-4, -1e-3},
      {"1e-3 rad past the end", R + 2e-3, phi2 + 1e-3, 1e-3},
      {"0.1 degree before the end", R + 1e-3, phi2 - 1.745e-3, 5e-4},
      {"across the end on the circle", R, phi2 + 0.01, 0.0},
      {"where the angles wrap, below", 0.12, phi1 - coil_pi - 1e-9, 0.01},
      {"where the angles wrap, above", 0.12, phi1 - coil_pi + 1e-9, 0.01},
      {"below the series switch", switchRho * (1.0 - 1e-9), 1.0, 0.0},
      {"above the series switch", switchRho * (1.0 + 1e-9), 1.0, 0.0},
      {"past the series switch, off the plane", 1.05, 2.5, 0.3},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VX_3dPoint p = cylinder(c.rho, c.phi, c.z);
    VX_3dVector A, B, refA, refB;
    arc_kernel(&p.x, arc, 1, 1, &A.x, &B.x);
    vxtest::arc_biot_savart(p, I, R, R, 0.0, phi1, phi2, 1e-14, &refA, &refB);
    EXPECT_LT(relative(B, refB), 1e-10);
    EXPECT_LT(relative(A, refA), 1e-10);
  }
}

struct LoopCase {
  const char* name;
  double rho, z;
};

TEST(FilamentLoopKernels, EqualBiotSavartEverywhere) {
  const double R = 0.1, I = 1000.0, z0 = 0.02;
  const double switchRho = R * (10.0 - std::sqrt(99.0));
  const LoopCase cases[] = {
      {"beside the axis", 1e-6, 0.07},
      {"inside", 0.05, 0.03},
      {"just outside the filament", R + 1e-4, z0},
      {"just above the filament", R, z0 + 1e-3},
      {"100 radii away", 10.0, 3.0},
      {"1000 radii away, in the plane", 100.0, z0},
      {"1000 radii away on a diagonal", 70.0, 70.0},
      {"10^4 radii away", 800.0, -600.0},
      {"below the series switch", switchRho * (1.0 - 1e-9), z0},
      {"above the series switch", switchRho * (1.0 + 1e-9), z0},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VX_3dPoint p{c.rho, 0.0, c.z - z0};
    VX_3dVector refA, refB;
    vxtest::arc_biot_savart(p, I, R, R, 0.0, -coil_pi, coil_pi, 1e-14, &refA, &refB);
    double Brho, Bz;
    loop_flux_density_kernel(c.rho, c.z, R, z0, I, &Brho, &Bz);
    const double rhoA = loop_vector_potential_kernel(c.rho, c.z, R, z0, I);
    EXPECT_LT(relative({Brho, 0.0, Bz}, refB), 1e-10);
    EXPECT_NEAR(rhoA / c.rho, refA.y, 1e-10 * std::fabs(refA.y));
  }
  // On and next to the axis: B_z of the textbook and B_rho = -(rho/2) dB_z/dz, the
  // radial field of the axis' expansion, without rounding noise.
  for (const double rho : {0.0, 1e-12, 1e-10, 1e-8}) {
    const double dz = 0.05;
    double Brho, Bz;
    loop_flux_density_kernel(rho, z0 + dz, R, z0, I, &Brho, &Bz);
    const double s = R * R + dz * dz;
    const double axial = 2e-7 * coil_pi * I * R * R / (s * std::sqrt(s));
    EXPECT_NEAR(Bz, axial, 1e-14 * axial) << rho;
    const double radial = 3e-7 * coil_pi * I * R * R * dz * rho / (s * s * std::sqrt(s));
    EXPECT_NEAR(Brho, radial, 1e-10 * radial + 1e-30) << rho;
  }
}

TEST(SegmentKernel, BeyondItsEndsNearTheAxisExtension) {
  const double I = 10.0;
  const double segment[7] = {0, 0, -1, 0, 0, 1, I};
  for (const double rho : {1e-3, 1e-6, 1e-9}) {
    for (const double z : {3.0, -1.5, 1.0 + 1e-3}) {
      const VX_3dPoint p{rho, 0.0, z};
      VX_3dVector A, B;
      segment_kernel(&p.x, segment, 1, 1, &A.x, &B.x);
      // B_phi = 1e-7 I rho times the integral of 1 / D^3 along the segment, positive
      // and free of cancellation in the quadrature.
      vxtest::AdaptiveKronrod<1> q(
          [&](double s, double* v) {
            const double d2 = rho * rho + (z - s) * (z - s);
            v[0] = 1e-7 * I * rho / (d2 * std::sqrt(d2));
          },
          1e-15);
      double reference = 0.0;
      q.Add(-1.0, 1.0, &reference);
      EXPECT_NEAR(B.y, reference, 1e-12 * reference) << rho << " " << z;
      EXPECT_EQ(B.x, 0.0);
    }
  }
}

}  // namespace

namespace {

class ThickFarField : public ::testing::Test {
 protected:
  // An arc about the z axis through the origin, set up with the settings below.
  std::unique_ptr<VX_COIL_Arc> Arc(double I, double R, double w, double a, double phi1,
                                   double phi2) const {
    auto arc = std::make_unique<VX_COIL_Arc>(I, VX_3dPoint{0, 0, 0}, R, w, a, phi1, phi2);
    arc->SetSettings(coil);
    arc->Setup();
    return arc;
  }
  // The coil settings the elements read.
  VX_CoilSettings coil;
};

// Relative error of the element's A and B against the filled conductor's quadrature.
void thick_errors(const VX_COIL_Element& element, const VX_3dPoint& p, double I, double R, double w,
                  double a, double phi1, double phi2, double* errorA, double* errorB) {
  VX_3dVector A, B, refA, refB;
  element.FieldsAt(p, &A, &B);
  vxtest::arc_biot_savart(p, I, R - 0.5 * w, R + 0.5 * w, a, phi1, phi2, 1e-12, &refA, &refB);
  *errorA = relative(A, refA);
  *errorB = relative(B, refB);
}

TEST_F(ThickFarField, ArcAndLoopFarFormsAreTheFilledSectionToSecondOrder) {
  // A section a fifth of the radius; by default the far forms start 10 m away.
  const double R = 0.1, w = 0.02, a = 0.02, I = 500.0;
  const auto loop = vxtest::make_loop(coil, I, R, 0.0, w, a);
  const auto arc = Arc(I, R, w, a, 0.0, 2.0);
  for (const double d : {10.5, 1000.0}) {
    for (const double elevation : {0.0, 1.4}) {
      const VX_3dPoint p = cylinder(d * std::cos(elevation), 1.0, d * std::sin(elevation));
      // Beyond the dipole moment the error falls as (section / distance)^2.
      const double bound = 1e-10 + std::pow(0.5 * w / d, 2);
      double eA, eB;
      thick_errors(*loop, p, I, R, w, a, -coil_pi, coil_pi, &eA, &eB);
      EXPECT_LT(eB, bound) << "loop " << d << " " << elevation;
      if (elevation < 1.4) {
        EXPECT_LT(eA, bound) << "loop " << d << " " << elevation;
      }
      thick_errors(*arc, p, I, R, w, a, 0.0, 2.0, &eA, &eB);
      EXPECT_LT(eB, bound) << "arc " << d << " " << elevation;
      EXPECT_LT(eA, bound) << "arc " << d << " " << elevation;
    }
  }
}

// The jump of A or B across a point's switch, relative to the reference there, and the
// larger of the two sides' errors.
struct SwitchStep {
  double jump, worst;
};

SwitchStep across_switch(const VX_COIL_Element& element, const VX_3dPoint& below,
                         const VX_3dPoint& above, double I, double R, double w, double a,
                         double phi1, double phi2) {
  VX_3dVector A[2], B[2], refA, refB;
  SwitchStep step{0.0, 0.0};
  // The two points lie 1e-12 apart, relative: one reference serves both. The errors
  // compared are 1e-4 and more, so it needs no more digits than these.
  vxtest::arc_biot_savart(0.5 * (below + above), I, R - 0.5 * w, R + 0.5 * w, a, phi1, phi2, 1e-8,
                          &refA, &refB);
  const VX_3dPoint points[2] = {below, above};
  for (int i = 0; i < 2; ++i) {
    element.FieldsAt(points[i], &A[i], &B[i]);
    step.worst = std::fmax(step.worst, std::fmax(relative(A[i], refA), relative(B[i], refB)));
  }
  step.jump = std::fmax(relative(A[1], A[0]), relative(B[1], B[0]));
  return step;
}

TEST_F(ThickFarField, FormsMeetAtTheFarSwitch) {
  // Sections thin and thick against the radius, flat, square and tall; the switch
  // LINE_APPROX half sections from the centre line, approached from several directions.
  // bound: the far forms' error at the switch as a share of (section / distance)^2; the
  // square section of a fifth of the radius is held to the half it met before.
  const struct {
    double w, a, limit, bound;
  } cases[] = {{0.005, 0.005, 10.0, 1.0},
               {0.02, 0.02, 10.0, 0.5},
               {0.02, 0.005, 10.0, 1.0},
               {0.1, 0.05, 4.0, 1.0}};
  const double R = 0.1, I = 500.0;
  for (const auto& c : cases) {
    coil.lineApproxLimit = c.limit;
    const auto loop = vxtest::make_loop(coil, I, R, 0.0, c.w, c.a);
    const auto arc = Arc(I, R, c.w, c.a, 0.0, 2.0);
    const double s = std::fmax(c.w, c.a);
    const double d = 0.5 * c.limit * s;
    for (const double angle : {0.0, 1.2, 2.4}) {
      SCOPED_TRACE(testing::Message() << "w " << c.w << " a " << c.a << " LINE_APPROX " << c.limit
                                      << " direction " << angle);
      if (R + d * std::cos(angle) < 0.0) continue;
      const auto at = [&](double side) {
        return cylinder(R + side * d * std::cos(angle), 1.0, side * d * std::sin(angle));
      };
      for (const VX_COIL_Element* e : {static_cast<const VX_COIL_Element*>(loop.get()),
                                       static_cast<const VX_COIL_Element*>(arc.get())}) {
        const bool isLoop = e == loop.get();
        const SwitchStep step = across_switch(*e, at(1.0 - 1e-12), at(1.0 + 1e-12), I, R, c.w, c.a,
                                              isLoop ? -coil_pi : 0.0, isLoop ? coil_pi : 2.0);
        // No jump beyond the error of the worse side, and that within the far forms'
        // bound, a share of (section / distance)^2.
        EXPECT_LE(step.jump, step.worst + 1e-7) << e->Tag();
        EXPECT_LT(step.worst, c.bound * std::pow(s / d, 2)) << e->Tag();
      }
    }
  }
}

TEST_F(ThickFarField, ATinyArcSeenFromAfarHasTheFieldOfItsCurrent) {
  // Corners of a few tenths of a millimetre, as in rectangles of small corner radius.
  const double R = 2e-4, w = 4e-5, a = 4e-5, I = 50.0;
  const auto arc = Arc(I, R, w, a, 0.0, 0.5 * coil_pi);
  for (const VX_3dPoint& p : {cylinder(1.0, 2.0, 0.0), cylinder(0.3, -1.0, 0.4),
                              cylinder(5.0, 0.3, -2.0), cylinder(1e-3, 0.2, 2.0)}) {
    double eA, eB;
    thick_errors(*arc, p, I, R, w, a, 0.0, 0.5 * coil_pi, &eA, &eB);
    const double bound = 1e-10 + std::pow(w / norm(p - VX_3dPoint{0, 0, 0}), 2);
    EXPECT_LT(eB, bound) << p.x << " " << p.y << " " << p.z;
    EXPECT_LT(eA, bound) << p.x << " " << p.y << " " << p.z;
  }
}

}  // namespace

namespace {

// A_phi of a filled loop (radii r1 .. r2, heights -a/2 .. a/2, current I) at (rho, z),
// from the Biot-Savart integral with the part that integrates to zero taken out: with
// D0^2 = r'^2 + rho^2 + (z - z')^2, the integral of cos x / D0 over the turn vanishes and
// 1/D - 1/D0 = 2 rho r' cos x / (D D0 (D + D0)), so A_phi keeps its digits as rho -> 0.
double filled_loop_potential(double rho, double z, double r1, double r2, double a, double I) {
  const double J = I / ((r2 - r1) * a);
  double sum = 0.0;
  vxtest::AdaptiveKronrod<1> radial(
      [&](double r, double* vr) {
        vr[0] = 0.0;
        vxtest::AdaptiveKronrod<1> axial(
            [&](double zs, double* vz) {
              const double u2 = r * r + rho * rho + (z - zs) * (z - zs);
              const double D0 = std::sqrt(u2);
              vz[0] = 0.0;
              vxtest::AdaptiveKronrod<1> angle(
                  [&](double x, double* v) {
                    const double c = std::cos(x);
                    const double D = std::sqrt(u2 - 2.0 * rho * r * c);
                    v[0] = 2.0 * rho * r * c * c / (D * D0 * (D + D0));
                  },
                  1e-13);
              angle.Add(0.0, coil_pi, vz);
              vz[0] *= 2.0 * r;
            },
            1e-13);
        axial.Add(-0.5 * a, 0.5 * a, vr);
      },
      1e-13);
  radial.Add(r1, r2, &sum);
  return 1e-7 * J * sum;
}

class ThickNearAxis : public ThickFarField {};

TEST_F(ThickNearAxis, ArcAndLoopKeepTheirDigitsOnAndBesideTheAxis) {
  const double R = 0.1, w = 0.02, a = 0.02, I = 500.0;
  const auto loop = vxtest::make_loop(coil, I, R, 0.0, w, a);
  const auto arc = Arc(I, R, w, a, 0.3, 2.0);
  // Above the conductor, level with it and far below; rho from 0 across the old switch
  // to the axis' forms at rho = 1e-5 |z|, and across the loop's disc-flux switch at a
  // thousandth of the distance to the section.
  for (const double z : {0.03, 0.004, -0.2}) {
    const double toSection = std::hypot(R - 0.5 * w, std::fmax(0.0, std::fabs(z) - 0.5 * a));
    for (const double rho : {0.0, 1e-14 * std::fabs(z), 1e-10 * std::fabs(z), 1e-7 * std::fabs(z),
                             0.99e-5 * std::fabs(z), 1.01e-5 * std::fabs(z), 0.999e-3 * toSection,
                             1.001e-3 * toSection, 0.3 * R}) {
      SCOPED_TRACE(testing::Message() << "z " << z << " rho " << rho);
      const VX_3dPoint p = cylinder(rho, 1.1, z);
      double eA, eB;
      thick_errors(*arc, p, I, R, w, a, 0.3, 2.0, &eA, &eB);
      EXPECT_LT(eA, 1e-10);
      EXPECT_LT(eB, 1e-10);
      VX_3dVector A, B, refA, refB;
      loop->FieldsAt(p, &A, &B);
      vxtest::arc_biot_savart(p, I, R - 0.5 * w, R + 0.5 * w, a, -coil_pi, coil_pi, 1e-12, &refA,
                              &refB);
      EXPECT_LT(relative(B, refB), 1e-10);
      const double Aphi = filled_loop_potential(rho, z, R - 0.5 * w, R + 0.5 * w, a, I);
      const VX_3dVector refAphi{-std::sin(1.1) * Aphi, std::cos(1.1) * Aphi, 0.0};
      EXPECT_LE(distance(A, refAphi), 1e-10 * std::fabs(Aphi));
    }
  }
}

}  // namespace
