#pragma once

#include <cstdio>

class VX_FieldSources;

// The self and mutual inductances of the coils from J . A integrals: for each coil i in
// source order and each coil j up to it with the same potential number, the J . A
// integrals of coil i's elements with integration records in coil j's field (each
// non-zero one as a partial line in "check"), taken the other way round when their sum is
// exactly 0. Each pair's sum times regionFactor (the source scaling's) goes to "output" as
// a table line and is added to the inductance matrix entry (index of i, index of j); a
// coil none of whose elements has an integration record gets a note under its self line
// that its own field is left out of its inductance and flux linkage.
// Writes the time and the J . A evaluation count to "check". Every process computes the
// whole table. output may be null (nothing is printed there).
void calculate_COIL_inductances(VX_FieldSources& sources, double regionFactor, FILE* output);
