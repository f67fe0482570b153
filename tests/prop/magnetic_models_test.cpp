/*
 * Checks the models that turn a flux density B at a point of an element into the field H, the
 * tensor dH/dB and the energy density w. The fixture reads one steel curve, maps a cube-shaped
 * solid and builds two tilted coordinate systems; its helpers build models that borrow the curve
 * by pointer, so the fixture has to outlive them. Some tests compare GetH and GetHEnergy with each
 * other, with difference quotients or with closed formulas, while others feed cards to the
 * readers. The hook element_rigid_move is global and has to be null again when a test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Coordinate.h"
#include "basic/VX_RigidMove.h"
#include "element/ElementMesh.h"
#include "element/ElementTypeTestTypes.h"
#include "element/VX_ElementRef.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_MagneticModels.h"
#include "prop/VX_MaterialConstants.h"
#include "support/AllocationCount.h"
#include "support/CardErrorPattern.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

// A measured steel curve read with Akima interpolation (C1, so H(B) has a derivative
// everywhere), saturation 2.05 T.
const char* const steel_curve =
    "1 7 1 2.05\n0 0\n80 0.4\n150 0.9\n300 1.3\n1000 1.55\n4000 1.75\n20000 1.95\n";

void unit_cube_map(const double* c, double* x) {
  x[0] = 1.0 + 0.5 * (c[0] + 1.0);
  x[1] = 0.4 + 0.5 * (c[1] + 1.0);
  x[2] = 0.2 + 0.5 * (c[2] + 1.0);
}

// Root of the sum of the squared entries of a 3 x 3 tensor. Tolerances scale with it, so an entry
// near zero is judged against the size of the whole tensor.
double norm9(const double* t) {
  double s = 0.0;
  for (int i = 0; i < 9; ++i) s += t[i] * t[i];
  return std::sqrt(s);
}

class MagneticModelTest : public vxtest::CardFileTest {
 protected:
  // The order matters: the solid's index is needed for element, and point keeps the address of the
  // member element, which therefore has to live as long as point does.
  void SetUp() override {
    CardFileTest::SetUp();
    curve = read_bh_curve(Open(steel_curve));
    const int solid = mesh.AddMappedSolid(vxtest::solid_type("HEXA_N8E12"), unit_cube_map);
    element = VX_SolidRef(solid, &mesh.mesh);
    point = VX_ElementPoint{&element, 0.3, -0.2, 0.5};

    // The axes are given neither normalised nor perpendicular, here ez . ex = 0.3 - 0.08 = 0.22,
    // so Orthonormalize has to run before a model uses the system. Both systems are tilted against
    // the global axes, so that a missing rotation shows.
    rotated.ez = {0.3, -0.2, 1.0};
    rotated.ex = {1.0, 0.4, 0.0};
    rotated.Orthonormalize();
    cylinder.ez = {0.1, 0.2, 1.0};
    cylinder.ex = {1.0, 0.0, 0.0};
    cylinder.Orthonormalize();
  }

  std::unique_ptr<IsotropicNonlinear> Isotropic() {
    auto m = std::make_unique<IsotropicNonlinear>(1);
    m->SetBHCurve(curve.get());
    return m;
  }
  std::unique_ptr<LaminatedCore> Laminated(const VX_Coordinate& system, VX_3dVector direction,
                                           double packing) {
    direction = (1.0 / vector_length(&direction)) * direction;
    auto m = std::make_unique<LaminatedCore>(system, direction, packing, 1);
    m->SetBHCurve(curve.get());
    return m;
  }

  // The models of the table tests by name: a linear tensor in a rotated system, the
  // isotropic curve, laminations in a Cartesian and a cylindrical frame, and per-axis
  // curves in a cylindrical system with one axis linear.
  struct TableModels {
    std::unique_ptr<LinearMagneticProperty> linear;
    std::unique_ptr<IsotropicNonlinear> isotropic;
    std::unique_ptr<LaminatedCore> laminatedCartesian;
    std::unique_ptr<LaminatedCore> laminatedCylindrical;
    std::unique_ptr<AnisotropicNonlinear> anisotropic;
    // Plain pointers to the models owned above. They stay valid when Table returns the struct,
    // because moving a unique_ptr does not move the object it owns.
    std::vector<std::pair<const char*, const VX_MagneticProperty*>> rows;
  };
  TableModels Table() {
    TableModels t;
    t.anisotropic = std::make_unique<AnisotropicNonlinear>();
    t.anisotropic->coordinate = &cylinder;
    t.anisotropic->curves[0] = curve.get();
    t.anisotropic->curves[2] = curve.get();
    t.anisotropic->mu[1] = 800.0 * mu0;
    t.linear = std::make_unique<LinearMagneticProperty>(
        std::make_unique<VX_LinearProperty<double>>(500.0 * mu0, 2000.0 * mu0, 50.0 * mu0, &rotated),
        true);
    t.isotropic = Isotropic();
    t.laminatedCartesian = Laminated(rotated, {0.2, 0.5, 1.0}, 0.95);
    t.laminatedCylindrical = Laminated(cylinder, {0.3, 1.0, 0.2}, 0.9);
    t.rows = {{"linear, diagonal in a rotated system", t.linear.get()},
              {"isotropic", t.isotropic.get()},
              {"laminated, cartesian frame", t.laminatedCartesian.get()},
              {"laminated, cylindrical frame", t.laminatedCylindrical.get()},
              {"anisotropic, cylindrical, one axis linear", t.anisotropic.get()}};
    return t;
  }

  std::unique_ptr<VX_BH_Curve> curve;
  vxtest::ElementMesh mesh;
  VX_SolidRef element;
  VX_ElementPoint point;
  VX_CartecianCoordinate rotated{3, {0.5, 0.1, -0.2}};
  VX_CylindricalCoordinate cylinder{4, {0.2, -0.3, 0.0}};
};

// Ties the results of a model together: T has to be the derivative of H, and H the gradient of w.
// The components of B stay within 1.05 T, so |B| is at most 1.05 * sqrt(3) = 1.82 T, below the
// last curve point at 1.95 T.
TEST_F(MagneticModelTest, TensorIsTheDerivativeOfHAndSymmetricAndEnergyIntegratesH) {
  const TableModels models = Table();
  std::mt19937 random(55);
  std::uniform_real_distribution<double> component(-1.05, 1.05);
  for (const auto& [what, model] : models.rows) {
    SCOPED_TRACE(what);
    for (int sample = 0; sample < 40; ++sample) {
      const double B[3] = {component(random), component(random), component(random)};
      double H[3], T[9], He[3], w;
      model->GetH(B, point, H, T);
      model->GetHEnergy(B, point, He, w);
      const double scale = norm9(T);
      const double hNorm = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(He[j], H[j], 1e-12 * hNorm);
        // The central difference has an error of order h next to a curve point, where the second
        // derivative can jump, and of order h squared elsewhere, plus rounding near 1e-16 / 1e-6 =
        // 1e-10 of H. The bound of 1e-5 covers them.
        const double h = 1e-6;
        double bp[3] = {B[0], B[1], B[2]}, bm[3] = {B[0], B[1], B[2]};
        bp[j] += h;
        bm[j] -= h;
        double Hp[3], Hm[3], Tp[9], wp, wm;
        model->GetH(bp, point, Hp, Tp);
        model->GetH(bm, point, Hm, Tp);
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(T[3 * i + j], (Hp[i] - Hm[i]) / (2 * h), 1e-5 * scale)
              << "sample " << sample << " entry " << i << j;
          // H is the gradient of w, so the mixed second derivatives agree and T is symmetric. No
          // difference quotient enters here, hence the much tighter bound.
          EXPECT_NEAR(T[3 * i + j], T[3 * j + i], 1e-12 * scale);
        }
        model->GetHEnergy(bp, point, Hp, wp);
        model->GetHEnergy(bm, point, Hm, wm);
        EXPECT_NEAR((wp - wm) / (2 * h), H[j], 1e-5 * hNorm) << "sample " << sample;
      }
    }
  }
}

// In a body that a mesh deformation moved rigidly by x -> R x + s, a model's axes turn
// with the body: at a point of the moved element H(R B) = R H0(B), dH/dB = R T0 R^T and
// w = w0, where H0, T0 and w0 are the model's at the point's place before the move (the
// same reference point of the element as read), for Cartesian and cylindrical systems,
// the lamination and the magnets' magnetisation alike. An element that did not move
// keeps its values to the bit.
TEST_F(MagneticModelTest, TheAxesOfARigidlyMovedBodyTurnWithIt) {
  // Static because the lambdas below capture nothing, which the hook needs to be a plain function
  // pointer; they can still use static locals.
  static VX_RigidMove move;
  static int movedIndex = -1;
  const double angle = 50.0 * 3.14159265358979323846 / 180.0;
  const double u[3] = {1.0 / 3, -2.0 / 3, 2.0 / 3};
  const double c = std::cos(angle), s = std::sin(angle);
  const double cross[3][3] = {{0, -u[2], u[1]}, {u[2], 0, -u[0]}, {-u[1], u[0], 0}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      move.R[i][j] = (i == j ? c : 0.0) + (1 - c) * u[i] * u[j] + s * cross[i][j];
    }
  }
  move.shift = {0.3, -0.7, 1.1};
  // move has to be complete before the mapping is evaluated. The mapping places the cube first and
  // moves it afterwards, so equal reference coordinates in both solids name a point and its image.
  movedIndex = mesh.AddMappedSolid(vxtest::solid_type("HEXA_N8E12"), [](const double* r, double* x) {
    double first[3];
    unit_cube_map(r, first);
    const VX_3dVector p = move.Turn({first[0], first[1], first[2]}) + move.shift;
    x[0] = p.x;
    x[1] = p.y;
    x[2] = p.z;
  });
  const VX_SolidRef movedElement(movedIndex, &mesh.mesh);
  const VX_ElementPoint moved{&movedElement, point.xi, point.eta, point.zeta};
  bool (*const moves)(const VX_SolidRef&, VX_RigidMove*) = [](const VX_SolidRef& e,
                                                               VX_RigidMove* m) {
    if (e.index != movedIndex) return false;
    *m = move;
    return true;
  };
  // Takes the hook out when the test ends, also when an exception ends it early; otherwise later
  // tests would run with a hook that answers for this test's element index.
  struct Uninstall {
    ~Uninstall() { element_rigid_move = nullptr; }
  } uninstall;
  element_rigid_move = moves;
  // The magnets' magnetisation turns with the body too (the run's hook turns it).
  struct TurnedMagnetization : VX_Magnetization {
    // Gives (0.4, -0.9, 0.3) in the solid that stayed and R times that vector in the moved one. A
    // magnetisation is a direction with a size, so it turns but takes no shift.
    bool At(const VX_ElementPoint& at, double* M) const override {
      VX_3dVector m = {0.4, -0.9, 0.3};
      VX_RigidMove turn;
      if (at.RigidMove(&turn)) m = turn.Turn(m);
      M[0] = m.x;
      M[1] = m.y;
      M[2] = m.z;
      return true;
    }
  } magnetization;

  TableModels models = Table();
  const LinearMagneticProperty magnet(
      std::make_unique<VX_LinearProperty<double>>(3.0 * mu0, 1.0 * mu0, 1.5 * mu0, &rotated), true,
      &magnetization);
  const LinearMagneticProperty cylindrical(
      std::make_unique<VX_LinearProperty<double>>(500.0 * mu0, 2000.0 * mu0, 50.0 * mu0, &cylinder),
      true);
  models.rows.push_back({"magnet, tensor in a rotated system", &magnet});
  models.rows.push_back({"linear, tensor in a cylindrical system", &cylindrical});
  std::mt19937 random(91);
  std::uniform_real_distribution<double> component(-1.05, 1.05);
  for (const auto& [what, model] : models.rows) {
    SCOPED_TRACE(what);
    for (int sample = 0; sample < 10; ++sample) {
      const VX_3dVector b0 = {component(random), component(random), component(random)};
      const VX_3dVector b = move.Turn(b0);
      const double B0[3] = {b0.x, b0.y, b0.z}, B[3] = {b.x, b.y, b.z};
      double H0[3], T0[9], H[3], T[9], He[3], w0 = 0.0, w = 0.0;
      model->GetH(B0, point, H0, T0);
      model->GetH(B, moved, H, T);
      model->GetHEnergy(B0, point, He, w0);
      model->GetHEnergy(B, moved, He, w);
      const VX_3dVector expected = move.Turn({H0[0], H0[1], H0[2]});
      double turned[9];
      move.TurnTensor(T0, turned);
      const double h = std::sqrt(H0[0] * H0[0] + H0[1] * H0[1] + H0[2] * H0[2]);
      EXPECT_NEAR(H[0], expected.x, 1e-12 * h);
      EXPECT_NEAR(H[1], expected.y, 1e-12 * h);
      EXPECT_NEAR(H[2], expected.z, 1e-12 * h);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(T[i], turned[i], 1e-12 * norm9(T0)) << i;
      EXPECT_NEAR(w, w0, 1e-12 * std::fabs(w0));
      double Hs[3], Ts[9];
      // The point in the solid that stayed is evaluated again without the hook. The comparison is
      // exact, so even a change in the last bit fails. The hook goes back in for the next sample.
      element_rigid_move = nullptr;
      model->GetH(B0, point, Hs, Ts);
      element_rigid_move = moves;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Hs[i], H0[i]);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(Ts[i], T0[i]);
    }
  }
}

TEST_F(MagneticModelTest, EvaluationAtAGaussPointAllocatesNothing) {
  auto anisotropic = std::make_unique<AnisotropicNonlinear>();
  anisotropic->coordinate = &cylinder;
  anisotropic->curves[1] = curve.get();
  anisotropic->mu[0] = anisotropic->mu[2] = 10.0 * mu0;
  auto isotropic = Isotropic();
  auto laminatedCartesian = Laminated(rotated, {0.2, 0.5, 1.0}, 0.95);
  auto laminatedCylindrical = Laminated(cylinder, {0.3, 1.0, 0.2}, 0.9);
  const LinearMagneticProperty linear(
      std::make_unique<VX_LinearProperty<double>>(5.0 * mu0, 2.0 * mu0, 1.0 * mu0, &cylinder),
      true);
  const VX_MagneticProperty* models[] = {&linear, isotropic.get(), laminatedCartesian.get(),
                                         laminatedCylindrical.get(), anisotropic.get()};
  const double B[3] = {0.8, -0.6, 0.9};
  double H[3], T[9], w;
  // The count starts here, after the models are built, because make_unique allocates. A
  // SCOPED_TRACE in the loop would allocate as well and break the check.
  vxtest::AllocationCount count;
  for (const VX_MagneticProperty* model : models) {
    model->GetH(B, point, H, T);
    model->GetHEnergy(B, point, H, w);
  }
  EXPECT_EQ(count.Count(), 0);
}

// In free space w is B squared over 2 mu0, with 0.09 + 1.44 + 0.49 = 2.02 for this B. In the
// magnet H depends on B - M, so M = B has to give H = 0 and w = 0 whatever the permeabilities are.
TEST_F(MagneticModelTest, FreeSpaceAndAMagnetWhoseMagnetisationIsB) {
  const LinearMagneticProperty air(std::make_unique<VX_LinearProperty<double>>(mu0), false);
  static double magnetisation[3];
  const double B[3] = {0.3, -1.2, 0.7};
  double H[3], T[9], w;
  air.GetHEnergy(B, point, H, w);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(H[i], B[i] / mu0);
  EXPECT_DOUBLE_EQ(w, (0.09 + 1.44 + 0.49) / (2 * mu0));

  // A magnetisation equal to B everywhere.
  struct UniformMagnetization : VX_Magnetization {
    bool At(const VX_ElementPoint&, double* M) const override {
      for (int i = 0; i < 3; ++i) M[i] = magnetisation[i];
      return true;
    }
  } uniform;
  const LinearMagneticProperty magnet(
      std::make_unique<VX_LinearProperty<double>>(1.05 * mu0, 1.05 * mu0, 1.1 * mu0, &rotated),
      true, &uniform);
  // The magnet already exists when M is filled, so the result is right only if At is called at
  // evaluation and not at construction.
  for (int i = 0; i < 3; ++i) magnetisation[i] = B[i];
  magnet.GetHEnergy(B, point, H, w);
  EXPECT_EQ(w, 0.0);
  magnet.GetH(B, point, H, T);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(H[i], 0.0);
}

// With packing 1 no share of air is left: (1 - F) / mu0 + F nu and 1 / ((1 - F) mu0 + F / nu) both
// become nu, so neither the stacking direction nor the kind of frame may matter.
TEST_F(MagneticModelTest, FullPackingIsTheIsotropicCurveInEveryDirection) {
  auto isotropic = Isotropic();
  for (const VX_Coordinate* system : {static_cast<const VX_Coordinate*>(&rotated),
                                      static_cast<const VX_Coordinate*>(&cylinder)}) {
    auto laminated = Laminated(*system, {0.4, -0.3, 1.0}, 1.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> component(-1.1, 1.1);
    for (int sample = 0; sample < 20; ++sample) {
      const double B[3] = {component(random), component(random), component(random)};
      double H[3], T[9], Hi[3], Ti[9];
      laminated->GetH(B, point, H, T);
      isotropic->GetH(B, point, Hi, Ti);
      // The sum of the components can nearly cancel, so 1e-9 is added to keep the tolerance above
      // zero.
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(H[i], Hi[i], 1e-12 * std::fabs(Hi[0] + Hi[1] + Hi[2]) + 1e-9);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(T[i], Ti[i], 1e-12 * norm9(Ti));
    }
  }
  // At B = 0: no field and the initial slope in every direction.
  const double zero[3] = {0.0, 0.0, 0.0};
  double H[3], T[9];
  isotropic->GetH(zero, point, H, T);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(H[i], 0.0);
  // i % 4 == 0 picks the diagonal entries 0, 4 and 8, which hold 80 / 0.4 = 200.
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(T[i], i % 4 == 0 ? 80.0 / 0.4 : 0.0);
}

// Flux along the normal crosses iron and air in series, so the iron carries the same B as the
// whole stack and the first reluctivity is already the final one. For F = 0.9 the air part alone
// is 0.1 / mu0, about 79577 m/H.
TEST_F(MagneticModelTest, PurelyNormalFluxNeedsOneStepAndGivesTheSeriesReluctivity) {
  const double F = 0.9;
  auto laminated = Laminated(rotated, {0.2, 0.5, 1.0}, F);
  for (double bn : {0.2, 1.0, 1.6}) {
    double nu, dnu;
    EXPECT_EQ(laminated->IterateReluctivity(0.0, bn * bn, nu, dnu), 1);
    double curveNu, curveDnu;
    curve->GetReluctivity(bn * bn, curveNu, curveDnu);
    EXPECT_DOUBLE_EQ(nu, curveNu);
    // B along the normal, which is the frame's z axis.
    const VX_3dVector n = bn * laminated->frame->ez;
    const double B[3] = {n.x, n.y, n.z};
    double H[3], T[9];
    laminated->GetH(B, point, H, T);
    const double hn = bn * ((1.0 - F) / mu0 + F * curveNu);
    const VX_3dVector expected = hn * laminated->frame->ez;
    EXPECT_NEAR(H[0], expected.x, 1e-9 * hn);
    EXPECT_NEAR(H[1], expected.y, 1e-9 * hn);
    EXPECT_NEAR(H[2], expected.z, 1e-9 * hn);
    double ironNu, ironDnu, nuN, nuT;
    // This call fills nuN and nuT, which the next two lines check: the normal reluctivity is the
    // series mix, the tangential one the inverse of the parallel mix of permeabilities.
    EXPECT_DOUBLE_EQ(laminated->SolveFluxDensity(0.0, bn, ironNu, ironDnu, nuN, nuT), F * curveNu);
    EXPECT_DOUBLE_EQ(nuN, (1.0 - F) / mu0 + F * curveNu);
    EXPECT_DOUBLE_EQ(nuT, 1.0 / ((1.0 - F) * mu0 + F / curveNu));
  }
}

// A reluctivity that jumps at 1 T and whose reported slope is flat, so that the
// lamination iteration swings between the two values.
class JumpingCurve : public VX_BH_Curve {
 public:
  JumpingCurve() : VX_BH_Curve(9, 2) {}
  // The reluctivity is 100 below 1 T and 500000 from there on. dHdB equals nu, the secant slope,
  // so the slope of nu that follows from it is zero on both sides and gives no hint of the jump.
  int GetH(double b, double& h, double& dHdB) const override {
    const double nu = std::fabs(b) < 1.0 ? 100.0 : 500000.0;
    h = nu * b;
    dHdB = nu;
    return 0;
  }
  void GetEnergy(double b, double& h, double& w) const override {
    double slope;
    GetH(b, h, slope);
    w = 0.5 * h * b;
  }
};

// With 0.7 T along the sheets and F = 0.5, a reluctivity of 100 gives a tangential mix of about
// 200 and 0.7 * 200 / 100 = 1.4 T in the iron, which asks for 500000. That gives about 614000 and
// 0.7 * 614000 / 500000 = 0.86 T, which asks for 100 again, so the steps never settle.
TEST_F(MagneticModelTest, ALaminationIterationThatSwingsStopsAtItsCapAndWarnsOnceNamingTheElement) {
  JumpingCurve jumping;
  Open("");  // a fresh "check"
  auto laminated = Laminated(rotated, {0.0, 0.0, 1.0}, 0.5);
  laminated->SetBHCurve(&jumping);
  double nu, dnu;
  const VX_3dVector t = 0.7 * laminated->frame->ex;
  // 0.49 is 0.7 squared, as the arguments are squared components. The result 0 stands for no
  // convergence, where a converged call returns its number of steps.
  EXPECT_EQ(laminated->IterateReluctivity(0.49, 0.0, nu, dnu), 0);
  const double B[3] = {t.x, t.y, t.z};
  double H[3], T[9], w;
  laminated->GetH(B, point, H, T);
  laminated->GetHEnergy(B, point, H, w);
  for (double h : H) EXPECT_TRUE(std::isfinite(h));
  const std::string check = Check();
  EXPECT_EQ(check,
            "***** Laminated core B-H ID:1: the reluctivity iteration did not converge in 50 "
            "steps in element 1.\n");
}

// The card holds the system, three curve IDs and three relative permeabilities, so 0 0 1 1 1000 0
// 0 makes x linear with 1000 mu0 and gives y and z the curve 1.
TEST_F(MagneticModelTest, AnAxisWithoutCurveIsLinearAndMakesItsOwnEnergy) {
  std::unique_ptr<AnisotropicNonlinear> model(
      AnisotropicNonlinear::Read(Open("0 0 1 1 1000 0 0\n")));
  VX_BH_Curves curves;
  // release hands the curve to the list, so the fixture's own pointer is null from here on and
  // Isotropic or Laminated would attach no curve.
  curves.Append(curve.release());
  model->AttachBHCurves(&curves, "");
  EXPECT_EQ(model->kind, anisotropic_model);
  EXPECT_EQ(model->curves[0], nullptr);
  EXPECT_EQ(model->curves[1], curves[0]);
  for (double bx : {-1.5, 0.25, 2.5}) {
    const double B[3] = {bx, 0.0, 0.0};
    double H[3], T[9], w;
    model->GetH(B, point, H, T);
    EXPECT_DOUBLE_EQ(H[0], bx / (1000.0 * mu0));
    EXPECT_DOUBLE_EQ(T[0], 1.0 / (1000.0 * mu0));
    model->GetHEnergy(B, point, H, w);
    EXPECT_DOUBLE_EQ(w, bx * bx / (2000.0 * mu0));
  }
}

TEST_F(MagneticModelTest, LaminationAndAnisotropyCardErrors) {
  const MagneticModelCard card{1, 0.0, 0.95};
  struct Case {
    const char* what;
    VX_MagneticModelReaders::Reader reader;
    const char* cards;
  } cases[] = {
      {"lamination with a negative system", &read_laminated_model, "-1 0 0 1\n"},
      {"lamination without direction", &read_laminated_model, "0 0 0 0\n"},
      {"negative axis curve", &read_anisotropic_model, "0 -1 1 1 1 1 1\n"},
      {"negative MU", &read_anisotropic_model, "0 1 1 1 -1 1 1\n"},
      {"negative system", &read_anisotropic_model, "-2 1 1 1 1 1 1\n"},
      {"axis without curve and MU 0", &read_anisotropic_model, "0 1 0 1 1 0 1\n"},
      {"axis MU 1e-300", &read_anisotropic_model, "0 1 0 1 1 1e-300 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model's own card is the first line of the input here, hence card 1 in the error.
    EXPECT_STOP(c.reader(Open(c.cards), card), 1, "^" + vxtest::card_error_pattern(1) + "$");
  }
}

TEST_F(MagneticModelTest, ModelsPrintTheirTableLineAndFindTheirCurves) {
  // 1e-320 squared underflows to zero, so a plain sum of squares would take this direction for a
  // missing one.
  std::unique_ptr<VX_MagneticProperty> laminated(
      read_laminated_model(Open("0 0 1e-320 0\n"), MagneticModelCard{1, 0.0, 0.95}));
  std::unique_ptr<VX_MagneticProperty> isotropic(
      read_isotropic_model(nullptr, MagneticModelCard{3, 0.0, 0.0}));
  EXPECT_EQ(laminated->kind, laminated_model);
  EXPECT_EQ(isotropic->kind, isotropic_model);
  EXPECT_EQ(isotropic->BHCurveId(), 3);
  // A subnormal direction is still a unit normal, here the frame's y axis.
  const VX_3dVector& ez = static_cast<LaminatedCore*>(laminated.get())->frame->ez;
  EXPECT_DOUBLE_EQ(ez.y, 1.0);

  FILE* file = std::tmpfile();
  laminated->Print(file);
  isotropic->Print(file);
  std::rewind(file);
  char text[400] = {};
  const size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  // The card gave y, yet the line prints (0, 0, 1): the normal appears in the lamination's own
  // frame, whose z axis it is.
  EXPECT_EQ(std::string(text, length),
            "    Laminated Core B-H ID:   1,  Lamination Factor: 0.950   Normal Direction:( "
            "0.000, 0.000, 1.000)\n"
            "    Isotropic Nonlinear B-H Curve ID:   3\n");

  VX_BH_Curves curves;
  curves.Append(curve.release());
  laminated->AttachBHCurves(&curves, "");
  EXPECT_EQ(static_cast<LaminatedCore*>(laminated.get())->curve, curves[0]);
  // The list holds curve 1 only, so the laminated model found its curve above, while the isotropic
  // one asks for 3 and stops the job. A null list has to end the same way.
  EXPECT_STOP(isotropic->AttachBHCurves(&curves, ""), 1,
              "^\\*\\*\\*\\*\\* B_H_curve No\\. 3 is not found\\.\n$");
  EXPECT_STOP(isotropic->AttachBHCurves(nullptr, ""), 1, "B_H_curve No\\. 3 is not found");
  // The material that asked is named, with the column of its card.
  EXPECT_STOP(isotropic->AttachBHCurves(&curves, "MAT_ID 4"), 1,
              "^\\*\\*\\*\\*\\* B_H_curve No\\. 3 is not found \\(the B_H_CURVE_ID of MAT_ID "
              "4\\): no B-H curve card has this ID\\.\n$");
}

}  // namespace
