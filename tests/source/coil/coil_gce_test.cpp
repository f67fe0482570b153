#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/VX_CardInput.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/RecordingPostFile.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/core/VX_FieldSources.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::distance;
using vxtest::norm;

// Composite 8-point Gauss-Legendre rule over [a, b] in `panels` panels.
void composite_rule(double a, double b, int panels, std::vector<double>* x,
                    std::vector<double>* w) {
  static const double t[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                              0.9602898564975363};
  static const double c[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                              0.1012285362903763};
  x->clear();
  w->clear();
  const double h = (b - a) / panels;
  for (int p = 0; p < panels; ++p) {
    const double m = a + (p + 0.5) * h;
    for (int k = 0; k < 4; ++k) {
      for (double sign : {-1.0, 1.0}) {
        x->push_back(m + sign * 0.5 * h * t[k]);
        w->push_back(0.5 * h * c[k]);
      }
    }
  }
}

// A and B of a bar by volume quadrature of the Biot-Savart integrals, the panels doubled
// until both change by less than 1e-10 relative.
struct Bar {
  VX_3dPoint centre;
  VX_3dVector e1, e2, e3;
  double h1, h2, L, I;

  void Quadrature(const VX_3dPoint& p, int panels, VX_3dVector* A, VX_3dVector* B) const {
    std::vector<double> xu, wu, xv, wv, xw, ww;
    composite_rule(-h1, h1, panels, &xu, &wu);
    composite_rule(-h2, h2, panels, &xv, &wv);
    composite_rule(-0.5 * L, 0.5 * L, panels * 4, &xw, &ww);
    double V = 0.0;
    VX_3dVector G{0.0, 0.0, 0.0};
    for (size_t i = 0; i < xu.size(); ++i) {
      for (size_t j = 0; j < xv.size(); ++j) {
        for (size_t k = 0; k < xw.size(); ++k) {
          const VX_3dPoint q = centre + xu[i] * e1 + xv[j] * e2 + xw[k] * e3;
          const VX_3dVector r = p - q;
          const double R = norm(r);
          const double weight = wu[i] * wv[j] * ww[k];
          V += weight / R;
          G = G + (weight / (R * R * R)) * r;
        }
      }
    }
    const double J = I / (4.0 * h1 * h2);
    *A = (1e-7 * J * V) * e3;
    VX_3dVector c;
    vector_cross(&e3, &G, &c);
    *B = (1e-7 * J) * c;
  }
  void Reference(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
    Quadrature(p, 1, A, B);
    for (int panels = 2; panels <= 64; panels *= 2) {
      VX_3dVector a, b;
      Quadrature(p, panels, &a, &b);
      const bool done = distance(a, *A) < 1e-10 * norm(a) && distance(b, *B) < 1e-10 * norm(b);
      *A = a;
      *B = b;
      if (done) return;
    }
    ADD_FAILURE() << "the reference quadrature did not settle";
  }
};

// A block and the same bar described for the reference.
struct Case {
  std::unique_ptr<VX_COIL_Block> block;
  Bar bar;
};

Case make_case(const VX_CoilSettings& coil, const VX_3dPoint& S, const VX_3dPoint& E,
               const VX_3dVector& w1, const VX_3dVector& w2, double I) {
  Case c{std::make_unique<VX_COIL_Block>(I, S, E, w1, w2), {}};
  c.block->SetSettings(coil);
  c.block->Setup();
  VX_3dVector e3 = E - S;
  const double L = norm(e3);
  e3 = (1.0 / L) * e3;
  VX_3dVector e1 = w1 - vector_dot(&w1, &e3) * e3;
  const double h1 = norm(e1);
  e1 = (1.0 / h1) * e1;
  VX_3dVector e2;
  vector_cross(&e3, &e1, &e2);
  c.bar = {0.5 * (S + E), e1, e2, e3, h1, std::fabs(vector_dot(&w2, &e2)), L, I};
  return c;
}

class BlockTest : public ::testing::Test {
 protected:
  // The coil settings the blocks read.
  VX_CoilSettings coil;
};

TEST_F(BlockTest, NearFieldEqualsTheVolumeIntegralOfTheBar) {
  std::vector<Case> cases;
  cases.push_back(make_case(coil, {0, 0, -0.15}, {0, 0, 0.15}, {0.01, 0, 0}, {0, 0.02, 0}, 100.0));
  cases.push_back(make_case(coil, {-0.1, 0, 0}, {0.2, 0, 0}, {0, 0, 0.015}, {0, 0.01, 0}, -30.0));
  // Skew, with W1 not across the axis (its projection is the width).
  cases.push_back(make_case(coil, {0.1, -0.05, 0.02}, {0.25, 0.1, 0.2}, {0.01, 0.004, 0.006},
                            {-0.004, 0.012, -0.006}, 250.0));
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (Case& c : cases) {
    const double size = 2.0 * std::max(c.bar.h1, c.bar.h2);
    for (int i = 0; i < 6; ++i) {
      // One to twenty section sizes from the bar's side, along its length.
      const double gap = size * (1.0 + 19.0 * (0.5 + 0.5 * u(rng)));
      const double angle = 3.14159265358979 * u(rng);
      const VX_3dPoint p = c.bar.centre + (0.4 * c.bar.L * u(rng)) * c.bar.e3 +
                           (c.bar.h1 + gap) * std::cos(angle) * c.bar.e1 +
                           (c.bar.h2 + gap) * std::sin(angle) * c.bar.e2;
      VX_3dVector A, B, refA, refB;
      c.block->FieldsAt(p, &A, &B);
      c.bar.Reference(p, &refA, &refB);
      EXPECT_LT(distance(A, refA), 1e-8 * norm(refA)) << i;
      EXPECT_LT(distance(B, refB), 1e-8 * norm(refB)) << i;
      EXPECT_LT(distance(c.block->VectorPotentialAt(p), A), 1e-15 * norm(A));
      EXPECT_LT(distance(c.block->FluxDensityAt(p), B), 1e-15 * norm(B));
    }
  }
}

TEST_F(BlockTest, InsideAndNearTheBarCurlAIsBAndBIsFreeOfDivergence) {
  Case c = make_case(coil, {0.1, -0.05, 0.02}, {0.25, 0.1, 0.2}, {0.01, 0.004, 0.006},
                     {-0.004, 0.012, -0.006}, 250.0);
  const auto A = [&](const VX_3dPoint& p) { return c.block->VectorPotentialAt(p); };
  const auto B = [&](const VX_3dPoint& p) { return c.block->FluxDensityAt(p); };
  const double h = 1e-6;
  for (const double a : {0.0, 0.5, 0.9, 1.3}) {
    for (const double b : {0.3, -0.8, 1.5}) {
      const VX_3dPoint p = c.bar.centre + (a * c.bar.h1) * c.bar.e1 + (b * c.bar.h2) * c.bar.e2 +
                           (0.1 * c.bar.L) * c.bar.e3;
      const VX_3dVector curl = vxtest::central_curl(A, p, h);
      EXPECT_LT(distance(curl, B(p)), 1e-6 * norm(B(p))) << a << " " << b;
      EXPECT_LT(std::fabs(vxtest::central_divergence(B, p, h)), 1e-6 * norm(B(p)) / c.bar.h1);
    }
  }
  // On an edge and at a corner the fields stay finite.
  for (const VX_3dPoint& p :
       {c.bar.centre + c.bar.h1 * c.bar.e1 + c.bar.h2 * c.bar.e2,
        c.bar.centre + c.bar.h1 * c.bar.e1 + c.bar.h2 * c.bar.e2 + (0.5 * c.bar.L) * c.bar.e3}) {
    VX_3dVector a, b;
    c.block->FieldsAt(p, &a, &b);
    EXPECT_TRUE(std::isfinite(norm(a)) && std::isfinite(norm(b)));
  }
}

TEST_F(BlockTest, FarFieldIsTheAxisFilament) {
  // Beyond the switch the block is the segment from S to E.
  const VX_3dPoint S{0.1, -0.2, 0.05};
  const VX_3dPoint E{0.3, 0.1, -0.1};
  VX_COIL_Block block(40.0, S, E, {0, 0, 0.001}, {0.0006, 0.0004, 0});
  block.SetSettings(coil);
  block.Setup();
  const FGENERAL_CURRENT_ELEMENT segment(S, E, 40.0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 10; ++i) {
    VX_3dPoint p{u(rng), u(rng), u(rng)};
    p = (3.0 / norm(p)) * p;
    const VX_3dVector A = segment.VectorPotentialAt(p);
    const VX_3dVector B = segment.FluxDensityAt(p);
    EXPECT_LT(distance(block.VectorPotentialAt(p), A), 1e-10 * norm(A));
    EXPECT_LT(distance(block.FluxDensityAt(p), B), 1e-10 * norm(B));
  }
  // On the axis line beyond the end the ratio of distances gives the segment's A.
  const VX_3dPoint onAxis = E + 3.0 * (E - S);
  EXPECT_LT(distance(block.VectorPotentialAt(onAxis), segment.VectorPotentialAt(onAxis)),
            1e-10 * norm(segment.VectorPotentialAt(onAxis)));

  // At 100 half widths the two formulas agree to 1e-3.
  const VX_3dPoint p = 0.5 * (S + E) + VX_3dVector{0.0, 0.0, 0.1};
  coil.lineApproxLimit = 1e9;
  VX_COIL_Block nearForm(40.0, S, E, {0, 0, 0.001}, {0.0006, 0.0004, 0});
  nearForm.SetSettings(coil);
  nearForm.Setup();
  coil.lineApproxLimit = 1.0;
  VX_COIL_Block farForm(40.0, S, E, {0, 0, 0.001}, {0.0006, 0.0004, 0});
  farForm.SetSettings(coil);
  farForm.Setup();
  EXPECT_LT(distance(nearForm.FluxDensityAt(p), farForm.FluxDensityAt(p)),
            1e-3 * norm(farForm.FluxDensityAt(p)));
  EXPECT_LT(distance(nearForm.VectorPotentialAt(p), farForm.VectorPotentialAt(p)),
            1e-3 * norm(farForm.VectorPotentialAt(p)));

  // A 10 m bar of 1 cm square section: |B| = 2e-7 I / rho at 5 cm from its middle.
  coil = {};
  VX_COIL_Block longBar(1000.0, {0, 0, -5}, {0, 0, 5}, {0.005, 0, 0}, {0, 0.005, 0});
  longBar.SetSettings(coil);
  longBar.Setup();
  EXPECT_NEAR(norm(longBar.FluxDensityAt({0.05, 0, 0.1})), 2e-7 * 1000.0 / 0.05, 1e-3 * 4e-3);
}

class BlockCards : public vxtest::CardFileTest {
 protected:
  // The coil settings the COIL block writes and its elements read.
  VX_CoilSettings settings;
};

TEST_F(BlockCards, CardsResistanceDisplayAndTheMinusForm) {
  const struct {
    const char* cards;
    const char* message;
  } bad[] = {
      {"GCE 1\n0 0 0 0 0 0\n0.1 0 0 0 0.1 0\n", "Error in card No.2 in file input"},
      {"GCE 1\n0 0 0 0 0 1\n0 0 0 0 0.1 0\n", "Error in card No.3 in file input"},
      {"GCE 1\n0 0 0 0 0 1\n0.1 0 0 0 0 0\n", "Error in card No.3 in file input"},
      {"GCE 1\n0 0 0 0 0 1\n0 0 0.1 0 0.1 0\n", "Error in card No.3 in file input"},
      // W2 in the plane of W1 and the axis: no section.
      {"GCE 1\n0 0 0 0 0 1\n0.1 0 0 -0.2 0 0.5\n", "allowed a width vector W2 that does not lie"},
      {"GCE 1\n0 0 0 0 0 1\n", "input is insufficient"},
  };
  for (const auto& c : bad) {
    VX_TextFile* file = Open(c.cards);
    read_card_line(CARD_INPUT.line, card_line_length, file->Stream());
    ++file->cardCount;
    VX_COIL_Block block;
    EXPECT_STOP(block.Read(file), 1, c.message);
  }
  // Read through a COIL block: the titles, and GCE- adds nothing at points.
  VX_FieldSources sources;
  SourceAnalysis read;
  read.coil = &settings;
  sources.Read(Open("SOURCE\nCOIL 1 0 2 0 0\nCONDUCTIVITY 5.8e7\n"
                    "GCE 500\n0 0 0 2 0 0\n0 0.02 0.01 0 0 0.01\n"
                    "GCE- 500\n0 0 0 2 0 0\n0 0.02 0 0 0 0.01\n3 2 2 0\nEND\nEND\n"),
               read);
  EXPECT_NE(
      Check().find("*GCE    * VARIABLE::CURRENT(A)*\nGCE 500\n"
                   "*            XS(m)  *   YS(m)  *  ZS(m)  *  XE(m)  *  YE(m)  *  ZE(m)  * "
                   "\n0 0 0 2 0 0\n"
                   "*            W1X(m) *   W1Y(m) *  W1Z(m) *  W2X(m) *  W2Y(m) *  W2Z(m) *\n"
                   "0 0.02 0.01 0 0 0.01\n"),
      std::string::npos);
  const VX_COIL& coil = *static_cast<VX_COIL*>(sources.Source(0));
  const VX_COIL_Block& plain = *static_cast<VX_COIL_Block*>(coil.Element(0));
  const VX_COIL_Block& minus = *static_cast<VX_COIL_Block*>(coil.Element(1));
  const VX_3dPoint p{1.0, 0.3, -0.2};
  EXPECT_LT(distance(coil.FluxDensityAt(p), plain.FluxDensityAt(p)),
            1e-15 * norm(plain.FluxDensityAt(p)));
  EXPECT_FALSE(minus.Contributes());
  EXPECT_EQ(minus.NumDivisions(), 3);
  // W1 = (0, 2, 1) cm and W2 = (0, 0, 1) cm span a parallelogram of 4 |W1 x W2| = 8 cm^2
  // (not 4 |W1| |W2| = 8.94 cm^2).
  EXPECT_NEAR(plain.Resistance(), 2.0 * 500.0 * 500.0 / (8e-4 * 5.8e7), 1e-12);
  EXPECT_EQ(VX_COIL_Block(1.0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}).Resistance(), 0.0);
  EXPECT_DOUBLE_EQ(plain.Length(), 2.0);
  CoilVisualMesh mesh;
  minus.VisualMesh(&mesh);
  EXPECT_EQ(mesh.kind, 0);
  EXPECT_EQ(mesh.points.size(), 16u);
  ASSERT_EQ(mesh.cells.size(), 3u);
  EXPECT_EQ(mesh.cells[2][7], 15);
  EXPECT_NEAR(distance(mesh.points[15], {2.0, -0.02, 0.01}), 0.0, 1e-15);
  int nodes = 0, cells = 0;
  minus.VisualMeshSize(&nodes, &cells);
  EXPECT_EQ(nodes, 16);
  EXPECT_EQ(cells, 3);
  plain.VisualMeshSize(&nodes, &cells);
  EXPECT_EQ(nodes, 24);
  EXPECT_EQ(cells, 4);
}

// The line integral of B counter-clockwise around the square of half side a centred on
// (cx, cy) in the plane z = 0, by the 8-point rule on 16 panels per side.
double circulation(const VX_COIL_Block& bar, double cx, double cy, double a) {
  std::vector<double> x, w;
  composite_rule(-a, a, 16, &x, &w);
  double sum = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    sum += w[i] * bar.FluxDensityAt({cx + x[i], cy - a, 0.0}).x;
    sum += w[i] * bar.FluxDensityAt({cx + a, cy + x[i], 0.0}).y;
    sum -= w[i] * bar.FluxDensityAt({cx + x[i], cy + a, 0.0}).x;
    sum -= w[i] * bar.FluxDensityAt({cx - a, cy + x[i], 0.0}).y;
  }
  return sum;
}

TEST_F(BlockTest, ASkewedSectionCarriesTheCurrentOverItsParallelogramArea) {
  // Bars 40 m long along z (their ends change the circulations below by 1e-6) with
  // sections of 4 |W1 x W2| = 2 cm^2: W2 square to W1, and W2 leaning at 30 and 60
  // degrees with the same area; sigma 5.8e7 S/m, 300 ampere-turns.
  const double I = 300.0, sigma = 5.8e7, mu0 = 4e-7 * 3.14159265358979;
  const double h1 = 0.01, h2 = 0.005, area = 4.0 * h1 * h2;
  for (const double lean : {0.0, 30.0, 60.0}) {
    const double t = lean * 3.14159265358979 / 180.0;
    VX_COIL_Block bar(I, {0, 0, -20}, {0, 0, 20}, {h1, 0, 0}, {h2 * std::tan(t), h2, 0.0});
    bar.SetSettings(coil);
    bar.SetConductivity(sigma);
    bar.Setup();
    EXPECT_NEAR(bar.Resistance(), 40.0 * I * I / (sigma * area), 1e-12 * bar.Resistance()) << lean;
    // Ampere's law in the middle of the long bar: mu0 J a^2 around a square inside the
    // conductor, mu0 I around the whole bar.
    const double a = 0.002;
    EXPECT_NEAR(circulation(bar, 0.003, -0.001, a), mu0 * I / area * 4.0 * a * a,
                1e-5 * mu0 * I / area * 4.0 * a * a)
        << lean;
    EXPECT_NEAR(circulation(bar, 0.0, 0.0, 0.03), mu0 * I, 1e-5 * mu0 * I) << lean;
  }
}

// The integral of 1/R over the square [-a, a]^2 (plane coordinates relative to the point)
// at height z, by a 2-d composite rule.
double square_integral(double cx, double cy, double a, double z) {
  std::vector<double> x, w;
  composite_rule(-a, a, 64, &x, &w);
  double sum = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    for (size_t j = 0; j < x.size(); ++j) {
      const double dx = cx + x[i];
      const double dy = cy + x[j];
      sum += w[i] * w[j] / std::sqrt(dx * dx + dy * dy + z * z);
    }
  }
  return sum;
}

TEST_F(BlockTest, PolygonEdgeTermsSumToTheIntegralOverASquare) {
  const double a = 0.5;
  // Square centres relative to the field point and heights: above, beside, in the plane.
  const double cases[][3] = {{0.1, -0.2, 0.7}, {2.0, 0.5, 0.3}, {1.5, -1.2, 0.0}, {0.0, 0.0, -0.4}};
  for (const auto& c : cases) {
    const double corners[4][2] = {
        {c[0] - a, c[1] - a}, {c[0] + a, c[1] - a}, {c[0] + a, c[1] + a}, {c[0] - a, c[1] + a}};
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += polygon_edge_term(corners[k], corners[(k + 1) % 4], c[2]);
    EXPECT_NEAR(sum, square_integral(c[0], c[1], a, c[2]), 1e-9) << c[0] << " " << c[1];
  }
  const double P[2] = {0.3, 0.4};
  EXPECT_STOP(polygon_edge_term(P, P, 1.0), 1, "Edge of element is ZERO");
}

TEST_F(BlockTest, DivisionForcesAreIdBTimesTheCurrentAlongEachQuarter) {
  const double I = 120.0, amplitude = 2.0, L = 0.5;
  // Uniform B0 across a bar along d: each quarter carries amplitude I (L/4) d x B0, with
  // the Gauss rule and with the adaptive rule along the divisions.
  const vxtest::FunctionForceField uniform([](const VX_3dPoint&) {
    return VX_3dVector{0.1, -0.2, 0.3};
  });
  const VX_3dVector d{0.6, 0.8, 0.0};
  const VX_3dPoint S{0.1, 0.2, -0.3};
  for (const int intZ : {2, 0}) {
    VX_COIL_Block block(I, S, S + L * d, 0.01 * VX_3dVector{-0.8, 0.6, 0.0},
                        VX_3dVector{0.0, 0.0, 0.02});
    block.SetSettings(coil);
    block.Setup();
    block.SetIntegration({4, 2, 3, intZ});
    std::vector<double> forces(12, 0.0);
    coil_force_evaluations = 0;
    EXPECT_EQ(block.ForceIntegral(amplitude, uniform, forces.data()), forces.data() + 12);
    if (intZ != 0) {
      EXPECT_EQ(coil_force_evaluations, 4 * 2 * 3 * 2);
    }
    const VX_3dVector B0{0.1, -0.2, 0.3};
    VX_3dVector expected;
    vector_cross(&d, &B0, &expected);
    expected = (amplitude * I * 0.25 * L) * expected;
    for (int k = 0; k < 4; ++k) {
      const VX_3dVector F{forces[3 * k], forces[3 * k + 1], forces[3 * k + 2]};
      EXPECT_LT(distance(F, expected), 1e-12 * norm(expected)) << intZ << " " << k;
    }
  }
  // B_z = g x along a bar on the x axis: the quarters see the mean field of their own
  // stretch, so each division must integrate where it lies.
  const vxtest::FunctionForceField growing([](const VX_3dPoint& p) {
    return VX_3dVector{0.0, 0.0, 3.0 * p.x};
  });
  VX_COIL_Block bar(I, {0, 0, 0}, {L, 0, 0}, {0, 0.01, 0}, {0, 0, 0.01});
  bar.SetSettings(coil);
  bar.Setup();
  bar.SetIntegration({4, 1, 1, 2});
  std::vector<double> forces(12, 1.0);
  bar.ForceIntegral(1.0, growing, forces.data());
  for (int k = 0; k < 4; ++k) {
    const double a = k * L / 4, b = (k + 1) * L / 4;
    EXPECT_NEAR(forces[3 * k + 1], 1.0 - I * 3.0 * 0.5 * (b * b - a * a), 1e-12) << k;
    EXPECT_EQ(forces[3 * k], 1.0);
  }
}

}  // namespace
