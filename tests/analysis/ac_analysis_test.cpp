#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AcModel.h"
#include "AnalysisFixture.h"
#include "ModelRun.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_Settings.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_RunFiles.h"
#include "support/JobStop.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

namespace {

using Complex = std::complex<double>;
using vxtest::AcModel;
using vxtest::ComplexElementField;
using vxtest::RunDirectory;

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4.0e-7 * pi;

TEST(AcPhaseSweep, SamplesStepsPhasesAndTimesOfTheSweep) {
  const double omega = 2.0 * pi * 50.0;
  struct Case {
    double initial, last, interval;
    int samples;
    double lastPhase;  // degrees
  };
  const Case cases[] = {
      {0, 0, 30, 1, 0},
      {0, 180, 30, 7, 180},
      // The thirteenth angle passes pi by a rounding error and is still taken.
      {0, 180, 15, 13, 180},
      {-90, 90, 45, 5, 90},
      {10, 100, 40, 3, 90},
      // A fine sweep: each angle comes from its index, so the last is still exact.
      {0, 360, 0.001, 360001, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.initial) + "/" + std::to_string(c.last) + "/" +
                 std::to_string(c.interval));
    const std::vector<AcPhaseSample> samples =
        ac_phase_samples(c.initial, c.last, c.interval, omega);
    ASSERT_EQ(static_cast<int>(samples.size()), c.samples);
    for (size_t k = 0; k < samples.size(); ++k) {
      const double phase = (c.initial + c.interval * static_cast<double>(k)) * pi / 180.0;
      EXPECT_EQ(samples[k].step, static_cast<int>(k) + 1);
      EXPECT_NEAR(samples[k].phase, phase, 1e-12);
      EXPECT_DOUBLE_EQ(samples[k].time, samples[k].phase / omega);
    }
    EXPECT_NEAR(samples.back().phase, c.lastPhase * pi / 180.0, 1e-12);
  }
  const std::vector<AcPhaseSample> half = ac_phase_samples(0, 180, 30, omega);
  EXPECT_EQ(half.front().time, 0.0);
  EXPECT_NEAR(half.back().time, pi / omega, 1e-15);
  // A sweep without end stops at the bound of samples.
  EXPECT_EQ(ac_phase_samples(0, 1e308, 30, omega).size(),
            static_cast<size_t>(ac_phase_sample_limit));
}

class AcAnalysisTest : public vxtest::AnalysisTest {};

TEST_F(AcAnalysisTest, AveragedOutputHasNoSweep) {
  vxtest::FakeAnalysisServices fakes;
  UseAnalysisServices(fakes);
  vxtest::test_run().Settings().postFileOut.average = 1;
  VX_QuasiStaticMagneticAC_Analysis ac;
  Adopt(&ac);
  ac.transient_output_control(vxtest::fake<VX_MeshSet>());
  EXPECT_EQ(fakes.postCalculationsBuilt, 0);
  EXPECT_TRUE(fakes.postSteps.empty());
  EXPECT_FALSE(fakes.averaged);
}

// What the AC analysis cannot solve is refused while the input is read, before any mesh.
// Each input is read in a forked copy of the test, so the card readers' tables stay clean.
TEST_F(AcAnalysisTest, UnsupportedCombinationsAreRefusedAtInput) {
  struct Case {
    const char* message;
    void (*change)(AcModel&);
  };
  const Case cases[] = {
      {"An AC analysis cannot have nonlinear materials", [](AcModel& m) { m.nonLinear = 1; }},
      {"An AC analysis cannot have sliding meshes", [](AcModel& m) { m.displacement = 2; }},
      {"An AC analysis cannot have averaged heat output",
       [](AcModel& m) { m.average = 1, m.heat = 1; }},
      {"", [](AcModel& m) { m.layeredSurface = true; }},
      {"", [](AcModel& m) { m.average = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AcModel model;
    c.change(model);
    vxtest::ScopedProcessCount processes(1);
    EXPECT_EXIT(
        {
          set_stop_handler(nullptr);
          CreateFrom(model.Input());
          if (!dynamic_cast<VX_QuasiStaticMagneticAC_Analysis*>(analysis.get())) std::exit(2);
          analysis->ReadInput(input.get());
          std::exit(0);
        },
        ::testing::ExitedWithCode(*c.message ? 1 : 0), c.message);
    if (*c.message) {
      EXPECT_EQ(vxtest::count_of(dir.Read("check"), c.message), 1);
    }
  }
}

// The step matrix of a conducting cube in air holds M + j omega C entry by entry, M and C
// read back from "system_matrices" on their own.
class StepMatrixCheck : public VX_QuasiStaticMagneticAC_Analysis {
 public:
  void SetStepMatrix() override {
    VX_QuasiStaticMagneticAC_Analysis::SetStepMatrix();
    VX_DomainSymmetricMatrices<double> M(matrixProfile.get()), C(matrixProfile.get());
    ffile_system_matrices->Open("r");
    matrixProfile->Skip(*ffile_system_matrices);
    M.Read(*ffile_system_matrices);
    C.Read(*ffile_system_matrices);
    const double omega = Settings().analysis.ac.AngularFrequency();
    const auto* K = stepMatrix->GetDomainMatrix(process_rank);
    const auto* m = M.GetDomainMatrix(process_rank);
    const auto* c = C.GetDomainMatrix(process_rank);
    ASSERT_TRUE(K && m && c);
    ASSERT_EQ(K->GetSize(), m->GetSize());
    for (int k = 0; k < static_cast<int>(K->GetSize()); ++k) {
      const VX_Matrix<Complex>* Kb = K->GetBlock(k);
      const VX_Matrix<double>* mb = m->GetBlock(k);
      const VX_Matrix<double>* cb = c->GetBlock(k);
      if (!Kb) continue;
      ASSERT_TRUE(mb && cb);
      ASSERT_EQ(Kb->GetSize(), mb->GetSize());
      for (uint64_t i = 0; i < Kb->GetSize(); ++i) {
        const Complex expected(mb->GetValues()[i], omega * cb->GetValues()[i]);
        largest = std::max(largest, std::abs(expected));
        difference = std::max(difference, std::abs(Kb->GetValues()[i] - expected));
        conducting = conducting || cb->GetValues()[i] != 0.0;
      }
    }
  }
  double largest = 0.0;
  double difference = 0.0;
  bool conducting = false;
};

TEST(AcRuns, TheStepMatrixIsMPlusJOmegaC) {
  RunDirectory dir;
  AcModel model;
  model.frequency = 1000.0;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new StepMatrixCheck(); },
      [&](VX_Analysis& analysis) {
        auto& check = dynamic_cast<StepMatrixCheck&>(analysis);
        std::ofstream(dir.File("result"))
            << check.largest << " " << check.difference << " " << check.conducting;
      });
  std::ifstream in(dir.File("result"));
  double largest = 0, difference = 1;
  int conducting = 0;
  ASSERT_TRUE(in >> largest >> difference >> conducting);
  EXPECT_GT(largest, 0.0);
  EXPECT_EQ(conducting, 1);
  EXPECT_EQ(difference, 0.0);
}

std::vector<ComplexElementField> ac_fields(const RunDirectory& dir, const std::string& input) {
  vxtest::run_model(dir.Dir(), input, nullptr, [&](VX_Analysis& analysis) {
    vxtest::write_complex_fields(dir.File("fields"), vxtest::stored_ac_fields(analysis));
  });
  return vxtest::read_complex_fields(dir.File("fields"));
}

// The largest distance, over the element centres of the slab, between the computed B_y
// and B0 cosh(kx)/cosh(ka), k = (1 + j)/delta, relative to B0; the other components stay
// zero.
double slab_error(int cells, double a, double delta) {
  RunDirectory dir;
  AcModel model;
  model.shape = AcModel::Shape::slab;
  model.a = a;
  model.nx = cells;
  model.sigma = 2.0 / (2.0 * pi * model.frequency * mu0 * delta * delta);
  model.magnetisation[0] = 0.0, model.magnetisation[1] = 1.0, model.magnetisation[2] = 0.0;
  model.amplitude = 0.5;
  model.phase = 30.0;
  model.iccgConvergence = 1e-12;
  const Complex B0 = std::polar(0.5, 30.0 * pi / 180.0);
  const std::vector<ComplexElementField> fields = ac_fields(dir, model.Input());
  EXPECT_EQ(static_cast<int>(fields.size()), cells);
  const Complex k(1.0 / delta, 1.0 / delta);
  double error = 0.0;
  for (const ComplexElementField& f : fields) {
    const Complex exact = B0 * std::cosh(k * f.center.x) / std::cosh(k * a);
    error = std::max(error, std::abs(f.B[1] - exact) / std::abs(B0));
    EXPECT_LT(std::abs(f.B[0]) + std::abs(f.B[2]), 1e-6 * std::abs(B0)) << f.center.x;
  }
  return error;
}

TEST(AcRuns, TheSlabGivesTheAnalyticSkinEffectField) {
  const double delta = 0.01, a = 2.0 * delta;
  const double coarse = slab_error(16, a, delta);  // h = delta / 4
  const double fine = slab_error(32, a, delta);
  EXPECT_LT(coarse, 0.01);
  EXPECT_GT(coarse / fine, 3.0);
  EXPECT_LT(coarse / fine, 5.0);
}

// A thin conducting tube screens the axial field inside it like an RL circuit: B at
// its centre is B0 / (1 + j omega tau), tau = mu0 sigma d R / 2 (R the mean half side of
// the square tube, whose area over perimeter is R / 2 as for a round one).
TEST(AcRuns, AThinTubeScreensItsInsideLikeAnRLCircuit) {
  for (const double omegaTau : {0.3, 1.0, 3.0}) {
    SCOPED_TRACE(omegaTau);
    RunDirectory dir;
    AcModel model;
    model.shape = AcModel::Shape::tube;
    model.iccgConvergence = 1e-12;
    model.phase = -20.0;
    const double omega = 2.0 * pi * model.frequency;
    const double R = model.tubeHalf + model.tubeWall / 2.0;
    model.sigma = 2.0 * omegaTau / (omega * mu0 * model.tubeWall * R);
    dir.Write("pre_geom", model.TubeMesh());
    const std::vector<ComplexElementField> fields = ac_fields(dir, model.Input());
    ASSERT_EQ(fields.size(), 16u * 16u);
    const ComplexElementField& centre = fields.front();
    ASSERT_LT(centre.center.x + centre.center.y, 0.01);
    const Complex B0 = std::polar(1.0, -20.0 * pi / 180.0);
    const Complex expected = B0 / Complex(1.0, omegaTau);
    EXPECT_LT(std::abs(centre.B[2] - expected), 0.02 * std::abs(B0))
        << centre.B[2] << " against " << expected;
  }
}

// At a frequency so low that the eddy currents vanish, the AC field of the magnet cube
// made conducting is the magnetostatic field, in phase with the source.
TEST(AcRuns, AtLowFrequencyTheConductingCubeGivesTheMagnetostaticField) {
  RunDirectory acDir, staticDir;
  AcModel model;
  model.frequency = 1e-6;
  model.iccgConvergence = 1e-12;
  const std::vector<ComplexElementField> ac = ac_fields(acDir, model.Input());
  vxtest::CubeModel cube;
  cube.cube = model.cube;
  cube.air = model.air;
  cube.iccgConvergence = 1e-12;
  vxtest::run_model(
      staticDir.Dir(), cube.Input(), [] { return new vxtest::FieldCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_fields(staticDir.File("fields"),
                             dynamic_cast<vxtest::FieldCapture&>(analysis).fields);
      });
  const std::vector<vxtest::ElementField> reference = vxtest::read_fields(staticDir.File("fields"));
  ASSERT_EQ(ac.size(), reference.size());
  double largest = 0.0;
  for (const vxtest::ElementField& f : reference) {
    largest = std::max(largest, std::sqrt(f.B[0] * f.B[0] + f.B[1] * f.B[1] + f.B[2] * f.B[2]));
  }
  ASSERT_GT(largest, 0.1);
  for (size_t e = 0; e < ac.size(); ++e) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT(std::abs(ac[e].B[i] - reference[e].B[i]), 1e-7 * largest) << "element " << e;
    }
  }
}

}  // namespace

namespace {

// An OPTION 0 time function C3 sin(wt) + C4 cos(wt) drives the AC run with the phasor
// C4 - j C3: a pure sine gives the field of the cosine turned by -90 degrees, and the sum
// of both the sum of their fields. The conducting cube makes the field complex, so a
// turned field differs from the cosine's in every component.
TEST(AcRuns, SineAndCosineTermsOfATimeFunctionDriveTheirPhasor) {
  const auto fields = [](double C3, double C4) {
    RunDirectory dir;
    AcModel model;
    model.iccgConvergence = 1e-12;
    std::ostringstream functions;
    functions.precision(17);
    functions << "1\n1 0\n0 0 0 " << C3 << " " << C4 << " 0 0\n0 " << 1.0 / model.frequency
              << "\n";
    model.timeFunctions = functions.str();
    return ac_fields(dir, model.Input());
  };
  const std::vector<ComplexElementField> cosine = fields(0.0, 1.0);
  double largest = 0.0, imaginary = 0.0;
  for (const ComplexElementField& f : cosine) {
    for (const Complex& b : f.B) {
      largest = std::max(largest, std::abs(b));
      imaginary = std::max(imaginary, std::fabs(b.imag()));
    }
  }
  ASSERT_GT(largest, 0.1);
  ASSERT_GT(imaginary, 1e-4 * largest);
  const struct {
    double C3, C4;
  } cases[] = {{1.0, 0.0}, {0.5, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "C3 " << c.C3 << " C4 " << c.C4);
    const std::vector<ComplexElementField> driven = fields(c.C3, c.C4);
    ASSERT_EQ(driven.size(), cosine.size());
    const Complex phasor(c.C4, -c.C3);
    for (size_t e = 0; e < cosine.size(); ++e) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_LT(std::abs(driven[e].B[i] - phasor * cosine[e].B[i]), 1e-8 * largest)
            << "element " << e << " component " << i;
      }
    }
  }
}

}  // namespace
