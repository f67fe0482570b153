#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "support/TestSupport.h"

// A coil's inductance and flux linkage from whole runs: a RECT coil of 100 ampere-turns
// at amplitude 1 (centre line 36 x 36 mm with 8 mm corner radii, section 8 x 30 mm) in
// reduced-potential air, alone, round an open iron rod and round a closed iron frame
// (mu_r 1000), meshed into graded hexahedra in a box of 300 mm, the air Bn = 0 on it. With CALC_IND
// 1 the run prints the coil's flux linkage (the Sources table's Flux column) and that over its
// current (the table of the coil inductances in the solved field); for a linear model
// both must be 2W/I^2 of the field energy, which the energy table sums over every region,
// the coil's own field included in the reduced air.
namespace {

using vxtest::box_mesh;
using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

const double mu0 = 4e-7 * M_PI;

enum class Iron { none, rod, frame };

// The material (1 iron, 2 air) at a cell centre (mm) of the model.
int material(Iron iron, double x, double y, double z) {
  const bool inLimbs =
      std::fabs(y) < 10 && std::fabs(z) < 60 && (std::fabs(x) < 10 || (x > 50 && x < 70));
  const bool inYokes =
      std::fabs(y) < 10 && x > -10 && x < 70 && std::fabs(z) > 40 && std::fabs(z) < 60;
  switch (iron) {
    case Iron::rod:
      return std::fabs(x) < 10 && std::fabs(y) < 10 && std::fabs(z) < 40 ? 1 : 2;
    case Iron::frame:
      return inLimbs || inYokes ? 1 : 2;
    case Iron::none:
      break;
  }
  return 2;
}

// The mesh lines (mm) of the three axes, on the iron's and the conductor's faces.
std::vector<double> lines(const std::vector<double>& mm, double scale) {
  std::vector<double> m;
  for (double v : mm) m.push_back(v * 1e-3 * scale);
  return m;
}

// p turned by 20 degrees about x, then by 30 degrees about z: the turn of a turned model.
std::array<double, 3> turned(const double* p) {
  const double ca = std::cos(M_PI / 6), sa = std::sin(M_PI / 6);
  const double cb = std::cos(M_PI / 9), sb = std::sin(M_PI / 9);
  const double y = cb * p[1] - sb * p[2], z = sb * p[1] + cb * p[2];
  return {ca * p[0] - sa * y, sa * p[0] + ca * y, z};
}

// The lines of a full axis that lie on its positive side (0 included): the planes of a
// quarter model.
std::vector<double> positive(const std::vector<double>& full) {
  std::vector<double> part;
  for (double v : full) {
    if (v >= 0.0) part.push_back(v);
  }
  return part;
}

// The part of the model a run meshes: all of it, the half x >= 0 or the quarter x >= 0,
// y >= 0.
enum class Part { whole, half, quarter };

// The model's mesh, its lengths scaled by `scale` and, with turn, turned; of the part.
std::string model_mesh(Iron iron, double scale, bool turn, Part part = Part::whole) {
  const std::vector<double> x = lines({-150, -100, -70, -50, -40, -30, -22, -18, -14, -10, -5, 0, 5,
                                       10,   14,   18,  22,  30,  40,  50,  60,  70,  100, 150},
                                      scale);
  const std::vector<double> y = lines({-150, -100, -70, -50, -30, -22, -18, -14, -10, -5, 0,
                                       5,    10,   14,  18,  22,  30,  50,  70,  100, 150},
                                      scale);
  const std::vector<double> z = lines({-150, -100, -70, -60, -50, -40, -30, -20, -15, -10, -5, 0,
                                       5,    10,   15,  20,  30,  40,  50,  60,  70,  100, 150},
                                      scale);
  const double toMm = 1e3 / scale;
  const std::string mesh =
      box_mesh(part != Part::whole ? positive(x) : x, part == Part::quarter ? positive(y) : y, z,
               [&](double px, double py, double pz) {
                 return material(iron, px * toMm, py * toMm, pz * toMm);
               });
  if (!turn) return mesh;
  // The node block's coordinates turned, the rest as written.
  std::istringstream in(mesh);
  std::ostringstream out;
  out.precision(17);
  std::string line;
  bool nodes = false;
  while (std::getline(in, line)) {
    if (line == "GRID") {
      nodes = true;
    } else if (nodes && line.find("-1") != std::string::npos && line.find(' ') == 0) {
      nodes = false;
    } else if (nodes) {
      int id = 0;
      double p[3];
      std::sscanf(line.c_str(), "%d %lf %lf %lf", &id, &p[0], &p[1], &p[2]);
      const std::array<double, 3> q = turned(p);
      out << id << ' ' << q[0] << ' ' << q[1] << ' ' << q[2] << '\n';
      continue;
    }
    out << line << '\n';
  }
  return out.str();
}

struct Model {
  Iron iron = Iron::none;
  int processes = 1;
  bool circuit = false;  // the coil the series of a current-driven supply
  double scale = 1.0;
  bool turned = false;
  int calcInd = 1;
  const char* coil = nullptr;  // the COIL block (null: the RECT coil)
  int extendTotal = 0;         // EXTEND_TOTAL of the material block
  Part part = Part::whole;     // the part of the mesh the run holds
};

// The bundled example's cards on the model's mesh file: static, linear, B at every
// Gauss point, the energy table, air (material 2) a reduced-potential region with
// regularisation, iron (material 1) of mu_r 1000, and the coil instead of the magnet.
std::string model_input(const Model& m) {
  std::string input = vxtest::example();
  const std::string n = std::to_string(m.processes);
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n",
               "\n2 0 " + n + " 0 " + (m.processes > 1 ? "1" : "0") + " 0 0 0 0\n");
  input.erase(input.find("* ELEMENT_TYPE"),
              input.find("* NO_MAT_IDS") - input.find("* ELEMENT_TYPE"));
  replace_once(input, "1.0e-8 1.03 1.5 100 2", "1.0e-10 1.2 1.5 2000 2");
  replace_once(input, "MAT_POINTS *\n2 3 0\n", "MAT_POINTS *\n2 3 1\n");
  replace_once(input, "\n1 1 0 0 0 0 1\n",
               "\n1 1 0 0 " + std::to_string(m.calcInd) + " 0 " + n + "\n");
  replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
  replace_once(input, "1 0 1 0 0 0 0 0 0 0 0 0\n", "1 0 0 0 0 0 0 0 0 0 0 0\n");
  replace_once(input, "1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n",
               "1 0 0 0.0 1000.0 1.0 0 0\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "NO_SMAT_IDS\n2 0 0\n",
               "NO_SMAT_IDS\n2 " + std::to_string(m.extendTotal) + " 0\n");
  const double s = m.scale;
  char rect[200];
  std::snprintf(rect, sizeof rect, "RECT 100 1\n0 0 0 %.17g %.17g %.17g %.17g %.17g\nEND\n",
                0.010 * s, 0.010 * s, 0.008 * s, 0.008 * s, 0.030 * s);
  std::string coil = m.coil ? std::string(m.coil)
                            : std::string("COIL 5 ") + (m.circuit ? "0" : "1") + " 1 0 0 1\n" +
                                  (m.turned ? "COORDID 1\n" : "") + rect;
  if (m.circuit) coil += "CIRCUIT\n1 1 0 2 2 1\n5\n1 0 1 0.0\nEND\n";
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n", coil);
  if (m.turned) {
    const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    const std::array<double, 3> ex = turned(x), ez = turned(z);
    std::ostringstream system;
    system.precision(17);
    system << "COORDINATE 1\n1 1 0 0 0 0 0 0\n"
           << ex[0] << ' ' << ex[1] << ' ' << ex[2] << '\n'
           << ez[0] << ' ' << ez[1] << ' ' << ez[2] << '\n';
    replace_once(input, "COORDINATE 0\n", system.str());
  }
  return input;
}

struct Printed {
  double amplitude = 0, voltage = 0, flux = 0;  // the coil's last Sources line
  double inductance = 0;                        // flux over current in the solved field
  double jDotA = 0;                             // the inductance table's self line
  double energy = 0;                            // the energy table's total
  std::string output, check;
  int exitCode = 0;
  std::string stderrText;
};

// The number after the first `key` that follows the last `table` of text (NaN: none).
double value_after(const std::string& text, const std::string& table, const std::string& key) {
  const size_t at = text.rfind(table);
  if (at == std::string::npos) return NAN;
  const size_t line = text.find(key, at);
  return line == std::string::npos ? NAN : std::atof(text.c_str() + line + key.size());
}

// Runs the model; a run that is expected to stop (refused) leaves its "stderr" in the
// result and its exit code unchecked.
Printed run_model(const Model& m, bool refused = false) {
  RunDirectory dir;
  dir.Write("input", model_input(m));
  dir.Write("pre_geom", model_mesh(m.iron, m.scale, m.turned, m.part));
  if (m.processes > 1) dir.PrepareSiblings(m.processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), m.processes, {}, 300);
  Printed p;
  p.exitCode = result.exitCode;
  p.stderrText = dir.Read("stderr");
  if (!refused) {
    EXPECT_EQ(result.exitCode, 0) << result.err << p.stderrText;
  }
  p.output = dir.Read("output");
  p.check = dir.Read("check");
  const size_t sources = p.output.rfind("Amplitude(Current)    Voltage              Flux \n");
  const size_t line = p.output.find("\n           5 ", sources);
  if (sources != std::string::npos && line != std::string::npos) {
    std::sscanf(p.output.c_str() + line, "%*d %lf %lf %lf", &p.amplitude, &p.voltage, &p.flux);
  }
  p.inductance = value_after(p.output, "COIL inductances in the solved field", "\n           5 ");
  p.jDotA = value_after(p.output, "Inductance between COIL series", "Series No. 1 -- No. 1 :");
  p.energy = value_after(p.output, "*** Total magnetic energy in regions", "        Total ");
  return p;
}

// Every coil's inductance in the solved field, its flux linkage at 1 A and 2W/I^2 of the
// energy of every region agree within 1 %, and the same model on 2 processes (METIS)
// prints the same. Without iron the inductance is the coil's J . A inductance in free
// space; iron adds to it (the rod about 4 times, the closed frame about 70 times). A coil
// fed by a current-driven supply links the same flux as the coil driven by its time
// function.
TEST(CoilIronInductanceRun, InductanceAndFluxLinkageAreTwiceTheFieldEnergy) {
  const struct Case {
    const char* name;
    Model model;
    double minimumGain;  // the least ratio of the inductance to the J . A inductance
  } cases[] = {
      {"air coil", {Iron::none}, 1.0},
      {"iron rod", {Iron::rod}, 3.0},
      {"iron rod, 2 processes", {Iron::rod, 2}, 3.0},
      {"iron rod, coil in a circuit", {Iron::rod, 1, true}, 3.0},
      {"iron frame", {Iron::frame}, 50.0},
      {"iron frame, 2 processes", {Iron::frame, 2}, 50.0},
  };
  double oneProcess[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p = run_model(c.model);
    EXPECT_EQ(p.amplitude, 1.0);
    EXPECT_NEAR(p.flux, p.inductance, 1e-5 * p.inductance);
    const double energyInductance = 2.0 * p.energy;
    EXPECT_NEAR(p.inductance, energyInductance, 0.01 * energyInductance)
        << p.output.substr(p.output.rfind("***  Sources"));
    EXPECT_GE(p.inductance, c.minimumGain * p.jDotA * (1 - 1e-5)) << p.jDotA;
    double& reference = oneProcess[static_cast<int>(c.model.iron)];
    if (c.model.processes == 1 && !c.model.circuit) reference = p.inductance;
    EXPECT_NEAR(p.inductance, reference, 1e-5 * reference);
  }
  EXPECT_NEAR(oneProcess[0], 2.6584e-4, 1e-3 * 2.6584e-4);
}

// The iron rod model turned as a whole (mesh and coil, through the coil's coordinate
// system) keeps its inductance; scaled by 2 it doubles (an inductance is mu0 times a
// length).
TEST(CoilIronInductanceRun, ATurnedModelKeepsAndAScaledModelScalesTheInductance) {
  const double L = run_model({Iron::rod}).inductance;
  ASSERT_GT(L, 0.0);
  Model turned{Iron::rod};
  turned.turned = true;
  EXPECT_NEAR(run_model(turned).inductance, L, 1e-4 * L);
  Model scaled{Iron::rod};
  scaled.scale = 2.0;
  EXPECT_NEAR(run_model(scaled).inductance, 2.0 * L, 2e-4 * L);
}

// A thin circular loop of 100 turns in air, R = 40 mm, square section 4 mm (GMD 0.44705
// of the side): the J . A table, the Flux column and the inductance in the solved field
// give mu0 R N^2 (ln(8R / GMD) - 2).
TEST(CoilIronInductanceRun, AThinLoopInAirHasTheClosedFormInductance) {
  Model loop{Iron::none};
  loop.coil =
      "COIL 5 1 2 0 0 1\nLOOP 100 0.04 0 0.004 0.004\nLOOP- 100 0.04 0 0.004 0.004\n"
      "1 4 4 2\nEND\n";
  const Printed p = run_model(loop);
  const double expected = mu0 * 0.04 * 1e4 * (std::log(8 * 0.04 / (0.44705 * 0.004)) - 2.0);
  EXPECT_NEAR(p.jDotA, expected, 0.01 * expected);
  EXPECT_NEAR(p.flux, expected, 0.01 * expected);
  EXPECT_NEAR(p.inductance, expected, 0.01 * expected);
}

// The flux linkage of a coil driven by a ramp of its time function (amplitude 2t) in a
// transient run of non-conducting iron: Psi = L 2t at every step, and the Voltage column
// its rate 2L.
TEST(CoilIronInductanceRun, ACoilOnARampHasTheVoltageOfItsFluxLinkage) {
  const double L = run_model({Iron::rod}).inductance;
  std::string input = model_input({Iron::rod});
  replace_once(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  replace_once(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n3 0.0 1.0 1 0 0 0 0\n");
  replace_once(input, "\n1 1 1 3 0 1\n", "\n1 3 1 3 0 1\n");
  replace_once(input, "1.0 0 0 0 0 0 0\n", "0.0 2.0 0 0 0 0 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", model_mesh(Iron::rod, 1.0, false));
  const auto result = run_program(dir.Dir(), 1, {}, 300);
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string output = dir.Read("output");
  const std::string head = "Amplitude(Current)    Voltage              Flux \n";
  int step = 0;
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    ++step;
    double amplitude = 0, voltage = 0, flux = 0;
    std::sscanf(output.c_str() + at + head.size(), "%*d %lf %lf %lf", &amplitude, &voltage, &flux);
    EXPECT_NEAR(amplitude, 2.0 * step, 1e-12);
    EXPECT_NEAR(flux, 2.0 * step * L, 1e-4 * L * step);
    EXPECT_NEAR(voltage, 2.0 * L, 1e-4 * L);
  }
  EXPECT_EQ(step, 3);
}

// Where a coil's flux linkage cannot be formed the run says why: with CALC_IND 0 in
// "check" (the Sources line of the coil keeps its amplitude alone), and for a coil
// without a conductor integrated for J . A (a RECT with INGEGRAL 0) under its line of
// the inductance table.
TEST(CoilIronInductanceRun, AMissingFluxLinkageIsExplained) {
  Model noCalc{Iron::rod};
  noCalc.calcInd = 0;
  const Printed off = run_model(noCalc);
  EXPECT_NE(off.check.find("CALC_IND 0: the coils' own J . A inductances are not computed"),
            std::string::npos);
  EXPECT_NE(off.output.find("\n           5         1.00000e+00\n"), std::string::npos);
  EXPECT_EQ(off.output.find("COIL inductances in the solved field"), std::string::npos);
  Model bare{Iron::rod};
  bare.coil = "COIL 5 1 1 0 0 1\nRECT 100 0\n0 0 0 0.01 0.01 0.008 0.008 0.03\nEND\n";
  const Printed p = run_model(bare);
  EXPECT_NE(p.output.find("Series No. 1 -- No. 1 :     0.00000e+00 (H) ***\n      (COIL "
                          "SERIES_NO 5 has no conductor with an integration card"),
            std::string::npos)
      << p.output.substr(p.output.find("Inductance between"), 400);
}

// A loop of 100 turns round the rod, clear of the air elements that touch the rod (its
// inner radius 22 mm beyond their corners at 19.8 mm): integrated by the LOOP-, or in a
// quarter model by an ARC- of 0 to 90 degrees.
const char* const clear_loop =
    "COIL 5 1 2 0 0 1\nLOOP 100 0.026 0 0.008 0.03\nLOOP- 100 0.026 0 0.008 0.03\n"
    "8 3 3 2\nEND\n";
const char* const clear_quarter_arc =
    "COIL 5 1 2 0 0 1\nLOOP 100 0.026 0 0.008 0.03\nARC- 100\n0 0 0 0.026 0.03 0.008\n"
    "0 0 0 90\n2 3 3 2\nEND\n";

Model clear_loop_model() {
  Model m{Iron::rod};
  m.coil = clear_loop;
  return m;
}

// The whole model with the clear loop and EXTEND_TOTAL 0, run once for the tests below.
const Printed& clear_loop_reference() {
  static const Printed p = run_model(clear_loop_model());
  return p;
}

// EXTEND_TOTAL 1 moves the interface one element layer off the rod: a coil clear of that
// layer keeps its inductance (the mesh's error apart) and 2W/I^2 of the energy, on one
// process and two; the same coil with EXTEND_TOTAL 0 is the reference.
TEST(CoilIronInductanceRun, ExtendTotalKeepsTheInductanceOfACoilClearOfTheLayer) {
  const Model base = clear_loop_model();
  const Printed& reference = clear_loop_reference();
  ASSERT_GT(reference.inductance, 0.0);
  EXPECT_NEAR(reference.inductance, 2.0 * reference.energy, 0.01 * reference.inductance);
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    Model moved = base;
    moved.extendTotal = 1;
    moved.processes = processes;
    const Printed p = run_model(moved);
    EXPECT_NEAR(p.flux, p.inductance, 1e-5 * p.inductance);
    EXPECT_NEAR(p.inductance, 2.0 * p.energy, 0.01 * p.inductance);
    EXPECT_NEAR(p.inductance, reference.inductance, 0.01 * reference.inductance);
  }
}

// The RECT's rounded corners (conductor 4 to 12 mm from the corner centres at (+-10,
// +-10) mm) pass through the four columns of air elements of 4 x 4 mm along the rod's
// edges, which touch the rod; the coil is 30 mm high, six elements of 5 mm: 24 elements.
// With EXTEND_TOTAL 1 those elements are of the total potential, where a coil drives no
// field, so the run stops naming the coil and the 24 elements, on one process and two.
TEST(CoilIronInductanceRun, ACoilThroughTheLayerThatExtendTotalMovesStopsTheRun) {
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    Model m{Iron::rod};
    m.extendTotal = 1;
    m.processes = processes;
    const Printed p = run_model(m, true);
    EXPECT_EQ(p.exitCode, 1);
    EXPECT_NE(p.stderrText.find("COIL SERIES_NO 5: its conductor passes through 24 elements of "
                                "the reduced-potential region 1 that EXTEND_TOTAL 1 moves"),
              std::string::npos)
        << p.stderrText;
    EXPECT_NE(p.stderrText.find("or set EXTEND_TOTAL 0. Job stops."), std::string::npos);
    EXPECT_EQ(p.output.find("Total magnetic energy"), std::string::npos);
  }
}

// A half (x >= 0) and a quarter (x >= 0, y >= 0) of the rod model, Bn = 0 on their cut
// planes, which the coil's field meets at right angles. Integrating the part of the loop
// the model holds by an ARC- gives the part's share of the whole model's inductance, and
// that is 2W/I^2 of the part's energy. A LOOP- there integrates the whole conductor
// against the part's field: the run stops naming the card, its line and the ARC- to
// write, on one process and two.
TEST(CoilIronInductanceRun, APartOfTheModelGivesTheInductanceOfThePart) {
  const Printed& whole = clear_loop_reference();
  ASSERT_GT(whole.inductance, 0.0);
  const struct {
    Part part;
    double share;
    const char* coil;
  } cases[] = {
      {Part::half, 0.5,
       "COIL 5 1 2 0 0 1\nLOOP 100 0.026 0 0.008 0.03\nARC- 100\n0 0 0 0.026 0.03 0.008\n"
       "0 0 -90 90\n4 3 3 2\nEND\n"},
      {Part::quarter, 0.25, clear_quarter_arc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    Model m = clear_loop_model();
    m.part = c.part;
    m.coil = c.coil;
    const Printed part = run_model(m);
    EXPECT_NEAR(part.inductance, c.share * whole.inductance, 1e-3 * whole.inductance);
    EXPECT_NEAR(part.inductance, 2.0 * part.energy, 0.01 * part.inductance);
    EXPECT_NEAR(part.jDotA, c.share * whole.jDotA, 1e-3 * whole.jDotA);

    m.coil = clear_loop;
    for (const int processes : {1, 2}) {
      m.processes = processes;
      const Printed refused = run_model(m, true);
      EXPECT_EQ(refused.exitCode, 1);
      const std::string input = model_input(m);
      const auto line = 1 + std::count(input.begin(), input.begin() + input.find("LOOP- "), '\n');
      EXPECT_NE(refused.stderrText.find("COIL SERIES_NO 5: the LOOP- of line " +
                                        std::to_string(line) + " integrates its whole conductor"),
                std::string::npos)
          << refused.stderrText;
      EXPECT_NE(
          refused.stderrText.find("the model holds the conductor's centre and not its point ("),
          std::string::npos);
      EXPECT_NE(refused.stderrText.find("write an ARC- of the modelled angles"), std::string::npos);
      EXPECT_EQ(refused.output.find("COIL inductances in the solved field"), std::string::npos);
    }
  }
}

}  // namespace
