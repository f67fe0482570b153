#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SupplyUnknown.h"
#include "TransientModel.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientNonlinear.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/block/VX_BlockVector.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSources.h"
#include "support/TestSupport.h"

// Transient runs with nonlinear materials: the Newton iteration of a step against the
// linear run it must reproduce, and its Jacobian against the residual it linearises.
namespace {

using vxtest::RunDirectory;
using vxtest::SlabModel;
using vxtest::StepFields;
using vxtest::TransientCapture;

const char* const straight_curve = "1 0 0\n1 2 0 0.0\n0.0 0.0\n7957.747 10.0\n";
// The same line to the last digit of 10 T / (1000 mu0): the rounded H above makes mu_r
// 2e-8 larger than 1000, more than a comparison to 1e-8 can absorb.
const char* const exact_straight_curve = "1 0 0\n1 2 0 0.0\n0.0 0.0\n7957.747154594767 10.0\n";

std::vector<StepFields> run(const RunDirectory& dir, const SlabModel& model) {
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new TransientCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_step_fields(dir.File("fields"),
                                  dynamic_cast<TransientCapture&>(analysis).steps);
      });
  return vxtest::read_step_fields(dir.File("fields"));
}

// A conducting iron slab of mu_r 1000 between two magnet layers: the model of the
// Newton runs, five steps of a twentieth of the slab's diffusion time.
SlabModel iron_slab() {
  SlabModel model;
  model.nx = 6;
  model.magnetLayers = true;
  model.mu = 1000.0;
  model.theta = 2.0 / 3.0;
  model.dt = model.Tau() / 20.0;
  model.steps = 5;
  return model;
}

// The straight curve B = 1000 mu0 H (up to 10 T, never extrapolated) reproduces the
// linear run with MU 1000 at every step, whether each step's iteration starts from the
// previous solution (INIT_OPTION 0) or from zero (INIT_OPTION 1): the term of the
// start of the step is taken at the previous solution either way.
TEST(TransientNewton, AStraightCurveReproducesTheLinearRunWhateverTheStart) {
  for (int init : {0, 1}) {
    SCOPED_TRACE(init);
    SlabModel linear = iron_slab();
    linear.initOption = init;
    SlabModel newton = linear;
    newton.mu = 1.0;
    newton.curve = straight_curve;
    RunDirectory linearDir, newtonDir;
    const std::vector<StepFields> a = run(linearDir, linear);
    const std::vector<StepFields> b = run(newtonDir, newton);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), a.size());
    double largest = 0.0, worst = 0.0;
    for (size_t s = 0; s < a.size(); ++s) {
      ASSERT_EQ(a[s].fields.size(), b[s].fields.size());
      for (size_t e = 0; e < a[s].fields.size(); ++e) {
        for (int m = 0; m < 3; ++m) {
          largest = std::max(largest, std::fabs(a[s].fields[e].B[m]));
          worst = std::max(worst, std::fabs(a[s].fields[e].B[m] - b[s].fields[e].B[m]));
        }
      }
    }
    ASSERT_GT(largest, 0.0);
    EXPECT_LT(worst, 1e-7 * largest);
    EXPECT_NE(newtonDir.Read("output").find("Non_linear iteration No.    2"), std::string::npos);
    EXPECT_EQ(newtonDir.Read("check").find("ended at its limit"), std::string::npos);
  }
}

// The element fields and the current of the one voltage-driven supply at every step.
class CoilCapture : public TransientCapture {
 public:
  void EndStep() override {
    TransientCapture::EndStep();
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    ASSERT_TRUE(x && fieldSources && fieldSources->circuit);
    currents.push_back(vxtest::supply_unknown(*fieldSources->circuit, *x, 0));
  }
  std::vector<double> currents;
};

struct CoilSteps {
  std::vector<StepFields> fields;
  std::vector<double> currents;
};

CoilSteps run_coil(const RunDirectory& dir, const SlabModel& model) {
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new CoilCapture(); },
      [&](VX_Analysis& analysis) {
        auto& capture = dynamic_cast<CoilCapture&>(analysis);
        vxtest::write_step_fields(dir.File("fields"), capture.steps);
        std::ofstream out(dir.File("currents"));
        out.precision(17);
        for (double i : capture.currents) out << i << "\n";
      });
  CoilSteps result{vxtest::read_step_fields(dir.File("fields")), {}};
  std::ifstream in(dir.File("currents"));
  for (double i = 0.0; in >> i;) result.currents.push_back(i);
  return result;
}

// Switching on a voltage-driven coil whose winding region (material 1) is iron of mu_r
// 1000, entered once as a linear material and once as the straight curve through Newton:
// the supply current is an unknown of the step system, so its rows (the coupling to the
// field and the circuit's own R and L terms) must survive every restore of the step
// matrix and every Jacobian assembly. THETA 2/3 and THETA_NETWOEK 1/2 keep the terms of
// the start of the step; the plates (material 2) conduct, so the step matrix carries
// C / dt as well. Field and current agree at every step to 1e-8.
TEST(TransientNewton, AVoltageDrivenCoilOnAStraightCurveDrawsTheLinearRunsCurrent) {
  SlabModel linear = vxtest::coil_in_circuit_model();
  linear.mu = 1000.0;
  linear.layerSigma = 1.0e6;
  linear.theta = 2.0 / 3.0;
  linear.thetaNetwork = 0.5;
  linear.dt = 1.0e-5;
  linear.steps = 6;
  SlabModel newton = linear;
  newton.mu = 1.0;
  newton.curve = exact_straight_curve;
  RunDirectory linearDir, newtonDir;
  const CoilSteps a = run_coil(linearDir, linear);
  const CoilSteps b = run_coil(newtonDir, newton);
  ASSERT_EQ(a.fields.size(), 6u);
  ASSERT_EQ(a.currents.size(), a.fields.size());
  ASSERT_EQ(b.fields.size(), a.fields.size());
  ASSERT_EQ(b.currents.size(), a.currents.size());
  for (size_t s = 0; s < a.fields.size(); ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(a.fields[s].fields.size(), b.fields[s].fields.size());
    double largest = 0.0, worst = 0.0;
    for (size_t e = 0; e < a.fields[s].fields.size(); ++e) {
      for (int m = 0; m < 3; ++m) {
        largest = std::max(largest, std::fabs(a.fields[s].fields[e].B[m]));
        worst = std::max(worst,
                         std::fabs(a.fields[s].fields[e].B[m] - b.fields[s].fields[e].B[m]));
      }
    }
    ASSERT_GT(largest, 0.0);
    EXPECT_LT(worst, 1e-8 * largest);
    ASSERT_GT(a.currents[s], 0.0);
    EXPECT_NEAR(b.currents[s], a.currents[s], 1e-8 * a.currents[s]);
  }
  // The current is still rising: the steps resolve the switching transient.
  EXPECT_GT(a.currents.back(), 1.5 * a.currents.front());
  EXPECT_NE(newtonDir.Read("output").find("Non_linear iteration No.    2"), std::string::npos);
  EXPECT_EQ(newtonDir.Read("check").find("ended at its limit"), std::string::npos);
}

double own_norm(VX_Vector<double>& v) {
  VX_BlockVector<double>* own = dynamic_cast<VX_DomainVectors<double>&>(v).Own();
  double sum = 0.0;
  for (int i = 0; i < own->GetDimension(); ++i) sum += own->At(i) * own->At(i);
  return std::sqrt(sum);
}

// After the second step: the Jacobian at the step's solution u applied to a direction v
// against the central difference of the residual r(w) = -T w - theta Q(w) along v, and
// the residual of the start of the step with THETA 1 (nothing) and 2/3 (not nothing).
class JacobianCheck : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void EndStep() override {
    VX_QuasiStaticMagneticTransientAnalysis::EndStep();
    if (timeSteps->step != 2) return;
    auto& eq = dynamic_cast<NonlinearEquation&>(*equation);
    VX_DomainSymmetricMatrices<double>& T = *StepMatrix();
    std::unique_ptr<VX_Vector<double>> u = eq.CreateVector(), v = eq.CreateVector();
    *u = *equation->GetSolutionVector();
    u->SetAccumulated(true);
    VX_BlockVector<double>* ownV = dynamic_cast<VX_DomainVectors<double>&>(*v).Own();
    for (int i = 0; i < ownV->GetDimension(); ++i) ownV->At(i) = std::sin(1.7 * i + 0.3);
    v->SetAccumulated(true);
    const double eps = 1e-6 * own_norm(*u) / own_norm(*v);

    auto residual = [&](double along) {
      std::unique_ptr<VX_Vector<double>> w = eq.CreateVector(), r = eq.CreateVector();
      *w = *u;
      w->AddScaled(*v, along);
      w->SetAccumulated(true);
      r->SetAccumulated(false);
      r->Zero();
      T.SetFlag(true);
      SetStepMatrix();
      T.Multiply(*w, *r, false, -1.0);
      eq.AddElementResiduals(*w, *r);
      return r;
    };
    std::unique_ptr<VX_Vector<double>> plus = residual(eps), minus = residual(-eps);
    std::unique_ptr<VX_Vector<double>> sink = eq.CreateVector(), Jv = eq.CreateVector();
    sink->SetAccumulated(false);
    sink->Zero();
    T.SetFlag(true);
    SetStepMatrix();
    eq.AssembleJacobian(*u, T, *sink);
    T.Multiply(*v, *Jv, false, 1.0);
    // fd + Jv, which vanishes for the exact tangent.
    plus->AddScaled(*minus, -1.0);
    *plus *= 1.0 / (2.0 * eps);
    plus->Add(*Jv);
    difference = own_norm(*plus) / own_norm(*Jv);

    double& theta = Settings().analysis.theta.theta;
    const double stepTheta = theta;
    for (int k = 0; k < 2; ++k) {
      theta = k == 0 ? 1.0 : stepTheta;
      std::unique_ptr<VX_Vector<double>> F = eq.CreateVector();
      F->SetAccumulated(false);
      F->Zero();
      eq.AssembleResidual(*u, *F);
      startResidual[k] = own_norm(*F);
    }
    theta = stepTheta;
    T.SetFlag(true);
  }
  double difference = -1.0;
  double startResidual[2] = {-1.0, -1.0};
};

TEST(TransientNewton, TheJacobianIsTheDerivativeOfTheResidual) {
  SlabModel model = iron_slab();
  model.mu = 1.0;
  model.matPoints = 1;
  model.b0 = 1.5;
  model.curve =
      "1 0 0\n1 6 1 0.0\n0.0 0.0\n100.0 0.5\n300.0 1.2\n1000.0 1.5\n10000.0 1.9\n"
      "100000.0 2.2\n";
  RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new JacobianCheck(); },
      [&](VX_Analysis& analysis) {
        auto& check = dynamic_cast<JacobianCheck&>(analysis);
        std::ofstream(dir.File("check_values")) << check.difference << " " << check.startResidual[0]
                                                << " " << check.startResidual[1] << "\n";
      });
  std::ifstream in(dir.File("check_values"));
  double difference = -1, theta1 = -1, theta23 = -1;
  ASSERT_TRUE(in >> difference >> theta1 >> theta23);
  EXPECT_GE(difference, 0.0);
  EXPECT_LT(difference, 1e-5);
  EXPECT_EQ(theta1, 0.0);
  EXPECT_GT(theta23, 0.0);
}

}  // namespace
