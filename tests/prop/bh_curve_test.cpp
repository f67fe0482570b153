#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "prop/VX_BH_Curve.h"
#include "prop/VX_BH_Curve2D.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_TemperatureCurves.h"
#include "support/CardErrorPattern.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

class BHCurveTest : public vxtest::CardFileTest {
 protected:
  // Reads one curve card group from the text.
  std::unique_ptr<VX_BH_Curve> Curve(const std::string& cards) {
    return read_bh_curve(Open(cards));
  }
};

// A measured steel curve: the points (H A/m, B T) after the curve card.
const char* const steel_points =
    "0 0\n80 0.4\n150 0.9\n300 1.3\n1000 1.55\n4000 1.75\n20000 1.95\n";

std::string steel_card(int method, double ms) {
  return "1 7 " + std::to_string(method) + " " + std::to_string(ms) + "\n" + steel_points;
}

double h_at(const VX_BH_Curve& curve, double b) {
  double h, slope;
  curve.GetH(b, h, slope);
  return h;
}

// Integral of H dB from 0 to b by Simpson's rule on 64 panels between consecutive knots
// (exact for the cubic pieces, and H is linear beyond the last knot).
double energy_integral(const VX_BH_Curve& curve, double b) {
  std::vector<double> knots{0.0};
  for (int i = 1; i < curve.Count() && curve.BTable()[i] < b; ++i)
    knots.push_back(curve.BTable()[i]);
  knots.push_back(b);
  double sum = 0.0;
  for (size_t k = 0; k + 1 < knots.size(); ++k) {
    const int panels = 64;
    const double step = (knots[k + 1] - knots[k]) / panels;
    for (int p = 0; p < panels; ++p) {
      const double x0 = knots[k] + p * step;
      sum += step / 6.0 *
             (h_at(curve, x0) + 4.0 * h_at(curve, x0 + step / 2) + h_at(curve, x0 + step));
    }
  }
  return sum;
}

TEST_F(BHCurveTest, TwoPointCurveInterpolatesMirrorsNegativeFluxAndExtrapolatesWithFreeSpace) {
  auto curve = Curve("1 2 0 0\n0 0\n1000 1.0\n");
  struct Case {
    double b, h, slope;
    int interval;
  } cases[] = {
      {0.5, 500.0, 1000.0, 0},
      {-0.5, -500.0, 1000.0, 0},
      {0.0, 0.0, 1000.0, 0},
      {1.0, 1000.0, 1000.0, 0},  // the last point itself uses the last interval
      {1.5, 1000.0 + 0.5 * 795774.7154594767, 795774.7154594767, 1},
      {-1.5, -(1000.0 + 0.5 * 795774.7154594767), 795774.7154594767, 1},
  };
  for (const Case& c : cases) {
    double h, slope;
    EXPECT_EQ(curve->GetH(c.b, h, slope), c.interval) << c.b;
    EXPECT_DOUBLE_EQ(h, c.h) << c.b;
    EXPECT_DOUBLE_EQ(slope, c.slope) << c.b;
  }
}

TEST_F(BHCurveTest, FluxExactlyAtTheLastPointUsesTheLastIntervalNotTheExtrapolation) {
  auto curve = Curve("1 3 0 0\n0 0\n100 0.5\n1000 1.0\n");
  double h, slope;
  EXPECT_EQ(curve->GetH(1.0, h, slope), 1);
  EXPECT_DOUBLE_EQ(h, 1000.0);
  EXPECT_DOUBLE_EQ(slope, 1800.0);
  EXPECT_EQ(curve->GetH(std::nextafter(1.0, 2.0), h, slope), 2);
  EXPECT_DOUBLE_EQ(slope, inverse_mu0);
}

TEST_F(BHCurveTest, ASegmentFlatterThanFreeSpaceWarnsAndIsCappedInSlopeButNotInField) {
  auto curve = Curve("1 3 0 0\n0 0\n100 1.0\n1000100 1.1\n");
  EXPECT_NE(
      Check().find("1000100 1.1\nWarning:Differential relative permeability is less than 1.\n"),
      std::string::npos);
  double h, slope;
  curve->GetH(1.05, h, slope);
  EXPECT_DOUBLE_EQ(h, 100.0 + 0.5 * 1000000.0);
  EXPECT_DOUBLE_EQ(slope, inverse_mu0);
}

TEST_F(BHCurveTest, EnergyTablesEqualTheIntegralOfHdBForBothCurveKinds) {
  for (int method : {0, 1}) {
    auto curve = Curve(steel_card(method, 2.05));
    const double* b = curve->BTable();
    std::vector<double> points;
    for (int i = 1; i < curve->Count(); ++i) {
      points.push_back(b[i]);
      points.push_back((b[i - 1] + b[i]) / 2);
      EXPECT_NEAR(curve->EnergyTable()[i], energy_integral(*curve, b[i]),
                  1e-8 * curve->EnergyTable()[i])
          << "method " << method << " point " << i;
    }
    points.push_back(b[curve->Count() - 1] + 0.3);  // beyond the last point
    for (double x : points) {
      double h, w;
      curve->GetEnergy(-x, h, w);
      EXPECT_DOUBLE_EQ(h, -h_at(*curve, x));
      EXPECT_NEAR(w, energy_integral(*curve, x), 1e-8 * w) << "method " << method << " B " << x;
    }
  }
}

TEST_F(BHCurveTest, AkimaCurveIsContinuousInFieldAndSlopeAtEveryKnotAndJoinsFreeSpace) {
  for (double ms : {2.05, 0.0}) {
    auto curve = Curve(steel_card(1, ms));
    auto& akima = dynamic_cast<VX_BH_Curve_Akima&>(*curve);
    const double* b = curve->BTable();
    const int n = curve->Count();
    // With MS = 0 the last point only fixes MS; the curve gets an end point either way.
    ASSERT_EQ(n, ms == 0.0 ? 7 : 8);
    for (int i = 1; i < n; ++i) {
      const int k = i - 1;
      const double x = b[i] - b[k];
      const double left = akima.a0[k] + x * (akima.a1[k] + x * (akima.a2[k] + x * akima.a3[k]));
      const double leftSlope = akima.a1[k] + x * (2 * akima.a2[k] + 3 * x * akima.a3[k]);
      double right, rightSlope;
      if (i < n - 1) {
        curve->GetH(b[i], right, rightSlope);
        EXPECT_EQ(right, curve->HTable()[i]);
      } else {
        curve->GetH(std::nextafter(b[i], 10.0), right, rightSlope);
      }
      EXPECT_NEAR(left, right, 1e-9 * std::fabs(right)) << "MS " << ms << " knot " << i;
      EXPECT_NEAR(leftSlope, rightSlope, 1e-9 * std::fabs(rightSlope))
          << "MS " << ms << " knot " << i;
    }
    // The end point lies on the saturation line B = MS + mu0 H.
    const double saturation = ms == 0.0 ? 1.95 - mu0 * 20000 : ms;
    EXPECT_NEAR(b[n - 1], saturation + mu0 * curve->HTable()[n - 1], 1e-12);
    // The curve runs through the points kept.
    const double points[][2] = {{80, 0.4}, {150, 0.9}, {300, 1.3}, {1000, 1.55}, {4000, 1.75}};
    for (const auto& p : points) EXPECT_NEAR(h_at(*curve, p[1]), p[0], 1e-9 * p[0]);
  }
}

// A measured non-oriented steel: 20 points from 40 A/m to 59 kA/m, dense at the knee,
// with a saturated tail whose slope dH/dB grows towards that of free space.
const char* const steel20_points =
    "0 0\n40 0.4475\n60 0.6216\n90 0.8167\n135 1.0051\n202 1.1637\n304 1.29\n456 1.3875\n"
    "683 1.4679\n1025 1.5422\n1538 1.6182\n2307 1.6993\n3460 1.7822\n5190 1.8583\n"
    "7785 1.9212\n11677 1.9701\n17516 2.0083\n26274 2.0403\n39410 2.071\n59116 2.1052\n";

// Monotone H over the whole curve and beyond its end, with dH/dB > 0, and in the middle
// of every interval between the points kept a slope within 5 % of the data's
// difference quotient there; the Akima curves get an end piece beyond the last point
// kept.
TEST_F(BHCurveTest, RealisticSteelCurveIsMonotoneWithTheSlopesOfItsData) {
  const struct {
    int method;
    double ms;
  } cases[] = {{0, 0.0}, {1, 0.0}, {1, 2.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "METHOD " << c.method << " MS " << c.ms);
    auto curve = Curve("3 20 " + std::to_string(c.method) + " " + std::to_string(c.ms) + "\n" +
                       steel20_points);
    std::vector<double> h, b;
    std::istringstream points(steel20_points);
    for (double hv, bv; points >> hv >> bv;) h.push_back(hv), b.push_back(bv);
    const int kept = c.method == 1 && c.ms == 0.0 ? 19 : 20;
    ASSERT_EQ(curve->Count(), c.method == 1 ? kept + 1 : kept);
    if (c.method == 1) {
      EXPECT_GT(curve->BTable()[kept], b[static_cast<size_t>(kept) - 1]);
    }
    for (int i = 0; i + 1 < kept; ++i) {
      const size_t k = static_cast<size_t>(i);
      double field, slope;
      curve->GetH((b[k] + b[k + 1]) / 2, field, slope);
      const double quotient = (h[k + 1] - h[k]) / (b[k + 1] - b[k]);
      EXPECT_NEAR(slope / quotient, 1.0, 0.05) << "interval " << i;
    }
    double previous = -1.0;
    for (double x = 0.0; x < b.back() + 0.5; x += 1e-3) {
      double field, slope;
      curve->GetH(x, field, slope);
      ASSERT_GT(field, previous) << "B " << x;
      ASSERT_GT(slope, 0.0) << "B " << x;
      previous = field;
    }
  }
}

// A measured tail that flattens and steepens again: the curve continued by the
// parabola through its last three points still reaches saturation beyond them.
TEST_F(BHCurveTest, AkimaCurveWithAKinkedTailExtendsBeyondItsLastPoint) {
  auto curve = Curve(
      "4 20 1 0\n0 0\n40 0.447\n60 0.622\n80 0.759\n100 0.867\n120 0.953\n150 1.05\n"
      "190 1.142\n250 1.234\n340 1.319\n480 1.398\n700 1.472\n1000 1.538\n1500 1.613\n"
      "2300 1.699\n3500 1.784\n6020 1.894\n15520 2.0\n27010 2.026\n69050 2.149\n");
  const int n = curve->Count();
  ASSERT_EQ(n, 20);
  EXPECT_GT(curve->BTable()[n - 1], 2.026);
  EXPECT_NEAR(curve->BTable()[n - 1], 2.149 - mu0 * 69050 + mu0 * curve->HTable()[n - 1], 1e-12);
  double previous = -1.0;
  for (double x = 0.0; x < 3.0; x += 1e-3) {
    const double field = h_at(*curve, x);
    ASSERT_GT(field, previous) << "B " << x;
    previous = field;
  }
}

// An end piece that cannot reach the saturation line beyond the last point stops the job
// naming the curve and why: a saturation value at or below the last point (after the
// warning), or a last point steeper in H than free space.
TEST_F(BHCurveTest, AkimaCurvesThatCannotBeExtendedStopNamingTheCurveAndTheReason) {
  EXPECT_STOP(Curve(steel_card(1, 1.9)), 1,
              "B_H_curve No\\. 1 cannot be extended to saturation beyond its last point \\(H "
              "20000 A/m, B 1\\.95 T\\): MS = 1\\.9 T is not above B - mu0 H = 1\\.92487 T");
  EXPECT_NE(Check().find("20000 1.95\n*** Warning ***** Ms > B-myu0*H is not satisfied. Job is "
                         "continued. *****\n"),
            std::string::npos);
  EXPECT_STOP(Curve("2 4 1 3.0\n0 0\n100 1.0\n1000 1.5\n2000000 2.0\n"), 1,
              "B_H_curve No\\. 2 cannot be extended .*: its slope at the last point, dH/dB = "
              "[0-9.e+]+ A/m per T, is not below that of free space");
}

TEST_F(BHCurveTest, VectorFormsMatchTheirDerivativesAndInvertEachOther) {
  auto curve = Curve("1 4 0 0\n0 0\n100 0.5\n400 1.0\n2000 1.4\n");
  const double b[3] = {0.3, -0.5, 0.6};
  double h[3], t[9];
  curve->GetHVector(b, h, t);
  const double step = 1e-7;
  for (int j = 0; j < 3; ++j) {
    double bp[3] = {b[0], b[1], b[2]}, bm[3] = {b[0], b[1], b[2]}, hp[3], hm[3], unused[9];
    bp[j] += step;
    bm[j] -= step;
    curve->GetHVector(bp, hp, unused);
    curve->GetHVector(bm, hm, unused);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(t[3 * i + j], (hp[i] - hm[i]) / (2 * step), 1e-5 * std::fabs(t[0])) << i << j;
    }
  }
  double back[3], tb[9];
  curve->GetBVector(h, back, tb);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], b[i], 1e-12);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(tb[i], t[i], 1e-9 * std::fabs(t[0]));

  // Reluctivity and its derivative with respect to B^2.
  const double b2 = 0.81;
  double nu, dnu, nu2, unusedDnu;
  curve->GetReluctivity(b2, nu, dnu);
  EXPECT_DOUBLE_EQ(nu, h_at(*curve, 0.9) / 0.9);
  curve->GetReluctivity(b2 + 1e-7, nu2, unusedDnu);
  EXPECT_NEAR(dnu, (nu2 - nu) / 1e-7, 1e-4 * std::fabs(dnu));

  // At B = 0: no field, the initial slope in every direction.
  const double zero[3] = {0, 0, 0};
  curve->GetHVector(zero, h, t);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_EQ(t[0], 200.0);
  EXPECT_EQ(t[4], 200.0);
  EXPECT_EQ(t[1], 0.0);
  curve->GetReluctivity(0.0, nu, dnu);
  EXPECT_EQ(nu, 200.0);
  EXPECT_EQ(dnu, 0.0);
}

TEST_F(BHCurveTest, BadCurveCardsAreCardErrorsOnTheirLine) {
  struct Case {
    const char* cards;
    int card;  // the card number of the error
  } cases[] = {
      {"0 2 0 0\n", 1},                                  // BH_CURVE_ID below 1
      {"1 1 0 0\n", 1},                                  // one point
      {"1 3 2 0\n", 1},                                  // METHOD neither 0 nor 1
      {"1 2 1 2.0\n", 1},                                // Akima needs three points kept
      {"1 3 1 0\n0 0\n100 1\n200 1.2\n", 1},             // ... four when MS = 0 drops one
      {"1 2 0 0\n0 0.1\n100 1\n", 2},                    // first point not 0 0
      {"1 3 0 0\n0 0\n0 1\n200 1.2\n", 3},               // H not above 0
      {"1 3 0 0\n0 0\n100 1\n200 1.0\n", 4},             // B not increasing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Curve(c.cards), 1, "^" + vxtest::card_error_pattern(c.card) + "$");
  }
  // The head names its field; a point line names the points' own title and its field.
  EXPECT_STOP(Curve("1 3 2 0\n"), 1, "\n METHOD 2: allowed 0 \\(linear\\) or 1 \\(Akima\\)\n");
  EXPECT_STOP(Curve("1 3 0 0\n0 0\n100 1\n200 1.0\n"), 1,
              "card \"\\* H_AT/M \\* B_T \\*\": 200 1\\.0\n B_T 1\\.0: allowed more than 0 "
              "and more than the B of the point before\n");
}

TEST_F(BHCurveTest, TheCurveBlockReadsEveryCurveInOrderAndFindsThemById) {
  std::unique_ptr<VX_BH_Curves> curves =
      read_bh_curves(Open("2 0 0\n4 2 0 0\n0 0\n1000 1.0\n9 2 0 0\n0 0\n10 1.0\n"));
  ASSERT_EQ(curves->Count(), 2);
  EXPECT_EQ(curves->Find(9), (*curves)[1]);
  EXPECT_EQ(curves->Find(4)->HTable()[1], 1000.0);
  EXPECT_STOP(curves->Find(5), 1, "^\\*\\*\\*\\*\\* B_H_curve No\\. 5 is not found\\.\n$");
  EXPECT_NE(Check().find("* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n2 0 0\n"
                         "* BH_CURVE_ID * NO_DATA * METHOD * MS  *\n4 2 0 0\n"
                         "*   H_AT/M     *      B_T    *\n0 0\n1000 1.0\n"),
            std::string::npos);

  EXPECT_EQ(read_bh_curves(Open("0 0 0\n")), nullptr);
  EXPECT_STOP(read_bh_curves(Open("0 -1 0\n")), 1, "Error in card No\\.1");
  // The temperature-dependent curve sets come next.
  EXPECT_EQ(read_bh_curves(Open("0 1 0\n5 2 2\n*\n20 100\n*\n0 0 0\n100 1 0.9\n*\n3 50\n*\n"
                                "0 50 100\n*\n1 1 1\n")),
            nullptr);
  ASSERT_EQ(t_dependent_bh_curves.sets.size(), 1u);
  EXPECT_EQ(t_dependent_bh_curves.sets[0]->id, 5);
  t_dependent_bh_curves = TemperatureCurveSets{};
  // The two-dimensional curves follow the ordinary ones.
  EXPECT_EQ(read_bh_curves(Open("0 0 1\n1 2 2 0\n*\n0 0 0\n1 10 20\n*\n0 0 0\n1 0 0\n")), nullptr);
  ASSERT_EQ(bh_curves_2d.size(), 1u);
  EXPECT_EQ(bh_curves_2d[0].id, 1);
  bh_curves_2d.clear();
}

TEST(TableFunctions, SearchFromTheCursorAndInterpolateLinearly) {
  const double x[] = {0.0, 1.0, 2.0, 4.0};
  const double y[] = {0.0, 10.0, 30.0, 30.0};
  struct Case {
    double v;
    unsigned cursor, interval;
    double y, slope;
  } cases[] = {
      {0.5, 0, 1, 5.0, 10.0},
      {1.5, 1, 2, 20.0, 20.0},
      {3.0, 3, 3, 30.0, 0.0},
      {-1.0, 3, 1, -10.0, 10.0},
      {6.0, 0, 3, 30.0, 0.0},
      {2.0, 1, 2, 30.0, 20.0},  // a knot reached from below: the interval ending at it
      {2.0, 3, 3, 30.0, 0.0},   // ... from above: the interval starting at it
      {2.0, 2, 3, 30.0, 0.0},   // ... starting at it: the interval starting at it
      {2.5, 9, 3, 30.0, 0.0},   // a cursor beyond the table starts at the last interval
  };
  for (const Case& c : cases) {
    unsigned cursor = c.cursor;
    double slope = 0.0;
    EXPECT_DOUBLE_EQ(linear_interpolation(4, x, y, c.v, cursor, &slope), c.y) << c.v;
    EXPECT_EQ(cursor, c.interval) << c.v << " from " << c.cursor;
    EXPECT_DOUBLE_EQ(slope, c.slope) << c.v;
  }
}

}  // namespace
