#pragma once

class VX_PropertiesSet;

// After input, on every process alike: the surface-impedance materials an eddy-current
// analysis cannot take stop the run naming their SMAT_ID: a nonlinear impedance (TYPE 1
// with IMP_TYPE not 0 in a nonlinear analysis, whose card gives no B-H curve nor
// parameters) and, in an AC analysis, a layered impedance (TYPE 11, whose layer
// unknowns get no AC terms). In a transient analysis a linear impedance (TYPE 1) adds
// nothing, so its conductor is left out: one warning line each in "check" and
// "stderr" names it.
void check_surface_impedances(const VX_PropertiesSet* properties, bool ac);
