#pragma once

#include <vector>

class VX_BinaryFile;
template <class T>
class VX_BlockSymmetricMatrix;
struct VX_MagneticMaterialTable;
class VX_FieldSources;
template <class T>
class VX_Vector;
class VX_MeshSetPotentials;
class VX_SystemPotentials;

// The operations of the run's sliding sets that the step drivers call through
// analysis_services in a stator/rotor run (DISPLACEMENT 2). Collective where they
// connect the domains.

// One sliding set per sliding boundary with the slide unknowns of the own domain over the
// run's mesh-set potentials.
void create_sliding_potentials(VX_MeshSetPotentials* potentials);
// Collective: with the motions at the time of the first step, links the slide unknowns
// for that slide (each edge-position list shifted by the motion of the mesh that owns
// it), connects the domains and builds the vector and matrix profiles of the slide
// unknowns, which add_sliding_profiles then merges into the run's.
void update_sliding_profiles();
// The sliding terms of a restored step matrix: the motions evaluated at the step time,
// then per sliding set the links for that slide and, into the own block matrix (a
// sliding matrix; null on a process without a domain), the curl-curl terms of the
// elements along the sliding surface that involve a slide unknown, times factor; the
// set then forgets its slide potentials. A slide that needs other slide unknowns than
// the profiles of the first step stops the job.
void add_sliding_terms(VX_BlockSymmetricMatrix<double>* own,
                       const VX_MagneticMaterialTable& materials, double factor, double time);
// The potentials of the run's sliding sets, in set order (empty before they exist).
std::vector<VX_SystemPotentials*> sliding_set_potentials();
// The slide state of every set into / from the solution file of a stored step, and the
// end of a step (each set forgets its slide potentials).
void write_sliding_potentials(VX_BinaryFile* file);
void read_sliding_potentials(VX_BinaryFile* file);
void update_sliding_step();
// The source terms of the step that the run's load vectors leave out: those of the
// sliding edges, which reach the slide unknowns of the own domain (the links that
// add_sliding_terms made for the step) in the load's sliding block.
void add_sliding_loads(const VX_FieldSources& sources, double time, VX_Vector<double>& load);
