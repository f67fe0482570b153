#pragma once

#include <cstdio>

class VX_FieldSources;
class VX_MeshSet;

// The J x B forces on the divisions of the coil elements that carry an integration
// record, in the flux density of B_at_a_point: one vector (Fx, Fy, Fz in N) per division,
// coils in source order, elements in order, divisions in order.

// The number of force vectors of the coils of the sources.
int count_COIL_division_points(const VX_FieldSources& sources);

// Computes every force vector of the step into forces (three doubles each, overwritten)
// at the coils' present amplitudes, prints the table "*** COIL Forces ***" into output
// and the time and the J x B evaluation count into check (each when not null). The
// flux density's volume part must have been prepared for the step (prepare_B_at_points).
void calculatet_COIL_forces(double* forces, const VX_FieldSources& sources,
                            const VX_MeshSet* meshSet, FILE* output, FILE* check);

// Collective: the "LFOR" element result block of the step through the run's post-file
// type, each non-zero force under the id of its division's display cell in the post
// geometry. Without a coil only BeginResult is called.
void write_COIL_element_forces(const double* forces, FILE* file, int step, double time,
                               const VX_FieldSources& sources, VX_MeshSet* meshSet);
