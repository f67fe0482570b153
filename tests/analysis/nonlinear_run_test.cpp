#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ModelRun.h"
#include "support/TestSupport.h"

namespace {

using vxtest::CubeModel;
using vxtest::ElementField;
using vxtest::FieldCapture;
using vxtest::replaced;
using vxtest::RunDirectory;

// The magnetised cube with the air box of material 2 given MU 1000, or, in a nonlinear
// run, the B-H curve of id 1 (the curve block `curve`).
std::string cube_input(bool nonlinear, const std::string& curve, double mz = 1.0) {
  CubeModel model;
  model.mz = mz;
  model.cube = 2;
  model.air = 2;
  std::string input = model.Input();
  if (!nonlinear) return replaced(input, "2 0 0 0.0 1.0 1.0 0 0\n", "2 0 0 0.0 1000.0 1.0 0 0\n");
  input = replaced(input, "1 0 0 0 0 0 0 0\n", "1 0 0 0 0 1 0 0\n");
  // The Newton card: tight convergence, the solves relaxed by 1e-3, DELTA_A 0.
  input = replaced(input, "1.0e-3 1.0 20 0 0 0 0 0\n", "1.0e-9 1.0 20 0 1.0e-3 0 0 0\n");
  // The curve block follows the time functions at the end of the input.
  return replaced(input, "2 0 0 0.0 1.0 1.0 0 0\n", "2 0 1 0.0 1.0 1.0 0 0\n") + curve;
}

std::vector<ElementField> run(const RunDirectory& dir, const std::string& input) {
  vxtest::run_model(
      dir.Dir(), input, [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_fields(dir.File("fields"), dynamic_cast<FieldCapture&>(analysis).fields);
      });
  return vxtest::read_fields(dir.File("fields"));
}

// The straight line through (0, 0) and (7957.747 A/m, 10 T) is mu_r 1000 up to 10 T: the
// Newton run reproduces the flux densities of the linear run with MU 1000.
TEST(NonlinearRun, AStraightCurveGivesTheLinearFluxDensities) {
  RunDirectory linearDir, nonlinearDir;
  const std::vector<ElementField> linear = run(linearDir, cube_input(false, ""));
  const std::vector<ElementField> newton =
      run(nonlinearDir, cube_input(true, "1 0 0\n1 2 0 0.0\n0.0 0.0\n7957.747 10.0\n"));
  ASSERT_EQ(linear.size(), newton.size());
  double largest = 0.0, worst = 0.0;
  for (size_t e = 0; e < linear.size(); ++e) {
    for (int m = 0; m < 3; ++m) {
      largest = std::max(largest, std::fabs(linear[e].B[m]));
      worst = std::max(worst, std::fabs(newton[e].B[m] - linear[e].B[m]));
    }
  }
  ASSERT_GT(largest, 0.0);
  ASSERT_LT(largest, 10.0);
  EXPECT_LT(worst, 1e-7 * largest);
  const std::string output = nonlinearDir.Read("output");
  EXPECT_NE(output.find("Non_linear iteration No.    2   error ="), std::string::npos);
  EXPECT_EQ(nonlinearDir.Read("check").find("ended at its limit"), std::string::npos);
}

// The magnet in soft iron (the air box of material 2 given a saturating curve): each
// run converges within 20 Newton iterations, and scaling the magnetisation up by 200
// raises the largest flux density in the iron far less than 200 times, to near the
// curve's saturation.
TEST(NonlinearRun, SoftIronAroundTheMagnetSaturates) {
  const std::string iron =
      "1 0 0\n1 6 0 0.0\n0.0 0.0\n100.0 0.5\n300.0 1.2\n1000.0 1.5\n10000.0 1.9\n"
      "100000.0 2.2\n";
  const double half = CubeModel().half;
  double largest[2] = {0.0, 0.0};
  const double mz[2] = {0.1, 20.0};
  for (int k = 0; k < 2; ++k) {
    RunDirectory dir;
    for (const ElementField& f : run(dir, cube_input(true, iron, mz[k]))) {
      const bool inIron = std::fabs(f.center.x) > half || std::fabs(f.center.y) > half ||
                          std::fabs(f.center.z) > half;
      if (inIron)
        largest[k] =
            std::max(largest[k], std::sqrt(f.B[0] * f.B[0] + f.B[1] * f.B[1] + f.B[2] * f.B[2]));
    }
    const std::string output = dir.Read("output");
    int iterations = 0;
    for (size_t at = 0; (at = output.find("Non_linear iteration No.", at)) != std::string::npos;
         ++at) {
      ++iterations;
    }
    EXPECT_GE(iterations, 2);
    EXPECT_LT(iterations, 20) << "MZ " << mz[k];
    EXPECT_EQ(dir.Read("check").find("ended at its limit"), std::string::npos);
  }
  ASSERT_GT(largest[0], 0.0);
  EXPECT_LT(largest[1] / largest[0], 0.5 * mz[1] / mz[0]);
  EXPECT_GT(largest[1], 1.5);
}

}  // namespace
