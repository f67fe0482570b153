/*
 * Recomputes the surface impedance independently for four laws and compares it with the property
 * object's result. Laws 1 and 2 use only a skin depth taken from the field amplitudes; 3 and 4
 * blend that with the linear one. The same impedance then serves to check the table built when a
 * curve is attached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "prop/VX_BH_Curve.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_NonlinearImpedanceProperty.h"
#include "support/CardFileTest.h"

namespace {

// The impedance laws of IMP_TYPE 1 to 4 at a few field amplitudes, written out from
// their definitions, and the surface vector-potential table of a curve.
class NonlinearImpedanceTest : public vxtest::CardFileTest {};

TEST_F(NonlinearImpedanceTest, ImpedanceLawsAndTheCurveTable) {
  const double sigma = 5e6;
  const double mu = 400 * mu0;
  struct Point {
    double w, Bm, Hm;
  };
  const Point points[] = {
      {2 * M_PI * 50, 1.2, 400.0}, {2 * M_PI * 400, 0.3, 80.0}, {1e4, 1.9, 9000.0}};
  for (int type = 1; type <= 4; ++type) {
    VX_NonlinearImpedanceProperty p(sigma, mu, type);
    // These values reappear as literals in deltaB and g below, so change both together.
    p.p1 = 2.0, p.p2 = 500.0, p.p3 = 1.5;
    for (const Point& q : points) {
      SCOPED_TRACE(type);
      // The linear skin depth with mu replaced by 1.5 * Bm / Hm.
      const double deltaB = std::sqrt(2 * q.Hm / (q.w * sigma * 1.5 * q.Bm));
      const double delta = std::sqrt(2 / (q.w * sigma * mu));
      // Weight of the linear part: 0.76 at Hm = 80, but 1/37 at Hm = 9000.
      const double g = 1 / (1 + 2.0 * q.Hm / 500.0);
      const double z1 = 1.6976527263135504 / (sigma * deltaB);
      const double z2 = 1.786 / (sigma * deltaB);
      std::complex<double> expected;
      switch (type) {
        case 1:
          expected = {z1, 0.5 * z1};
          break;
        case 2:
          expected = {z2, 0.4244131815783876 * z2};
          break;
        case 3:
          expected = {(1 - g) * z1 + g / (sigma * delta), g / (sigma * delta) + 0.5 * (1 - g) * z1};
          break;
        default:
          expected = {(1 - g) * z2 + g / (sigma * delta),
                      g / (sigma * delta) + 0.4244131815783876 * (1 - g) * z2};
      }
      const std::complex<double> z = p.Impedance(q.w, q.Bm, q.Hm);
      EXPECT_NEAR(z.real(), expected.real(), 1e-14 * std::abs(expected));
      EXPECT_NEAR(z.imag(), expected.imag(), 1e-14 * std::abs(expected));
    }
  }

  VX_BH_Curves curves;
  curves.Append(read_bh_curve(Open("3 4 0 0\n0 0\n100 0.5\n500 1.2\n3000 1.6\n")).release());
  VX_NonlinearImpedanceProperty p(sigma, mu, 3);
  p.p1 = 2.0, p.p2 = 500.0, p.p3 = 1.5;
  // Matches the number opening the card, not the curve's index, which is 0.
  p.curveId = 3;
  const double w = 2 * M_PI * 60;
  p.AttachBHCurve(w, &curves);
  ASSERT_EQ(p.curve, curves[0]);
  ASSERT_EQ(p.A.size(), 4u);
  EXPECT_EQ(p.A[0], 0.0);
  // Row 0 has B = H = 0, where deltaB would be 0/0, so it is checked apart.
  for (int i = 1; i < 4; ++i) {
    const double H = p.curve->HTable()[i];
    const double B = p.curve->BTable()[i];
    // E = |Z| H at the surface and E = w A give A = H |Z| / w.
    EXPECT_DOUBLE_EQ(p.A[static_cast<size_t>(i)], H * std::abs(p.Impedance(w, B, H)) / w);
  }
}

}  // namespace
