#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AcModel.h"
#include "ImpedanceColumn.h"
#include "ModelRun.h"
#include "TransientModel.h"
#include "analysis/magnetocurrento/VX_SurfaceImpedanceChecks.h"
#include "prop/VX_NonlinearImpedanceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using Complex = std::complex<double>;
using vxtest::ComplexElementField;
using vxtest::ImpedanceColumn;
using vxtest::RunDirectory;

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4.0e-7 * pi;

Complex run_column(const ImpedanceColumn& column) {
  RunDirectory dir;
  dir.Write("pre_geom", column.Mesh());
  std::vector<ComplexElementField> fields;
  vxtest::run_model(dir.Dir(), column.Input(), nullptr, [&](VX_Analysis& analysis) {
    vxtest::write_complex_fields(dir.File("fields"), vxtest::stored_ac_fields(analysis));
  });
  return column.GapField(vxtest::read_complex_fields(dir.File("fields")));
}

// The plate as a TYPE 1 surface on its face gives the gap field of the meshed plate
// (h = delta / 4 in its skin) within 3 %, and both that of the one-dimensional skin.
TEST(SurfaceImpedanceRuns, AnImpedanceFaceStandsForTheMeshedPlate) {
  ImpedanceColumn column;
  const Complex exact = column.Exact();
  const Complex meshed = run_column(column);
  column.impedance = true;
  const Complex surface = run_column(column);
  EXPECT_LT(std::abs(surface - meshed), 0.03 * std::abs(meshed)) << surface << " " << meshed;
  EXPECT_LT(std::abs(surface - exact), 0.01 * std::abs(exact)) << surface << " " << exact;
  EXPECT_LT(std::abs(meshed - exact), 0.03 * std::abs(exact)) << meshed << " " << exact;
  // The skin is felt: a perfect conductor would give -m / L.
  EXPECT_GT(std::abs(surface - Complex(-column.m / column.L)), 0.1 * std::abs(exact));
}

// The first element line's values of each Noryx EVAL block of a result file, by id.
std::vector<std::pair<int, std::vector<double>>> element_lines(const std::string& text) {
  std::vector<std::pair<int, std::vector<double>>> lines;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("STEP", 0) == 0 || line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
      inside = line.rfind("EVAL", 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    if (!inside || !(fields >> id)) continue;
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    lines.emplace_back(id, values);
  }
  return lines;
}

// SCUR of the impedance face at phase 0 against the skin current of the meshed plate
// (its CURR current density integrated through the plate) within 3 %; the meshed
// plate's material table has no surface impedance, so it writes no SCUR.
TEST(SurfaceImpedanceRuns, TheSurfaceCurrentIsTheSkinCurrentOfTheMeshedPlate) {
  ImpedanceColumn column;
  column.postProcessing = true;
  const auto run = [&](RunDirectory& dir) {
    dir.Write("pre_geom", column.Mesh());
    const std::string input =
        vxtest::replaced(column.Input(), "1 0 1 0 0 0 0 0 0 0 0 0\n", "1 1 1 0 0 0 0 0 0 0 0 0\n");
    vxtest::run_model(dir.Dir(), input, nullptr, nullptr);
  };
  RunDirectory meshedDir, surfaceDir;
  run(meshedDir);
  EXPECT_FALSE(meshedDir.Exists("surface_current"));
  double skin = 0.0;
  const double h = column.plateThickness / column.plateCells;
  for (const auto& line : element_lines(meshedDir.Read("current"))) {
    if (line.first > column.airCells) skin += line.second[2] * h;
  }
  column.impedance = true;
  run(surfaceDir);
  const auto faces = element_lines(surfaceDir.Read("surface_current"));
  ASSERT_EQ(faces.size(), 1u) << surfaceDir.Read("surface_current");
  ASSERT_EQ(faces[0].second.size(), 4u);
  EXPECT_GT(std::fabs(skin), 0.0);
  EXPECT_NEAR(faces[0].second[3], std::fabs(skin), 0.03 * std::fabs(skin));
  EXPECT_NE(surfaceDir.Read("surface_current").find("STRE"), std::string::npos);
}

// The rows of one material id in the Joule-heat tables of "output", in step order.
std::vector<double> heat_rows(const std::string& output, int id) {
  std::vector<double> rows;
  char head[32];
  std::snprintf(head, sizeof head, "\n         %4d      ", id);
  const std::string table = "*** Total Joule heatin loss in regions";
  for (size_t at = output.find(table); at != std::string::npos; at = output.find(table, at + 1)) {
    const size_t row = output.find(head, at);
    const size_t end = output.find("        Total", at);
    if (row != std::string::npos && row < end) {
      rows.push_back(std::stod(output.substr(row + std::strlen(head), 12)));
    }
  }
  return rows;
}

// An AC sweep of the column over the phases 0 and 90 degrees with CURR, SCUR and the
// Joule-heat table: the first SCUR element line of each sample and the heat rows of the
// plate (material 3) and of the surface material 5.
struct ColumnSweep {
  std::vector<std::vector<double>> surfaceCurrent;
  std::vector<double> plateHeat, faceHeat;
  Complex gapField;
};

ColumnSweep sweep_column(ImpedanceColumn column) {
  column.postProcessing = true;
  column.phases[0] = 0.0, column.phases[1] = 90.0, column.phases[2] = 90.0;
  column.current = true;
  column.printHeat = 1;
  RunDirectory dir;
  dir.Write("pre_geom", column.Mesh());
  vxtest::run_model(dir.Dir(), column.Input(), nullptr, [&](VX_Analysis& analysis) {
    vxtest::write_complex_fields(dir.File("fields"), vxtest::stored_ac_fields(analysis));
  });
  ColumnSweep sweep;
  if (dir.Exists("surface_current")) {
    for (const auto& line : element_lines(dir.Read("surface_current"))) {
      sweep.surfaceCurrent.push_back(line.second);
    }
  }
  const std::string output = dir.Read("output");
  sweep.plateHeat = heat_rows(output, 3);
  sweep.faceHeat = heat_rows(output, 5);
  sweep.gapField = column.GapField(vxtest::read_complex_fields(dir.File("fields")));
  return sweep;
}

// The half-space below the face x = 0 of the column: with the tangential field phasor
// H0 (along y) at its surface, the skin current K = n x H = -H0 along z (dH_y/dx = J_z
// from H0 down to 0), whose value at the phase phi is Re(-H0 e^(j phi)), and the Joule
// heat per area at that instant, sigma integral of E^2 over the depth for
// E = Z H0 e^(-(1 + j) x / delta) e^(j phi), Z = (1 + j) / (sigma delta):
// (|H0|^2 + Re((1 + j) H0^2 e^(2 j phi)) / 2) / (2 sigma delta), whose mean over the
// phases 0 and 90 degrees is the time average |H0|^2 / (2 sigma delta).
struct HalfSpace {
  Complex H0;
  double sigma, delta;
  double Current(double phi) const { return (-H0 * std::polar(1.0, phi)).real(); }
  double HeatPerArea(double phi) const {
    const Complex oscillating = Complex(1.0, 1.0) * H0 * H0 * std::polar(1.0, 2.0 * phi);
    return (std::norm(H0) + 0.5 * oscillating.real()) / (2.0 * sigma * delta);
  }
};

// A TYPE 1 face in an AC run: SCUR at 0 and 90 degrees is the half-space's skin current
// at that phase within 2 % of |H0|, and the face's row of the Joule-heat table is the
// half-space's heat at each sample within 3 %, with the mean of the two samples its time
// average |H0|^2 / (2 sigma delta) per area; the meshed plate heats alike at each phase.
TEST(SurfaceImpedanceRuns, AnAcImpedanceFaceCarriesTheSkinCurrentAndHeatOfEachPhase) {
  ImpedanceColumn column;
  const HalfSpace half{column.Exact() / mu0, column.sigma, column.Delta()};
  const double area = column.s * column.s;
  const double phases[2] = {0.0, 0.5 * pi};
  const ColumnSweep meshed = sweep_column(column);
  column.impedance = true;
  const ColumnSweep face = sweep_column(column);
  ASSERT_EQ(face.surfaceCurrent.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::vector<double>& K = face.surfaceCurrent[static_cast<size_t>(k)];
    ASSERT_EQ(K.size(), 4u);
    const double expected = half.Current(phases[k]);
    EXPECT_NEAR(K[2], expected, 0.02 * std::abs(half.H0));
    EXPECT_NEAR(K[3], std::fabs(expected), 0.02 * std::abs(half.H0));
    EXPECT_NEAR(K[0], 0.0, 1e-6 * std::abs(half.H0));
    EXPECT_NEAR(K[1], 0.0, 1e-6 * std::abs(half.H0));
  }
  ASSERT_EQ(face.faceHeat.size(), 2u);
  ASSERT_EQ(meshed.plateHeat.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const double heat = area * half.HeatPerArea(phases[k]);
    EXPECT_NEAR(face.faceHeat[static_cast<size_t>(k)], heat, 0.03 * heat);
    EXPECT_NEAR(meshed.plateHeat[static_cast<size_t>(k)], heat, 0.03 * heat);
  }
  const double average = area * std::norm(half.H0) / (2.0 * half.sigma * half.delta);
  EXPECT_NEAR(0.5 * (face.faceHeat[0] + face.faceHeat[1]), average, 0.02 * average);
}

// A TYPE 11 face in an AC run: its layer matrices in M and C make the AC step matrix
// hold the skin, so the gap field is the half-space's within 1 %, as with TYPE 1, and
// at each sample the skin carries the half-space's current (within 2 % of |H0|) and
// heats as it (within 3 %). The skin current, an integral over the depth, needs more
// depth functions than the surface value: at ORDER 4 the one-dimensional layer model
// itself misses it by 2.6 %, at ORDER 8 by 0.2 %.
TEST(SurfaceImpedanceRuns, ALayeredFaceStandsForTheHalfSpaceInAnAcRun) {
  ImpedanceColumn column;
  column.impedance = true;
  column.layeredOrder = 8;
  const Complex exact = column.Exact();
  const HalfSpace half{exact / mu0, column.sigma, column.Delta()};
  const ColumnSweep layered = sweep_column(column);
  EXPECT_LT(std::abs(layered.gapField - exact), 0.01 * std::abs(exact))
      << layered.gapField << " " << exact;
  ASSERT_EQ(layered.faceHeat.size(), 2u);
  ASSERT_EQ(layered.surfaceCurrent.size(), 2u);
  const double phases[2] = {0.0, 0.5 * pi};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::vector<double>& K = layered.surfaceCurrent[static_cast<size_t>(k)];
    ASSERT_EQ(K.size(), 4u);
    EXPECT_NEAR(K[2], half.Current(phases[k]), 0.02 * std::abs(half.H0));
    const double heat = column.s * column.s * half.HeatPerArea(phases[k]);
    EXPECT_NEAR(layered.faceHeat[static_cast<size_t>(k)], heat, 0.03 * heat);
  }
}

// The phasor (sin and cos amplitudes as real and imaginary part) of the gap field over
// the last period of a transient run, by a least-squares fit of a + b t + c sin + d cos,
// which leaves out the slow decay of the switch-on in the deep plate.
Complex transient_gap_phasor(const ImpedanceColumn& column, int order, int steps) {
  RunDirectory dir;
  dir.Write("pre_geom", column.Mesh());
  vxtest::run_model(
      dir.Dir(), column.TransientInput(order, steps), [] { return new vxtest::TransientCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_step_fields(dir.File("fields"),
                                  dynamic_cast<vxtest::TransientCapture&>(analysis).steps);
      });
  const std::vector<vxtest::StepFields> stored = vxtest::read_step_fields(dir.File("fields"));
  const double w = 2 * pi * column.frequency;
  const double period = 1.0 / column.frequency;
  double A[4][4] = {};
  double r[4] = {};
  const double last = stored.back().time;
  for (const vxtest::StepFields& step : stored) {
    if (step.time < last - period + 1e-12) continue;
    double B = 0.0;
    for (const vxtest::ElementField& f : step.fields) {
      if (std::fabs(f.center.x + 0.5 * column.L / column.airCells) < 1e-9) B = f.B[1];
    }
    const double t = step.time - last;
    const double basis[4] = {1.0, t / period, std::sin(w * step.time), std::cos(w * step.time)};
    for (int i = 0; i < 4; ++i) {
      r[i] += basis[i] * B;
      for (int j = 0; j < 4; ++j) A[i][j] += basis[i] * basis[j];
    }
  }
  // Gaussian elimination of the 4 x 4 normal equations.
  for (int k = 0; k < 4; ++k) {
    for (int i = k + 1; i < 4; ++i) {
      const double f = A[i][k] / A[k][k];
      for (int j = k; j < 4; ++j) A[i][j] -= f * A[k][j];
      r[i] -= f * r[k];
    }
  }
  double x[4];
  for (int i = 3; i >= 0; --i) {
    double sum = r[i];
    for (int j = i + 1; j < 4; ++j) sum -= A[i][j] * x[j];
    x[i] = sum / A[i][i];
  }
  return {x[2], x[3]};
}

// The plate as a TYPE 11 surface of ORDER 3 in a transient run driven by a sinusoidal
// magnetisation: in the sinusoidal steady state the gap field is the meshed plate's
// within 3 %, and the skin's phase shift is there (a perfect conductor would give a
// field in phase with the source).
TEST(SurfaceImpedanceRuns, ALayeredFaceStandsForTheMeshedPlateInATransientRun) {
  ImpedanceColumn column;
  const int steps = 160;
  const Complex meshed = transient_gap_phasor(column, 3, steps);
  column.impedance = true;
  const Complex layered = transient_gap_phasor(column, 3, steps);
  EXPECT_LT(std::abs(layered - meshed), 0.03 * std::abs(meshed)) << layered << " " << meshed;
  EXPECT_GT(std::fabs(meshed.imag()), 0.05 * std::abs(meshed));
}

// The impedance materials an eddy-current analysis cannot take stop the run after its
// input, naming their SMAT_ID; a linear impedance in a transient run is only named in a
// warning (the whole-program test counts its lines), and a layered one serves AC and
// transient runs alike.
TEST(SurfaceImpedanceChecks, UnusableImpedancesAreRefusedNamingTheirMaterial) {
  struct Case {
    const char* name;
    VX_FaceProperty* (*make)();
    bool ac;
    const char* message;  // empty: the run goes on
  };
  const Case cases[] = {
      {"nonlinear",
       [] {
         return static_cast<VX_FaceProperty*>(new VX_NonlinearImpedanceProperty(1e6, 1e-3, 3));
       },
       false, "SMAT_ID 9 is a nonlinear surface impedance \\(IMP_TYPE 3\\)"},
      {"layered in AC",
       [] {
         return static_cast<VX_FaceProperty*>(
             new VX_PolinomialImpedanceProperty(1e6, 1e-6, 300.0, 2));
       },
       true, ""},
      {"layered in a transient run",
       [] {
         return static_cast<VX_FaceProperty*>(
             new VX_PolinomialImpedanceProperty(1e6, 1e-6, 300.0, 2));
       },
       false, ""},
      {"linear in AC",
       [] { return static_cast<VX_FaceProperty*>(new VX_LinearImpedanceProperty(1e6, 1e-6)); },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VX_PropertiesSet properties{MaterialAnalysis()};
    properties.faces = std::make_unique<VX_FaceProperties>();
    VX_FaceProperty* face = c.make();
    face->id = 9;
    properties.faces->Append(face);
    if (*c.message) {
      EXPECT_STOP(check_surface_impedances(&properties, c.ac), 1, c.message);
    } else {
      check_surface_impedances(&properties, c.ac);
    }
  }
}

}  // namespace
