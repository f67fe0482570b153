#pragma once

#include <vector>

#include "source/circuit/VX_Circuit.h"

class VX_BinaryFile;
template <class T>
class VX_BlockSymmetricMatrix;
struct VX_ConductivityTable;
struct VX_MagneticMaterialTable;
class VX_FieldSources;
class VX_GlobalPotentials;
template <class T>
class VX_Vector;
class VX_MeshSetPotentials;
class VX_SystemPotentials;

// The operations of the run's sliding sets that the step drivers call through the
// analysis services in a stator/rotor run (DISPLACEMENT 2). Collective where they
// connect the domains.

// One sliding set per sliding boundary with the slide unknowns of the own domain over the
// run's mesh-set potentials, numbered after the own domain's sourceUnknowns unknowns of
// the field sources.
void create_sliding_potentials(VX_MeshSetPotentials* potentials, int sourceUnknowns);
// Collective: with the motions at the time of the first step, links the slide unknowns
// for that slide (each edge-position list shifted by the motion of the mesh that owns
// it), connects the domains and builds the vector and matrix profiles of the slide
// unknowns, which add_sliding_profiles then merges into the run's.
void update_sliding_profiles();
// Collective: the slide block dropped from the run's global potentials (their
// DropSlidingProfiles), then the same as update_sliding_profiles for the motions as they
// stand (the rotor position of a later step).
void renew_sliding_profiles(VX_GlobalPotentials* potentials);
// Collective: with the motions evaluated at time, whether the links of the slide
// unknowns on any process need other slide unknowns or couplings than their profiles
// hold (the rotor moved on by more than the profiled links cover).
bool sliding_profiles_outdated(double time);
// The sliding terms of a restored step matrix: the motions evaluated at the step time,
// then per sliding set the links for that slide and, into the own block matrix (a
// sliding matrix; null on a process without a domain), the curl-curl terms of the
// elements along the sliding surface that involve a slide unknown, times factor; the
// set then forgets its slide potentials. The profiles must fit the slide
// (sliding_profiles_outdated false at that time). With supplyLoads, while the links
// hold, the loads on the own domain's slide unknowns of the circuit's voltage-driven
// supplies (VX_Circuit::SlideLoads; empty without them). With conductivities, the
// conductivity terms of the conducting elements along the surface that involve a slide
// unknown follow the curl-curl terms, times conductivityFactor.
void add_sliding_terms(VX_BlockSymmetricMatrix<double>* own,
                       const VX_MagneticMaterialTable& materials, double factor, double time,
                       const VX_FieldSources* sources = nullptr,
                       std::vector<VX_Circuit::SlideLoad>* supplyLoads = nullptr,
                       const VX_ConductivityTable* conductivities = nullptr,
                       double conductivityFactor = 0.0);
// The potentials of the run's sliding sets, in set order (empty before they exist).
std::vector<VX_SystemPotentials*> sliding_set_potentials();
// The slide state of every set into / from the solution file of a stored step, and the
// end of a step (each set forgets its slide potentials).
void write_sliding_potentials(VX_BinaryFile* file);
void read_sliding_potentials(VX_BinaryFile* file);
void update_sliding_step();
// The solution of a stator/rotor step in the stored layout: the record of x (a domain
// vector) with each slide block replaced by one value per slide variable of the own
// domain in variable order (0 for one the step did not use), so that the records of
// every rotor position read into one vector, that of set_stored_slide_layout. The
// slide-state records address these values (their offset plus the variable's position).
void write_sliding_solution(VX_BinaryFile* file, const VX_Vector<double>& x);
// Gives the run's domain vector profile the stored layout for reading the steps back:
// the slide block and its lists dropped, then per sliding set with sliding nodes on the
// own domain one block of all its slide variables. Nothing before the sliding sets exist.
void set_stored_slide_layout(VX_GlobalPotentials* potentials);
// The source terms of the step that the run's load vectors leave out: those of the
// sliding edges, which reach the slide unknowns of the own domain (the links that
// add_sliding_terms made for the step) in the load's sliding block, each at the current
// the step's calculate_load_vector gave the source (a circuit's or network's for the
// sources they drive), which must run first; in a transient step a circuit's series at
// the currents its current-driven supplies give (add_sliding_source_loads).
void add_sliding_loads(const VX_FieldSources& sources, double time, VX_Vector<double>& load,
                       bool transient = false);
