/*
 * Evaluates the electric field, current density and Joule heat inside a solid from the time
 * derivatives of its edge and node unknowns. The work has two halves: read_element_derivatives
 * fetches values that hold for the whole element, and E_from_derivatives combines them with the
 * shape functions at one point. E_in_a_v_element does both for a single point, while
 * VX_RuleCurrents reads once and serves all points of its rule. sigma_times_E turns E into J, and
 * currents of source regions are added on top. The metric has to stand at the point before
 * E_from_derivatives or VX_RuleCurrents::J is called.
 */
#include "post/VX_CurrentDensity.h"

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

void read_element_derivatives(const VX_MetricSolidRef& element, const VX_PostField& field,
                              VX_ElementDerivatives* values) {
  // The source potential subtracted everywhere (POTENTIAL 4) is refused before the
  // output steps: E would lack the sources' part.
  VX_CHECK(!field.options.reducedEverywhere);
  const VX_PotentialField::Accessor& derivatives = field.field.accessors[1];
  VX_CHECK(process_rank < static_cast<int>(derivatives.entries.size()));
  // Entries are held per process; the element belongs to the own domain mesh, so its indices are
  // valid only in the entry of this rank.
  const VX_PotentialField::Entry& own = derivatives.entries[static_cast<size_t>(process_rank)];
  VX_CHECK(own.potentials && own.block);
  VX_PotentialValues stored(*own.potentials, *own.block);
  VX_RateValues read(stored, field.edgeRates);
  const VX_SolidElementType* type = element.Type();
  for (int e = 0; e < type->num_edges; ++e) {
    // The minus of E = -dA/dt and the edge orientation are folded in here, so that
    // E_from_derivatives merely adds the edge terms. A rate of 2 is stored as -2 for an edge of
    // sign +1 and as +2 for one of sign -1.
    values->edges[e] = -element.EdgeSign(e) * read.EdgeValue(element.EdgeIndex(e));
  }
  // Only A-phi potentials carry node unknowns.
  values->withNodes = field.potential.edge_only_option == 0 &&
                      dynamic_cast<const VX_A_Phi_Potentials*>(own.potentials) != nullptr;
  // When withNodes is false the nodes array stays unset, so readers must test the flag before
  // using it.
  for (int k = 0; values->withNodes && k < type->num_nodes; ++k) {
    values->nodes[k] = read.NodeValue(element.NodeIndex(k));
  }
}

void E_from_derivatives(const VX_MetricSolidRef& element, const VX_ElementDerivatives& values,
                        double* E) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  // The functions are formed for the metric's current point and stored three components per edge,
  // so edge 2 starts at w[6].
  metric.ComputeEdgeFunctions();
  const double* w = metric.edge_functions.get();
  E[0] = E[1] = E[2] = 0.0;
  const int edges = element.Type()->num_edges;
  for (int e = 0; e < edges; ++e) {
    const double s = values.edges[e];
    if (s == 0.0) continue;
    for (int d = 0; d < 3; ++d) E[d] += s * w[3 * e + d];
  }
  if (!values.withNodes) return;
  metric.ComputeGlobalGradients();
  const double* g = metric.global_gradients.get();
  const int nodes = element.Type()->num_nodes;
  for (int k = 0; k < nodes; ++k) {
    const double v = values.nodes[k];
    if (v == 0.0) continue;
    // Node values are stored without a sign, unlike the edge values, so the minus of -grad V is
    // applied here.
    for (int d = 0; d < 3; ++d) E[d] -= v * g[3 * k + d];
  }
}

void E_in_a_v_element(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                      const VX_PostField& field, double* E) {
  VX_ElementDerivatives values;
  read_element_derivatives(element, field, &values);
  element.metric->Evaluate(xi, eta, zeta);
  E_from_derivatives(element, values, E);
}

void sigma_times_E(const VX_MagneticSolidProperty& material, const VX_MetricSolidRef& element,
                   double xi, double eta, double zeta, const double* E, double* J) {
  VX_3dPoint point{0.0, 0.0, 0.0};
  // The global position is worked out only for a cylindrical tensor, whose axes depend on it;
  // other conductivities are handed the origin.
  if (material.conductivity->cylindrical) element.LocalToGlobal(xi, eta, zeta, &point);
  const VX_3dVector j =
      conductivity_times(*material.conductivity, point, VX_3dVector{E[0], E[1], E[2]});
  J[0] = j.x;
  J[1] = j.y;
  J[2] = j.z;
}

void J_and_Q_in_a_v_element(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                            const VX_PostField& field, double* J, double* Q) {
  J[0] = J[1] = J[2] = 0.0;
  *Q = 0.0;
  const VX_MagneticSolidProperty* material = solid_material(*element.solids, element.Element());
  // Tested before E is formed, so an element without conductivity leaves with the zeros set above
  // and reads no derivatives.
  if (!material || !material->conductivity) return;
  double E[3];
  E_in_a_v_element(element, xi, eta, zeta, field, E);
  sigma_times_E(*material, element, xi, eta, zeta, E, J);
  *Q = J[0] * E[0] + J[1] * E[1] + J[2] * E[2];
}

// Members are initialised in the order of their declaration, which puts material before conductor,
// whose value is derived from it. The derivatives are read for a conductor alone and stay unset
// otherwise.
VX_RuleCurrents::VX_RuleCurrents(const VX_MetricSolidRef& element_, const VX_PostField& field,
                                 const VX_FieldSources* sources_)
    : element(element_),
      sources(sources_),
      rule(integration_rule_table[element_.Type()->ShapeCode()]),
      material(solid_material(*element_.solids, element_.Element())),
      conductor(carries_conductor_current(material, field.analysisType)) {
  VX_CHECK(rule != nullptr);
  if (conductor) read_element_derivatives(element, field, &derivatives);
}

// Leaves the metric where it was: the caller evaluates it at xi, eta, zeta between this call and
// J. On false it can skip that work, as J would be zero.
bool VX_RuleCurrents::MoveTo(int p) {
  xi = rule->coordinates[0][p];
  eta = rule->coordinates[1][p];
  // A rule without a third coordinate list gets zeta 0.
  zeta = rule->coordinates[2] ? rule->coordinates[2][p] : 0.0;
  double Q = 0.0;
  source = sources && sources->CurrentDensity(element, xi, eta, zeta, Js, &Q);
  return conductor || source;
}

void VX_RuleCurrents::J(double* J) const {
  J[0] = J[1] = J[2] = 0.0;
  if (conductor) {
    double E[3];
    E_from_derivatives(element, derivatives, E);
    sigma_times_E(*material, element, xi, eta, zeta, E, J);
  }
  // Js counts only if MoveTo found a source at this point, hence the flag in the loop condition.
  for (int d = 0; source && d < 3; ++d) J[d] += Js[d];
}

bool carries_conductor_current(const VX_MagneticSolidProperty* material,
                               const VX_AnalysisType& type) {
  // With a nonzero staticKind, a conductor counts only if steadyCurrent is set as well.
  return material && material->conductivity && (type.staticKind == 0 || type.steadyCurrent != 0);
}

int J_and_Q_at_a_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                       const VX_PostField& field, const VX_FieldSources* sources, double* J,
                       double* Q) {
  J[0] = J[1] = J[2] = 0.0;
  *Q = 0.0;
  int result = 0;
  if (carries_conductor_current(solid_material(*element.solids, element.Element()),
                                field.analysisType)) {
    J_and_Q_in_a_v_element(element, xi, eta, zeta, field, J, Q);
    result = 1;
  }
  double Js[3];
  double Qs = 0.0;
  if (sources && sources->CurrentDensity(element, xi, eta, zeta, Js, &Qs)) {
    // The source's heat is taken as CurrentDensity reports it, not formed from the summed J and E.
    // A conductor's J = (3, 0, 0) and Q = 6 with Js = (2, 0, 0) and Qs = 1 give J = (5, 0, 0) and
    // Q = 7.
    for (int m = 0; m < 3; ++m) J[m] += Js[m];
    *Q += Qs;
    result = 1;
  }
  return result;
}
