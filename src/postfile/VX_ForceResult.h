#pragma once

#include <cstdio>

class VX_NodalForce;
class VX_PostField;

// The NFOR result of one output step: the nodal forces that the step's force object
// holds, per solid element of a marked material (the element's share), per marked
// thin-conductor facet (its share, in a run that is not static) and per node of the
// own domain mesh (N). Vectors of norm 0 are skipped. With density 2 (the FORCE_NODAL
// switch) element and facet values are densities: divided by the element's volume, by
// the facet's area times its thickness (N/m^3). Node values are written as they are.
void output_force_file(const VX_NodalForce& forces, FILE* stream, int step, double time,
                       int density);

// The MAGNET result of one output step: per solid element of a marked material that is
// magnetic or a magnet, the magnetisation at the element's centre from the bound step
// (option 1, the MAGNETIZATION switch: M = B - mu0 H in tesla; -1: H in A/m), turned
// into the global frame by the mesh's motion.
void output_magnetization_file(const VX_PostField& field, FILE* stream, int step, double time,
                               int option);
