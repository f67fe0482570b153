#pragma once

#include "post/VX_ElementFluxDensity.h"

class VX_FieldSources;
struct GaussRule;
class VX_MagneticSolidProperty;
class VX_PostField;
struct VX_AnalysisType;

// The time derivatives of one solid's unknowns as E reads them: per edge -s_e dA_e (the
// orientation sign applied), per node V_k when the node term counts.
struct VX_ElementDerivatives {
  double edges[kMaxSolidEdges];
  double nodes[kMaxSolidNodes];
  bool withNodes = false;  // A-phi potentials and not edge unknowns only
};
// Reads them from the field's bound step for a solid of the own domain mesh.
void read_element_derivatives(const VX_MetricSolidRef& element, const VX_PostField& field,
                              VX_ElementDerivatives* values);
// E (V/m) from the solid's derivatives at the point where its metric was last
// evaluated.
void E_from_derivatives(const VX_MetricSolidRef& element, const VX_ElementDerivatives& values,
                        double* E);
// J = sigma E with the conductivity of a conducting material (a cylindrical tensor
// takes its frame at the point).
void sigma_times_E(const VX_MagneticSolidProperty& material, const VX_MetricSolidRef& element,
                   double xi, double eta, double zeta, const double* E, double* J);
// Whether a material carries its own conductor current: it conducts and the analysis
// (type, the run's analysis kind) is time-dependent, AC or steady-current.
bool carries_conductor_current(const VX_MagneticSolidProperty* material,
                               const VX_AnalysisType& type);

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

// The current density of a solid of the own domain mesh at the points of its shape's
// current rule, as J_and_Q_at_a_point forms it: the conductor's own current (the
// element's derivatives read once, at construction) plus that of the field source region
// that holds the point. Borrows the element, whose metric must stay bound, the field and
// the sources (may be null).
class VX_RuleCurrents {
 public:
  VX_RuleCurrents(const VX_MetricSolidRef& element, const VX_PostField& field,
                  const VX_FieldSources* sources);
  int Count() const { return rule->count; }
  double Weight(int p) const { return rule->weights[p]; }
  // Takes point p of the rule (xi, eta, zeta): whether a current flows there.
  bool MoveTo(int p);
  // J (A/m^2) at the point taken, once the element's metric is evaluated there.
  void J(double* J) const;

  double xi = 0.0, eta = 0.0, zeta = 0.0;

 private:
  const VX_MetricSolidRef& element;
  const VX_FieldSources* sources;
  const GaussRule* rule;
  const VX_MagneticSolidProperty* material;
  bool conductor;
  VX_ElementDerivatives derivatives;
  bool source = false;
  double Js[3] = {0.0, 0.0, 0.0};
};

// J and Q at the point from the conductor's own eddy or conduction current (conductors
// of time-dependent, AC and steady-current analyses) plus the current of the field
// source region that holds the point (sources may be null). Returns 1 when either
// contributes, else 0 with J = 0 and Q = 0.
int J_and_Q_at_a_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                       const VX_PostField& field, const VX_FieldSources* sources, double* J,
                       double* Q);
