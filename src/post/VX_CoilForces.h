#pragma once

#include <cstdio>

class VX_FieldSources;
class VX_MeshSet;
class VX_PostField;

// The J x B forces on the divisions of the coil elements that carry an integration
// record, in the whole flux density of the step at the conductors (VX_SolutionFluxDensity,
// every source's field and the iron's; B_at_a_point where no solid of the model holds a
// conductor point): one vector (Fx, Fy, Fz in N) per division, coils in source order,
// elements in order, divisions in order.

// The number of force vectors of the coils of the sources.
int count_COIL_division_points(const VX_FieldSources& sources);

// Computes every force vector of the step into forces (three doubles each, overwritten)
// at the coils' present amplitudes in the step bound to solution (null: only the field
// of B_at_a_point), prints the table "*** COIL Forces ***" into output and the time and
// the J x B evaluation count into check (each when not null). Collective: every process
// computes every force. The flux density's volume part must have been prepared for the
// step (prepare_B_at_points).
void calculatet_COIL_forces(double* forces, const VX_FieldSources& sources,
                            const VX_PostField* solution, const VX_MeshSet* meshSet, FILE* output,
                            FILE* check);

// Collective: the "LFOR" element result block of the step through the run's post-file
// type, each non-zero force under the id of its division's display cell in the post
// geometry. Without a coil only BeginResult is called.
void write_COIL_element_forces(const double* forces, FILE* file, int step, double time,
                               const VX_FieldSources& sources, VX_MeshSet* meshSet);
