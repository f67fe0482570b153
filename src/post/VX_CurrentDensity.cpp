#include "post/VX_CurrentDensity.h"

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "element/VX_SolidMetric.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/VX_FieldSources.h"

void E_in_a_v_element(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                      const VX_PostField& field, double* E) {
  // The source potential subtracted everywhere (POTENTIAL 4) is refused before the
  // output steps: E would lack the sources' part.
  VX_CHECK(!field.options.reducedEverywhere);
  const VX_PotentialField::Accessor& derivatives = field.field.accessors[1];
  VX_CHECK(process_rank < static_cast<int>(derivatives.entries.size()));
  const VX_PotentialField::Entry& own = derivatives.entries[static_cast<size_t>(process_rank)];
  VX_CHECK(own.potentials && own.block);
  VX_PotentialValues values(*own.potentials, *own.block);

  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  metric.Evaluate(xi, eta, zeta);
  metric.ComputeEdgeFunctions();
  const double* w = metric.edge_functions.get();
  E[0] = E[1] = E[2] = 0.0;
  const int edges = element.Type()->num_edges;
  for (int e = 0; e < edges; ++e) {
    const double v = values.EdgeValue(element.EdgeIndex(e));
    if (v == 0.0) continue;
    const double s = -element.EdgeSign(e) * v;
    for (int d = 0; d < 3; ++d) E[d] += s * w[3 * e + d];
  }
  // Only A-phi potentials carry node unknowns.
  if (potential_settings.edge_only_option == 0 &&
      dynamic_cast<const VX_A_Phi_Potentials*>(own.potentials)) {
    metric.ComputeGlobalGradients();
    const double* g = metric.global_gradients.get();
    const int nodes = element.Type()->num_nodes;
    for (int k = 0; k < nodes; ++k) {
      const double v = values.NodeValue(element.NodeIndex(k));
      if (v == 0.0) continue;
      for (int d = 0; d < 3; ++d) E[d] -= v * g[3 * k + d];
    }
  }
}

void J_and_Q_in_a_v_element(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                            const VX_PostField& field, double* J, double* Q) {
  J[0] = J[1] = J[2] = 0.0;
  *Q = 0.0;
  const VX_MagneticSolidProperty* material = solid_material(*element.solids, element.Element());
  if (!material || !material->conductivity) return;
  double e[3];
  E_in_a_v_element(element, xi, eta, zeta, field, e);
  const VX_3dVector E{e[0], e[1], e[2]};
  VX_3dPoint point{0.0, 0.0, 0.0};
  if (material->conductivity->cylindrical) element.LocalToGlobal(xi, eta, zeta, &point);
  const VX_3dVector j = conductivity_times(*material->conductivity, point, E);
  J[0] = j.x;
  J[1] = j.y;
  J[2] = j.z;
  *Q = j.x * E.x + j.y * E.y + j.z * E.z;
}

int J_and_Q_at_a_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                       const VX_PostField& field, const VX_FieldSources* sources, double* J,
                       double* Q) {
  J[0] = J[1] = J[2] = 0.0;
  *Q = 0.0;
  int result = 0;
  const VX_MagneticSolidProperty* material = solid_material(*element.solids, element.Element());
  if (material && material->conductivity &&
      (analysis_type.staticKind == 0 || analysis_type.steadyCurrent != 0)) {
    J_and_Q_in_a_v_element(element, xi, eta, zeta, field, J, Q);
    result = 1;
  }
  double Js[3];
  double Qs = 0.0;
  if (sources && sources->CurrentDensity(element, xi, eta, zeta, Js, &Qs)) {
    for (int m = 0; m < 3; ++m) J[m] += Js[m];
    *Q += Qs;
    result = 1;
  }
  return result;
}
