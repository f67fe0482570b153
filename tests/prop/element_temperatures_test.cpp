/*
 * Temperature files are followed from disk to the material model. read_temperature fills the
 * global element_temperatures.data, link_element_temperatures selects elements by ID,
 * interpolate_temperature sets their values for one time, and element_temperature returns them.
 * The calls have to run in this order, since each builds on the state left by the one before. A
 * temperature-dependent curve model is then evaluated on top of that chain.
 */
#include <gtest/gtest.h>

#include <string>

#include "prop/ModelPointTest.h"
#include "prop/VX_ElementTemperatures.h"
#include "prop/VX_TemperatureCurves.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// 2 times, 3 elements, 1 header line.
const char* const example =
    "2 3 1\n"
    "element temperatures\n"
    "11 12 13\n"
    "0.0 20.0 40.0 60.0\n"
    "10.0 120.0 40.0 160.0\n";

class ElementTemperaturesTest : public vxtest::ModelPointTest {
 protected:
  void TearDown() override {
    // Both globals are filled by the tests and would otherwise leak into the next one.
    element_temperatures = ElementTemperatures{};
    t_dependent_bh_curves = TemperatureCurveSets{};
    ModelPointTest::TearDown();
  }
  // expected is the number of elements needed: a file with more is accepted, one with fewer stops
  // the job.
  void ReadFile(const std::string& text, int expected) {
    dir.Write("temperature.dat", text);
    read_temperature(expected, &element_temperatures.data);
  }
};

TEST_F(ElementTemperaturesTest, TheFileIsReadAndInterpolatedLinearlyInTime) {
  ReadFile(example, 3);
  const TemperatureData& d = element_temperatures.data;
  EXPECT_EQ(d.times, 2);
  EXPECT_EQ(d.elements, 3);
  EXPECT_EQ(d.elementIds, (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(d.time, (std::vector<double>{0.0, 10.0}));
  // Values are stored time by time, with the elements in file order inside each time.
  EXPECT_EQ(d.values, (std::vector<double>{20.0, 40.0, 60.0, 120.0, 40.0, 160.0}));

  // The IDs are not in file order, so a lookup by position would give wrong values.
  link_element_temperatures({13, 11});
  struct Case {
    double t, t11, t13;
  } cases[] = {{0.0, 20.0, 60.0},
               {2.5, 45.0, 85.0},
               {10.0, 120.0, 160.0},
               {15.0, 170.0, 210.0},
               {-5.0, -30.0, 10.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // Element 11 goes from 20 to 120 over 10 time units: t = 2.5 gives 20 + 0.25 * 100 = 45.
    // Outside the table the line is extended, so 15 gives 170 and -5 gives -30.
    interpolate_temperature(c.t);
    EXPECT_DOUBLE_EQ(element_temperature(11), c.t11);
    EXPECT_DOUBLE_EQ(element_temperature(13), c.t13);
  }
}

TEST_F(ElementTemperaturesTest, ALargerFileIsTakenByElementIdAndAShortOrIncompleteOneStops) {
  // The whole model's file read for one element of this process; long lines are fine.
  std::string wide = "1 400 0\n";
  for (int e = 1; e <= 400; ++e) wide += std::to_string(1000 + e) + " ";
  wide += "\n0.0";
  // Element 1000 + e gets e + 0.5, so 1377 has to give 377.5. With a single time in the file the
  // value is the same at t = 3.
  for (int e = 1; e <= 400; ++e) wide += " " + std::to_string(e) + ".5";
  wide += "\n";
  ReadFile(wide, 1);
  link_element_temperatures({1377});
  interpolate_temperature(3.0);
  EXPECT_DOUBLE_EQ(element_temperature(1377), 377.5);

  EXPECT_STOP(ReadFile(example, 4), 1,
              "^Number of elements in temperature\\.dat is not equal to nesessary number 4\\.$");
  // A valid table is loaded again, so that the next stop comes from the missing ID 14.
  ReadFile(example, 3);
  EXPECT_STOP(link_element_temperatures({11, 14}), 1,
              "^Temperature data for element No\\. 14 is not found$");
}

// A value is read whole ("1e" is no number); values after those the counts ask for are
// warned of, since the file then holds another table than the one read.
TEST_F(ElementTemperaturesTest, CutNumbersStopAndValuesAfterTheCountsAreWarnedOf) {
  // "1.2e" begins like a number, so a reader that took just the leading part would accept 1.2.
  EXPECT_STOP(ReadFile(vxtest::replaced(example, "120.0", "1.2e"), 3), 1,
              "temperature\\.dat holds \"1\\.2e\" where a number is read; the job stops");
  OpenErrorLog();
  // The counts ask for two times, so the third row is surplus; the last stored value stays 160.
  ReadFile(std::string(example) + "20.0 1 2 3\n", 3);
  EXPECT_EQ(element_temperatures.data.values.back(), 160.0);
  EXPECT_NE(ErrorLog().find("goes on after the times and temperatures its counts ask for (from "
                            "\"20.0\"): the rest is not read. ****\n"),
            std::string::npos);
}

TEST_F(ElementTemperaturesTest, TheModelEvaluatesTheWorkingCurveAtTheElementTemperature) {
  read_t_dependent_bh_curves(
      Open("7 3 2\n*\n20 100\n*\n0 0 0\n100 0.8 0.6\n1000 1.5 1.2\n*\n3 80\n*\n0 50 150\n*\n"
           "1.6 1.55 1.3\n"),
      1);
  TemparatureDependentNonlinear model(7);
  model.AttachBHCurves(nullptr, "");
  TemperatureCurveSet& set = *find_temperature_curve_set(7);
  // The file holds 60 for the fixture's own element, halfway between the curve temperatures 20 and
  // 100.
  ReadFile("1 1 0\n" + std::to_string(element.Element().id) + "\n0 60\n", 1);
  link_element_temperatures({element.Element().id});
  interpolate_temperature(0.0);

  const double B[3] = {0.3, 0.4, 0.5};
  double H[3], dHdB[9], H0[3], dHdB0[9], w = 0, w0 = 0;
  {
    vxtest::AllocationCount count;
    // This first evaluation also brings the working curve to 60, so that update is covered by the
    // allocation count.
    model.GetH(B, point, H, dHdB);
    model.GetHEnergy(B, point, H, w);
    EXPECT_EQ(count.Count(), 0);
  }
  EXPECT_EQ(set.lastTemperature, 60.0);
  // Read after the model's calls, because they set the temperature of the working curve that
  // serves as reference here.
  set.Working().GetHVector(B, H0, dHdB0);
  set.Working().GetHEnergyVector(B, H0, w0);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(H[i], H0[i]);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(dHdB[i], dHdB0[i]);
  EXPECT_DOUBLE_EQ(w, w0);

  TemparatureDependentNonlinear missing(8);
  EXPECT_STOP(missing.AttachBHCurves(nullptr, ""), 1, "Temparature_Dependent_B_H_curve No\\. 8");
  EXPECT_STOP(missing.AttachBHCurves(nullptr, "MAT_ID 3"), 1,
              "Temparature_Dependent_B_H_curve No\\. 8 is not found \\(the B_H_CURVE_ID of "
              "MAT_ID 3\\): no temperature-dependent curve set card has this ID\\.");
}

}  // namespace
