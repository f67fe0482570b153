#pragma once

#include "element/VX_ElementRef.h"

class VX_FieldSources;
class VX_PostField;

// The electric field E (V/m) at local coordinates (xi, eta, zeta) of a solid of the own
// domain mesh whose metric is bound, from the time derivatives of the field's bound
// step: E = - sum_e s_e dA_e w_e - sum_k V_k grad N_k (the node term only for A-phi
// potentials and unless the meshes have edge unknowns only), whatever the element's
// material. The metric is re-evaluated at the point; nothing is allocated.
void E_in_a_v_element(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                      const VX_PostField& field, double* E);

// Current density J (A/m^2) and Joule heat density Q = J . E (W/m^3) at local
// coordinates (xi, eta, zeta) of a solid of the own domain mesh whose metric is bound:
// J = sigma E with the element material's conductivity (taken in its own frame at the
// point). An element of a material without conductivity gives J = 0, Q = 0. The metric
// is re-evaluated at the point; nothing is allocated.
void J_and_Q_in_a_v_element(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                            const VX_PostField& field, double* J, double* Q);

// J and Q at the point from the conductor's own eddy or conduction current (conductors
// of time-dependent, AC and steady-current analyses) plus the current of the field
// source region that holds the point (sources may be null). Returns 1 when either
// contributes, else 0 with J = 0 and Q = 0.
int J_and_Q_at_a_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                       const VX_PostField& field, const VX_FieldSources* sources, double* J,
                       double* Q);
