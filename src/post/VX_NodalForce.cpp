#include "post/VX_NodalForce.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_PeriodicConditions.h"
#include "boundary/VX_PlaneSurfaces.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_ForceRegions.h"
#include "post/VX_PostField.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/motion/VX_Motion.h"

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

namespace {

int solid_material_count() {
  return current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
}

}  // namespace

int solid_material_index(const VX_SolidElementArray& solids, const VX_SolidElement& solid) {
  if (!solids.propertyIds) {
    return solid.property >= 0 && solid.property < solid_material_count() ? solid.property : -1;
  }
  const VX_MagneticSolidProperty* material = solid_material(solids, solid);
  for (int k = 0; material && k < solid_material_count(); ++k) {
    if ((*current_properties->solids)[k] == material) return k;
  }
  return -1;
}

namespace {

// Conducting or magnetic materials bear force, and magnets too: a magnet of relative
// permeability 1 is neither, yet the force on it is wanted.
bool force_bearing(const VX_MagneticSolidProperty* material) {
  return material && ((material->solidFlags & active_flag) != 0 || material->sourceKind == 2);
}

void add_cross(const VX_3dVector& r, const double* F, double scale, double* M) {
  M[0] += scale * (r.y * F[2] - r.z * F[1]);
  M[1] += scale * (r.z * F[0] - r.x * F[2]);
  M[2] += scale * (r.x * F[1] - r.y * F[0]);
}

}  // namespace

VX_NodalForce::VX_NodalForce(const VX_PostField& field_, const VX_NodalForceOptions& options_)
    : field(field_), options(options_) {
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  if (mesh) {
    nodal_forces.assign(3 * static_cast<size_t>(mesh->nodes->Count()), 0.0);
    forces_to_v_elements.assign(3 * static_cast<size_t>(mesh->solids->Count()), 0.0);
    factors.assign(static_cast<size_t>(mesh->nodes->Count()), 1);
  }
  force_to_region.assign(3 * static_cast<size_t>(solid_material_count()), 0.0);
  torque_by_force_to_region.assign(force_to_region.size(), 0.0);
}

void VX_NodalForce::force_symmerry() {
  std::fill(nodal_forces.begin(), nodal_forces.end(), 0.0);
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  if (!mesh) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  const VX_NodeArray& nodes = *mesh->nodes;
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  VX_MetricSolidRef element(0, mesh, &metric);
  double values[kMaxSolidEdges];
  double forces[3 * kMaxSolidNodes];
  for (int e = 0; options.option <= 1 && e < solids.Count(); ++e) {
    if (solids[e].flags & VX_SolidElement::PotentialRegionMask) continue;
    const VX_MagneticSolidProperty* material = solid_material(solids, solids[e]);
    if (!material || !material->model) continue;
    if (options.option == 1 &&
        ((material->solidFlags & magnetic_flag) != 0 || material->sourceKind == 2)) {
      continue;
    }
    element.index = e;
    element.BindMetric();
    field.EdgeValues(element, values);
    nodal_force_kernel(element, values, *material->model, options.atPoints, forces);
    for (int i = 0; i < element.Type()->num_nodes; ++i) {
      const int node = element.NodeIndex(i);
      if (nodes[node].boundaryFlags & VX_Node::InterfaceKindMask) continue;
      for (int d = 0; d < 3; ++d)
        nodal_forces[3 * static_cast<size_t>(node) + d] += forces[3 * i + d];
    }
  }
  const VX_Boundaries* boundaries = run_boundaries.get();
  nodal_force_symmetry_factors(*mesh, boundaries ? boundaries->ht0Planes.get() : nullptr,
                               boundaries ? boundaries->bn0Planes.get() : nullptr, options.axis2d,
                               boundaries, nodal_forces.data(), factors.data());
  for (int d = 0; d < 3; ++d) total[d] = totalTorque[d] = 0.0;
  for (int i = 0; i < nodes.Count(); ++i) {
    if (factors[i] == 0) continue;
    const double* F = &nodal_forces[3 * static_cast<size_t>(i)];
    for (int d = 0; d < 3; ++d) total[d] += F[d] / factors[i];
    add_cross(VX_3dVector{nodes[i].x, nodes[i].y, nodes[i].z}, F, 1.0 / factors[i], totalTorque);
  }
  const MOTION* motion = mesh_motion(mesh->motionIndex);
  for (int i = 0; i < nodes.Count(); ++i) {
    double* F = &nodal_forces[3 * static_cast<size_t>(i)];
    VX_3dVector f{F[0], F[1], F[2]};
    rotate_vector_by_motion(&f, motion);
    F[0] = f.x;
    F[1] = f.y;
    F[2] = f.z;
  }
  force_to_regions();
  if (options.perNode) {
    for (int i = 0; i < nodes.Count(); ++i) {
      if (factors[i] == 0) continue;
      for (int d = 0; d < 3; ++d) nodal_forces[3 * static_cast<size_t>(i) + d] /= factors[i];
    }
  }
  FILE* output = options.print && ffile_print_out ? ffile_print_out->Stream() : nullptr;
  if (!output) return;
  PrintTable(output);
  print_force_regions(output, field, options.atPoints);
  std::fflush(output);
}

void VX_NodalForce::force_to_regions() {
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  std::fill(force_to_region.begin(), force_to_region.end(), 0.0);
  std::fill(torque_by_force_to_region.begin(), torque_by_force_to_region.end(), 0.0);
  std::fill(forces_to_v_elements.begin(), forces_to_v_elements.end(), 0.0);
  if (!mesh) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  const VX_NodeArray& nodes = *mesh->nodes;
  const int* nodeList = solids.nodeList.Array();
  std::vector<double> weights(static_cast<size_t>(nodes.Count()), 0.0);
  auto each_node = [&](int e, auto visit) {
    const int n = VX_SolidElementType::Registry(solids[e].typeIndex)->num_nodes;
    for (int j = 0; j < n; ++j) visit(nodeList[solids[e].nodeStart + j]);
  };
  for (int e = 0; e < solids.Count(); ++e) {
    if (!force_bearing(solid_material(solids, solids[e]))) continue;
    each_node(e, [&](int node) { weights[static_cast<size_t>(node)] += solids[e].volume; });
  }
  const MOTION* motion = mesh_motion(mesh->motionIndex);
  for (int e = 0; e < solids.Count(); ++e) {
    const int k = solid_material_index(solids, solids[e]);
    if (k < 0 || !force_bearing((*current_properties->solids)[k])) continue;
    each_node(e, [&](int node) {
      const int f = factors[static_cast<size_t>(node)];
      if (f == 0) return;
      const double z = solids[e].volume / weights[static_cast<size_t>(node)] / f;
      const double* F = &nodal_forces[3 * static_cast<size_t>(node)];
      VX_3dVector r{nodes[node].x, nodes[node].y, nodes[node].z};
      rotate_vector_by_motion(&r, motion);
      for (int d = 0; d < 3; ++d) {
        force_to_region[3 * static_cast<size_t>(k) + d] += z * F[d];
        forces_to_v_elements[3 * static_cast<size_t>(e) + d] += z * F[d];
      }
      add_cross(r, F, z, &torque_by_force_to_region[3 * static_cast<size_t>(k)]);
    });
  }
}

void VX_NodalForce::PrintTable(FILE* file) const {
  std::fputs(
      "***   Total NODAL Forces and Torques   "
      "*****************************************************************\n",
      file);
  std::fputs(
      "           No.      Fx(N)          Fy(N)          Fz(N)          Mx(Nm)        My(Nm)  "
      "       Mz(Nm)\n",
      file);
  for (int k = 0; k < solid_material_count(); ++k) {
    const VX_MagneticSolidProperty* material = (*current_properties->solids)[k];
    if (!force_bearing(material)) continue;
    const double* F = &force_to_region[3 * static_cast<size_t>(k)];
    const double* M = &torque_by_force_to_region[3 * static_cast<size_t>(k)];
    std::fprintf(file, "   MAT    %4d  %13.5e  %13.5e  %13.5e  %13.5e  %13.5e  %13.5e \n",
                 material->id, F[0], F[1], F[2], M[0], M[1], M[2]);
  }
  std::fprintf(file, " Total          %13.5e  %13.5e  %13.5e  %13.5e  %13.5e  %13.5e \n", total[0],
               total[1], total[2], totalTorque[0], totalTorque[1], totalTorque[2]);
  std::fputc('\n', file);
}
