/*
 * Checks the thick arc and the thick loop against results obtained another way: closed forms,
 * filament elements, a section quadrature and finite differences. The tests build elements through
 * make_arc and make_loop on the fixture's coil settings, evaluate A and B at chosen points and
 * compare them relative to the size of the reference. Settings that select the near or far form
 * are changed before the elements that need them are built. Further tests cover forces and flux
 * linkage, and a last group reads elements from cards and checks error stops, echo, resistance and
 * display mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/VX_CardInput.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/coil/VX_CoilKernels.h"
#include "source/core/VX_FieldSources.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::coil_pi;
using vxtest::distance;
using vxtest::norm;

constexpr double deg = coil_pi / 180.0;

// GoogleTest constructs a new fixture for each test, so a lineApproxLimit changed in one test does
// not carry over into the next.
class ArcTest : public ::testing::Test {
 protected:
  // The coil settings the elements read.
  VX_CoilSettings coil;
};

// Takes its angles in degrees and converts them here. The axial width a comes before the radial
// width w, the reverse of make_loop and of the arc's constructor, so swapped widths compile
// silently. Setup comes last, once the settings and both turning angles are in place.
std::unique_ptr<VX_COIL_Arc> make_arc(const VX_CoilSettings& coil, double I, const VX_3dPoint& c,
                                      double R, double a, double w, double alpha, double beta,
                                      double phi1, double phi2) {
  auto arc = std::make_unique<VX_COIL_Arc>(I, c, R, w, a, phi1 * deg, phi2 * deg);
  arc->SetSettings(coil);
  arc->alpha = alpha * deg;
  arc->beta = beta * deg;
  arc->Setup();
  return arc;
}

using vxtest::make_loop;

TEST_F(ArcTest, ThickLoopOnAndOffTheAxis) {
  // A thin wall makes the thick loop a finite solenoid: mu0 N I / L cos at the centre.
  const auto solenoid = make_loop(coil, 1000.0, 0.05, 0.0, 1e-4, 0.5);
  // With N I / L = 1000 / 0.5 = 2000 A/m and cos = 0.25 / sqrt(0.25^2 + 0.05^2) = 0.980581, the
  // product with mu0 is 2.464468e-3 T.
  EXPECT_NEAR(solenoid->FluxDensityAt({0, 0, 0}).z, 2.464468e-3, 1e-5 * 2.464468e-3);
  // On the axis the transverse parts must be exactly zero. A division by rho = 0 would give NaN,
  // which fails this comparison too.
  EXPECT_EQ(norm(solenoid->VectorPotentialAt({0, 0, 0.1})), 0.0);
  EXPECT_EQ(solenoid->FluxDensityAt({0, 0, 0.1}).x, 0.0);

  // Far (beyond LINE_APPROX 50 half widths, 0.15 m) the thick loop is the filament loop
  // of the same dipole moment: radius R + w^2 / (12 R), current I R / that radius.
  coil.lineApproxLimit = 50.0;
  const auto loop = make_loop(coil, 200.0, 0.1, 0.3, 0.004, 0.006);
  const auto filament = make_loop(coil, 200.0, 0.1, 0.3, 0.0, 0.006);
  // The divisor 1.2 is 12 R for R = 0.1, so Rf = 0.1 + 1.6e-5 / 1.2 = 0.1000133 m.
  const double Rf = 0.1 + 0.004 * 0.004 / 1.2;
  for (const double dz : {5.0, -8.0, 0.25}) {
    // The axis field of a loop is mu0 I' Rf^2 / (2 (Rf^2 + dz^2)^1.5). With I' = I R / Rf one
    // factor Rf cancels, which leaves R Rf in the numerator.
    const double expected = 2e-7 * coil_pi * 200.0 * 0.1 * Rf / std::pow(Rf * Rf + dz * dz, 1.5);
    EXPECT_NEAR(loop->FluxDensityAt({0, 0, 0.3 + dz}).z, expected, 1e-12 * expected);
  }
  for (const VX_3dPoint& p :
       {VX_3dPoint{0.3, 0.1, 0.5}, VX_3dPoint{-0.2, 0.1, 0.05}, VX_3dPoint{0.1, -0.25, 0.6}}) {
    const VX_3dVector A = loop->VectorPotentialAt(p);
    const VX_3dVector B = loop->FluxDensityAt(p);
    double refA, refBrho, refBz;
    const double rho = std::hypot(p.x, p.y);
    vxtest::reference_loop(Rf, 200.0 * 0.1 / Rf, rho, p.z - 0.3, &refA, &refBrho, &refBz);
    // Components are judged against the length of the whole vector, so one that happens to be
    // small does not demand more digits than the field has.
    EXPECT_NEAR(B.z, refBz, 1e-11 * norm(B));
    EXPECT_NEAR(B.x, refBrho * p.x / rho, 1e-11 * norm(B));
    EXPECT_NEAR(A.y, refA * p.x / rho, 1e-11 * norm(A));
  }
  // A zero width is the filament-loop kernel, both widths being read.
  const VX_3dPoint p{0.08, 0.05, 0.31};
  double kernelBrho, kernelBz;
  loop_flux_density_kernel(std::hypot(0.08, 0.05), 0.31, 0.1, 0.3, 200.0, &kernelBrho, &kernelBz);
  EXPECT_EQ(filament->FluxDensityAt(p).z, kernelBz);
  // The expected value shows that the kernel returns rho times A_phi: dividing by rho^2 and
  // multiplying by x gives A_phi x / rho, the y component. The extra arithmetic may round
  // differently, hence a comparison to a few units in the last place instead of the exact one used
  // for Bz.
  EXPECT_DOUBLE_EQ(filament->VectorPotentialAt(p).y,
                   loop_vector_potential_kernel(std::hypot(0.08, 0.05), 0.31, 0.1, 0.3, 200.0) /
                       (0.08 * 0.08 + 0.05 * 0.05) * 0.08);
}

TEST_F(ArcTest, FarFieldIsTheFilamentArc) {
  const auto circle = make_arc(coil, 150.0, {0, 0, 0.2}, 0.1, 0.006, 0.004, 0, 0, -180, 180);
  const auto loop = make_loop(coil, 150.0, 0.1, 0.2, 0.004, 0.006);
  // The filament of the section's far field: radius R + w^2 / (12 R), current I R / that.
  const double Rf = 0.1 + 0.004 * 0.004 / 1.2;
  // This keeps If Rf = I R = 15 A m; the current comes out as 149.98 A.
  const double If = 150.0 * 0.1 / Rf;
  const FARC_ELEMENT farcCircle({0, 0, 0.2}, Rf, 0.0, 0.0, -coil_pi, coil_pi, If);
  const std::vector<VX_3dPoint> far = {{5.0, 1.0, 0.5}, {-3.0, 2.0, 6.0}, {0.4, -6.0, -1.0}};
  for (const VX_3dPoint& p : far) {
    VX_3dVector A, B;
    circle->FieldsAt(p, &A, &B);
    EXPECT_LT(distance(A, loop->VectorPotentialAt(p)), 1e-10 * norm(A));
    EXPECT_LT(distance(B, loop->FluxDensityAt(p)), 1e-10 * norm(B));
    EXPECT_LT(distance(A, farcCircle.VectorPotentialAt(p)), 1e-10 * norm(A));
    EXPECT_LT(distance(B, farcCircle.FluxDensityAt(p)), 1e-10 * norm(B));
  }
  // A quarter and its copies turned by 90, 180 and 270 degrees make the circle; a turned
  // arc is a turned FARC.
  for (const VX_3dPoint& p : far) {
    // Every quarter has the same PHI range, -180 to -90, and is moved round by ALPHA = 0, 90, 180
    // and 270. The sum is therefore right only if ALPHA turns both the geometry and the resulting
    // vectors.
    VX_3dVector sumA{0, 0, 0}, sumB{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const auto quarter =
          make_arc(coil, 150.0, {0, 0, 0.2}, 0.1, 0.006, 0.004, 90.0 * k, 0, -180, -90);
      sumA = sumA + quarter->VectorPotentialAt(p);
      sumB = sumB + quarter->FluxDensityAt(p);
    }
    EXPECT_LT(distance(sumA, circle->VectorPotentialAt(p)), 1e-10 * norm(sumA));
    EXPECT_LT(distance(sumB, circle->FluxDensityAt(p)), 1e-10 * norm(sumB));
    const auto turned = make_arc(coil, 150.0, {0.1, -0.2, 0.3}, 0.1, 0.006, 0.004, 35, 70, 20, 130);
    const FARC_ELEMENT farc({0.1, -0.2, 0.3}, Rf, 35 * deg, 70 * deg, 20 * deg, 130 * deg, If);
    EXPECT_LT(distance(turned->FluxDensityAt(p), farc.FluxDensityAt(p)),
              1e-10 * norm(farc.FluxDensityAt(p)));
    EXPECT_LT(distance(turned->VectorPotentialAt(p), farc.VectorPotentialAt(p)),
              1e-10 * norm(farc.VectorPotentialAt(p)));
  }
  // On the axis near the conductor a full circle is the thick loop's closed form.
  for (const double z : {0.2, 0.21, 0.35}) {
    // The height 0.2 is the plane of the circle, and the other two lie 0.01 and 0.15 m above it. A
    // vanishes here by symmetry, so it has no size of its own to be compared with; |B| times the
    // radius 0.1 serves as its scale.
    VX_3dVector A, B;
    circle->FieldsAt({0, 0, z}, &A, &B);
    const VX_3dVector ref = loop->FluxDensityAt({0, 0, z});
    EXPECT_LT(distance(B, ref), 1e-12 * norm(ref)) << z;
    EXPECT_LT(norm(A), 1e-15 * norm(B) * 0.1) << z;
  }
}

// The arc's field by Gauss-Legendre quadrature over its section of the filament arcs at
// each radius and height (the angle in the kernel's closed form), the panels doubled
// until the result changes by less than 1e-9.
struct ArcReference {
  // Held by reference: the arc must outlive this object, and its widths must be nonzero because
  // Quadrature divides by their product.
  const VX_COIL_Arc& arc;

  // One pass with a fixed number of panels per direction. Each panel has eight nodes, so the pass
  // evaluates (8 panels)^2 filament arcs: 256 for 2 panels, 1048576 for 128. The point must lie
  // off the arc's own axis, since the unit vectors are formed by dividing by rho.
  void Quadrature(const VX_3dPoint& p, int panels, VX_3dVector* A, VX_3dVector* B) const {
    static const double t[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                0.9602898564975363};
    static const double c[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                0.1012285362903763};
    // The point in the arc's frame: Rx(-beta) Rz(-alpha) (p - centre).
    const VX_3dVector d = p - arc.centre;
    const double ca = std::cos(arc.alpha), sa = std::sin(arc.alpha);
    const double cb = std::cos(arc.beta), sb = std::sin(arc.beta);
    const double x = d.x * ca + d.y * sa;
    const double y0 = -d.x * sa + d.y * ca;
    const double y = y0 * cb + d.z * sb;
    const double z = -y0 * sb + d.z * cb;
    const double rho = std::hypot(x, y);
    const double phi = std::atan2(y, x);
    ArcTerms sum;
    // Appends the nodes and weights of a composite rule on lo to hi. The tables hold the positive
    // half of the nodes, and s mirrors them about the panel's middle. For a width of 0.01 and 2
    // panels, h is 0.005 and the 16 weights add up to 0.01.
    const auto rule = [&](double lo, double hi, std::vector<double>* xs, std::vector<double>* ws) {
      const double h = (hi - lo) / panels;
      for (int k = 0; k < panels; ++k) {
        for (int i = 0; i < 4; ++i) {
          for (const double s : {-1.0, 1.0}) {
            xs->push_back(lo + (k + 0.5) * h + s * 0.5 * h * t[i]);
            ws->push_back(0.5 * h * c[i]);
          }
        }
      }
    };
    std::vector<double> rs, wr, zs, wz;
    rule(arc.radius - 0.5 * arc.radialWidth, arc.radius + 0.5 * arc.radialWidth, &rs, &wr);
    rule(-0.5 * arc.axialWidth, 0.5 * arc.axialWidth, &zs, &wz);
    for (size_t i = 0; i < rs.size(); ++i) {
      for (size_t j = 0; j < zs.size(); ++j) {
        ArcTerms terms;
        // The angle limits are relative to the field point's own angle and are not reduced to one
        // turn. An arc from 0 to 240 degrees seen from -170 degrees is passed as 170 to 410.
        arc_elliptic_terms({rho, z - zs[j], rs[i], true, true}, arc.phi1 - phi, arc.phi2 - phi,
                           &terms);
        const double weight = wr[i] * wz[j];
        sum.Arho += weight * terms.Arho;
        sum.Aphi += weight * terms.Aphi;
        sum.Brho += weight * terms.Brho;
        sum.Bphi += weight * terms.Bphi;
        sum.Bz += weight * terms.Bz;
      }
    }
    // 1e-7 is mu0 / (4 pi), and the quotient is the uniform current density. Each filament carries
    // density times dr dz, so the weights need no additional factor r.
    const double f = 1e-7 * arc.current / (arc.radialWidth * arc.axialWidth);
    // Turns the rho and phi components at the point into x and y of the arc's frame, before
    // rotate_two_angles takes them to the model. A has no z part there because the current flows
    // in planes of constant z.
    const double cp = x / rho, sp = y / rho;
    *A = rotate_two_angles(
        arc.alpha, arc.beta,
        {f * (cp * sum.Arho - sp * sum.Aphi), f * (sp * sum.Arho + cp * sum.Aphi), 0.0});
    *B = rotate_two_angles(
        arc.alpha, arc.beta,
        {f * (cp * sum.Brho - sp * sum.Bphi), f * (sp * sum.Brho + cp * sum.Bphi), f * sum.Bz});
  }
  // Each result is compared with that of half as many panels, and both A and B must have settled.
  // The finer one is stored before the test, so the caller gets it in either case. If 128 panels
  // are not enough the test is marked failed, but it runs on with the last values.
  void Fields(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
    Quadrature(p, 2, A, B);
    for (int panels = 4; panels <= 128; panels *= 2) {
      VX_3dVector a, b;
      Quadrature(p, panels, &a, &b);
      const bool done = distance(a, *A) < 1e-9 * norm(a) && distance(b, *B) < 1e-9 * norm(b);
      *A = a;
      *B = b;
      if (done) return;
    }
    ADD_FAILURE() << "the reference quadrature did not settle";
  }
};

// A point of the arc's frame at angle theta (degrees), off the section by `gap` radially
// outwards (side 0), inwards (1) or above (2), placed in the model.
VX_3dPoint near_point(const VX_COIL_Arc& arc, double theta, int side, double gap) {
  // Sides 0 and 1 lie a tenth of the axial width above the middle plane. For R = 0.1, widths 0.02
  // axial and 0.01 radial, side 0 and a gap of 0.002, the point has r = 0.107 and z = 0.002.
  double r = arc.radius, z = 0.1 * arc.axialWidth;
  if (side == 0) r += 0.5 * arc.radialWidth + gap;
  if (side == 1) r -= 0.5 * arc.radialWidth + gap;
  if (side == 2) z = 0.5 * arc.axialWidth + gap, r += 0.2 * arc.radialWidth;
  return arc.centre + rotate_two_angles(arc.alpha, arc.beta,
                                        {r * std::cos(theta * deg), r * std::sin(theta * deg), z});
}

TEST_F(ArcTest, NearFieldEqualsTheVolumeIntegralOverEveryIntervalCase) {
  // The names refer to the arc's ends b1 and b2 measured from the point's angle. For the arc 0 to
  // 90, theta 100 gives -100 to -10, which leaves out zero; theta 60 gives -60 to 30, where b1 <
  // -b2; theta 25 gives -25 to 65, the opposite case. At 45.0001 the two sides differ by only
  // 0.0002 degrees, about 3.5e-6 rad.
  const struct {
    const char* name;
    double alpha, beta, phi1, phi2, theta;
  } cases[] = {
      {"angle outside the arc", 0, 0, 0, 90, 100},
      {"inside, b1 < -b2", 0, 0, 0, 90, 60},
      {"inside, otherwise", 0, 0, 0, 90, 25},
      {"a piece across 2 pi", 0, 0, 0, 240, -170},
      {"a remainder under 1e-4 rad", 0, 0, 0, 90, 45.0 + 1e-4},
      {"turned by ALPHA and BETA", 30, 50, -20, 150, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto arc =
        make_arc(coil, 300.0, {0.05, -0.02, 0.1}, 0.1, 0.02, 0.01, c.alpha, c.beta, c.phi1, c.phi2);
    const ArcReference reference{*arc};
    const double size = 0.02;
    int side = 0;
    // The side advances with the gap, so each case is tested 0.002 m outside, 0.02 m inside the
    // bore and 0.2 m above the section.
    for (const double gap : {0.1 * size, 1.0 * size, 10.0 * size}) {
      const VX_3dPoint p = near_point(*arc, c.theta, side, gap);
      side = (side + 1) % 3;
      VX_3dVector A, B, refA, refB;
      arc->FieldsAt(p, &A, &B);
      reference.Fields(p, &refA, &refB);
      EXPECT_LT(distance(A, refA), 1e-5 * norm(refA)) << gap;
      EXPECT_LT(distance(B, refB), 1e-5 * norm(refB)) << gap;
      // Asked alone, a field may stop at another quadrature level.
      EXPECT_LT(distance(arc->VectorPotentialAt(p), A), 1e-9 * norm(A));
      EXPECT_LT(distance(arc->FluxDensityAt(p), B), 1e-9 * norm(B));
    }
  }
}

// Where the angle integrand is smooth over the whole span one Gauss rule takes it: the
// field must be that of the adaptive pieces to 1e-10 at every distance, inside the
// conductor, across the point's own angle and about the span's ends, for arcs and loops.
TEST_F(ArcTest, OneGaussRuleGivesTheFieldOfTheAdaptivePieces) {
  const struct {
    const char* name;
    double R, a, w, alpha, beta, phi1, phi2;
  } arcs[] = {
      {"a RECT corner, its section near the axis", 0.005, 0.04, 0.008, 0, 0, 0, 90},
      {"turned, 170 degrees", 0.1, 0.02, 0.01, 30, 50, -20, 150},
      {"three quarters of a turn", 0.05, 0.01, 0.02, 0, 0, 45, 315},
  };
  // The fixed seed repeats the same points on each run. Adding, removing or reordering a draw
  // shifts the points that follow it.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Totals over 3 arcs, 5 scales and 60 points, with the arc and the loop both counted at each of
  // these 900 points.
  long long fastEvaluations = 0, referenceEvaluations = 0;
  // The comparison includes equality, so two vectors that are both exactly zero count as the same.
  const auto same = [](const VX_3dVector& v, const VX_3dVector& reference) {
    return distance(v, reference) <= 1e-10 * norm(reference);
  };
  for (const auto& c : arcs) {
    SCOPED_TRACE(c.name);
    const auto arc = make_arc(coil, 200.0, {0.01, -0.02, 0.03}, c.R, c.a, c.w, c.alpha, c.beta,
                              c.phi1, c.phi2);
    const auto loop = make_loop(coil, 200.0, c.R, 0.03, c.w, c.a);
    const double outer = c.R + 0.5 * c.w;
    for (const double scale : {0.0, 0.5, 1.0, 2.0, 4.0}) {
      for (int k = 0; k < 60; ++k) {
        // Scale 0: points of the conductor's section at angles all round.
        const double phi = coil_pi * u(rng);
        // For a nonzero scale r runs from 0 to 2 outer scale, and z over plus and minus outer
        // scale. With outer = 0.009 and scale 0.5 that is r up to 0.009 and z within 0.0045, so
        // some points may also fall inside the conductor.
        const double r = scale == 0.0 ? c.R + 0.5 * c.w * u(rng) : outer * scale * (1.0 + u(rng));
        const double z = scale == 0.0 ? 0.5 * c.a * u(rng) : outer * scale * u(rng);
        const VX_3dPoint p =
            arc->centre +
            rotate_two_angles(arc->alpha, arc->beta, {r * std::cos(phi), r * std::sin(phi), z});
        CoilSectionWork fast, reference;
        reference.adaptiveOnly = true;
        VX_3dVector A, B, refA, refB;
        arc->FieldsBySection(p, &A, &B, &fast);
        arc->FieldsBySection(p, &refA, &refB, &reference);
        EXPECT_TRUE(same(A, refA) && same(B, refB)) << scale << " " << p.x << " " << p.y << " " << p.z;
        fastEvaluations += fast.evaluations;
        referenceEvaluations += reference.evaluations;

        double loopFast[3], loopReference[3];
        // The arc's evaluations are already in the totals, so the loop starts from fresh records.
        // The reset also drops adaptiveOnly, which is why it has to be set a second time.
        fast = {};
        reference = {};
        reference.adaptiveOnly = true;
        loop->LoopField(r, z, &loopFast[0], &loopFast[1], &loopFast[2], &fast);
        loop->LoopField(r, z, &loopReference[0], &loopReference[1], &loopReference[2], &reference);
        EXPECT_LE(std::fabs(loopFast[0] - loopReference[0]), 1e-10 * std::fabs(loopReference[0]));
        // The last two outputs are judged together as one vector, so either may pass through zero
        // without tightening the tolerance.
        EXPECT_LE(std::hypot(loopFast[1] - loopReference[1], loopFast[2] - loopReference[2]),
                  1e-10 * std::hypot(loopReference[1], loopReference[2]))
            << scale << " " << r << " " << z;
        fastEvaluations += fast.evaluations;
        referenceEvaluations += reference.evaluations;
      }
    }
  }
  // The rule was taken: it needs fewer evaluations than the pieces.
  EXPECT_LT(fastEvaluations, referenceEvaluations);
}

TEST_F(ArcTest, TheSameArcGivenOneTurnApartHasTheSameField) {
  // An arc that reaches past +-2 pi relative to the field point's angle, given again
  // with its angles a turn apart; with a small far switch the point's own angle, one turn
  // away, must still count as covered by the arc.
  const struct { double phi1, phi2, theta; } cases[] = {{0, 240, -170}, {-200, 150, 170}};
  for (const double limit : {4.0, 1000.0}) {
    coil.lineApproxLimit = limit;
    for (const auto& c : cases) {
      const auto arc = make_arc(coil, 100.0, {0, 0, 0}, 0.1, 0.02, 0.01, 0, 0, c.phi1, c.phi2);
      // The shift goes towards the other side of zero. The arc 0 to 240 becomes -360 to -120, and
      // seen from -170 degrees its ends change from 170 and 410 to -190 and 50. The arc -200 to
      // 150 becomes 160 to 510, and from 170 degrees -370 and -20 change to -10 and 340.
      const double shift = c.phi1 < 0.0 ? 360.0 : -360.0;
      const auto same =
          make_arc(coil, 100.0, {0, 0, 0}, 0.1, 0.02, 0.01, 0, 0, c.phi1 + shift, c.phi2 + shift);
      for (int side = 0; side < 3; ++side) {
        const VX_3dPoint p = near_point(*arc, c.theta, side, 0.004);
        VX_3dVector A, B, sameA, sameB;
        arc->FieldsAt(p, &A, &B);
        same->FieldsAt(p, &sameA, &sameB);
        // (At LINE_APPROX 4 too: the two cut the arc into other pieces, all integrated.)
        const double tolerance = 1e-6;
        EXPECT_LT(distance(A, sameA), tolerance * norm(A)) << limit << " " << c.phi1 << " " << side;
        EXPECT_LT(distance(B, sameB), tolerance * norm(B)) << limit << " " << c.phi1 << " " << side;
      }
    }
  }
}

// The first point is the middle of the conductor's section, where a single filament's field would
// be unbounded; the integral over the section has to stay finite there and agree with the loop's.
TEST_F(ArcTest, FullCircleArcIsTheThickLoopNearAndInside) {
  const auto circle = make_arc(coil, 150.0, {0, 0, 0.2}, 0.1, 0.02, 0.01, 0, 0, -180, 180);
  const auto loop = make_loop(coil, 150.0, 0.1, 0.2, 0.01, 0.02);
  for (const VX_3dPoint& p :
       {VX_3dPoint{0.1, 0.0, 0.2}, VX_3dPoint{0.07, 0.06, 0.205}, VX_3dPoint{-0.1, 0.02, 0.23},
        VX_3dPoint{0.0, -0.08, 0.19}, VX_3dPoint{0.02, 0.03, 0.25}}) {
    VX_3dVector A, B;
    circle->FieldsAt(p, &A, &B);
    EXPECT_LT(distance(A, loop->VectorPotentialAt(p)), 1e-5 * norm(A));
    EXPECT_LT(distance(B, loop->FluxDensityAt(p)), 1e-5 * norm(B));
  }
}

TEST_F(ArcTest, NearAndFarFormsMeetAndCurlAIsB) {
  // A section a tenth of the radius: at the switch of LINE_APPROX 100 the section
  // integral and the filament agree to 1e-3.
  const VX_3dPoint p{0.1 + 0.5, 0.2, 0.1};
  // A limit this large keeps the point within the section integral. The near values are taken
  // before the limit is lowered below, so they cannot be affected by that change.
  coil.lineApproxLimit = 1e9;
  const auto nearForm = make_arc(coil, 100.0, {0, 0, 0}, 0.1, 0.01, 0.01, 10, 20, 0, 120);
  const VX_3dVector nearA = nearForm->VectorPotentialAt(p);
  const VX_3dVector nearB = nearForm->FluxDensityAt(p);
  // Half a width is 0.005 m, which puts the switch at 0.5 m. The point is about 0.64 m from the
  // arc's centre, hence at least 0.54 m from its centre line and on the far side.
  coil.lineApproxLimit = 100.0;
  const auto farForm = make_arc(coil, 100.0, {0, 0, 0}, 0.1, 0.01, 0.01, 10, 20, 0, 120);
  EXPECT_LT(distance(farForm->VectorPotentialAt(p), nearA), 1e-3 * norm(nearA));
  EXPECT_LT(distance(farForm->FluxDensityAt(p), nearB), 1e-3 * norm(nearB));

  // Back to the default settings, so that the limit of 100 does not govern the derivative checks
  // that follow.
  coil = {};
  const auto arc = make_arc(coil, 100.0, {0, 0, 0}, 0.1, 0.02, 0.01, 0, 0, 0, 120);
  const auto A = [&](const VX_3dPoint& q) { return arc->VectorPotentialAt(q); };
  const auto B = [&](const VX_3dPoint& q) { return arc->FluxDensityAt(q); };
  const double h = 1e-4;
  // The section reaches from 0.095 to 0.105 in r and to 0.01 in z, so four of the nine points are
  // inside the conductor and five outside. Both identities must hold in either region, and also
  // for an arc that is not a closed circuit.
  for (const double r : {0.1, 0.103, 0.108}) {
    for (const double z : {0.0, 0.006, 0.012}) {
      const VX_3dPoint q{r * std::cos(0.7), r * std::sin(0.7), z};
      const VX_3dVector b = B(q);
      EXPECT_LT(distance(vxtest::central_curl(A, q, h), b), 1e-3 * norm(b)) << r << " " << z;
      // A divergence is a field per length, so the bound divides |B| by the radial width 0.01 to
      // get a comparable quantity.
      EXPECT_LT(std::fabs(vxtest::central_divergence(B, q, h)), 1e-3 * norm(b) / 0.01);
    }
  }
}

TEST_F(ArcTest, ForceAndFluxLinkageIntegrands) {
  const double B0 = 0.3;
  // The lambda captures nothing and repeats the value of B0, so the two have to be changed
  // together.
  const vxtest::FunctionForceField uniformB([](const VX_3dPoint&) {
    return VX_3dVector{0.0, 0.0, 0.3};
  });
  // In a uniform field the force must not depend on the fourth integration number, so 0 and 8 are
  // held to the same expected values.
  for (const int intZ : {0, 8}) {
    auto loop = make_loop(coil, 50.0, 0.2, 0.1, 0.001, 0.002);
    loop->SetIntegration({6, 2, 2, intZ});
    std::vector<double> forces(18, 0.0);
    // Three components are written for each of the six divisions, and the returned pointer stands
    // just past them, where a following element can continue.
    EXPECT_EQ(loop->ForceIntegral(2.0, uniformB, forces.data()), forces.data() + 18);
    const double dphi = 2.0 * coil_pi / 6.0;
    VX_3dVector net{0, 0, 0};
    for (int k = 0; k < 6; ++k) {
      const double mid = -coil_pi + (k + 0.5) * dphi;
      const VX_3dVector F{forces[3 * k], forces[3 * k + 1], forces[3 * k + 2]};
      // The force on a division is the factor 2.0 times I B0 and the chord 2 R sin(dphi / 2),
      // pointing outwards at the middle angle. Here the chord is 0.2 m, so each force is 2 x 50 x
      // 0.3 x 0.2 = 6 N.
      const VX_3dVector expected = (2.0 * 50.0 * 2.0 * B0 * 0.2 * std::sin(0.5 * dphi)) *
                                   VX_3dVector{std::cos(mid), std::sin(mid), 0};
      EXPECT_LT(distance(F, expected), 1e-10 * norm(expected)) << k;
      net = net + F;
    }
    // The resultant on a closed loop in a uniform field is zero; the bound is relative to the 6 N
    // of one division.
    EXPECT_LT(norm(net), 1e-10 * 100.0 * B0 * 0.2);
  }
  // J . A of a thin full circle in a uniform field is I times the flux through it.
  VX_COIL uniform;
  auto field = std::make_unique<UNIFORM_FIELD>();
  field->B = {0.0, 0.0, B0};
  uniform.AddElement(std::move(field));
  uniform.Initialize();
  auto circle = make_arc(coil, 40.0, {0, 0, 0.3}, 0.15, 1e-4, 1e-4, 0, 0, 0, 360);
  circle->SetIntegration({4, 2, 2, 0});
  // The expected value is 40 x 0.3 x pi x 0.0225 = 0.848. The finite section alters it by about
  // w^2 / (12 R^2) = 4e-8 relative, well inside the tolerance of 1e-6.
  EXPECT_NEAR(circle->JdotAIntegral(&uniform), 40.0 * B0 * coil_pi * 0.15 * 0.15,
              1e-6 * 40.0 * B0 * coil_pi * 0.15 * 0.15);
}

class ArcCards : public vxtest::CardFileTest {
 protected:
  // The coil settings the COIL block writes and its elements read.
  VX_CoilSettings settings;
};

TEST_F(ArcCards, CardsResistanceLengthAndDisplay) {
  // The messages are regular expressions, hence the escaped brackets. ARC requires both widths to
  // be above zero, while LOOP accepts zero, which selects its filament form. PHI2 equal to PHI1 is
  // refused as well as a smaller one.
  const struct {
    const char* cards;
    const char* message;
  } bad[] = {
      {"ARC 1\n0 0 0 0.1 0.01 0.01\n0 0 90 90\n",
       "Error in card No.3 in file input\n[^\n]*\n PHI2\\(deg\\) 90: allowed more than PHI1"},
      {"ARC 1\n0 0 0 0.1 0.01 0.01\n0 0 90 10\n", "Error in card No.3 in file input"},
      {"ARC 1\n0 0 0 0 0.01 0.01\n0 0 0 90\n",
       "Error in card No.2 in file input\n[^\n]*\n RADIUS\\(m\\) 0: allowed more than 0"},
      {"ARC 1\n0 0 0 0.1 0 0.01\n0 0 0 90\n", "Error in card No.2 in file input"},
      {"ARC 1\n0 0 0 0.1 0.01 -0.01\n0 0 0 90\n", "\n RADIAL_W\\(m\\) -0.01: allowed more than 0"},
      {"ARC 1\n0 0 0 0.1 0.01 0.01\n", "input is insufficient"},
      {"LOOP 1 0 0 0.01 0.01\n", "Error in card No.1 [^\n]*\n[^\n]*\n RADIUS\\(m\\) 0: allowed"},
      {"LOOP 1 0.1 0 -0.01 0.01\n", "\n RADIAL_W\\(m\\) -0.01: allowed 0 or more"},
      {"LOOP 1 0.1 0 0.01 -0.01\n", "\n AXIAL_W\\(m\\) -0.01: allowed 0 or more"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.cards);
    VX_TextFile* file = Open(c.cards);
    // Read expects the element's first card to be in CARD_INPUT already, so the test loads and
    // counts it by hand. The count decides the number in the message: the geometry card of an ARC
    // is No.2 and its angle card No.3, while LOOP fails on No.1.
    read_card_line(CARD_INPUT.line, card_line_length, file->Stream());
    ++file->cardCount;
    std::unique_ptr<VX_COIL_Arc> element;
    if (c.cards[0] == 'A') {
      element = std::make_unique<VX_COIL_Arc>();
    } else {
      element = std::make_unique<VX_COIL_Loop>();
    }
    EXPECT_STOP(element->Read(file), 1, c.message);
  }
  VX_FieldSources sources;
  SourceAnalysis read;
  read.coil = &settings;
  // ARC- and LOOP- carry one more card with their division numbers. The trailing words on the
  // angle card must not disturb the reading, yet must reappear in the echo.
  sources.Read(Open("SOURCE\nCOIL 1 0 4 0 0\nCONDUCTIVITY 5.8e7\n"
                    "ARC 200\n0.1 0 0 0.2 0.02 0.01\n10 20 0 90 extra words\n"
                    "ARC- 200\n0 0 0 0.2 0.02 0.01\n0 0 0 90\n3 2 2 0\n"
                    "LOOP 100 0.3 0.1 0.01 0.02\n"
                    "LOOP- 100 0.3 0.1 0.01 0.02\n2 2 2 3\nEND\nEND\n"),
               read);
  const std::string check = Check();
  EXPECT_NE(check.find("*ARC    *  current(A)  *\nARC 200\n"
                       "*          X(m)  *  Y(m)  *   Z(m)  * RADIUS(m)* AXIAL_W(m)*RADIAL_W(m)*\n"
                       "0.1 0 0 0.2 0.02 0.01\n"
                       "*          ALPHA(deg)* BETA(deg) * PHI1(deg)   * PHI2(deg) *\n"
                       "10 20 0 90 extra words\n"),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("*LOOP  * VARIABLE::CURRENT(A) * RADIUS(m)* CENTER_Z(m)* RADIAL_W(m)*  "
                       "AXIAL_W(m) *\nLOOP 100 0.3 0.1 0.01 0.02\n"),
            std::string::npos);
  const VX_COIL& coil = *static_cast<VX_COIL*>(sources.Source(0));
  // The resistances checked below still need the 5.8e7 of the CONDUCTIVITY card, so by now that
  // value has to be held somewhere other than in these settings.
  settings = {};
  const_cast<VX_COIL&>(coil).Initialize();
  const auto& arc = *static_cast<VX_COIL_Arc*>(coil.Element(0));
  const auto& arcMinus = *static_cast<VX_COIL_Arc*>(coil.Element(1));
  const auto& loop = *static_cast<VX_COIL_Loop*>(coil.Element(2));
  const auto& loopMinus = *static_cast<VX_COIL_Loop*>(coil.Element(3));
  EXPECT_STREQ(arc.Tag(), "ARC");
  EXPECT_STREQ(loop.Tag(), "LOOP");
  EXPECT_DOUBLE_EQ(arc.alpha, 10 * deg);
  EXPECT_DOUBLE_EQ(arc.phi2, 90 * deg);
  EXPECT_DOUBLE_EQ(loop.centre.z, 0.1);
  EXPECT_DOUBLE_EQ(loop.radialWidth, 0.01);
  EXPECT_DOUBLE_EQ(loop.axialWidth, 0.02);
  EXPECT_FALSE(arcMinus.Contributes());
  EXPECT_FALSE(loopMinus.Contributes());
  EXPECT_EQ(arcMinus.NumDivisions(), 3);
  EXPECT_EQ(loopMinus.NumDivisions(), 2);
  const VX_3dPoint p{0.5, 0.4, -0.3};
  // Only the plain ARC and LOOP enter the sum: the elements with a minus tag must add nothing to
  // the coil's field.
  const VX_3dVector sum = arc.FluxDensityAt(p) + loop.FluxDensityAt(p);
  EXPECT_LT(distance(coil.FluxDensityAt(p), sum), 1e-15 * norm(sum));
  // The current enters squared, so the quantity is the loss I^2 R and not a resistance in ohms.
  // The arc gives 0.314159 x 40000 / (0.02 x 0.01 x 5.8e7) = 1.0833.
  EXPECT_NEAR(arc.Resistance(), 0.5 * coil_pi * 0.2 * 200.0 * 200.0 / (0.02 * 0.01 * 5.8e7), 1e-12);
  EXPECT_NEAR(loop.Resistance(), 2 * coil_pi * 0.3 * 100.0 * 100.0 / (0.02 * 0.01 * 5.8e7), 1e-12);
  EXPECT_DOUBLE_EQ(arc.Length(), 0.5 * coil_pi * 0.2);
  EXPECT_DOUBLE_EQ(loop.Length(), 2 * coil_pi * 0.3);
  // A loop without radial width has no cross-section to divide by; the result must be zero and not
  // infinite.
  EXPECT_EQ(make_loop(settings, 1.0, 0.3, 0.0, 0.0, 0.02)->Resistance(), 0.0);

  // A 90 degree arc without divisions shows 9 cells of 10 degrees; VisualMeshSize
  // reports what VisualMesh makes, also for a span far below a degree.
  EXPECT_EQ(arc.NumApproxSegments(), 9);
  CoilVisualMesh mesh;
  arc.VisualMesh(&mesh);
  EXPECT_EQ(mesh.kind, 0);
  // Nine cells in a row have ten end sections of four corners each, which makes 40 points numbered
  // 0 to 39.
  EXPECT_EQ(mesh.points.size(), 40u);
  ASSERT_EQ(mesh.cells.size(), 9u);
  EXPECT_EQ(mesh.cells[8][7], 39);
  // The fourth corner of the end section at PHI2 = 90 degrees: outer radius 0.2 + 0.005 on the
  // local y axis, at the lower face z = -0.01, then turned and moved to the centre.
  const VX_3dPoint last =
      VX_3dPoint{0.1, 0, 0} + rotate_two_angles(10 * deg, 20 * deg, {0.0, 0.205, -0.01});
  EXPECT_LT(distance(mesh.points[39], last), 1e-15);
  int nodes = 0, cells = 0;
  arc.VisualMeshSize(&nodes, &cells);
  EXPECT_EQ(nodes, 40);
  EXPECT_EQ(cells, 9);
  // VisualMeshSize adds to the counters, so a caller has to zero them first. Three divisions bring
  // 4 x 4 = 16 nodes and 3 cells on top of the 40 and 9.
  arcMinus.VisualMeshSize(&nodes, &cells);
  EXPECT_EQ(nodes, 56);
  EXPECT_EQ(cells, 12);
  const auto sliver = make_arc(settings, 1.0, {0, 0, 0}, 0.1, 0.01, 0.01, 0, 0, 10, 10.0001);
  nodes = cells = 0;
  sliver->VisualMeshSize(&nodes, &cells);
  // The mesh still holds the nine cells of the arc above. The single cell expected afterwards
  // shows that VisualMesh replaces the contents, unlike the adding size counters.
  sliver->VisualMesh(&mesh);
  EXPECT_EQ(cells, 1);
  EXPECT_EQ(mesh.cells.size(), 1u);
  EXPECT_EQ(nodes, 8);
  // A full turn in steps of 10 degrees.
  EXPECT_EQ(loop.NumApproxSegments(), 36);
}

}  // namespace
