#pragma once

#include <cstdio>
#include <vector>

class VX_OwnEdgeValues;
class VX_PostField;

// Collective: the stored magnetic energy and the co-energy (J) of every solid material
// of the run (current_properties, in list order) over all processes, from the bound
// solution of the field: per element of the own mesh outside the reduced-potential
// regions, the material model's energy density w and H.B - w at B = curl A, integrated
// over the element's integration rule (atPoints, MAT_POINTS not 0, and always for a
// path-dependent model, whose states are kept there) or taken at its centre times its
// volume. The 2m sums travel in one all-gather and are added in rank
// order. The edge values come from ownEdgeValues, which holds the field's bound
// solution (read at the first element that needs them).
void calculate_energy_in_regions(const VX_PostField& field, VX_OwnEdgeValues& ownEdgeValues,
                                 bool atPoints,
                                 std::vector<double>* energy, std::vector<double>* coEnergy);

// The table "Total magnetic energy in regions" into output: a row per solid material
// whose POTENTIAL is 0 (energy, co-energy and their mean), then their totals.
void print_energy_in_regions(FILE* output, const std::vector<double>& energy,
                             const std::vector<double>& coEnergy);
