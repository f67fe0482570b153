#include <gtest/gtest.h>

#include <math.h>  // j1, the Bessel function of order 1
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "boundary/GaussOnUnit.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "source/coil/BiotSavartReference.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_COIL_Inductances.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/core/VX_FieldSources.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::coil_pi;

std::unique_ptr<VX_COIL_Loop> loop(const VX_CoilSettings& coil, double current, double radius,
                                   double z, double width,
                                   const CoilIntegration* integration = nullptr) {
  auto l = vxtest::make_loop(coil, current, radius, z, width, width);
  if (integration) l->SetIntegration(*integration);
  return l;
}

std::unique_ptr<UNIFORM_FIELD> uniform(const VX_3dVector& B) {
  auto u = std::make_unique<UNIFORM_FIELD>();
  u->B = B;
  return u;
}

// A GCE- bar along x from x0 to x1 at height y, section 0.02 x 0.01, integrated.
std::unique_ptr<VX_COIL_Block> bar(const VX_CoilSettings& coil, double current,
                                   const VX_3dPoint& start, const VX_3dPoint& end,
                                   const VX_3dVector& w1, const VX_3dVector& w2) {
  auto b = std::make_unique<VX_COIL_Block>(current, start, end, w1, w2);
  b->SetSettings(coil);
  b->SetIntegration({2, 3, 3, 2});
  return b;
}

// Field sources built in code, with the inductance matrix made and "check" and "output"
// opened beside each other in a run directory.
class InductanceTest : public vxtest::CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    output = std::fopen(dir.File("output").c_str(), "w");
  }
  void TearDown() override {
    if (output) std::fclose(output);
    CardFileTest::TearDown();
  }

  VX_COIL& AddCoil(int potential = 1) {
    auto coil = std::make_unique<VX_COIL>();
    coil->flags = static_cast<unsigned char>(potential);
    VX_COIL& c = *coil;
    sources->Add(std::move(coil));
    return c;
  }
  // Sets every coil up and runs the calculation; returns "output".
  std::string Run() {
    for (int i = 0; i < sources->Count(); ++i) sources->Source(i)->Initialize();
    sources->inductance = std::make_unique<VX_DenseSymmetricMatrix<double>>(sources->Count());
    sources->inductance->Zero();
    calculate_COIL_inductances(*sources, regionFactor, output);
    std::fclose(output);
    output = nullptr;
    return dir.Read("output");
  }
  double Entry(int i, int j) const { return (*sources->inductance)(i, j); }

  std::unique_ptr<VX_FieldSources> sources = std::make_unique<VX_FieldSources>();
  FILE* output = nullptr;
  // The coil settings the elements read and the source scaling's factor.
  VX_CoilSettings coilSettings;
  double regionFactor = 1.0;
};

// The mutual inductance of two coaxial filament loops (Maxwell's formula).
double coaxial_mutual(double R, double d) {
  const double m = 4.0 * R * R / (4.0 * R * R + d * d);
  double K, E;
  vxtest::agm_elliptic_KE(m, &K, &E);
  const double k = std::sqrt(m);
  return 4e-7 * coil_pi * R * ((2.0 / k - k) * K - 2.0 * E / k);
}

TEST_F(InductanceTest, CoaxialLoopsGiveTheirMutualInductanceEitherWay) {
  const double M = coaxial_mutual(0.1, 0.1);
  EXPECT_NEAR(M, 4.9408e-8, 1e-4 * M);
  const CoilIntegration rule{8, 2, 2, 2};
  for (bool laterIntegrates : {true, false}) {
    SCOPED_TRACE(laterIntegrates);
    sources = std::make_unique<VX_FieldSources>();
    VX_COIL& first = AddCoil();
    first.AddElement(loop(coilSettings, 1.0, 0.1, 0.0, 0.001));
    if (!laterIntegrates) first.AddElement(loop(coilSettings, 1.0, 0.1, 0.0, 0.001, &rule));
    VX_COIL& second = AddCoil();
    second.AddElement(loop(coilSettings, 1.0, 0.1, 0.1, 0.001));
    if (laterIntegrates) second.AddElement(loop(coilSettings, 1.0, 0.1, 0.1, 0.001, &rule));
    check_stream = std::freopen(dir.File("check").c_str(), "w", check_stream);
    output = std::fopen(dir.File("output").c_str(), "w");
    const std::string table = Run();
    EXPECT_NEAR(Entry(1, 0), M, 0.01 * M);
    EXPECT_NE(table.find("      Series No. 2 -- No. 1 :     4.9"), std::string::npos) << table;
    const std::string partial =
        laterIntegrates ? "from Ser. 2 to Ser. 1 coil 1" : "from Ser. 1 to Ser. 2 coil 1";
    std::fflush(check_stream);
    EXPECT_NE(dir.Read("check").find(partial), std::string::npos) << dir.Read("check");
  }
}

TEST_F(InductanceTest, SquareSectionLoopHasItsSelfInductance) {
  const double R = 0.1;
  const double GMD = 0.44705 * 0.005;
  const double L = 4e-7 * coil_pi * R * (std::log(8.0 * R / GMD) - 2.0);
  EXPECT_NEAR(L, 4.876e-7, 1e-3 * L);
  const CoilIntegration rule{1, 4, 4, 2};
  VX_COIL& coil = AddCoil();
  coil.AddElement(loop(coilSettings, 1.0, R, 0.0, 0.005));
  coil.AddElement(loop(coilSettings, 1.0, R, 0.0, 0.005, &rule));
  Run();
  EXPECT_NEAR(Entry(0, 0), L, 0.02 * L);
}

// The self-inductance of a uniformly filled coaxial coil of rectangular section (radii
// R1 .. R2, length a, current 1 A over the section) from the Fourier-Bessel form of the
// loop's vector potential, A_phi = (mu0 I R / 2) integral of J1(kR) J1(kr) e^-k|z| dk:
//   L = pi mu0 / (a w)^2 integral over k of S(k)^2 Z(k),
//   S(k) = integral of r J1(k r) dr over R1 .. R2,
//   Z(k) = integral of e^-k|z - z'| over [0, a]^2 = 2 (a k - 1 + e^-a k) / k^2.
// Beyond k = K the integrand is replaced by its mean over the fast phase 2 k R:
// S^2 -> 2 / (pi k^3) (Rm - sqrt(R1 R2) cos k w), Rm = (R1 + R2) / 2, integrated by parts.
double filled_coil_self_inductance(double R1, double R2, double a) {
  const double w = R2 - R1;
  // Panels of at most 2 radians of k r, 16 Gauss points each.
  const vxtest::GaussOnUnit<double> rule(16);
  const auto S = [&](double k) {
    const int panels = 1 + static_cast<int>(k * w / 2.0);
    const double h = w / panels;
    double s = 0.0;
    for (int p = 0; p < panels; ++p) {
      for (size_t i = 0; i < rule.x.size(); ++i) {
        const double r = R1 + (p + rule.x[i]) * h;
        s += h * rule.w[i] * r * ::j1(k * r);
      }
    }
    return s;
  };
  const auto integrand = [&](double k, double* v) {
    const double s = S(k);
    const double ak = a * k;
    const double Z = ak < 1e-3 ? a * a * (1.0 - ak / 3.0 + ak * ak / 12.0)
                               : 2.0 * (ak - 1.0 + std::exp(-ak)) / (k * k);
    v[0] = s * s * Z;
  };
  const double Rm = 0.5 * (R1 + R2);
  const double K = 1000.0 / Rm;
  vxtest::AdaptiveKronrod<1> q(integrand, 1e-11);
  double sum = 0.0;
  const double step = coil_pi / Rm;
  for (double k = 0.0; k < K; k += step) q.Add(k, std::fmin(k + step, K), &sum);
  // Tail: (2 / pi) integral from K of (Rm - g cos k w) (2 a / k^4 - 2 / k^5); the cosine
  // parts by parts: integral from K of cos(k w) / k^n =
  //   -sin(K w) / (w K^n) + n cos(K w) / (w^2 K^(n+1)) + n (n+1) sin(K w) / (w^3 K^(n+2)) ...
  const double g = std::sqrt(R1 * R2);
  const auto cosine_tail = [&](int n) {
    const double c = std::cos(K * w), s = std::sin(K * w);
    return -s / (w * std::pow(K, n)) + n * c / (w * w * std::pow(K, n + 1)) +
           n * (n + 1) * s / (w * w * w * std::pow(K, n + 2));
  };
  const double tail = 2.0 / coil_pi *
                      (Rm * (2.0 * a / (3.0 * K * K * K) - 2.0 / (4.0 * K * K * K * K)) -
                       g * (2.0 * a * cosine_tail(4) - 2.0 * cosine_tail(5)));
  return coil_pi * 4e-7 * coil_pi * (sum + tail) / (a * w * a * w);
}

TEST_F(InductanceTest, LongSolenoidSelfInductanceConvergesWithTheDivisions) {
  // A winding 0.5 m long and 2 mm thick on a radius of 5 cm, the default rule: its
  // length is integrated in pieces as long as a division of the turn.
  const double R = 0.05, w = 0.002, a = 0.5;
  const double reference = filled_coil_self_inductance(R - 0.5 * w, R + 0.5 * w, a);
  VX_COIL coil;
  coil.AddElement(vxtest::make_loop(coilSettings, 1.0, R, 0.0, w, a));
  auto integrated = vxtest::make_loop(coilSettings, 1.0, R, 0.0, w, a);
  integrated->SetIntegration({24, 5, 5, 3});
  coil.AddElement(std::move(integrated));
  coil.Initialize();
  EXPECT_NEAR(coil.Element(1)->JdotAIntegral(&coil), reference, 1e-6 * reference);
}

TEST_F(InductanceTest, FluxLinkageInAUniformFieldIsCurrentTimesFluxThroughTheTurn) {
  const double I = 3.0;
  const VX_3dVector B0{0.0, 0.0, 0.4};
  VX_COIL field;
  field.AddElement(uniform(B0));
  field.Initialize();
  const CoilIntegration rule{4, 2, 2, 2};
  auto ring = loop(coilSettings, I, 0.2, 0.05, 1e-4, &rule);
  ring->Setup();
  const double ringFlux = I * B0.z * coil_pi * 0.2 * 0.2;
  EXPECT_NEAR(ring->JdotAIntegral(&field), ringFlux, 1e-6 * ringFlux);
  // A rectangle of four bars of 0.3 x 0.2 (centre lines), traversed counter-clockwise.
  const VX_3dPoint c[4] = {{0.0, 0.0, 0.0}, {0.3, 0.0, 0.0}, {0.3, 0.2, 0.0}, {0.0, 0.2, 0.0}};
  double linkage = 0.0;
  for (int k = 0; k < 4; ++k) {
    const VX_3dVector along = c[(k + 1) % 4] - c[k];
    const VX_3dVector across{-0.01 * along.y / vector_length(&along),
                             0.01 * along.x / vector_length(&along), 0.0};
    auto b = bar(coilSettings, I, c[k], c[(k + 1) % 4], across, {0.0, 0.0, 0.005});
    b->Setup();
    linkage += b->JdotAIntegral(&field);
  }
  const double rectangleFlux = I * B0.z * 0.3 * 0.2;
  EXPECT_NEAR(linkage, rectangleFlux, 1e-6 * rectangleFlux);
}

TEST_F(InductanceTest, TableLinesPartialLinesAndMatrixEntries) {
  const VX_3dVector B0{0.0, 0.0, 0.5};
  // A GCE- bar along x at y = 0.05 in B0 (A_FORM 0): J . A gives -I L B0 y / 2.
  const auto integrated_bar = [this] {
    return bar(coilSettings, 10.0, {0.0, 0.05, 0.0}, {0.2, 0.05, 0.0}, {0.0, 0.01, 0.0},
               {0.0, 0.0, 0.005});
  };
  const double f = -0.5 * 10.0 * 0.2 * 0.5 * 0.05;
  struct Case {
    const char* name;
    double regionFactor;
  };
  for (const Case& c : {Case{"one coil", 1.0}, Case{"REGION_FACTOR 2", 2.0}}) {
    SCOPED_TRACE(c.name);
    sources = std::make_unique<VX_FieldSources>();
    regionFactor = c.regionFactor;
    VX_COIL& coil = AddCoil();
    coil.AddElement(uniform(B0));
    coil.AddElement(integrated_bar());
    check_stream = std::freopen(dir.File("check").c_str(), "w", check_stream);
    output = std::fopen(dir.File("output").c_str(), "w");
    const std::string table = Run();
    char line[120];
    std::snprintf(line, sizeof line, "      Series No. 1 -- No. 1 : %15.5e (H) ***\n",
                  f * c.regionFactor);
    EXPECT_EQ(table,
              "\n ************ Inductance between COIL series ***************************\n" +
                  std::string(line) + "\n");
    EXPECT_NEAR(Entry(0, 0), f * c.regionFactor, 1e-12);
    std::fflush(check_stream);
    const std::string check = dir.Read("check");
    std::snprintf(line, sizeof line,
                  "*  Partial inductance from Ser. 1 to Ser. 1 coil 1 = %15.5e\n", f);
    EXPECT_EQ(check.find(line), 0u) << check;
    EXPECT_TRUE(vxtest::contains_match(
        check,
        "\\*\\*\\* Time for Inductunce calculation  +[0-9.e+-]+ \\(sec\\) , Evaluation "
        "points: [1-9][0-9]* \\*\\*\\*\n$"))
        << check;
  }

  regionFactor = 1.0;
  // Coils of different potential numbers: 0 and no partial line for the pair.
  sources = std::make_unique<VX_FieldSources>();
  VX_COIL& one = AddCoil(1);
  one.AddElement(uniform(B0));
  VX_COIL& two = AddCoil(2);
  two.AddElement(integrated_bar());
  check_stream = std::freopen(dir.File("check").c_str(), "w", check_stream);
  output = std::fopen(dir.File("output").c_str(), "w");
  std::string table = Run();
  EXPECT_NE(table.find("      Series No. 2 -- No. 1 :     0.00000e+00 (H) ***\n"),
            std::string::npos)
      << table;
  EXPECT_EQ(Entry(1, 0), 0.0);
  std::fflush(check_stream);
  EXPECT_EQ(dir.Read("check").find("Partial"), std::string::npos);

  // A magnet between two coils: the later coil's bar in the first coil's field fills
  // (2, 0); with the bar in the first coil the pair is taken the other way round.
  for (bool barLater : {true, false}) {
    SCOPED_TRACE(barLater);
    sources = std::make_unique<VX_FieldSources>();
    VX_COIL& first = AddCoil();
    sources->Add(std::make_unique<VX_FieldSource>(magnet_source));
    VX_COIL& third = AddCoil();
    (barLater ? first : third).AddElement(uniform(B0));
    (barLater ? third : first).AddElement(integrated_bar());
    check_stream = std::freopen(dir.File("check").c_str(), "w", check_stream);
    output = std::fopen(dir.File("output").c_str(), "w");
    table = Run();
    EXPECT_NE(table.find("      Series No. 3 -- No. 1 :"), std::string::npos) << table;
    EXPECT_EQ(table.find("Series No. 2"), std::string::npos) << table;
    EXPECT_NEAR(Entry(2, 0), f, 1e-12);
    EXPECT_EQ(Entry(1, 0), 0.0);
    std::fflush(check_stream);
    EXPECT_NE(dir.Read("check").find(barLater ? "from Ser. 3 to Ser. 1 coil 0"
                                              : "from Ser. 1 to Ser. 3 coil 0"),
              std::string::npos);
  }
}

}  // namespace
