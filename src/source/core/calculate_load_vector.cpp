/*
 * Assembles the field sources' part of the right-hand side for static, transient and AC solves,
 * and the matching loads at the slide unknowns. Each load routine walks the sources outside the
 * circuit, scales their load vectors by a checked amplitude or phasor, and then lets the circuit
 * add its share. The static routine falls back on the network when there is no circuit. Circuit
 * and network objects carry their currents from one call to the next, so the sliding loads at a
 * time rely on the load vector having been built for that time first.
 */
#include "source/core/calculate_load_vector.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The source's amplitude at t, which must be finite.
double finite_amplitude(const VX_FieldSource& source, double t) {
  const double value = source.Amplitude(t);
  // Catches NaN as well as both infinities, so callers may scale and compare the result without
  // further tests.
  if (!std::isfinite(value)) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The amplitude of field source ID %d (TIME_ID %d) at time %g s is not "
              "finite (%g); the job stops. ****\n",
              source.ID, source.TIME_ID, t, value);
  }
  return value;
}

}  // namespace

void calculate_load_vector(const VX_FieldSources& sources, double t, VX_Vector<double>& load) {
  VX_CHECK(!load.Accumulated());
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    // A source in the circuit is skipped here because the circuit adds its load below; taking both
    // would count it twice.
    if (source->inCircuit || !source->loadVector) continue;
    const double value = finite_amplitude(*source, t);
    if (value != 0.0) source->loadVector->AddScaledTo(load, value);
  }
  if (sources.circuit) {
    sources.circuit.Interface()->AddStaticRHS(t, load);
  } else if (sources.network) {
    // The network decides the currents of the sources of its FEM elements.
    sources.network.Interface()->Solve(t, sources);
    // Visiting hands out the currents of the solution just made, so Solve has to come first.
    sources.network.Interface()->VisitFemCurrents([&](VX_FieldSource& source, double current) {
      if (source.loadVector && current != 0.0) source.loadVector->AddScaledTo(load, current);
    });
  }
}

void add_sliding_source_loads(const VX_FieldSources& sources, double t, VX_MeshPotentials& own,
                              const int* compactIndex, double* slideValues, bool transient) {
  const auto add = [&](const VX_FieldSource& source, double factor) {
    if (factor != 0.0)
      source.slidingLoad.AddToSlideUnknowns(own, factor, compactIndex, slideValues);
  };
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    // The amplitude is evaluated only for a source that has a sliding load, so others cost nothing
    // here.
    if (!source->inCircuit && !source->slidingLoad.Empty())
      add(*source, finite_amplitude(*source, t));
  }
  // The currents that calculate_load_vector gave the supplies' and the FEM elements' load
  // vectors at t.
  const auto addSeries = [&](const VX_FieldSource& source, double current) {
    if (!source.slidingLoad.Empty()) add(source, current);
  };
  if (sources.circuit && transient) {
    sources.circuit.Interface()->VisitGivenSeriesCurrents(t, addSeries);
  } else if (sources.circuit) {
    sources.circuit.Interface()->VisitSeriesCurrents(addSeries);
  } else if (sources.network) {
    // The network is not solved again; these are the currents its last Solve left.
    sources.network.Interface()->VisitFemCurrents([&](VX_FieldSource& source, double current) {
      if (!source.slidingLoad.Empty()) add(source, current);
    });
  }
}

void calculate_load_vector_transient(const VX_FieldSources& sources, double t0, double t, double dt,
                                     const TransientWeights& weights,
                                     const VX_Vector<double>& previous, VX_Vector<double>& load) {
  const double theta = weights.theta;
  VX_CHECK(!load.Accumulated());
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->inCircuit || !source->loadVector) continue;
    double value = finite_amplitude(*source, t);
    // With theta 1 the old level has no weight, so even a moving source skips this branch and
    // needs no previous load vector.
    if (theta != 1.0 && source->movingLoad) {
      // A moving source loads each time level at its position of that level.
      VX_CHECK_MSG(source->previousLoadVector &&
                       std::abs(source->previousLoadTime - t0) <= 1e-9 * dt &&
                       std::abs(source->loadTime - t) <= 1e-9 * dt,
                   "moving load vectors of the step's two time levels");
      // The two levels use different vectors, so they are added separately. With theta 2/3 and
      // amplitudes 3 at t0 and 6 at t, the old vector takes 1 and the new one 4.
      const double old = (1.0 - theta) * finite_amplitude(*source, t0);
      if (old != 0.0) source->previousLoadVector->AddScaledTo(load, old);
      value *= theta;
    } else if (theta != 1.0) {
      // One vector serves both levels, so the amplitudes are blended first: 3 at t0 and 6 at t
      // give 4 + 1 = 5 for theta 2/3.
      value = theta * value + (1.0 - theta) * finite_amplitude(*source, t0);
    }
    if (value != 0.0) source->loadVector->AddScaledTo(load, value);
  }
  // Runs over all sources, including those the loop above skipped for being in a circuit or having
  // no load vector.
  for (int i = 0; i < sources.Count(); ++i) {
    sources.Source(i)->AddToTransientRightHandSide(load, t0, t, theta);
  }
  if (!sources.circuit) return;
  sources.circuit.Interface()->AddPreviousStepRHS(load, previous, t0, dt, theta, weights.network,
                                                  weights.runStart);
  sources.circuit.Interface()->AddNewStepRHS(load, t, dt, theta, weights.network);
}

void calculate_load_vector_ac(const VX_FieldSources& sources, double omega,
                              VX_Vector<std::complex<double>>& load) {
  VX_CHECK(!load.Accumulated());
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->inCircuit || !source->loadVector) continue;
    const Phasor phasor = source->AcPhasor();
    const std::complex<double> value = std::polar(phasor.amplitude, phasor.phase);
    // Testing both parts after the conversion catches a bad phase as well as a bad amplitude.
    if (!std::isfinite(value.real()) || !std::isfinite(value.imag())) {
      stop_runf(1, StopLog::errors_and_check,
                "**** The phasor of field source ID %d (TIME_ID %d) is not finite (amplitude "
                "%g, phase %g rad); the job stops. ****\n",
                source->ID, source->TIME_ID, phasor.amplitude, phasor.phase);
    }
    if (value != 0.0) source->loadVector->AddScaledTo(load, value);
  }
  for (int i = 0; i < sources.Count(); ++i) sources.Source(i)->AddToRightHandSide(load);
  if (sources.circuit) sources.circuit.Interface()->AddAC_RHS(load, omega);
}
