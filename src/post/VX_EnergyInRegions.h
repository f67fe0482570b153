#pragma once

#include <cstdio>
#include <vector>

class VX_OwnEdgeValues;
class VX_PostField;

// Collective: the stored magnetic energy and the co-energy (J) of every solid material
// of the run (current_properties, in list order) over all processes, from the bound
// solution of the field: per element of the own mesh, the material model's energy
// density w and H.B - w at the element's whole B, integrated
// over the element's integration rule (atPoints, MAT_POINTS not 0, and always for a
// path-dependent model, whose states are kept there) or taken at its centre times its
// volume. B is curl A in a total-potential region; in a reduced-potential region it is
// the curl of the reduced potential (the source potential taken off the edges of the
// interface layer) plus the field of the coils of that region at their amplitudes, as
// the MAGNETIC results give it. The 2m sums travel in one all-gather and are added in
// rank order. The edge values come from ownEdgeValues, which holds the field's bound
// solution (read at the first element that needs them).
void calculate_energy_in_regions(const VX_PostField& field, VX_OwnEdgeValues& ownEdgeValues,
                                 bool atPoints,
                                 std::vector<double>* energy, std::vector<double>* coEnergy);

// The table "Total magnetic energy in regions" into output: a row per solid material
// (energy, co-energy and their mean, reduced-potential regions with the coils' own field
// added, see above), then their totals.
void print_energy_in_regions(FILE* output, const std::vector<double>& energy,
                             const std::vector<double>& coEnergy);
