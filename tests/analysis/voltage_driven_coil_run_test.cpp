#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AcModel.h"
#include "TransientModel.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSource.h"
#include "source/core/VX_FieldSources.h"
#include "support/TestSupport.h"

// Whole static, AC and transient runs of a stranded coil fed by a voltage-driven supply
// through an external resistance, against the lumped R L circuit that the coil's
// resistance and flux linkage make of it.
namespace {

using vxtest::RunDirectory;
using vxtest::SlabModel;
using vxtest::SupplyCapture;
using Run = vxtest::TransientCards::Run;
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;
constexpr double external_resistance = 0.5;

// Runs the model in a forked copy of this test and gives back the numbers that `values`
// takes from the analysis after the run; `make` as for run_model.
std::vector<double> run_values(const SlabModel& model, std::function<VX_Analysis*()> make,
                               std::function<std::vector<double>(VX_Analysis&)> values) {
  RunDirectory dir;
  const std::string path = dir.File("values");
  vxtest::run_model(dir.Dir(), model.Input(), std::move(make), [&](VX_Analysis& analysis) {
    FILE* file = std::fopen(path.c_str(), "w");
    for (double v : values(analysis)) std::fprintf(file, "%.17g\n", v);
    std::fclose(file);
  });
  std::vector<double> result;
  std::istringstream in(vxtest::read_file(path));
  for (double v = 0.0; in >> v;) result.push_back(v);
  return result;
}

// The energy in the "Total" row of the last energy table of process 0's "output".
double output_total_energy() {
  std::fflush(ffile_print_out->Stream());
  const std::string output = vxtest::read_file(run_directory + "output");
  const size_t table = output.rfind("*** Total magnetic energy in regions");
  if (table == std::string::npos) return -1.0;
  std::istringstream lines(output.substr(table));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string first;
    double energy = 0.0;
    if (fields >> first >> energy && first == "Total") return energy;
  }
  return -1.0;
}

// A static run of the coil at 1 V: the supply current, the coil's flux linkage, its
// resistance entry, the energy table's total and the coil's voltage.
struct StaticCoil {
  double current, flux, resistance, energy, voltage;
};

StaticCoil static_coil(SlabModel model) {
  model.run = Run::statics;
  model.postProcessing = true;
  model.energy = true;
  const std::vector<double> v = run_values(model, nullptr, [](VX_Analysis& analysis) {
    const VX_FieldSources& sources = *analysis.fieldSources;
    return std::vector<double>{sources.circuit->supplies[0]->current.real(),
                               sources.Source(0)->circuit->fluxLinkage, (*sources.resistance)(0, 0),
                               output_total_energy(), sources.Source(0)->circuit->voltage};
  });
  EXPECT_EQ(v.size(), 5u);
  return v.size() == 5 ? StaticCoil{v[0], v[1], v[2], v[3], v[4]}
                       : StaticCoil{1.0, 0.0, 0.0, 0.0, 0.0};
}

// The circuit's lumped resistance (external and the coil's) and the coil's inductance
// (flux linkage over current), from a static run.
struct LumpedCoil {
  double R, L;
};

LumpedCoil lumped_coil(const SlabModel& model) {
  const StaticCoil coil = static_coil(model);
  return {external_resistance + coil.resistance, coil.flux / coil.current};
}

// The time function TIME_ID 1: the phasor 1 V at `frequency`, cos(2 pi f t) in time.
std::string cosine_voltage(double frequency) {
  std::ostringstream out;
  out.precision(17);
  out << "1\n1 2\n1.0 " << 1.0 / frequency << " 0\n";
  return out.str();
}

// The supply current phasor of an AC run of the model at `frequency` under 1 V.
Complex ac_current(SlabModel model, double frequency) {
  model.run = Run::ac;
  model.frequency = frequency;
  model.timeFunctions = cosine_voltage(frequency);
  const std::vector<double> v = run_values(model, nullptr, [](VX_Analysis& analysis) {
    const Complex i = vxtest::stored_ac_supply_current(analysis, 0);
    return std::vector<double>{i.real(), i.imag()};
  });
  EXPECT_EQ(v.size(), 2u);
  return v.size() == 2 ? Complex(v[0], v[1]) : Complex(1.0);
}

// Per step of a transient run of the model: time, supply current, flux linkage.
struct CircuitStep {
  double time, current, flux;
};

std::vector<CircuitStep> transient_steps(SlabModel model) {
  model.run = Run::transient;
  const std::vector<double> v = run_values(
      model, [] { return new SupplyCapture(); },
      [](VX_Analysis& analysis) {
        std::vector<double> flat;
        for (const std::vector<double>& row : dynamic_cast<SupplyCapture&>(analysis).rows) {
          flat.insert(flat.end(), row.begin(), row.begin() + 3);
        }
        return flat;
      });
  std::vector<CircuitStep> steps;
  for (size_t k = 0; k + 2 < v.size(); k += 3) steps.push_back({v[k], v[k + 1], v[k + 2]});
  return steps;
}

// The static run gives Ohm's current through the external and the coil's resistance;
// the magnetic energy of the energy table is 1/2 L I^2 with L = flux linkage / I; the
// coil's voltage (the drop over its own resistance) is the supply's 1 V less the
// external resistance's share.
TEST(VoltageDrivenCoilRun, AStaticCoilCarriesOhmsCurrentAndStoresHalfLISquared) {
  const StaticCoil coil = static_coil(vxtest::coil_in_circuit_model());
  ASSERT_GT(coil.resistance, 0.0);
  const double R = external_resistance + coil.resistance;
  EXPECT_NEAR(coil.current, 1.0 / R, 1e-9 / R);
  EXPECT_NEAR(coil.voltage, 1.0 - external_resistance * coil.current, 1e-9);
  const double L = coil.flux / coil.current;
  ASSERT_GT(L, 0.0);
  EXPECT_NEAR(coil.energy, 0.5 * L * coil.current * coil.current,
              0.01 * 0.5 * L * coil.current * coil.current);
}

// Switched to 1 V at t = 0 with THETA and THETA_NETWOEK 1 and dt = L / R / 100: I(t) =
// V / R (1 - e^(-t R / L)) within 1 % of V / R, the flux linkage L I at every step.
TEST(VoltageDrivenCoilRun, AVoltageDrivenCoilInAirChargesWithItsTimeConstant) {
  SlabModel model = vxtest::coil_in_circuit_model();
  const auto [R, L] = lumped_coil(model);
  ASSERT_GT(L, 0.0);
  const double tau = L / R;
  model.theta = 1.0;
  model.thetaNetwork = 1.0;
  model.dt = tau / 100.0;
  model.steps = 300;
  const std::vector<CircuitStep> steps = transient_steps(model);
  ASSERT_EQ(steps.size(), 300u);
  for (const CircuitStep& s : steps) {
    EXPECT_NEAR(s.current, 1.0 / R * (1.0 - std::exp(-s.time / tau)), 0.01 / R) << s.time;
    EXPECT_NEAR(s.flux, L * s.current, 1e-6 * L / R);
  }
  EXPECT_GT(steps.back().current, 0.94 / R);
}

// At the frequency where omega L = R the AC run gives V / I = R + j omega L within 1 %;
// a transient under the same cosine voltage (THETA and THETA_NETWOEK 0.5, 120 steps a
// period) settles after several L / R times on the AC current, amplitude and phase, to
// 1e-3 of its amplitude.
TEST(VoltageDrivenCoilRun, TheAcImpedanceIsRPlusJOmegaLAndASinusoidalTransientSettlesOnIt) {
  SlabModel model = vxtest::coil_in_circuit_model();
  const auto [R, L] = lumped_coil(model);
  ASSERT_GT(L, 0.0);
  const double frequency = R / (2.0 * pi * L);
  const double omega = 2.0 * pi * frequency;
  const Complex current = ac_current(model, frequency);
  const Complex impedance = 1.0 / current;
  EXPECT_NEAR(impedance.real(), R, 0.01 * std::abs(impedance));
  EXPECT_NEAR(impedance.imag(), omega * L, 0.01 * std::abs(impedance));

  const int perPeriod = 120, periods = 4;
  model.theta = 0.5;
  model.thetaNetwork = 0.5;
  model.timeFunctions = cosine_voltage(frequency);
  model.dt = 1.0 / frequency / perPeriod;
  model.steps = perPeriod * periods;
  const std::vector<CircuitStep> steps = transient_steps(model);
  ASSERT_EQ(steps.size(), static_cast<size_t>(perPeriod * periods));
  for (size_t k = steps.size() - perPeriod; k < steps.size(); ++k) {
    const double t = steps[k].time;
    const double expected = (current * std::exp(Complex(0.0, omega * t))).real();
    EXPECT_NEAR(steps[k].current, expected, 1e-3 * std::abs(current)) << t;
  }
}

// Conducting plates (the layers) in the coil's field: as the frequency grows, their eddy
// currents push the flux out (the inductance falls from that in air) and dissipate more
// (the resistance rises from the coil's and the external one).
TEST(VoltageDrivenCoilRun, AConductingPlateLowersTheInductanceAndRaisesTheResistanceWithFrequency) {
  SlabModel model = vxtest::coil_in_circuit_model();
  auto [R, L] = lumped_coil(model);
  model.layerSigma = 1.0e6;
  for (double frequency : {100.0, 300.0, 1000.0, 3000.0, 10000.0}) {
    const Complex impedance = 1.0 / ac_current(model, frequency);
    const double inductance = impedance.imag() / (2.0 * pi * frequency);
    EXPECT_LT(inductance, L) << frequency;
    EXPECT_GT(impedance.real(), R) << frequency;
    L = inductance;
    R = impedance.real();
  }
}

// Two coils (the slab and the layers) in separate loops of one circuit: 1 V on one
// supply and 0 V on the other, then the other way round; the flux linkage of the
// undriven coil over the driven coil's current gives L21 and L12, equal to 1e-6.
TEST(VoltageDrivenCoilRun, TheMutualInductancesOfTwoCircuitsAreEqual) {
  SlabModel model = vxtest::coil_in_circuit_model();
  model.sourceCards =
      "ELMCUR 1 1 0 0\n1 1 2 1.0 1.0e6\nELMCUR 2 1 0 0\n2 1 2 1.0 1.0e6\n"
      "CIRCUIT\n2 2 0 2 1 1\n1 2\n0.5 0.5\n1 1 1 0.0\n2 1 2 0.0\nEND\n";
  model.run = Run::statics;
  model.postProcessing = true;
  double mutual[2] = {0.0, 0.0}, self[2] = {0.0, 0.0};
  for (int driven = 0; driven < 2; ++driven) {
    model.timeFunctions = std::string("2\n1 0\n") + (driven == 0 ? "1.0" : "0.0") +
                          " 0 0 0 0 0 0\n0 0\n2 0\n" + (driven == 1 ? "1.0" : "0.0") +
                          " 0 0 0 0 0 0\n0 0\n";
    const std::vector<double> v = run_values(model, nullptr, [](VX_Analysis& analysis) {
      const VX_FieldSources& sources = *analysis.fieldSources;
      return std::vector<double>{sources.circuit->supplies[0]->current.real(),
                                 sources.circuit->supplies[1]->current.real(),
                                 sources.Source(0)->circuit->fluxLinkage,
                                 sources.Source(1)->circuit->fluxLinkage};
    });
    ASSERT_EQ(v.size(), 4u);
    const int other = 1 - driven;
    EXPECT_EQ(v[other], 0.0);
    ASSERT_GT(v[driven], 0.0);
    self[driven] = v[2 + driven] / v[driven];
    mutual[driven] = v[2 + other] / v[driven];
  }
  ASSERT_GT(self[0], 0.0);
  ASSERT_GT(self[1], 0.0);
  EXPECT_GT(std::fabs(mutual[0]), 1e-3 * std::sqrt(self[0] * self[1]));
  EXPECT_NEAR(mutual[0], mutual[1], 1e-6 * std::fabs(mutual[0]));
}

}  // namespace
