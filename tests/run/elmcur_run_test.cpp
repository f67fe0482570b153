#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// A meshed conductor (ELMCUR) in the force and source tables, from whole runs of a plane
// model (GEOMETRY 1, 10 mm deep, Bn = 0 on its faces) of 5 mm quadrilaterals over
// 60 x 60 mm: a magnet (material 1, mu0 M = 1 T along +x) at x -15 .. 0 mm, an iron
// block (material 3, mu_r 1000) at x 0 .. 10 mm and a conductor (material 4, MU 1,
// SIGMA 0) at x 10 .. 20 mm, all at y -15 .. 15 mm, in air (material 2). The conductor's
// current runs along z (its quadrilaterals' faces 1 and 2), 10 mm x 30 mm of section.
namespace {

using vxtest::RunDirectory;

std::string plane_mesh() {
  std::ostringstream text;
  text << "GRID\n";
  const int n = 13;
  const auto at = [](int i) { return (-30 + 5 * i) / 1000.0; };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) text << j * n + i + 1 << ' ' << at(i) << ' ' << at(j) << " 0\n";
  }
  text << "      -1\nCONC\n";
  int element = 0;
  for (int j = 0; j < n - 1; ++j) {
    for (int i = 0; i < n - 1; ++i) {
      const double xc = -27.5 + 5 * i, yc = -27.5 + 5 * j;
      int m = 2;
      if (yc > -15 && yc < 15) {
        if (xc > -15 && xc < 0) m = 1;
        if (xc > 0 && xc < 10) m = 3;
        if (xc > 10 && xc < 20) m = 4;
      }
      const int n1 = j * n + i + 1;
      text << ++element << " 204 " << m << ' ' << n1 << ' ' << n1 + 1 << ' ' << n1 + n + 1 << ' '
           << n1 + n << '\n';
    }
  }
  text << "      -1\n";
  return text.str();
}

struct PlaneModel {
  bool magnet = true;
  bool elmcur = true;
  double density = 0.0;  // A/m2 of the ELMCUR
  int elmcurSeries = 2;
  int calcInd = 0;
  // A CIRCUIT of one series with one current-driven supply of TIME_ID 1 (0: none).
  int circuitSeries = 0;
  std::string circuitSeriesLine;  // the SERIES_IDS line (empty: circuitSeries)
  // A transient run of four steps whose heat is averaged over them (the ELMCUR's SIGMA
  // then 5.8e7 S/m).
  bool averagedTransient = false;
  // That run printing its steps instead of their average, with a current surface on the
  // conductor's section: the facets of property 4 that the sweep keeps at z = -5 mm,
  // read from their front (-4).
  bool currentSurface = false;
  // The circuit's supply driven by the voltage of TIME_ID 1 (1 V from t0 on) instead of
  // its current.
  bool voltageDriven = false;
};

std::string plane_input(const PlaneModel& m) {
  std::ostringstream in;
  in << "* RLS_NO * STRESS *\nr9.0 0\n"
        "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n"
        "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n"
        "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
        "STEADY_CURRENT *\n"
     << (m.averagedTransient ? "0 0 0 1 0 0 0 0\n" : "1 0 0 0 0 0 0 0\n")
     << "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *\n"
        "0 0 0 0 0\n"
        "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
        "MATRIX_ASYMMETRICITY *\n0 0 0 0 0 0\n"
        "* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO\n"
        "1 1 0 0 "
     << m.calcInd
     << " 0 1\n"
        "* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * "
        "THETA_NETWOEK * THETA_MOTION *\n1.0e-10 1.03 1.5 100 2 0 0 0\n"
        "* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * "
        "CHECK_B * DELTA_A *\n1.0e-3 1.0 20 0 0 0 0 0\n"
        "* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *\n2 3 1\n"
        "* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *\n0 0 0 0\n"
        "* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * "
        "TP_EEC_OPTION *\n"
     << (m.averagedTransient ? "4 0.0 1.0e-3 1 0 0 0 0\n" : "1 0.0 1.0 1 0 0 0 0\n")
     << "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *\n"
     << (m.averagedTransient ? "1 4 1 3 0 1\n" : "1 1 1 3 0 1\n")
     << "* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *\n"
        "2 0 1 0 0 0 0 0 0\n"
        "* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
        "SUF_OPTION * POST_COORDINATE * COIL_OPTION *\n"
     << (m.averagedTransient && !m.currentSurface ? "2 1 1 0 1 0 0 0 0\n" : "2 1 1 0 0 0 0 0 0\n")
     << "* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * "
        "MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *\n0 0 0 0 0 0 0 0 0 0 0 0\n"
        "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 0 0\n"
        "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n"
     << (m.currentSurface      ? "0 1 0 1\n"
         : m.averagedTransient ? "0 1 0 0\n"
                               : "0 0 0 0\n")
     << "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 1 1 0\n"
     << (m.currentSurface ? "* NO_SURFACES *\n1\n* MAT_ID_NOS *\n-4\n" : "")
     << "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n1 0.01 0\n"
        "*COORDINATE * NO_COORDINATES *\nCOORDINATE 0\n"
        "* FAR_BOUNDARY_CONDITION\n0\n"
        "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-6\n"
        "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n* NO_A0_LINE *\n0\n"
        "* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
        "N_CYCLIC *\n0 0 0 0 0.0 0 0\n"
        "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n4 0 0\n"
        "* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *\n"
        "1 0 0 0.0 1.0 1.0 0 0\n"
        "2 0 0 0.0 1.0 1.0 0 0\n"
        "3 0 0 0.0 1000.0 1.0 0 0\n"
        "4 0 0 0.0 1.0 1.0 0 0\n"
        "SOURCE\n";
  if (m.magnet) {
    in << "*MAGNET *  SERIES_NO * TIME_ID *  NO_DATA * INPUT_TYPE *\nMAGNET 1 1 1 0\n"
          "* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 1.0 0 0\n";
  }
  if (m.elmcur) {
    in << "*ELMCUR *SERIES_NO *NO_REGIONS *CURRENT_OP * IN_ROTOR *\nELMCUR " << m.elmcurSeries
       << " 1 1 0\n* MAT_ID * IN_SURFACE * OUT_SURFACE * VARIABLE::CURRENT * SIGMA *\n4 1 2 "
       << m.density << (m.averagedTransient ? " 5.8e7\n" : " 0.0\n");
  }
  if (m.circuitSeries > 0) {
    in << "CIRCUIT\n* NO_SERIES * NO_POWER_SUPPLIES * REGION_FACTOR * IN_IND * IN_RES * IN_CON *\n"
       << (m.circuitSeriesLine.empty() ? "1 1 0 2 2 1\n" : "2 1 0 2 2 0\n") << "* SERIES_IDS *\n"
       << (m.circuitSeriesLine.empty() ? std::to_string(m.circuitSeries) : m.circuitSeriesLine)
       << "\n"
       << (m.circuitSeriesLine.empty() ? "" : "*  CONNECTION_MATRIX *\n1\n1\n")
       << "* PS_ID * TYPE * TIME_ID * INITIAL_CURRENT *\n"
       << (m.voltageDriven ? "1 1 1 0.0\nEND\n" : "1 0 1 0.0\nEND\n");
  }
  in << "END\n* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n"
        "* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n";
  return in.str();
}

struct PlaneRun {
  int exitCode = -1;
  std::string output;
  std::string stderrText;
};

PlaneRun run_plane(const PlaneModel& m) {
  RunDirectory dir;
  dir.Write("input", plane_input(m));
  dir.Write("pre_geom2D", plane_mesh());
  const vxtest::RunResult result = vxtest::run_program(dir.Dir(), 1, {}, 120);
  return {result.exitCode, dir.Read("output"), dir.Read("stderr")};
}

// The numbers of the first line of text that begins with label.
std::vector<double> line_values(const std::string& text, const std::string& label) {
  const size_t at = text.find("\n" + label);
  std::vector<double> values;
  if (at == std::string::npos) return values;
  std::istringstream in(
      text.substr(at + 1 + label.size(), text.find('\n', at + 1) - at - 1 - label.size()));
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// The Sources table's line of a source: current, voltage, flux.
std::vector<double> source_line(const std::string& output, int series) {
  const size_t table = output.find("***  Sources");
  if (table == std::string::npos) return {};
  char label[32];
  std::snprintf(label, sizeof label, "       %5d", series);
  return line_values(output.substr(table), label);
}

// A conductor region of MU 1 bears no nodal force: it has no row, and the iron beside it
// keeps the whole force it has without the conductor, at zero current and at 100 A alike
// (its current is no body's force there; J x B gives it).
TEST(ElmcurRun, AConductorOfMu1TakesNoShareOfItsNeighboursForce) {
  PlaneModel plain;
  plain.elmcur = false;
  const PlaneRun without = run_plane(plain);
  ASSERT_EQ(without.exitCode, 0) << without.stderrText;
  const PlaneRun idle = run_plane({});
  ASSERT_EQ(idle.exitCode, 0) << idle.stderrText;
  PlaneModel driven;
  driven.density = 1e6;
  const PlaneRun loaded = run_plane(driven);
  ASSERT_EQ(loaded.exitCode, 0) << loaded.stderrText;

  const std::vector<double> iron = line_values(without.output, "   MAT       3");
  ASSERT_EQ(iron.size(), 6u);
  EXPECT_GT(iron[0], 1.0);
  const std::vector<double> ironBeside = line_values(idle.output, "   MAT       3");
  ASSERT_EQ(ironBeside.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(ironBeside[k], iron[k], 1e-9 * std::fabs(iron[0]));
  for (const PlaneRun* run : {&idle, &loaded}) {
    EXPECT_EQ(run->output.find("   MAT       4"), std::string::npos) << run->output;
    EXPECT_NE(run->output.find("   MAT       3"), std::string::npos);
  }
}

// The Sources table gives an ELMCUR its current and flux linkage in every run. Outside a
// circuit its current is the 1e6 A/m2 over its 10 mm x 30 mm section, 300 A, and its
// flux linkage that of one turn: current x flux is the same as in a circuit that drives
// the same current through its load (with or without CALC_IND), and, with the magnet left
// out, flux / current = 2W/I^2 of the energy table.
TEST(ElmcurRun, TheSourcesTableGivesAConductorItsCurrentAndFluxLinkage) {
  PlaneModel free;
  free.density = 1e6;
  PlaneModel inCircuit = free;
  inCircuit.circuitSeries = 2;
  PlaneModel withInductances = free;
  withInductances.calcInd = 1;
  const PlaneRun a = run_plane(free);
  const PlaneRun b = run_plane(inCircuit);
  const PlaneRun c = run_plane(withInductances);
  for (const PlaneRun* run : {&a, &b, &c}) ASSERT_EQ(run->exitCode, 0) << run->stderrText;
  const std::vector<double> circuit = source_line(b.output, 2);
  ASSERT_EQ(circuit.size(), 3u) << b.output;
  ASSERT_GT(std::fabs(circuit[2]), 0.0);
  const double product = circuit[0] * circuit[2];
  for (const PlaneRun* run : {&a, &c}) {
    const std::vector<double> line = source_line(run->output, 2);
    ASSERT_EQ(line.size(), 3u) << run->output;
    EXPECT_NEAR(line[0], 300.0, 1e-9 * 300.0);
    EXPECT_NEAR(line[1], 0.0, 1e-12);
    EXPECT_NEAR(line[0] * line[2], product, 1e-5 * std::fabs(product));
  }

  PlaneModel alone = free;
  alone.magnet = false;
  const PlaneRun d = run_plane(alone);
  ASSERT_EQ(d.exitCode, 0) << d.stderrText;
  const std::vector<double> line = source_line(d.output, 2);
  ASSERT_EQ(line.size(), 3u) << d.output;
  EXPECT_NEAR(line[0], 300.0, 1e-9 * 300.0);
  const std::vector<double> energy = line_values(d.output, "        Total");
  ASSERT_GE(energy.size(), 1u) << d.output;
  const double inductance = 2 * energy[0] / (line[0] * line[0]);
  EXPECT_NEAR(line[2] / line[0], inductance, 2e-3 * inductance);
}

// The conductor alone (no magnet) at 1e6 A/m2 per ampere of a CIRCUIT's supply, through
// the transient run of four steps.
PlaneModel circuit_transient() {
  PlaneModel m;
  m.magnet = false;
  m.density = 1e6;
  m.circuitSeries = 2;
  m.averagedTransient = true;
  return m;
}

// The heat of a transient run with a CIRCUIT averaged over its steps: the conductor's
// constant current heats it by R I^2 at every step, so the average is that too (the
// average used to stop on an internal check before the circuit had its solution).
TEST(ElmcurRun, TheAveragedHeatOfACircuitConductorIsItsRISquared) {
  const PlaneRun run = run_plane(circuit_transient());
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  // One ampere of the supply drives 1e6 A/m2 through 10 mm x 30 mm, 10 mm deep:
  // R I^2 = (1e6 A/m2)^2 x 3e-6 m3 / SIGMA.
  const double heat = 1e12 * 3e-6 / 5.8e7;
  const size_t average = run.output.find("Average from");
  ASSERT_NE(average, std::string::npos) << run.output;
  const std::vector<double> total =
      line_values(run.output.substr(average), "        Total");
  ASSERT_EQ(total.size(), 1u) << run.output.substr(average);
  EXPECT_NEAR(total[0], heat, 1e-4 * heat);
}

// A winding meshed as a conductor of SIGMA 0 (its ELMCUR SIGMA 5.8e7 S/m gives its R),
// fed through a CIRCUIT by 1 V from t0 on, in a transient run: at every step the Voltage
// over the source is the supply's 1 V, as its loop was solved (it printed the central
// difference of the Flux column, 8 % off at the first step, where no lumped inductance
// split the loop's start), the current surface across it gives its 300 turns times the
// loop's current though its material does not conduct (it printed 0), and its heat is
// R I^2.
TEST(ElmcurRun, AVoltageDrivenWindingClosesItsLoopAndShowsItsCurrentOnASurface) {
  PlaneModel m = circuit_transient();
  m.currentSurface = true;
  m.voltageDriven = true;
  const PlaneRun run = run_plane(m);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  // 300 turns (1e6 A/m2 per ampere over 10 mm x 30 mm), 10 mm long over 3e-4 m2.
  const double turns = 300.0, resistance = turns * turns * 0.01 / (5.8e7 * 3e-4);
  int steps = 0;
  for (size_t at = run.output.find("Step No."); at != std::string::npos;
       at = run.output.find("Step No.", at + 1)) {
    const std::string step = run.output.substr(at, run.output.find("Step No.", at + 1) - at);
    const std::vector<double> source = source_line(step, 2);
    ASSERT_EQ(source.size(), 3u) << step;
    const double current = source[0];
    EXPECT_GT(current, 0.0);
    EXPECT_NEAR(source[1], 1.0, 1e-5) << step;
    const size_t supplies = step.find("Power Sources"), fluxes = step.find("Current fluxes");
    ASSERT_TRUE(supplies != std::string::npos && fluxes != std::string::npos) << step;
    const std::vector<double> supply = line_values(step.substr(supplies), "           1");
    ASSERT_EQ(supply.size(), 2u) << step;
    EXPECT_NEAR(supply[0], current, 1e-5 * current);
    EXPECT_NEAR(supply[1], 1.0, 1e-12);
    const std::string table = step.substr(fluxes);
    const std::vector<double> surface = line_values(table, "              4  :");
    ASSERT_EQ(surface.size(), 1u) << table.substr(0, 300);
    EXPECT_NEAR(surface[0], turns * current, 1e-5 * turns * current);
    const std::vector<double> heat = line_values(table, "        Total");
    ASSERT_EQ(heat.size(), 1u) << table.substr(0, 600);
    EXPECT_NEAR(heat[0], resistance * current * current, 1e-4 * resistance * current * current);
    ++steps;
  }
  EXPECT_EQ(steps, 4) << run.output;
}

// A circuit series must carry a current and name it once, and every source has a number
// of its own: each clash stops the run at input (exit 1) naming the card's line and the
// clash, where it used to crash after the solution or pass unnoticed.
TEST(ElmcurRun, ClashesOfSeriesNumbersStopAtInput) {
  PlaneModel magnet;
  magnet.circuitSeries = 1;
  PlaneModel duplicate;
  duplicate.elmcurSeries = 1;
  PlaneModel twice;
  twice.circuitSeries = 2;
  twice.circuitSeriesLine = "2 2";
  const struct {
    const char* name;
    PlaneModel model;
    std::vector<std::string> said;
  } cases[] = {
      {"a circuit names the magnet",
       magnet,
       {"SERIES_IDS 1: allowed the SERIES_NO of a source that carries a current",
        "SERIES_NO 1 is a MAGNET", "Line "}},
      {"two sources share a number",
       duplicate,
       {"SERIES_NO 1: allowed a number that no other source has", "card ELMCUR: ELMCUR 1 1 1 0",
        "the MAGNET of line "}},
      {"a circuit names one source twice",
       twice,
       {"SERIES_IDS 2: allowed each source once in a circuit", "series 1 and series 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaneRun run = run_plane(c.model);
    EXPECT_EQ(run.exitCode, 1);
    for (const std::string& piece : c.said) {
      EXPECT_NE(run.stderrText.find(piece), std::string::npos) << run.stderrText;
    }
    EXPECT_EQ(run.output.find("***  Sources"), std::string::npos);
  }
}

}  // namespace
