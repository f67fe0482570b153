#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "box_meshes.h"
#include "support/TestSupport.h"

// The "Voltage" column of the "Sources" table for sources in a circuit: the voltage over
// the source itself, R_src I + dPsi/dt, without the circuit's external elements.
namespace {

using vxtest::axis;
using vxtest::box_mesh;
using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double pi = 3.14159265358979323846;

// The transformer: a closed iron frame (mu_r 1000) in the xz plane, 100 mm square
// outside with a 50 mm window, 25 mm deep along y, in a box of reduced-potential air.
// The primary (100 turns, a RECT coil round the left limb) is fed by a voltage-driven
// supply of 10 sin(2 pi 50 t) V through 3 ohm; the secondary (50 turns round the right
// limb) is closed on a load of 2 ohm (a voltage-driven supply of 0 V). The circuit is
// the manual's example, so a manual that gave a form the reader refuses fails here.
constexpr double frequency = 50.0, amplitude = 10.0;
constexpr int steps_per_period = 80;

bool in_frame(double x, double y, double z) {
  const bool outside = std::fabs(x) < 0.05 && std::fabs(z) < 0.05;
  const bool window = std::fabs(x) < 0.025 && std::fabs(z) < 0.025;
  return std::fabs(y) < 0.0125 && outside && !window;
}

std::string frame_mesh() {
  const std::vector<double> xz = axis({-0.15, -0.05, -0.025, 0.025, 0.05, 0.15}, {3, 2, 4, 2, 3});
  const std::vector<double> y = axis({-0.15, -0.0125, 0.0125, 0.15}, {4, 2, 4});
  return box_mesh(xz, y, xz,
                  [](double x, double yy, double z) { return in_frame(x, yy, z) ? 1 : 2; });
}

// A RECT coil of `turns` round the limb at x, driven by the time function timeId (0: by
// a circuit); integral 1 gives it the integrated conductor of its flux linkage.
std::string coil(int id, double x, int turns, int timeId = 0, int integral = 0) {
  std::ostringstream out;
  out << "* COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\n"
      << "COIL " << id << " " << timeId << " 1 0 0 1\n* RECT * CURRENT(A) * INTEGRAL *\nRECT "
      << turns << " " << integral
      << "\n* X(m) * Y(m) * Z(m) * A(m) * B(m) * R(m) * W(m) * H(m) *\n"
      << x << " 0.0 0.0 0.0125 0.0125 0.010 0.010 0.040\nEND\n";
  return out.str();
}

// The CIRCUIT example of the user's manual (section 12.6), as a user copies it: two
// voltage-driven supplies feeding coils 1 and 2 through the external resistances of its
// SERIES_EXTERNAL_RESISTANCE card, the second supply of 0 V closing the secondary on its
// load.
std::string manual_circuit() {
  const std::string manual = vxtest::read_file(vxtest::source_path("docs/manual.md"));
  const size_t section = manual.find("### 12.6 CIRCUIT");
  const size_t from = manual.find("\n    CIRCUIT\n", section);
  const size_t to = manual.find("\n    END\n", from);
  EXPECT_NE(to, std::string::npos);
  if (to == std::string::npos) return "";
  std::istringstream lines(manual.substr(from + 1, to + 8 - from));
  std::string block;
  for (std::string line; std::getline(lines, line);) block += line.substr(4) + "\n";
  return block;
}

// The external resistances of the manual's CIRCUIT example: the primary's and the load's.
std::pair<double, double> manual_resistances() {
  const std::string block = manual_circuit();
  const std::string title = "* SERIES_EXTERNAL_RESISTANCE *\n";
  const size_t at = block.find(title);
  EXPECT_NE(at, std::string::npos);
  std::pair<double, double> r{0.0, 0.0};
  if (at != std::string::npos) {
    std::istringstream(block.substr(at + title.size())) >> r.first >> r.second;
  }
  return r;
}

// The time scheme of a transient run: TIME_DIFF, THETA and THETA_NETWOEK (0: 0.5).
struct Scheme {
  int timeDiff = 3;
  double theta = 1.0, network = 0.0;
};

// An input on the frame mesh: a transient run over `steps` steps of dt, or an AC run at
// 50 Hz printed every 45 degrees over a period, on `processes` domains, with CALC_IND
// calcInd, the SOURCE block's contents `sources` and the time-function cards
// `functions`. The cards in order: head cards; POTENTIAL 0, REGULARIZATION 1,
// PARALLEL_NO; ICCG_CONV 1e-10 and the scheme's THETA and THETA_NETWOEK; MAT_POINTS 1;
// the steps (with the scheme's TIME_DIFF) or the frequency; the mesh file "pre_geom"
// (METIS on several processes); the Sources tables only; no geometry, boundary or plane
// cards; the iron (mu_r 1000) and the reduced air holding the coils; the SOURCE block;
// the time functions.
std::string frame_input(bool ac, int steps, double dt, int processes, int calcInd,
                        const std::string& sources, const std::string& functions,
                        const Scheme& scheme = Scheme()) {
  std::ostringstream in;
  in.precision(12);
  const std::string p = std::to_string(processes);
  in << "* frame\nr9.0 0\n1 1\n1 1 0\n"
     << (ac ? "0 0 1 0 0 0 0 0\n" : "0 0 0 1 0 0 0 0\n") << "0 0 0 0 0\n0 1 0 0 0 0\n1 1 0 0 "
     << calcInd << " 0 " << p << "\n"
     << "1e-10 1.2 1.5 100000 2 " << scheme.theta << " " << scheme.network
     << " 0\n1.0e-4 1.0 50 0 0 0 0 0\n2 3 1\n"
     << (ac ? "0 1 0 0\n" : "0 0 0 0\n");
  if (ac) {
    in << "* FREQUENCY *\n"
       << frequency << " 0 0 0\n* INITIAL_PHASE * LAST_PHSE * PHASE_INTERVAL\n0 360 45\n";
  } else {
    in << steps << " 0.0 " << dt << " 1 0 0 0 0\n1 " << steps << " 1 " << scheme.timeDiff
       << " 0 1\n";
  }
  in << "2 0 " << p << " 0 " << (processes > 1 ? 1 : 0) << " 0 0 0 0\n"
     << "2 1 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n"
     << "0 0.0 0\nCOORDINATE 0\n0\n1.0e-6\n0\n0\n0\n0 0 0 0 0.0 0 0\n"
     << "2 0 0\n1 0 0 0.0 1000 1.0 0 0\n2 1 0 0.0 1.0 1.0 0 0\n"
     << "SOURCE\n"
     << sources << "END\n" << functions;
  return in.str();
}

// The transformer's input: a transient run over `steps` steps of a 1/80 period, or an AC
// run, with the time functions 10 sin(2 pi 50 t) V and 0 V.
std::string transformer_input(bool ac, int steps, int processes, const Scheme& scheme = Scheme()) {
  std::ostringstream functions;
  functions << "2\n1 2\n" << amplitude << " " << 1.0 / frequency << " -90\n"
            << "2 0\n0 0 0 0 0 0 0\n0 0\n";
  return frame_input(ac, steps, 1.0 / frequency / steps_per_period, processes, 0,
                     coil(1, -0.0375, 100) + coil(2, 0.0375, 50) + manual_circuit(),
                     functions.str(), scheme);
}

// One printed step: its time, and per source (ID 1, 2) the Sources table's current,
// voltage and flux, the Power Sources table's current and voltage and the line of the
// table "COIL inductances in the solved field" (NaN: none).
struct PrintedStep {
  double time = 0.0;
  double current[2] = {0, 0}, voltage[2] = {0, 0}, flux[2] = {0, 0};
  double supplyCurrent[2] = {0, 0}, supplyVoltage[2] = {0, 0};
  double inductance[2] = {NAN, NAN};
};

// The steps of output with `count` sources and `supplyCount` supplies (IDs from 1).
std::vector<PrintedStep> printed_steps(const std::string& output, int count = 2,
                                       int supplyCount = 2) {
  std::vector<PrintedStep> steps;
  const std::string sources =
      "       ID No.      Amplitude(Current)    Voltage              Flux \n";
  const std::string supplies = "       ID No.         Current            Voltage  \n";
  for (size_t at = output.find("Step No."); at != std::string::npos;
       at = output.find("Step No.", at + 1)) {
    PrintedStep step;
    int number = 0;
    if (std::sscanf(output.c_str() + at, "Step No. %d Time %lf", &number, &step.time) != 2)
      continue;
    const size_t s = output.find(sources, at);
    const size_t q = output.find(supplies, at);
    if (s == std::string::npos || (supplyCount > 0 && q == std::string::npos)) break;
    std::istringstream rows(output.substr(s + sources.size(), 400));
    for (int k = 0; k < count; ++k) {
      int id = 0;
      rows >> id >> step.current[k] >> step.voltage[k] >> step.flux[k];
      EXPECT_EQ(id, k + 1);
    }
    if (supplyCount > 0) {
      std::istringstream supplyRows(output.substr(q + supplies.size(), 200));
      for (int k = 0; k < supplyCount; ++k) {
        int id = 0;
        supplyRows >> id >> step.supplyCurrent[k] >> step.supplyVoltage[k];
        EXPECT_EQ(id, k + 1);
      }
    }
    const size_t next = output.find("Step No.", at + 1);
    const size_t table = output.find("COIL inductances in the solved field", s);
    if (table != std::string::npos && table < next) {
      std::istringstream lines(output.substr(output.find('\n', table) + 1, 200));
      for (int k = 0; k < count; ++k) {
        std::string row;
        std::getline(lines, row);
        int id = 0;
        double value = NAN;
        // "no current" leaves the inductance NaN.
        if (std::sscanf(row.c_str(), "%d %lf", &id, &value) == 2) step.inductance[k] = value;
        EXPECT_EQ(id, k + 1) << row;
      }
    }
    steps.push_back(step);
  }
  return steps;
}

// The transformer's run; open leaves the secondary open: its supply current-driven
// (TYPE 0) by the function of 0, so its series carries no current.
std::vector<PrintedStep> run_transformer(bool ac, int steps, int processes,
                                         const Scheme& scheme = Scheme(), bool open = false) {
  std::string input = transformer_input(ac, steps, processes, scheme);
  if (open) {
    const size_t supply = input.find("\n2 1 2 0.0\n");
    EXPECT_NE(supply, std::string::npos);
    if (supply != std::string::npos) input.replace(supply, 11, "\n2 0 2 0.0\n");
  }
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", frame_mesh());
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), processes, {}, 240);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  return printed_steps(dir.Read("output"));
}

double largest_voltage(const std::vector<PrintedStep>& steps, int k) {
  double v = 0.0;
  for (const PrintedStep& s : steps) v = std::max(v, std::fabs(s.voltage[k]));
  return v;
}

// Per step, the coil voltages that the circuit's laws give: the primary's is the supply
// voltage less R1 I1, the secondary's -R_L I2 (the load takes what the coil gives), and
// each is dPsi/dt of the table's own flux linkage: in a transient run within 1 % the
// central difference of the neighbouring steps, in an AC run omega times the flux
// linkage a quarter period later. On 1 and 2 processes, and the same on both. A
// transient run prints the rate its loop equations were solved with, so its circuit
// laws hold to the printed digits at every step, the first and last included.
TEST(CoilIronVoltageRun, ACircuitCoilsVoltageIsItsTerminalVoltage) {
  struct Case {
    bool ac;
    int steps;
  };
  const double omega = 2.0 * pi * frequency;
  const auto [R1, RL] = manual_resistances();
  ASSERT_GT(R1, 0.0);
  ASSERT_GT(RL, 0.0);
  for (const Case& c : {Case{false, steps_per_period / 2}, Case{true, 0}}) {
    std::vector<PrintedStep> one;
    for (int processes : {1, 2}) {
      SCOPED_TRACE(std::string(c.ac ? "AC" : "transient") + ", processes " +
                   std::to_string(processes));
      const std::vector<PrintedStep> steps = run_transformer(c.ac, c.steps, processes);
      ASSERT_EQ(steps.size(), c.ac ? 9u : static_cast<size_t>(c.steps));
      const double V[2] = {largest_voltage(steps, 0), largest_voltage(steps, 1)};
      // A loaded transformer: both coils carry a voltage of volts.
      EXPECT_GT(V[0], 0.3 * amplitude);
      EXPECT_GT(V[1], 0.1 * amplitude);
      for (size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE("step " + std::to_string(n + 1));
        const PrintedStep& s = steps[n];
        const double loop = c.ac ? 0.01 : 3e-5;
        EXPECT_NEAR(s.voltage[0], s.supplyVoltage[0] - R1 * s.current[0], loop * V[0]);
        EXPECT_NEAR(s.voltage[1], -RL * s.current[1], loop * V[1]);
        for (int k = 0; k < 2; ++k) {
          if (c.ac && n + 2 < steps.size()) {
            EXPECT_NEAR(s.voltage[k], omega * steps[n + 2].flux[k], 0.01 * V[k]) << k;
          } else if (!c.ac && n > 0 && n + 1 < steps.size()) {
            const double dt = steps[n + 1].time - steps[n].time;
            const double rate = (steps[n + 1].flux[k] - steps[n - 1].flux[k]) / (2.0 * dt);
            EXPECT_NEAR(s.voltage[k], rate, 0.01 * V[k]) << k;
          }
        }
      }
      if (processes == 1) {
        one = steps;
        continue;
      }
      ASSERT_EQ(steps.size(), one.size());
      for (size_t n = 0; n < steps.size(); ++n) {
        for (int k = 0; k < 2; ++k)
          EXPECT_NEAR(steps[n].voltage[k], one[n].voltage[k], 1e-4 * V[k]) << n << " " << k;
      }
    }
  }
}

// The secondary left open by a current-driven supply of 0 A: it carries no current and
// its Voltage is dPsi/dt of the flux the primary puts through it, Psi2 = M I1 with one
// mutual inductance M at every step (a linear model without conductors), in an AC run
// omega times the flux a quarter period later, in a transient run the rate of the loop
// equations (within 1 % the central difference of the printed flux). The primary then sees its own inductance alone: at 50 Hz its current
// is 10 V / (R1 + j omega L1) with L1 its printed Flux over Current.
TEST(CoilIronVoltageRun, AnOpenSecondaryCarriesNoCurrentAndShowsTheInducedVoltage) {
  const double omega = 2.0 * pi * frequency;
  const double R1 = manual_resistances().first;
  for (const bool ac : {true, false}) {
    SCOPED_TRACE(ac ? "AC" : "transient");
    const std::vector<PrintedStep> steps = run_transformer(ac, ac ? 0 : 20, 1, Scheme(), true);
    ASSERT_EQ(steps.size(), ac ? 9u : 20u);
    const double V = largest_voltage(steps, 1);
    EXPECT_GT(V, 0.1 * amplitude);
    const PrintedStep* peak = &steps[0];
    for (const PrintedStep& s : steps) {
      if (std::fabs(s.current[0]) > std::fabs(peak->current[0])) peak = &s;
    }
    const double I1 = std::fabs(peak->current[0]);
    ASSERT_GT(I1, 0.0);
    const double M = peak->flux[1] / peak->current[0];
    const double L1 = peak->flux[0] / peak->current[0];
    for (size_t n = 0; n < steps.size(); ++n) {
      SCOPED_TRACE("step " + std::to_string(n + 1));
      const PrintedStep& s = steps[n];
      EXPECT_EQ(s.current[1], 0.0);
      EXPECT_EQ(s.supplyCurrent[1], 0.0);
      EXPECT_NEAR(s.flux[1], M * s.current[0], 1e-4 * std::fabs(M) * I1);
      if (ac && n + 2 < steps.size()) {
        EXPECT_NEAR(s.voltage[1], omega * steps[n + 2].flux[1], 1e-4 * V);
      } else if (!ac && n > 0 && n + 1 < steps.size()) {
        const double dt = steps[n + 1].time - steps[n].time;
        EXPECT_NEAR(s.voltage[1], (steps[n + 1].flux[1] - steps[n - 1].flux[1]) / (2.0 * dt),
                    0.01 * V);
      }
      // Both fluxes follow I1, so both voltages are the same difference of it: the
      // secondary's is M / L1 times the primary's.
      EXPECT_NEAR(s.voltage[1], M / L1 * s.voltage[0], 1e-4 * V);
    }
    if (ac) {
      // Phases 0 and 90 hold the real and imaginary parts of the primary's phasor, of
      // magnitude 10 V / |R1 + j omega L1|.
      const double wL = omega * steps[0].flux[0] / steps[0].current[0];
      EXPECT_NEAR(std::hypot(steps[0].current[0], steps[2].current[0]),
                  amplitude / std::hypot(R1, wL), 1e-4 * amplitude / R1);
    }
  }
}

// One coil (100 turns, integrated) on the frame carrying a ramp of 1000 A/s: driven by
// its time function, or the series of a current-driven supply through an external
// resistance of 3 ohm and an external inductance of 0 or 0.05 H. The flux linkage is
// the coil's own: the Flux column, the inductance table and the Voltage column are those
// of the coil without a circuit whatever the external inductance, the table is Flux over
// the current, and the supply's voltage adds the external elements, R I + L dI/dt.
TEST(CoilIronVoltageRun, ExternalInductanceStaysOutOfTheCoilsFluxLinkage) {
  constexpr double rate = 1000.0, R = 3.0, dt = 1e-3;
  constexpr int steps = 3;
  const struct Case {
    bool circuit;
    double inductance;
    int processes;
  } cases[] = {{false, 0.0, 1}, {true, 0.0, 1}, {true, 0.05, 1}, {true, 0.05, 2}};
  const std::string ramp = "1\n1 0\n0 " + std::to_string(rate) + " 0 0 0 0 0\n0 0\n";
  std::vector<PrintedStep> alone;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.circuit ? "circuit, L " : "no circuit") +
                 (c.circuit ? std::to_string(c.inductance) : "") + ", processes " +
                 std::to_string(c.processes));
    std::ostringstream sources;
    sources << coil(1, -0.0375, 100, c.circuit ? 0 : 1, 1);
    if (c.circuit) {
      sources << "CIRCUIT\n1 1 0 1 1 1\n1\n" << c.inductance << "\n" << R << "\n1 0 1 0.0\nEND\n";
    }
    RunDirectory dir;
    dir.Write("input", frame_input(false, steps, dt, c.processes, 1, sources.str(), ramp));
    dir.Write("pre_geom", frame_mesh());
    if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input", "pre_geom"});
    const auto result = run_program(dir.Dir(), c.processes, {}, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<PrintedStep> printed =
        printed_steps(dir.Read("output"), 1, c.circuit ? 1 : 0);
    ASSERT_EQ(printed.size(), static_cast<size_t>(steps));
    if (!c.circuit) alone = printed;
    ASSERT_EQ(alone.size(), printed.size());
    for (size_t n = 0; n < printed.size(); ++n) {
      SCOPED_TRACE("step " + std::to_string(n + 1));
      const PrintedStep& s = printed[n];
      const double current = rate * s.time;
      EXPECT_NEAR(s.current[0], current, 1e-9 * current);
      // The frame holds the coil's flux: about 31 mH, well below the external 50 mH.
      EXPECT_GT(s.inductance[0], 2e-2);
      EXPECT_LT(s.inductance[0], 4e-2);
      EXPECT_NEAR(s.inductance[0], s.flux[0] / s.current[0], 1e-5 * s.inductance[0]);
      EXPECT_NEAR(s.inductance[0], alone[n].inductance[0], 1e-4 * alone[n].inductance[0]);
      EXPECT_NEAR(s.flux[0], alone[n].flux[0], 1e-4 * std::fabs(alone[n].flux[0]));
      EXPECT_NEAR(s.voltage[0], alone[n].voltage[0], 1e-4 * std::fabs(alone[n].voltage[0]));
      // A linear coil on a ramp: its voltage is its inductance times the rate.
      EXPECT_NEAR(s.voltage[0], s.inductance[0] * rate, 1e-3 * s.voltage[0]);
      if (c.circuit) {
        EXPECT_NEAR(s.supplyCurrent[0], s.current[0], 1e-9 * current);
        const double supply = R * s.current[0] + c.inductance * rate + s.voltage[0];
        EXPECT_NEAR(s.supplyVoltage[0], supply, 1e-4 * supply);
      }
    }
  }
}

// Kirchhoff's law on the printed table of the transformer for the schemes the cards
// allow (TIME_DIFF 2 or 3, THETA, THETA_NETWOEK from 0.3 to 1): the loop equations are
// solved with THETA_NETWOEK weights, and the coils print the rate they were solved
// with, so V1 = R1 I1 + U1 and 0 = R_L I2 + U2 hold to the printed digits at every step,
// the first and the last included; 2 processes print the same figures as 1.
TEST(CoilIronVoltageRun, EveryLoopMeetsKirchhoffOnThePrintedTableInEveryScheme) {
  const auto [R1, RL] = manual_resistances();
  ASSERT_GT(R1, 0.0);
  const struct Case {
    Scheme scheme;
    int processes;
  } cases[] = {
      {{2, 0.5, 1.0}, 1}, {{3, 2.0 / 3.0, 0.3}, 1}, {{2, 1.0, 0.7}, 1}, {{2, 1.0, 0.7}, 2}};
  constexpr int steps = 12;
  std::vector<PrintedStep> one;
  for (const Case& c : cases) {
    SCOPED_TRACE("TIME_DIFF " + std::to_string(c.scheme.timeDiff) + ", THETA " +
                 std::to_string(c.scheme.theta) + ", THETA_NETWOEK " +
                 std::to_string(c.scheme.network) + ", processes " + std::to_string(c.processes));
    const std::vector<PrintedStep> printed = run_transformer(false, steps, c.processes, c.scheme);
    ASSERT_EQ(printed.size(), static_cast<size_t>(steps));
    const double V[2] = {largest_voltage(printed, 0), largest_voltage(printed, 1)};
    EXPECT_GT(V[1], 0.01 * V[0]);
    for (size_t n = 0; n < printed.size(); ++n) {
      SCOPED_TRACE("step " + std::to_string(n + 1));
      const PrintedStep& s = printed[n];
      EXPECT_NEAR(s.supplyVoltage[0], amplitude * std::sin(2.0 * pi * frequency * s.time),
                  1e-5 * amplitude);
      EXPECT_NEAR(s.voltage[0], s.supplyVoltage[0] - R1 * s.current[0], 3e-5 * V[0]);
      EXPECT_NEAR(s.voltage[1], -RL * s.current[1], 3e-5 * V[1]);
    }
    if (c.processes == 1) {
      one = printed;
      continue;
    }
    ASSERT_EQ(printed.size(), one.size());
    for (size_t n = 0; n < printed.size(); ++n) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(printed[n].voltage[k], one[n].voltage[k], 1e-5 * V[k]) << n << " " << k;
        EXPECT_NEAR(printed[n].flux[k], one[n].flux[k], 1e-5 * std::fabs(one[n].flux[k]) + 1e-12)
            << n << " " << k;
      }
    }
  }
}

// A coil outside a circuit, driven by 1000 sin(2 pi 50 t) A at 16 steps a period: its
// Voltage is the difference of its own printed Flux column that TIME_DIFF names, the free
// space's L I and the iron's part alike (TIME_DIFF 3: central, forward at the first
// stored step, the three-step backward difference at the last; TIME_DIFF 2: backward).
// The zero start holds no field and the drive is 0 there, so its flux is 0. The
// inductance table is Flux over the current.
TEST(CoilIronVoltageRun, ACoilsVoltageIsTheDifferenceOfItsPrintedFlux) {
  constexpr int steps = 9;
  const double dt = 1.0 / frequency / 16;
  const std::string sine = "1\n1 2\n1000 " + std::to_string(1.0 / frequency) + " -90\n";
  for (int timeDiff : {3, 2}) {
    SCOPED_TRACE("TIME_DIFF " + std::to_string(timeDiff));
    Scheme scheme;
    scheme.timeDiff = timeDiff;
    RunDirectory dir;
    dir.Write("input",
              frame_input(false, steps, dt, 1, 1, coil(1, -0.0375, 100, 1, 1), sine, scheme));
    dir.Write("pre_geom", frame_mesh());
    const auto result = run_program(dir.Dir(), 1, {}, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<PrintedStep> printed = printed_steps(dir.Read("output"), 1, 0);
    ASSERT_EQ(printed.size(), static_cast<size_t>(steps));
    std::vector<double> flux{0.0};
    for (const PrintedStep& s : printed) flux.push_back(s.flux[0]);
    const double V = largest_voltage(printed, 0);
    ASSERT_GT(V, 0.0);
    for (size_t n = 1; n <= printed.size(); ++n) {
      SCOPED_TRACE("step " + std::to_string(n));
      const PrintedStep& s = printed[n - 1];
      double rate = (flux[n] - flux[n - 1]) / dt;
      if (timeDiff == 3 && n < printed.size()) {
        rate = (flux[n + 1] - flux[n - 1]) / (2 * dt);
      } else if (timeDiff == 3) {
        rate = (1.5 * flux[n] - 2 * flux[n - 1] + 0.5 * flux[n - 2]) / dt;
      }
      EXPECT_NEAR(s.voltage[0], rate, 1e-4 * V);
      EXPECT_NEAR(s.current[0], 1000 * std::sin(2 * pi * frequency * s.time), 1e-2);
      if (std::fabs(s.current[0]) > 1.0) {
        EXPECT_NEAR(s.inductance[0], s.flux[0] / s.current[0], 1e-5 * std::fabs(s.inductance[0]));
      }
    }
  }
}

// The lines of "COIL inductances in the solved field" of every printed step, as text.
std::vector<std::vector<std::string>> inductance_lines(const std::string& output, int count) {
  std::vector<std::vector<std::string>> steps;
  const std::string title = "COIL inductances in the solved field";
  for (size_t at = output.find(title); at != std::string::npos; at = output.find(title, at + 1)) {
    std::istringstream lines(output.substr(output.find('\n', at) + 1, 400));
    std::vector<std::string> rows(static_cast<size_t>(count));
    for (std::string& row : rows) std::getline(lines, row);
    steps.push_back(rows);
  }
  return steps;
}

// An AC run whose currents pass zero at phases 90 and 270: a coil driven by its time
// function (1000 cos(w t) A) and a coil fed by a current-driven supply of the same
// phasor. cos(90 deg) is 6e-17, the rounding of the phase, not a current: the table says
// "no current" there for both; at the other phases it is Flux over Current, the same
// inductance at every phase in a model without conductors.
TEST(CoilIronVoltageRun, AnACInductanceAtAZeroOfTheCurrentIsNoCurrent) {
  const std::string sources = coil(1, -0.0375, 100, 1, 1) + coil(2, 0.0375, 100, 0, 1) +
                              "CIRCUIT\n1 1 0 2 2 1\n2\n1 0 1 0.0\nEND\n";
  const std::string cosine = "1\n1 2\n1000 " + std::to_string(1.0 / frequency) + " 0\n";
  RunDirectory dir;
  dir.Write("input", frame_input(true, 0, 0.0, 1, 1, sources, cosine));
  dir.Write("pre_geom", frame_mesh());
  const auto result = run_program(dir.Dir(), 1, {}, 240);
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string output = dir.Read("output");
  const std::vector<PrintedStep> printed = printed_steps(output, 2, 1);
  const auto lines = inductance_lines(output, 2);
  ASSERT_EQ(printed.size(), 9u);
  ASSERT_EQ(lines.size(), 9u);
  for (size_t n = 0; n < printed.size(); ++n) {
    const int phase = static_cast<int>(45 * n);
    SCOPED_TRACE("phase " + std::to_string(phase));
    for (int k = 0; k < 2; ++k) {
      const std::string& line = lines[n][static_cast<size_t>(k)];
      if (phase % 180 == 90) {
        EXPECT_NE(line.find("no current"), std::string::npos) << line;
        EXPECT_LT(std::fabs(printed[n].current[k]), 1e-9);
        continue;
      }
      EXPECT_EQ(line.find("no current"), std::string::npos) << line;
      EXPECT_NEAR(printed[n].inductance[k], printed[0].inductance[k],
                  1e-4 * printed[0].inductance[k]);
      EXPECT_NEAR(printed[n].inductance[k], printed[n].flux[k] / printed[n].current[k],
                  1e-4 * printed[0].inductance[k]);
    }
  }
  EXPECT_GT(printed[0].inductance[0], 0.0);
  EXPECT_GT(printed[0].inductance[1], 0.0);
}

// One voltage-driven supply of 1 V over the first half period of a square wave, written
// four ways: C0 = 1, the square wave as a table over two periods, as one period repeated
// (CYCLE), and a table that jumps from 0 to 1 at t0. The run starts at t0 = 0 and stays
// in the first half period, so the four drives are the same 1 V and every step's supply
// current and flux linkage are the same, with the default THETA_NETWOEK 0.5 whose first
// step weights the supply's level at t0.
TEST(CoilIronVoltageRun, ASquareWaveSupplyStartsAlikeInEveryForm) {
  constexpr double period = 0.02;
  constexpr int steps = 3;
  const std::string head = "1\n1 ";
  const std::string forms[] = {
      head + "0\n1 0 0 0 0 0 0\n0 0\n",
      head + "1\n8 0\n0 1\n0.01 1\n0.01 -1\n0.02 -1\n0.02 1\n0.03 1\n0.03 -1\n0.04 -1\n",
      head + "1\n4 0.02\n0 1\n0.01 1\n0.01 -1\n0.02 -1\n",
      head + "1\n4 0\n-1e-3 0\n0 0\n0 1\n1e4 1\n"};
  const std::string sources =
      coil(1, -0.0375, 100, 0, 1) + "CIRCUIT\n1 1 0 2 1 1\n1\n0.5\n1 1 1 0.0\nEND\n";
  std::vector<PrintedStep> first;
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    RunDirectory dir;
    dir.Write("input", frame_input(false, steps, period / 8, 1, 1, sources, form));
    dir.Write("pre_geom", frame_mesh());
    const auto result = run_program(dir.Dir(), 1, {}, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<PrintedStep> printed = printed_steps(dir.Read("output"), 1, 1);
    ASSERT_EQ(printed.size(), static_cast<size_t>(steps));
    if (first.empty()) first = printed;
    for (size_t n = 0; n < printed.size(); ++n) {
      SCOPED_TRACE("step " + std::to_string(n + 1));
      EXPECT_EQ(printed[n].supplyVoltage[0], 1.0);
      EXPECT_GT(printed[n].supplyCurrent[0], 0.0);
      EXPECT_NEAR(printed[n].supplyCurrent[0], first[n].supplyCurrent[0],
                  1e-6 * first[n].supplyCurrent[0]);
      EXPECT_NEAR(printed[n].flux[0], first[n].flux[0], 1e-6 * std::fabs(first[n].flux[0]));
      // The loop: 1 V = 0.5 ohm I + the coil's voltage.
      EXPECT_NEAR(printed[n].voltage[0], 1.0 - 0.5 * printed[n].current[0], 3e-5);
    }
  }
}

}  // namespace
