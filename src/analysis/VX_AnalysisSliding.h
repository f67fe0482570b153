#pragma once

#include <vector>

class VX_BinaryFile;
class VX_MeshSetPotentials;
class VX_SystemPotentials;

// The operations of the run's sliding sets that the step drivers call through
// analysis_services in a stator/rotor run (DISPLACEMENT 2). Collective where they
// connect the domains.

// One sliding set per sliding boundary with the slide unknowns of the own domain over the
// run's mesh-set potentials.
void create_sliding_potentials(VX_MeshSetPotentials* potentials);
// Links the slide unknowns for the current slide (each edge-position list shifted by the
// motion of the mesh that owns it) and connects the domains; the vector and matrix
// profiles of the slide unknowns that follow are not built yet and stop the job.
void update_sliding_profiles();
// The potentials of the run's sliding sets, in set order (empty before they exist).
std::vector<VX_SystemPotentials*> sliding_set_potentials();
// The slide state of every set into / from the solution file of a stored step, and the
// end of a step (each set forgets its slide potentials).
void write_sliding_potentials(VX_BinaryFile* file);
void read_sliding_potentials(VX_BinaryFile* file);
void update_sliding_step();
