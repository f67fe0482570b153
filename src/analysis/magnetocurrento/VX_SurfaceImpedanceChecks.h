#pragma once

class VX_PropertiesSet;

// After input, on every process alike: a surface-impedance material that an
// eddy-current analysis cannot take stops the run naming its SMAT_ID: a nonlinear
// impedance (TYPE 1 with IMP_TYPE not 0 in a nonlinear analysis, whose card gives no
// B-H curve nor parameters). A layered impedance (TYPE 11) serves both analyses: its
// layer matrices enter M and C, which the AC step matrix M + j omega C holds too. In a
// transient analysis a linear impedance (TYPE 1) adds nothing, so its conductor is left
// out: one warning line each in "check" and "stderr" names it.
void check_surface_impedances(const VX_PropertiesSet* properties, bool ac);
