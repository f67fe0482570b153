#pragma once

#include <complex>

class VX_FieldSources;
class VX_MeshPotentials;
template <class T>
class VX_Vector;

// The right-hand side of a magnetostatic step: adds, for every source that is not in a
// circuit, its time function's value at t (side 0) times its load vector to load,
// which must be distributed ("!load.Accumulated()"), then with a circuit every power
// supply's static current at t times its load vector. Local: nothing is communicated.
// An amplitude that is not finite stops the job naming the source, its TIME_ID and t
// (every process evaluates the same time functions, so every process stops alike).
// Without a circuit but with a network, the network is solved at t (alike on every
// process) and every FEM element adds its current times its source's load vector.
void calculate_load_vector(const VX_FieldSources& sources, double t, VX_Vector<double>& load);

// The sources' loads on the sliding edges of a stator/rotor run at time t, the part of
// the right-hand side that calculate_load_vector cannot reach: every source's sliding
// edge load times the factor its load vector takes in calculate_load_vector at t (its
// time function's value at t, side 0; in a circuit its series current from the supply
// currents; driven by a network its FEM element's current), added at the slide unknowns
// that own's sliding edges hold for the rotor position
// (slideValues[compactIndex[slide variable position]]). The circuit's and the network's
// currents are those calculate_load_vector set at t, which must run first; in a
// transient step (transient true) a circuit's series take the currents of its
// current-driven supplies at t alone, the unknown currents of the voltage-driven ones
// reaching the slide rows through the step matrix. Local.
void add_sliding_source_loads(const VX_FieldSources& sources, double t, VX_MeshPotentials& own,
                              const int* compactIndex, double* slideValues, bool transient);

// The right-hand side of an AC solve at angular frequency omega (1/s): adds, for every
// source that is not in a circuit, the complex amplitude A e^(j phase) of its time
// function's phasor (1 without a time function) times its load vector to load, which
// must be distributed, then every source's own part (AddToRightHandSide: a SUFCUR its
// phasor at its unknown), then the circuit's part (VX_Circuit::AddAC_RHS). Local. A
// phasor that is not finite stops the job naming the source and its TIME_ID.
void calculate_load_vector_ac(const VX_FieldSources& sources, double omega,
                              VX_Vector<std::complex<double>>& load);

// The time weights of a transient step: theta of the field and source terms, network
// of the lumped resistances and supply voltages of a circuit; runStart: the step from
// the run's start, whose circuit supplies take their levels just after t0.
struct TransientWeights {
  double theta = 2.0 / 3.0;
  double network = 0.5;
  bool runStart = false;
};

// The sources' part of the right-hand side of a transient step from t0 to t (dt, the
// step's increment, is t - t0 up to rounding): adds, for every source that is not in a
// circuit, theta x (its value at t) + (1 - theta) x (its value at t0) times its load
// vector to load, which must be distributed (with theta 1 no value at t0 is evaluated;
// a moving source's old level takes its previous load vector, made at t0), then every
// source's own part
// (AddToTransientRightHandSide: a SUFCUR its weighted current at its unknown), then the
// circuit's parts of the two levels
// (VX_Circuit::AddPreviousStepRHS with previous, the accumulated solution at t0,
// and VX_Circuit::AddNewStepRHS). t0 must be the time the previous step took, not t - dt
// recomputed: a jump of a source's function at that step's time would otherwise fall on
// the other side of the rounded time and the old level take a value that step was not
// solved with. Local; an amplitude that is not finite stops the job as in
// calculate_load_vector.
void calculate_load_vector_transient(const VX_FieldSources& sources, double t0, double t, double dt,
                                     const TransientWeights& weights,
                                     const VX_Vector<double>& previous, VX_Vector<double>& load);
