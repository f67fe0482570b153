#include "post/VX_NodalForce.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_PeriodicConditions.h"
#include "boundary/VX_PlaneSurfaces.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "post/VX_ElementFluxDensity.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// B at a point from the edge values, then H and w from the model.
void field_at(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
              const double* edgeValues, const VX_MagneticProperty& model, double* B, double* H,
              double* c) {
  B_at_local_point(
      element, xi, eta, zeta, [&](int e) { return edgeValues[e]; }, B);
  VX_ElementPoint point;
  point.element = &element;
  point.xi = xi;
  point.eta = eta;
  point.zeta = zeta;
  double w = 0.0;
  model.GetHEnergy(B, point, H, w);
  *c = B[0] * H[0] + B[1] * H[1] + B[2] * H[2] - w;
}

}  // namespace

void nodal_force_kernel(const VX_MetricSolidRef& element, const double* edgeValues,
                        const VX_MagneticProperty& model, bool atPoints, double* out) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  const VX_SolidElementType* type = element.Type();
  const int n = type->num_nodes;
  for (int k = 0; k < 3 * n; ++k) out[k] = 0.0;
  const GaussRule* rule = integration_rule_table[type->ShapeCode()];
  VX_CHECK(rule != nullptr);
  double B[3], H[3], c = 0.0;
  if (!atPoints) {
    const double* centre = type->centre;
    field_at(element, centre[0], centre[1], centre[2], edgeValues, model, B, H, &c);
  }
  for (int p = 0; p < rule->count; ++p) {
    const double xi = rule->coordinates[0][p];
    const double eta = rule->coordinates[1][p];
    const double zeta = rule->coordinates[2] ? rule->coordinates[2][p] : 0.0;
    if (atPoints) field_at(element, xi, eta, zeta, edgeValues, model, B, H, &c);
    metric.Evaluate(xi, eta, zeta);
    metric.ComputeGlobalGradients();
    const double dV = rule->weights[p] * metric.Determinant();
    const double* gradients = metric.global_gradients.get();
    for (int i = 0; i < n; ++i) {
      const double* g = gradients + 3 * i;
      const double s = B[0] * g[0] + B[1] * g[1] + B[2] * g[2];
      const double u = H[0] * g[0] + H[1] * g[1] + H[2] * g[2];
      for (int d = 0; d < 3; ++d) out[3 * i + d] -= dV * (0.5 * (B[d] * u + H[d] * s) - c * g[d]);
    }
  }
}

const VX_MagneticSolidProperty* solid_material(const VX_SolidElementArray& solids,
                                               const VX_SolidElement& solid) {
  if (!current_properties || !current_properties->solids) return nullptr;
  const VX_SolidProperties& materials = *current_properties->solids;
  if (!solids.propertyIds) {
    return solid.property >= 0 && solid.property < materials.Count() ? materials[solid.property]
                                                                     : nullptr;
  }
  for (int k = 0; k < materials.Count(); ++k) {
    if (materials[k]->id == solid.property) return materials[k];
  }
  return nullptr;
}

namespace {

// F = 2 (F - (F.n) n) and a doubled factor for each plane of the set that holds p.
void mirror_planes(const VX_PlaneSurfaces* planes, const VX_3dPoint& p, double* F, int* factor) {
  if (!planes) return;
  for (int k = 0; k < planes->Count(); ++k) {
    const VX_PlaneSurface& plane = (*planes)[k];
    if (!plane.Contains(&p)) continue;
    const VX_3dVector& n = *plane.Normal();
    const double along = F[0] * n.x + F[1] * n.y + F[2] * n.z;
    F[0] = 2 * (F[0] - along * n.x);
    F[1] = 2 * (F[1] - along * n.y);
    F[2] = 2 * (F[2] - along * n.z);
    *factor *= 2;
  }
}

}  // namespace

void nodal_force_symmetry_factors(const VX_Mesh& mesh, const VX_PlaneSurfaces* ht0,
                                  const VX_PlaneSurfaces* bn0, bool axis2d,
                                  const VX_Boundaries* boundaries, double* forces, int* factors) {
  const VX_NodeArray& nodes = *mesh.nodes;
  const double tolerance = geometry_settings.distanceJudge;
  for (int i = 0; i < nodes.Count(); ++i) {
    const VX_Node& node = nodes[i];
    double* F = forces + 3 * static_cast<size_t>(i);
    int& f = factors[i];
    f = 1;
    const VX_3dPoint p{node.x, node.y, node.z};
    if (node.boundaryFlags & VX_Node::OnHt0Plane) mirror_planes(ht0, p, F, &f);
    if (node.boundaryFlags & VX_Node::OnBn0Plane) mirror_planes(bn0, p, F, &f);
    if (node.boundaryFlags & VX_Node::InterfaceKindMask) {
      F[0] = F[1] = F[2] = 0.0;
      f = 0;
    }
    if (axis2d && std::sqrt(node.x * node.x + node.y * node.y) < tolerance) F[0] = F[1] = 0.0;
  }
  const int periodic = boundaries ? boundaries->PeriodicCount() : 0;
  for (int k = 0; k < periodic; ++k) {
    boundaries->periodicConditions->Condition(k).ForceSymmetry(mesh, forces, factors);
  }
}
