#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ModelPointTest.h"
#include "basic/VX_Coordinate.h"
#include "prop/VX_HysteresisModel.h"
#include "prop/VX_MaterialConstants.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"

namespace {

constexpr double pi = 3.141592653589793;

// A soft steel (MS 1.6e6 A/m, K 400 A/m, C 0.2, A 1100 A/m, ALPHA 1.6e-3) along x, a
// slightly harder one along y, MYUZ 200, sub-steps of at most 5 mT.
class HysteresisTest : public vxtest::ModelPointTest {
 protected:
  void SetUp() override {
    ModelPointTest::SetUp();
    model.coordinate = &global;
    model.x = {1.6e6, 0.2, 400.0, 1100.0, 1.6e-3};
    model.y = {1.5e6, 0.25, 500.0, 1200.0, 1.4e-3};
    model.muZ = 200.0 * mu0;
    model.dbCal = 0.005;
    // One record, at the fixture's evaluation point of its element.
    const double at[3] = {point.xi, point.eta, point.zeta};
    states.AddElement(element.solids, element.index, 1, at);
    hysteresis_states = &states;
  }
  void TearDown() override {
    hysteresis_states = nullptr;
    ModelPointTest::TearDown();
  }

  // H at B (global) from the one state record, committed.
  void Step(const double* B, double* H) {
    double T[9];
    states.Rewind();
    states.commit = true;
    model.GetH(B, point, H, T);
    states.commit = false;
  }
  // The integral of H . dB along the path of flux densities (trapezoid rule), walked
  // from the committed state.
  double Work(const std::vector<VX_3dVector>& path) {
    double w = 0.0, H0[3], H1[3];
    Step(&path[0].x, H0);
    for (size_t k = 1; k < path.size(); ++k) {
      Step(&path[k].x, H1);
      const VX_3dVector d = path[k] - path[k - 1];
      w += 0.5 * ((H0[0] + H1[0]) * d.x + (H0[1] + H1[1]) * d.y + (H0[2] + H1[2]) * d.z);
      for (int i = 0; i < 3; ++i) H0[i] = H1[i];
    }
    return w;
  }

  VX_CartecianCoordinate global{0, {0.0, 0.0, 0.0}};
  J_A_2D_parameter model;
  VX_HysteresisStates states;
};

TEST_F(HysteresisTest, CardsAssignTheParametersByNameAndRefuseValuesThatCannotBeUsed) {
  auto read = J_A_2D_parameter::Read(
      Open("0 200 0.005\n1.6e6 400 0.2 1100 1.6e-3\n1.5e6 500 0.25 1200 0\n"));
  EXPECT_EQ(read->kind, hysteresis_model);
  EXPECT_DOUBLE_EQ(read->muZ, 200 * mu0);
  EXPECT_EQ(read->dbCal, 0.005);
  EXPECT_EQ(read->x.ms, 1.6e6);
  EXPECT_EQ(read->x.k, 400.0);
  EXPECT_EQ(read->x.c, 0.2);
  EXPECT_EQ(read->x.a, 1100.0);
  EXPECT_EQ(read->x.alpha, 1.6e-3);
  EXPECT_EQ(read->y.k, 500.0);
  EXPECT_EQ(read->y.alpha, 0.0);
  struct Case {
    const char* what;
    const char* cards;
    int card;
  } cases[] = {
      {"COORDINATE_ID -1", "-1 200 0.005\n", 1},
      {"MYUZ below 1", "0 0.5 0.005\n", 1},
      {"DB_CAL 0", "0 200 0\n", 1},
      {"MS 0", "0 200 0.005\n0 400 0.2 1100 0\n", 2},
      {"K 0", "0 200 0.005\n1e6 0 0.2 1100 0\n", 2},
      {"C above 1", "0 200 0.005\n1e6 400 1.5 1100 0\n", 2},
      {"C below 0", "0 200 0.005\n1e6 400 -0.1 1100 0\n", 2},
      {"A 0", "0 200 0.005\n1e6 400 0.2 0 0\n", 2},
      {"ALPHA below 0", "0 200 0.005\n1e6 400 0.2 1100 -1e-3\n", 2},
      {"A 0 along y", "0 200 0.005\n1e6 400 0.2 1100 0\n1e6 400 0.2 0 0\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOP(J_A_2D_parameter::Read(Open(c.cards)), 1,
                "Error in card No\\." + std::to_string(c.card));
  }
  // An axis card's stop names the parameter at fault and its value.
  const struct {
    const char* axis;
    const char* reason;
  } named[] = {{"0 400 0.2 1100 0", "\n MS 0: allowed more than 0\n"},
               {"1e6 400 1.5 1100 0", "\n C 1.5: allowed 0 to 1\n"},
               {"1e6 400 0.2 1100 -1e-3", "\n ALPHA -0.001: allowed 0 or more\n"}};
  for (const auto& c : named) {
    SCOPED_TRACE(c.axis);
    EXPECT_STOP(J_A_2D_parameter::Read(Open(std::string("0 200 0.005\n") + c.axis + "\n")), 1,
                c.reason);
  }
}

TEST_F(HysteresisTest, AnUnchangedBGivesTheStoredFieldAndZIsLinear) {
  states.states[0] = HysteresisState{0.8, -0.3, 150.0, -90.0};
  const double B[3] = {0.8, -0.3, 0.7};
  double H[3], T[9];
  states.Rewind();
  model.GetH(B, point, H, T);
  EXPECT_EQ(H[0], 150.0);
  EXPECT_EQ(H[1], -90.0);
  EXPECT_DOUBLE_EQ(H[2], 0.7 / (200 * mu0));
  EXPECT_DOUBLE_EQ(T[8], 1.0 / (200 * mu0));
  EXPECT_EQ(T[2], 0.0);
  EXPECT_EQ(T[6], 0.0);
  EXPECT_EQ(states.cursor, 1u);
  // Not committed: the record is unchanged; the z part ignores any history.
  const double B2[3] = {1.2, 0.4, -0.2};
  states.Rewind();
  model.GetH(B2, point, H, T);
  EXPECT_EQ(states.states[0].Bx, 0.8);
  EXPECT_DOUBLE_EQ(H[2], -0.2 / (200 * mu0));
  Step(B2, H);
  EXPECT_EQ(states.states[0].Bx, 1.2);
  EXPECT_DOUBLE_EQ(H[2], -0.2 / (200 * mu0));
  // Post-processing reads H from the committed record of the point's element without
  // moving the cursor; an element without records starts demagnetised.
  states.Rewind();
  double Hp[3], w = -1.0;
  model.GetHEnergy(B2, point, Hp, w);
  EXPECT_EQ(states.cursor, 0u);
  EXPECT_EQ(Hp[0], states.states[0].Hx);
  EXPECT_EQ(w, -1.0);
  VX_SolidRef other(element.index + 1, element.mesh);
  VX_ElementPoint elsewhere{&other, point.xi, point.eta, point.zeta};
  model.GetHEnergy(B2, elsewhere, Hp, w);
  HysteresisState demagnetised;
  double h[2], t[4];
  model.Evaluate(demagnetised, B2[0], B2[1], false, h, t);
  EXPECT_EQ(Hp[0], h[0]);
}

TEST_F(HysteresisTest, TheFirstSmallStepFromTheDemagnetisedStateIsReversibleAndLinear) {
  // He = 0 takes the small-argument branch: Man = 0, dMan = MS / (3 A), no irreversible
  // drive, M = dB r with r = C dMan / (mu0 (1 + (1 - ALPHA) C dMan)).
  const double bx = 0.002, by = -0.001;  // one sub-step
  J_A_2D_parameter::Work w{0.0, 0.0, 0.0, 0.0, bx, by};
  double chi[4];
  model.Update(w, chi);
  const double dManX = model.x.ms / (3 * model.x.a), dManY = model.y.ms / (3 * model.y.a);
  const double rx = model.x.c * dManX / (mu0 * ((1 - model.x.alpha) * model.x.c * dManX + 1));
  const double ry = model.y.c * dManY / (mu0 * ((1 - model.y.alpha) * model.y.c * dManY + 1));
  EXPECT_DOUBLE_EQ(chi[0], rx);
  EXPECT_DOUBLE_EQ(chi[3], ry);
  EXPECT_EQ(chi[1], 0.0);
  EXPECT_NEAR(w.Hx, bx / mu0 - bx * rx, 1e-12 * std::fabs(w.Hx));
  EXPECT_NEAR(w.Hy, by / mu0 - by * ry, 1e-12 * std::fabs(w.Hy));
  // The tensor of GetH is 1/mu0 - chi of one more step from there.
  double h[2], t[4];
  HysteresisState s;
  model.Evaluate(s, bx, by, false, h, t);
  EXPECT_DOUBLE_EQ(h[0], w.Hx);
  J_A_2D_parameter::Work again = w;
  model.Update(again, chi);
  EXPECT_DOUBLE_EQ(t[0], inverse_mu0 - chi[0]);
  EXPECT_DOUBLE_EQ(t[1], -chi[1]);
}

TEST_F(HysteresisTest, AChangeOfTwoAndAHalfStepsIsWalkedInThreeSubSteps) {
  HysteresisState s{0.5, 0.2, 120.0, 40.0};
  const double e = 2.5 * model.dbCal;
  const double ex = e * 0.6, ey = e * 0.8;
  auto walked = [&](int n) {
    J_A_2D_parameter::Work w{s.Bx, s.By, s.Hx, s.Hy, ex / n, ey / n};
    double chi[4];
    for (int k = 0; k < n; ++k) model.Update(w, chi);
    return w;
  };
  double h[2], t[4];
  model.Evaluate(s, s.Bx + ex, s.By + ey, false, h, t);
  EXPECT_EQ(h[0], walked(3).Hx);
  EXPECT_EQ(h[1], walked(3).Hy);
  EXPECT_NE(h[0], walked(2).Hx);
  EXPECT_NE(h[0], walked(4).Hx);
}

// B along x cycled twice between +-1.5 T: each cycle is a closed loop of positive
// area (the hysteresis loss), the second within 1 % of the first.
TEST_F(HysteresisTest, CyclingBAlongXTracesARepeatingLoopOfPositiveArea) {
  const double bmax = 1.5;
  std::vector<VX_3dVector> rise;
  for (int k = 0; k <= 150; ++k) rise.push_back({bmax * k / 150.0, 0.0, 0.0});
  Work(rise);
  std::vector<VX_3dVector> cycle;
  for (int k = 0; k <= 600; ++k) cycle.push_back({bmax * std::cos(pi * k / 300.0), 0.0, 0.0});
  const double H0 = states.states[0].Hx;
  const double first = Work(cycle);
  const double H1 = states.states[0].Hx;
  const double second = Work(cycle);
  EXPECT_GT(first, 0.0);
  EXPECT_NEAR(second, first, 0.01 * first);
  EXPECT_NEAR(H1, H0, 0.01 * std::fabs(H0));
  EXPECT_NEAR(states.states[0].Hx, H1, 0.01 * std::fabs(H0));
  EXPECT_EQ(states.states[0].Hy, 0.0);
}

TEST_F(HysteresisTest, ARotatingFluxDensityDissipates) {
  const double b = 1.0;
  std::vector<VX_3dVector> rise;
  for (int k = 0; k <= 100; ++k) rise.push_back({b * k / 100.0, 0.0, 0.0});
  Work(rise);
  std::vector<VX_3dVector> turn;
  for (int k = 0; k <= 720; ++k) {
    turn.push_back({b * std::cos(pi * k / 360.0), b * std::sin(pi * k / 360.0), 0.3});
  }
  Work(turn);
  EXPECT_GT(Work(turn), 0.0);
}

TEST_F(HysteresisTest, EvaluationAllocatesNothing) {
  const double B[3] = {0.9, -0.4, 0.1};
  double H[3], T[9], w;
  vxtest::AllocationCount count;
  Step(B, H);
  states.Rewind();
  model.GetH(B, point, H, T);
  model.GetHEnergy(B, point, H, w);
  EXPECT_EQ(count.Count(), 0);
}

}  // namespace
