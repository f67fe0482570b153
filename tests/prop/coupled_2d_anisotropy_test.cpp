/*
 * Small B-H tables are written as card text, read back through the curve reader and evaluated by
 * an anisotropic sheet model. Expected values come from the formulas that made the tables, from
 * differences of H, or from a one-dimensional curve with the same data. Curves land in the global
 * list bh_curves_2d, where a model looks up its ID when it attaches, so reading has to come before
 * AttachBHCurves. Cards that cannot be used are expected to end the job with a message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "ModelPointTest.h"
#include "basic/VX_Coordinate.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_BH_Curve2D.h"
#include "prop/VX_Coupled2DAnisotropy.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_PropertiesSet.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"

namespace {

constexpr double pi = 3.141592653589793;

// A grain-oriented sheet measured at 0, 30, 60 and 90 degrees and at B = 0 .. 1.8 T:
// easy along the rolling direction, hardest across it, with an H that lags B.
const double flux[] = {0.0, 0.5, 1.0, 1.5, 1.8};
// Index a counts steps of 30 degrees and j the rows of flux. For a = 1, j = 2 (30 degrees, 1 T)
// this is 140 * cos(30 deg) * 3 = 363.7 A/m.
double hx_of(int a, int j) { return flux[j] * (80.0 + 60.0 * a) * std::cos(a * pi / 6) * (1 + j); }
// The added 0.05 * a * (3 - a) is 0.1 rad at 30 and 60 degrees and 0 at both ends, so H turns away
// from B between the axes but lies along it on them. For a = 1, j = 2 this is 150 * sin(0.6236) *
// 2 = 175.2 A/m.
double hy_of(int a, int j) {
  return flux[j] * (110.0 + 40.0 * a) * std::sin(a * pi / 6 + 0.05 * a * (3 - a)) * (1 + 0.5 * j);
}

// The curve block text of the sheet: the H_x and H_y tables (TYPE 0), or |H| and its
// angle (TYPE 1), with nA angles.
std::string sheet(int type, int id = 7) {
  std::ostringstream in;
  // Seventeen digits carry a double through text unchanged, so the tests can compare with the
  // formulas closely.
  in.precision(17);
  in << id << " 5 4 " << type << "\n";
  const char* titles[2][2] = {{"H_ROLLING", "H_TRANSVERSE"}, {"H_ABS", "H_ANGLE"}};
  for (int table = 0; table < 2; ++table) {
    in << "*  B(T)     * " << titles[type][table] << "(0deg)(A/m) **** " << titles[type][table]
       << "(90deg) *\n";
    for (int j = 0; j < 5; ++j) {
      in << flux[j];
      for (int a = 0; a < 4; ++a) {
        const double hx = hx_of(a, j), hy = hy_of(a, j);
        double v;
        if (type == 0) {
          v = table == 0 ? hx : hy;
        } else {
          // Row 0 has H = 0 and so no direction; its angle is written as 0. The other angles are
          // in degrees.
          v = table == 0 ? std::hypot(hx, hy) : (j == 0 ? 0.0 : std::atan2(hy, hx) * 180 / pi);
        }
        in << " " << v;
      }
      in << "\n";
    }
  }
  return in.str();
}

// An isotropic curve entered as a two-dimensional table at nA angles, H along B.
std::string isotropic_sheet(const double* b, const double* h, int n, int angles) {
  std::ostringstream in;
  in.precision(17);
  in << "3 " << n << " " << angles << " 1\n*  B(T)     * H_ABS(0deg)(A/m) **** H_ABS(90deg) *\n";
  for (int j = 0; j < n; ++j) {
    in << b[j];
    for (int a = 0; a < angles; ++a) in << " " << h[j];
    in << "\n";
  }
  in << "*  B(T)     * H_ANGLE(0deg)(A/m) **** H_ANGLE(90deg) *\n";
  for (int j = 0; j < n; ++j) {
    in << b[j];
    // For four angles this gives 0, 30, 60 and 90 degrees, the direction of B in each column. It
    // needs at least two angles, or the divisor is 0.
    for (int a = 0; a < angles; ++a) in << " " << (j == 0 ? 0.0 : 90.0 * a / (angles - 1));
    in << "\n";
  }
  return in.str();
}

class Coupled2DTest : public vxtest::ModelPointTest {
 protected:
  void SetUp() override {
    ModelPointTest::SetUp();
    // The two vectors are neither of unit length nor perpendicular (their dot product is 0.22), so
    // Orthonormalize has to run before the system converts anything.
    rotated.ez = {0.3, -0.2, 1.0};
    rotated.ex = {1.0, 0.4, 0.0};
    rotated.Orthonormalize();
  }
  void TearDown() override {
    // Reading and attaching write to these globals; left alone they would carry curves and flags
    // into the next test.
    bh_curves_2d.clear();
    material_block = MaterialBlock();
    ModelPointTest::TearDown();
  }

  // Reads the curve block text (the two-dimensional curves only) and makes a model of
  // curve id in the system, with mu_z = 500 mu0.
  std::unique_ptr<Coupled2DAnisotropy> Model(const std::string& curves, int count,
                                             VX_Coordinate* system, bool asymmetric, int id = 7) {
    read_bh_curves_2d(Open(curves), count);
    auto model = std::make_unique<Coupled2DAnisotropy>();
    model->coordinate = system;
    model->curveId = id;
    model->muZ = 500.0 * mu0;
    model->asymmetric = asymmetric;
    // Comes last, because it looks up curveId among the curves just read.
    model->AttachBHCurves(nullptr, "");
    return model;
  }

  // Models keep bare pointers to these systems, so they are fixture members and outlive a model
  // made in a test body.
  VX_CartecianCoordinate global{0, {0.0, 0.0, 0.0}};
  VX_CartecianCoordinate rotated{3, {0.5, 0.1, -0.2}};
};

TEST_F(Coupled2DTest, BothInputFormsGiveTheSameTablesAndTheReportListsThem) {
  read_bh_curves_2d(Open(sheet(0)), 1);
  // A copy, because the second read below fills the same list again.
  const VX_BH_Curve2D components = bh_curves_2d[0];
  const std::string check = Check();
  EXPECT_NE(check.find("**** Input B-Hr, Ht relations ********************\nHr\n\t0.0e+00\t"
                       "3.0e+01\t6.0e+01\t9.0e+01\t\n    0.00000e+00\t"),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("Htheta\n\t0.0e+00\t"), std::string::npos);
  read_bh_curves_2d(Open(sheet(1)), 1);
  const VX_BH_Curve2D& polar = bh_curves_2d[0];
  ASSERT_EQ(polar.Hp.size(), components.Hp.size());
  // The polar tables went through hypot, atan2 and degrees, so they agree to rounding and not bit
  // for bit. Hq can be small where H is large, hence its tolerance is taken from Hp too.
  for (size_t k = 0; k < polar.Hp.size(); ++k) {
    EXPECT_NEAR(polar.Hp[k], components.Hp[k], 1e-9 * (1 + std::fabs(components.Hp[k])));
    EXPECT_NEAR(polar.Hq[k], components.Hq[k], 1e-9 * (1 + std::fabs(components.Hp[k])));
  }
  // H along and across B at 30 degrees, 1 T: (H_x, H_y) turned by -30 degrees; the
  // perpendicular parts at 0 and 90 degrees are dropped.
  const double t = pi / 6;
  // With (H_x, H_y) = (363.7, 175.2) the part along B is 402.6 A/m and the part across it -30.1
  // A/m.
  EXPECT_NEAR(components.HpRow(1)[2], std::cos(t) * hx_of(1, 2) + std::sin(t) * hy_of(1, 2), 1e-9);
  EXPECT_NEAR(components.HqRow(1)[2], std::cos(t) * hy_of(1, 2) - std::sin(t) * hx_of(1, 2), 1e-9);
  EXPECT_EQ(components.HqRow(0)[3], 0.0);
  EXPECT_EQ(components.HqRow(3)[3], 0.0);
  // The initial reluctivities are the slopes of the first B interval on the two axes: 80 / 0.5 =
  // 160 along x and 172.5 / 0.5 = 345 along y.
  EXPECT_DOUBLE_EQ(components.nu0x, components.HpRow(0)[1] / 0.5);
  EXPECT_DOUBLE_EQ(components.nu0y, components.HpRow(3)[1] / 0.5);
}

TEST_F(Coupled2DTest, DirectionsOfBAsATable) {
  auto model = Model(sheet(0), 1, &global, true);
  const VX_BH_Curve2D& c = *model->curve;
  const double b = 1.2;  // between the knots 1.0 and 1.5
  // v is 0.4, so at 0 degrees H is 0.6 * 240 + 0.4 * 480 = 336 A/m and at 90 degrees 0.6 * 460 +
  // 0.4 * 862.5 = 621 A/m.
  const double v = (b - 1.0) / 0.5;
  auto at = [&](double degrees, double* H, double* T) {
    const double B[3] = {b * std::cos(degrees * pi / 180), b * std::sin(degrees * pi / 180), 0.0};
    model->GetH(B, point, H, T);
  };
  double H[3], T[9], Hm[3], Tm[9];

  // Along the rolling direction: the first column, H_y = 0.
  at(0.0, H, T);
  EXPECT_DOUBLE_EQ(H[0], (1 - v) * c.HpRow(0)[2] + v * c.HpRow(0)[3]);
  EXPECT_EQ(H[1], 0.0);
  // Exactly 90 degrees: the last interval with weight 1, H along y from the last column.
  at(90.0, H, T);
  EXPECT_NEAR(H[1], (1 - v) * c.HpRow(3)[2] + v * c.HpRow(3)[3], 1e-9 * std::fabs(H[1]));
  // In floating point cos(pi / 2) is about 6e-17 and not 0, so H_x is judged against the size of
  // H_y.
  EXPECT_NEAR(H[0], 0.0, 1e-12 * std::fabs(H[1]));
  // -30 degrees mirrors +30 degrees.
  at(30.0, H, T);
  at(-30.0, Hm, Tm);
  EXPECT_DOUBLE_EQ(Hm[0], H[0]);
  EXPECT_DOUBLE_EQ(Hm[1], -H[1]);
  // Without this the mirror check would also pass for an H_y of 0.
  EXPECT_NE(H[1], 0.0);
  // So do 150 and -150 degrees, about the y axis and the origin.
  double H150[3], H210[3];
  at(150.0, H150, T);
  at(-150.0, H210, T);
  // The components of B at 150 degrees differ from those at 30 in the last digits, so a tolerance
  // is needed here, while -30 degrees only flips a sign.
  EXPECT_NEAR(H150[0], -H[0], 1e-9 * std::fabs(H[0]));
  EXPECT_NEAR(H150[1], H[1], 1e-9 * std::fabs(H[1]));
  EXPECT_NEAR(H210[0], -H[0], 1e-9 * std::fabs(H[0]));
  EXPECT_NEAR(H210[1], -H[1], 1e-9 * std::fabs(H[1]));
  // B = 0: H = 0 and the initial reluctivities on the diagonal; z by mu_z.
  const double zero[3] = {0.0, 0.0, 0.0};
  // With B = 0 there is no direction from which to pick an angle interval, so this input needs its
  // own result.
  model->GetH(zero, point, H, T);
  EXPECT_EQ(H[0], 0.0);
  EXPECT_EQ(H[1], 0.0);
  EXPECT_EQ(T[0], c.nu0x);
  EXPECT_EQ(T[4], c.nu0y);
  EXPECT_EQ(T[1], 0.0);
  EXPECT_EQ(T[3], 0.0);
  EXPECT_DOUBLE_EQ(T[8], 1.0 / (500.0 * mu0));
  const double Bz[3] = {0.0, 0.0, 0.3};
  model->GetH(Bz, point, H, T);
  EXPECT_DOUBLE_EQ(H[2], 0.3 / (500.0 * mu0));
}

TEST_F(Coupled2DTest, TwoAnglesMakeOneIntervalWeightedByTheAngle) {
  const double b[] = {0.0, 1.0, 2.0};
  const double h[] = {0.0, 100.0, 300.0};
  std::ostringstream in;
  in << "4 3 2 0\n*  B(T)     * H_ROLLING(0deg)(A/m) **** H_ROLLING(90deg) *\n";
  for (int j = 0; j < 3; ++j) in << b[j] << " " << h[j] << " 0\n";
  in << "*  B(T)     * H_TRANSVERSE(0deg)(A/m) **** H_TRANSVERSE(90deg) *\n";
  // H is (h, 0) at 0 degrees and (0, 4h) at 90, so neither column has a part across B and the
  // interpolated H has to stay along B.
  for (int j = 0; j < 3; ++j) in << b[j] << " 0 " << 4 * h[j] << "\n";
  auto model = Model(in.str(), 1, &global, true, 4);
  EXPECT_DOUBLE_EQ(model->curve->dA, pi / 2);
  // At 60 degrees and 1.5 T: u = 2/3 between 100..300 (0 deg) and 400..1200 (90 deg).
  const double B[3] = {1.5 * std::cos(pi / 3), 1.5 * std::sin(pi / 3), 0.0};
  double H[3], T[9];
  model->GetH(B, point, H, T);
  // Midway between 1 T and 2 T the columns give 200 and 800, so p = 66.7 + 533.3 = 600 A/m.
  const double p = (1.0 / 3.0) * 200.0 + (2.0 / 3.0) * 800.0;
  EXPECT_NEAR(H[0] * std::cos(pi / 3) + H[1] * std::sin(pi / 3), p, 1e-9 * p);
  EXPECT_NEAR(-H[0] * std::sin(pi / 3) + H[1] * std::cos(pi / 3), 0.0, 1e-9 * p);
}

// Away from the knots of the tables and from the axes H(B) is smooth: the unsymmetrised
// tensor is its derivative, and the symmetrised one has the mean off the diagonal.
TEST_F(Coupled2DTest, TensorIsTheDerivativeOfHAndItsSymmetricFormTakesTheMean) {
  auto exact = Model(sheet(0), 1, &rotated, true);
  // Shares curve and mu_z with the exact model but leaves asymmetric at its default, which gives
  // the symmetrised tensor.
  Coupled2DAnisotropy symmetric;
  symmetric.coordinate = &rotated;
  symmetric.curve = exact->curve;
  symmetric.muZ = exact->muZ;
  auto zCurve = read_bh_curve(Open("1 3 0 0\n0 0\n100 0.6\n400 1.2\n"));
  // Both models get the bare pointer; the local zCurve keeps ownership and has to live through the
  // loop.
  exact->zCurve = symmetric.zCurve = zCurve.get();

  std::mt19937 random(114);
  // Magnitudes run past the last knot at 1.8 T, so the extrapolated range is checked too. B_z
  // stays within the 1.2 T of the z curve.
  std::uniform_real_distribution<double> magnitude(0.05, 2.2), angle(-pi, pi), bz(-1.1, 1.1);
  int samples = 0;
  while (samples < 60) {
    const double m = magnitude(random), t = angle(random);
    // The distance past the last multiple of 30 degrees. It is close to a border when near 0 or
    // near pi / 6: t = -1.5705 leaves 0.5233, within 1e-3 of 0.5236, and is rejected.
    const double fold = std::fmod(std::fabs(t), pi / 6);
    bool nearKnot = fold < 1e-3 || fold > pi / 6 - 1e-3;
    for (double knot : flux) nearKnot = nearKnot || std::fabs(m - knot) < 1e-3;
    const double z = bz(random);
    // H has kinks at the knots. The margin of 1e-3 is far wider than the difference step of 1e-6,
    // so both ends of a difference lie on the same smooth piece. Rejected draws do not count
    // towards the 60.
    if (nearKnot || std::fabs(std::fabs(z) - 0.6) < 1e-3) continue;
    ++samples;
    const VX_3dVector local{m * std::cos(t), m * std::sin(t), z};
    VX_3dVector g;
    // The sample is chosen in the sheet's own axes, where the knots are known, but GetH takes B in
    // global ones.
    rotated.LocalToGlobalVector(&g, &local, nullptr);
    const double B[3] = {g.x, g.y, g.z};
    double H[3], T[9], S[9];
    exact->GetH(B, point, H, T);
    symmetric.GetH(B, point, H, S);
    double scale = 0.0;
    // The largest entry sets the tolerance, since small entries carry the rounding of large ones.
    for (double e : T) scale = std::max(scale, std::fabs(e));
    for (int j = 0; j < 3; ++j) {
      const double h = 1e-6;
      double bp[3] = {B[0], B[1], B[2]}, bm[3] = {B[0], B[1], B[2]};
      bp[j] += h;
      bm[j] -= h;
      double Hp[3], Hm[3], Tp[9];
      exact->GetH(bp, point, Hp, Tp);
      exact->GetH(bm, point, Hm, Tp);
      for (int i = 0; i < 3; ++i) {
        // Entry 3 * i + j is dH_i / dB_j, so shifting B_j gives column j of the tensor.
        EXPECT_NEAR(T[3 * i + j], (Hp[i] - Hm[i]) / (2 * h), 1e-5 * scale)
            << "sample " << samples << " entry " << i << j;
        EXPECT_NEAR(S[3 * i + j], 0.5 * (T[3 * i + j] + T[3 * j + i]), 1e-10 * scale);
      }
    }
  }
}

TEST_F(Coupled2DTest, EnergyDensityOfIsotropicAndLinearTables) {
  const double b[] = {0.0, 0.4, 0.9, 1.3, 1.6};
  const double h[] = {0.0, 60.0, 180.0, 600.0, 3000.0};
  auto model = Model(isotropic_sheet(b, h, 5, 4), 1, &rotated, false, 3);
  VX_BH_Curve curve(1, 5);
  curve.Allocate();
  for (int j = 0; j < 5; ++j) {
    curve.H[j] = h[j];
    curve.B[j] = b[j];
  }
  // Runs after H and B are filled in, since the energies are derived from them.
  curve.MakeEnergyTable();
  model->zCurve = &curve;
  std::mt19937 random(7);
  // The longest B is 0.9 * sqrt(3) = 1.56 T, so in whatever way it is turned it stays inside the
  // table's 1.6 T.
  std::uniform_real_distribution<double> component(-0.9, 0.9);
  for (int sample = 0; sample < 30; ++sample) {
    const double B[3] = {component(random), component(random), component(random)};
    double H[3], w;
    model->GetHEnergy(B, point, H, w);
    double b2[3], wz, hz, wxy, hxy;
    const VX_3dVector gb{B[0], B[1], B[2]};
    VX_3dVector local;
    rotated.GlobalToLocalVector(&local, &gb, nullptr);
    b2[0] = local.x;
    b2[1] = local.y;
    b2[2] = local.z;
    // With H along B the energy in the sheet depends on the magnitude alone, so the
    // one-dimensional curve gives it; the z part is simply added.
    curve.GetEnergy(std::hypot(b2[0], b2[1]), hxy, wxy);
    curve.GetEnergy(b2[2], hz, wz);
    EXPECT_NEAR(w, wxy + wz, 1e-6 * (wxy + wz)) << "sample " << sample;
  }

  // A linear table (nu along x, 3 nu along y, bilinear in the angle's cosine
  // components): w = B . H / 2.
  std::ostringstream in;
  in << "5 3 2 0\n*  B(T)     * H_ROLLING(0deg)(A/m) **** H_ROLLING(90deg) *\n"
     << "0 0 0\n1 100 0\n2 200 0\n"
     << "*  B(T)     * H_TRANSVERSE(0deg)(A/m) **** H_TRANSVERSE(90deg) *\n"
     << "0 0 0\n1 0 300\n2 0 600\n";
  auto linear = Model(in.str(), 1, &global, false, 5);
  // H_z now comes from mu_z, which is linear as the energy formula below requires.
  linear->zCurve = nullptr;
  for (double t : {0.0, 0.4, 1.0, 1.5707963267948966, 2.5, -0.7}) {
    const double B[3] = {1.7 * std::cos(t), 1.7 * std::sin(t), 0.25};
    double H[3], w;
    linear->GetHEnergy(B, point, H, w);
    // In a fixed direction H grows in proportion to B, so the energy is half of B . H. At t = 0
    // that is 0.5 * 1.7 * 170 = 144.5 from the sheet, plus the z part.
    EXPECT_NEAR(w, 0.5 * (B[0] * H[0] + B[1] * H[1] + B[2] * H[2]), 1e-9 * w) << t;
  }
}

TEST_F(Coupled2DTest, AttachingAsksForNodalForcesOfNonMagneticElementsAndEvaluationAllocates) {
  auto model = Model(sheet(0), 1, &rotated, false);
  EXPECT_TRUE(material_block.nodalForcesOffMagnetic);
  const double B[3] = {0.4, -1.1, 0.2};
  double H[3], T[9], w;
  // Counting starts after Model, because reading and building the curve may allocate.
  vxtest::AllocationCount count;
  model->GetH(B, point, H, T);
  model->GetHEnergy(B, point, H, w);
  EXPECT_EQ(count.Count(), 0);
}

TEST_F(Coupled2DTest, CardErrorsAndUnknownCurves) {
  struct Case {
    const char* what;
    const char* cards;
  } cases[] = {
      {"BH_2D_ID 0", "0 2 2 0\n"},
      {"one flux density", "1 1 2 0\n"},
      {"one angle", "1 2 1 0\n"},
      {"TYPE 2", "1 2 2 2\n"},
      {"row 0 with H", "1 2 2 0\n*\n0 1 0\n1 10 20\n*\n0 0 0\n1 0 0\n"},
      {"a B that does not rise from 0", "1 2 2 0\n*\n0 0 0\n0 10 20\n*\n0 0 0\n1 0 0\n"},
      {"a negative H_x", "1 2 2 0\n*\n0 0 0\n1 -10 20\n*\n0 0 0\n1 0 0\n"},
      {"an |H| of 0", "1 2 2 1\n*\n0 0 0\n1 0 20\n*\n0 0 0\n1 0 90\n"},
      {"an angle above 90", "1 2 2 1\n*\n0 0 0\n1 10 20\n*\n0 0 0\n1 0 91\n"},
  };
  // The first four cases are stopped by the header card; the others have a valid header and a bad
  // row, with * lines in place of the titles.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOP(read_bh_curves_2d(Open(c.cards), 1), 1, "Error in card No\\.");
  }
  // B must rise from row to row (a repeated B makes an interval of width 0), in either
  // form; the stop names the curve and the row.
  const struct {
    const char* what;
    const char* cards;
    const char* message;
  } rows[] = {
      {"a repeated B", "4 3 2 0\n*\n0 0 0\n1 10 20\n1 30 40\n",
       "B_H_curve2D No\\. 4: the B of row 3 \\(1 T\\) does not rise above the row before"},
      {"a falling B", "5 4 2 1\n*\n0 0 0\n1 10 20\n2 30 40\n1.5 50 60\n",
       "B_H_curve2D No\\. 5: the B of row 4 \\(1\\.5 T\\) does not rise above the row before"},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.what);
    // Rows are counted from 1 and include the row at B = 0, so the second 1 T in the first case is
    // row 3.
    EXPECT_STOP(read_bh_curves_2d(Open(c.cards), 1), 1,
                "Error in card No\\.[0-9]+ .*\n .*" + std::string(c.message));
  }
  // Curve 7 is loaded, so the search for 8 fails on the ID and not on an empty list.
  read_bh_curves_2d(Open(sheet(0)), 1);
  EXPECT_STOP(find_bh_curve_2d(8), 1, "^\\*\\*\\*\\*\\* B_H_curve2D No\\. 8 is not found\\.\n$");
  // Without a z curve H_z = B_z / mu_z needs MU_z > 0.
  EXPECT_STOP(Coupled2DAnisotropy::Read(Open("0 7 0 0.0\n"), false), 1, "Error in card No\\.1");
  EXPECT_STOP(Coupled2DAnisotropy::Read(Open("0 0 0 1.0\n"), false), 1, "Error in card No\\.1");
  // MU_z = 0 is accepted here because the card names z curve 2.
  auto model = Coupled2DAnisotropy::Read(Open("0 7 2 0.0\n"), true);
  EXPECT_EQ(model->zCurveId, 2);
  EXPECT_TRUE(model->asymmetric);
  // Curve 7 is still loaded, so the z curve is what stops the job. A second argument that is not
  // empty is added to the message to show which material asked.
  EXPECT_STOP(model->AttachBHCurves(nullptr, ""), 1, "B_H_curve No\\. 2 is not found");
  EXPECT_STOP(model->AttachBHCurves(nullptr, "MAT_ID 5"), 1,
              "B_H_curve No\\. 2 is not found \\(the B_H_z of MAT_ID 5\\): no B-H curve card "
              "has this ID\\.");
}

}  // namespace
