#include <gtest/gtest.h>

#include <string>

#include "prop/VX_TemperatureCurves.h"
#include "support/AllocationCount.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

// Curves at 20 and 100 degrees over H = 0, 100, 1000 A/m (the hotter one lower), and a
// Bm table through (0, 1.6), (50, 1.55), (150, 1.3), or a constant one.
std::string curve_set(const char* bm = "1.6 1.55 1.3") {
  return std::string(
             "7 3 2\n*\n20 100\n*\n0 0 0\n100 0.8 0.6\n1000 1.5 1.2\n*\n3 80\n*\n0 50 150\n*\n") +
         bm + "\n";
}

class TemperatureCurvesTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    t_dependent_bh_curves = TemperatureCurveSets{};
    CardFileTest::TearDown();
  }
  TemperatureCurveSet& Read(const std::string& text) {
    read_t_dependent_bh_curves(Open(text), 1);
    return *find_temperature_curve_set(7);
  }
  static void ExpectTables(const VX_BH_Curve& w, const VX_BH_Curve& c) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(w.B[k], c.B[k]) << k;
      EXPECT_DOUBLE_EQ(w.energy[k], c.energy[k]) << k;
      EXPECT_EQ(w.H[k], c.H[k]) << k;
    }
  }
};

TEST_F(TemperatureCurvesTest, TheWorkingCurveMixesTheNeighboursByTheBmWeight) {
  TemperatureCurveSet& set = Read(curve_set());
  EXPECT_EQ(set.lastTemperature, -999.0);
  // At the tabulated temperatures (distinct Bm): the curves themselves.
  set.SetTemperature(20.0);
  ExpectTables(set.Working(), *set.curves[0]);
  set.SetTemperature(100.0);
  ExpectTables(set.Working(), *set.curves[1]);
  // Between them, by hand: Bm(20) = 1.58, Bm(60) = 1.525, Bm(100) = 1.425.
  set.SetTemperature(60.0);
  const double o = (1.525 - 1.58) / (1.425 - 1.58);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(set.Working().B[k], (1 - o) * set.curves[0]->B[k] + o * set.curves[1]->B[k], 1e-14);
    EXPECT_NEAR(set.Working().energy[k],
                (1 - o) * set.curves[0]->energy[k] + o * set.curves[1]->energy[k], 1e-9);
  }
  // The energy of the curves: the trapezoids of their points.
  EXPECT_DOUBLE_EQ(set.curves[0]->energy[2], 0.5 * 100 * 0.8 + 0.5 * 1100 * 0.7);
  // A repeated temperature does not rebuild.
  const long rebuilds = set.rebuilds;
  set.SetTemperature(60.0);
  set.SetTemperature(60.0);
  EXPECT_EQ(set.rebuilds, rebuilds);
  set.SetTemperature(61.0);
  EXPECT_EQ(set.rebuilds, rebuilds + 1);
  EXPECT_EQ(Check().find("Warning"), std::string::npos);
}

TEST_F(TemperatureCurvesTest, EqualBmKeepsTheLowerCurveAndFarTemperaturesAreClampedOnce) {
  TemperatureCurveSet& flat = Read(curve_set("1.5 1.5 1.5"));
  flat.SetTemperature(70.0);
  ExpectTables(flat.Working(), *flat.curves[0]);

  // At 600 degrees the extrapolated weight is about 9: the mixed B table would fall
  // (0.8 - 0.2 o against 1.5 - 0.3 o), so the hotter curve is taken, with one warning.
  TemperatureCurveSet& set = Read(curve_set());
  set.SetTemperature(600.0);
  ExpectTables(set.Working(), *set.curves[1]);
  set.SetTemperature(700.0);
  // Slightly outside, the weight is kept: the table still rises.
  set.SetTemperature(110.0);
  EXPECT_LT(set.Working().B[1], set.curves[1]->B[1]);
  const std::string check = Check();
  const size_t first = check.find(
      "Temperature 600 is outside the temperatures of "
      "Temparature_Dependent_B_H_curve No. 7");
  EXPECT_NE(first, std::string::npos) << check;
  EXPECT_EQ(check.find("*** Warning ***", first + 1), std::string::npos);
}

TEST_F(TemperatureCurvesTest, EvaluatingAtAlternatingTemperaturesAllocatesNothing) {
  TemperatureCurveSet& set = Read(curve_set());
  double h, d;
  vxtest::AllocationCount count;
  for (double t : {30.0, 80.0, 30.0, 95.0}) {
    set.SetTemperature(t);
    set.Working().GetH(1.1, h, d);
  }
  EXPECT_EQ(count.Count(), 0);
}

TEST_F(TemperatureCurvesTest, CardErrorsAndUnknownSets) {
  struct Case {
    const char* what;
    const char* cards;
    int card;
  } cases[] = {
      {"BH_CURVE_ID 0", "0 3 2\n", 1},
      {"one point", "7 1 2\n", 1},
      {"one curve", "7 3 1\n", 1},
      {"a first temperature of 0", "7 2 2\n*\n0 100\n", 2},
      {"temperatures that do not rise", "7 2 2\n*\n20 20\n", 2},
      {"row 0 with B", "7 2 2\n*\n20 100\n*\n0 0 0.1\n", 3},
      {"an H of 0 after row 0", "7 2 2\n*\n20 100\n*\n0 0 0\n0 1 1\n", 4},
      {"a B of 0 after row 0", "7 2 2\n*\n20 100\n*\n0 0 0\n10 1 0\n", 4},
      {"NO_BM_DATA 2", "7 2 2\n*\n20 100\n*\n0 0 0\n10 1 1\n*\n2 80\n", 5},
      {"HM 0", "7 2 2\n*\n20 100\n*\n0 0 0\n10 1 1\n*\n3 0\n", 5},
      {"a Bm of 0", "7 2 2\n*\n20 100\n*\n0 0 0\n10 1 1\n*\n3 80\n*\n0 50 100\n*\n1 0 1\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOP(read_t_dependent_bh_curves(Open(c.cards), 1), 1,
                "Error in card No\\." + std::to_string(c.card) + " ");
  }
  Read(curve_set());
  EXPECT_STOP(find_temperature_curve_set(8), 1,
              "^\\*\\*\\*\\*\\* Temparature_Dependent_B_H_curve No\\. 8 is not found\\.\n$");
}

}  // namespace
