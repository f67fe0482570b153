/*
 * Computes magnetic forces at the nodes of a finite element mesh by integrating the magnetic
 * stress against the gradients of the nodal shape functions, then reduces them to forces and
 * torques by material, element, mesh and whole model. A pass of force_symmerry selects the
 * elements that count, sums their nodal forces, completes border and periodic nodes, applies
 * symmetry, turns the result with the mesh motion, shares it out by volume, adds up the processes
 * and prints. A factor kept beside the force of a node links these steps: symmetry scales the
 * force up by it, later readers divide by it, and 0 marks a node left out. Forces are rewritten in
 * place and several steps are exchanges between processes, so the order of the steps matters and a
 * process without a mesh still runs through them.
 */
#include "post/VX_NodalForce.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/cards/VX_PlaneSurfaces.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/intermesh/VX_PeriodicNodeRows.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_ForceRegions.h"
#include "post/VX_JxBForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/coil/VX_CoilCurrentCrossings.h"
#include "source/motion/VX_Motion.h"

namespace {

// B at a point from the edge values, with coils their own field of the region there
// added, then H and w from the model.
void field_at(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
              const double* edgeValues, const VX_MagneticProperty& model,
              const VX_CoilFieldAccess* coils, int region, double* B, double* H, double* c) {
  B_at_local_point(
      element, xi, eta, zeta, [&](int e) { return edgeValues[e]; }, B);
  // The coil field has to be in B before the model is asked for H and w, because a nonlinear
  // material answers to the total field and not to the sum of two separate answers. Null coils
  // mean that the edge values already give the whole B.
  if (coils) {
    element.metric->ComputeShapeFunctions();
    add_region_coil_field(coils, region, element.metric->PhysicalPoint(), B);
  }
  VX_ElementPoint point;
  point.element = &element;
  point.xi = xi;
  point.eta = eta;
  point.zeta = zeta;
  double w = 0.0;
  // With w the stored energy density, B.H - w is the co-energy density. A linear material with B =
  // 1 and H = 4 along one axis has w = 2, so c = 4 - 2 = 2.
  model.GetHEnergy(B, point, H, w);
  *c = B[0] * H[0] + B[1] * H[1] + B[2] * H[2] - w;
}

}  // namespace

// Overwrites out with three components per node: minus the integral of T grad N, where T is the
// symmetrised product of B and H less c on the diagonal. The symmetric form matters where B and H
// are not parallel, as in magnets. The shape function gradients sum to zero at a point, so the
// forces of one element cancel over its nodes; a net force appears only where neighbouring
// elements differ. The element must have its metric bound before the call.
void nodal_force_kernel(const VX_MetricSolidRef& element, const double* edgeValues,
                        const VX_MagneticProperty& model, bool atPoints, double* out,
                        const VX_CoilFieldAccess* coils, int region) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  const VX_SolidElementType* type = element.Type();
  const int n = type->num_nodes;
  for (int k = 0; k < 3 * n; ++k) out[k] = 0.0;
  const GaussRule* rule = integration_rule_table[type->ShapeCode()];
  // A shape without an integration rule in the table stops here instead of returning zero forces.
  VX_CHECK(rule != nullptr);
  double B[3], H[3], c = 0.0;
  // A path-dependent model keeps its state per integration point: it is evaluated
  // there whatever MAT_POINTS says.
  if (model.PathDependent()) atPoints = true;
  // One evaluation at the centre serves the whole element: B, H and c then stay constant in the
  // loop below, and only the gradients and the volume factor change from point to point.
  if (!atPoints) {
    const double* centre = type->centre;
    field_at(element, centre[0], centre[1], centre[2], edgeValues, model, coils, region, B, H,
             &c);
  }
  for (int p = 0; p < rule->count; ++p) {
    const double xi = rule->coordinates[0][p];
    const double eta = rule->coordinates[1][p];
    // A rule for a flat shape has no third coordinate array, and its points take zeta = 0.
    const double zeta = rule->coordinates[2] ? rule->coordinates[2][p] : 0.0;
    if (atPoints) field_at(element, xi, eta, zeta, edgeValues, model, coils, region, B, H, &c);
    // field_at works through this same metric object, so the metric is set to the integration
    // point after that call and just before the gradients and the determinant are read.
    metric.Evaluate(xi, eta, zeta);
    metric.ComputeGlobalGradients();
    const double dV = rule->weights[p] * metric.Determinant();
    const double* gradients = metric.global_gradients.get();
    for (int i = 0; i < n; ++i) {
      const double* g = gradients + 3 * i;
      // s = B.g and u = H.g give T g without forming the tensor. With B = (0,0,1), H = (0,0,4) and
      // c = 2, a gradient (0,0,1) has s = 1 and u = 4, so z loses dV * (0.5 * (4 + 4) - 2) = 2 dV:
      // tension along the field. A gradient (1,0,0) has s = u = 0 and x gains 2 dV: pressure
      // across it.
      const double s = B[0] * g[0] + B[1] * g[1] + B[2] * g[2];
      const double u = H[0] * g[0] + H[1] * g[1] + H[2] * g[2];
      for (int d = 0; d < 3; ++d) out[3 * i + d] -= dV * (0.5 * (B[d] * u + H[d] * s) - c * g[d]);
    }
  }
}

// Leaves the edge values of the element in the caller's buffer, where force_symmerry uses them
// again for the loads on the sliding face. The coil field is handed on only for an element with a
// nonzero potential region, and only if there are coils; elsewhere the kernel gets null and adds
// nothing.
void element_nodal_forces(const VX_PostField& field, const VX_MetricSolidRef& element,
                          const VX_MagneticProperty& model, bool atPoints, double* edgeValues,
                          double* out) {
  field.EdgeValues(element, edgeValues);
  const int region = potential_region(element.Element());
  const VX_CoilFieldAccess* coils =
      region != 0 && field.coils && field.coils->Count() > 0 ? field.coils : nullptr;
  nodal_force_kernel(element, edgeValues, model, atPoints, out, coils, region);
}

// The property number of a solid has two meanings: without propertyIds it is a position in the
// material table, with them it is a material id to be searched for. Null comes back when there is
// no table, the position is out of range or no id matches, so callers must test the result.
const VX_MagneticSolidProperty* solid_material(const VX_SolidElementArray& solids,
                                               const VX_SolidElement& solid) {
  if (!current_properties || !current_properties->solids) return nullptr;
  const VX_SolidProperties& materials = *current_properties->solids;
  if (!solids.propertyIds) {
    return solid.property >= 0 && solid.property < materials.Count() ? materials[solid.property]
                                                                     : nullptr;
  }
  // The search stops at the first match, so of two materials with the same id the earlier one is
  // used.
  for (int k = 0; k < materials.Count(); ++k) {
    if (materials[k]->id == solid.property) return materials[k];
  }
  return nullptr;
}

namespace {

// F = 2 (F - (F.n) n) and a doubled factor for each plane of the set that holds p.
void mirror_planes(const VX_PlaneSurfaces* planes, const VX_3dPoint& p, double* F, int* factor,
                   const VX_GeometrySettings& geometry) {
  if (!planes) return;
  for (int k = 0; k < planes->Count(); ++k) {
    const VX_PlaneSurface& plane = (*planes)[k];
    // Planes of the set that do not pass through the node leave its force and factor alone, so a
    // node on the edge between two planes is handled once for each.
    if (!plane.Contains(&p, geometry)) continue;
    const VX_3dVector& n = *plane.Normal();
    // Adding the mirrored half cancels the part of the force along the normal and doubles the
    // rest, which holds for a normal of length 1. With n = (1,0,0), F = (3,1,0) becomes (0,2,0)
    // and the factor 2; dividing by the factor gives (0,1,0), the share of the modelled half.
    const double along = F[0] * n.x + F[1] * n.y + F[2] * n.z;
    F[0] = 2 * (F[0] - along * n.x);
    F[1] = 2 * (F[1] - along * n.y);
    F[2] = 2 * (F[2] - along * n.z);
    *factor *= 2;
  }
}

}  // namespace

// Turns the forces of the modelled part into those of the full model, in place, and records by how
// much in factors. It must run once on a given set of forces, since a second run would scale them
// again while the factors start over from 1. The forces have to be complete over the domains
// first, because the periodic conditions at the end combine nodes.
void nodal_force_symmetry_factors(const VX_Mesh& mesh, const VX_PlaneSurfaces* ht0,
                                  const VX_PlaneSurfaces* bn0, bool axis2d,
                                  const VX_Boundaries* boundaries, double* forces, int* factors,
                                  const VX_GeometrySettings& geometry, const uint8_t* taken) {
  const VX_NodeArray& nodes = *mesh.nodes;
  const double tolerance = geometry.distanceJudge;
  for (int i = 0; i < nodes.Count(); ++i) {
    const VX_Node& node = nodes[i];
    double* F = forces + 3 * static_cast<size_t>(i);
    int& f = factors[i];
    f = 1;
    const VX_3dPoint p{node.x, node.y, node.z};
    // The factors of the two kinds of plane multiply. A node with F = (1,2,3) on planes x = 0 and
    // y = 0 goes to (0,4,6) with factor 2, then to (0,0,12) with factor 4; 12 / 4 gives back its
    // own z force of 3.
    if (node.boundaryFlags & VX_Node::OnHt0Plane) mirror_planes(ht0, p, F, &f, geometry);
    if (node.boundaryFlags & VX_Node::OnBn0Plane) mirror_planes(bn0, p, F, &f, geometry);
    // Where a taken list is given it alone decides which nodes drop out, and the interface flags
    // are not looked at. Factor 0 is the mark that later loops test before they divide by the
    // factor.
    if (taken ? !taken[i] : (node.boundaryFlags & VX_Node::InterfaceKindMask) != 0) {
      F[0] = F[1] = F[2] = 0.0;
      f = 0;
    }
    // In an axisymmetric or similar model turned about z, the x and y forces at a node on the axis
    // cancel around the circle, so only z is kept there. The factor stays as it was.
    if (axis2d && std::sqrt(node.x * node.x + node.y * node.y) < tolerance) F[0] = F[1] = 0.0;
  }
  const int periodic = boundaries ? boundaries->PeriodicCount() : 0;
  for (int k = 0; k < periodic; ++k) {
    boundaries->periodicConditions->Condition(k).ForceSymmetry(mesh, forces, factors, geometry);
  }
}

namespace {

int solid_material_count() {
  return current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
}

}  // namespace

// Gives the position in the material table, which is also the row of the solid in force_to_region,
// or -1 if it has no material. With property ids the material is found first and its position then
// by comparing pointers.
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

// Whether a coil of the region's potential number carries current through solid e, whose
// nodes span the box [low, high]. The circulation test integrates the coil's field along
// the solid's edges, so a coil whose conductors keep clear of the box widened by its
// largest side is skipped: no current passes the solid's faces, and there the field is
// smooth along every edge, so the test finds none either.
bool holds_coil_current(int e, const VX_CoilFieldAccess& coils, int region, VX_3dPoint low,
                        VX_3dPoint high, VX_CoilCurrentCrossings& crossings) {
  // The margin is the largest side and is applied on both ends of the three axes: a 1 x 2 x 3 box
  // grows by 3 each way to 7 x 8 x 9.
  const double side = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
  const VX_3dVector margin{side, side, side};
  low = low - margin;
  high = high + margin;
  for (int c = 0; c < coils.Count(); ++c) {
    // The tests run from cheap to costly: the region number, then the box, and the circulation
    // around the faces only for a coil that passed both.
    if (coils.PotentialNumber(c) == region && coils.ConductorMayMeet(c, low, high) &&
        crossings.HoldsCurrent(c, e)) {
      return true;
    }
  }
  return false;
}

// Adds scale times r x F to M, the torque about the origin of the coordinates.
void add_cross(const VX_3dVector& r, const double* F, double scale, double* M) {
  M[0] += scale * (r.y * F[2] - r.z * F[1]);
  M[1] += scale * (r.z * F[0] - r.x * F[2]);
  M[2] += scale * (r.x * F[1] - r.y * F[0]);
}

}  // namespace

namespace {

int face_material_count() {
  return current_properties && current_properties->faces ? current_properties->faces->Count() : 0;
}

// The thin-conductor face material of a facet and its index in the face table; null for
// any other facet.
const VX_FaceProperty* thin_conductor(const VX_FaceElementArray& facets,
                                      const VX_FacetElement& facet, int* index) {
  // The index is written by face_material, so it is to be used only when the returned material is
  // not null.
  if (!current_properties || !current_properties->faces) return nullptr;
  const VX_FaceProperty* material = face_material(facets, facet, *current_properties->faces, index);
  return material && material->IsThinConductor() ? material : nullptr;
}

// Integrand for integrate_over_facet with a single value per point. AddVolumeWeights takes its
// integral over the facet as the facet's area.
void area_integrand(const VX_FaceRef& facet, double xi, double eta, double* values, void*, void*) {
  VX_SurfaceFrame frame;
  surface_frame(facet, xi, eta, &frame);
  values[0] = frame.L;
}

template <class Visit>
void each_facet_node(const VX_FaceRef& facet, Visit visit) {
  for (int j = 0; j < facet.Type()->num_nodes; ++j) visit(facet.NodeIndex(j));
}

}  // namespace

// Sizes the arrays once from the mesh and the material tables, so an object serves one mesh and
// one set of tables. Without a mesh the nodal arrays stay empty, but the arrays by material are
// still made, because GatherSums needs the same length on all processes.
VX_NodalForce::VX_NodalForce(const VX_PostField& field_, const VX_NodalForceOptions& options_,
                             const VX_GeometrySettings& geometry_)
    : field(field_), options(options_), geometry(geometry_), solidCount(solid_material_count()) {
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  if (mesh) {
    nodal_forces.assign(3 * static_cast<size_t>(mesh->nodes->Count()), 0.0);
    forces_to_v_elements.assign(3 * static_cast<size_t>(mesh->solids->Count()), 0.0);
    factors.assign(static_cast<size_t>(mesh->nodes->Count()), 1);
    weights.assign(static_cast<size_t>(mesh->nodes->Count()), 0.0);
  }
  // An empty facetAreas tells the other methods that thin conductors take no share. The areas
  // start at 0, which means not yet computed.
  if (mesh && mesh->facets && options.thinShares) {
    facetAreas.assign(static_cast<size_t>(mesh->facets->Count()), 0.0);
    int thin = 0, index = -1;
    for (int f = 0; f < mesh->facets->Count(); ++f)
      thin += thin_conductor(*mesh->facets, (*mesh->facets)[f], &index) != nullptr;
    // Only thin-conductor facets get an entry, packed in facet order. force_to_regions finds the
    // entries again by walking the facets in the same order with a running count.
    forces_in_thin_conductor_elements.assign(3 * static_cast<size_t>(thin), 0.0);
  }
  // Rows by material hold the solids first and the face materials after them, so face material k
  // is row solidCount + k here, in the shares and in the printed table.
  force_to_region.assign(3 * static_cast<size_t>(solidCount + face_material_count()), 0.0);
  torque_by_force_to_region.assign(force_to_region.size(), 0.0);
  const VX_PeriodicConditions* periodic =
      run_boundaries ? run_boundaries->periodicConditions.get() : nullptr;
  // periodicRows stays null without periodic conditions, and the later steps use it as the test
  // for them.
  if (periodic && periodic->Count() > 0) {
    periodicRows = std::make_unique<VX_PeriodicNodeRows>(field.meshSet, periodic, geometry);
  }
}

// Defined in this file, where VX_PeriodicNodeRows is a complete type, as deleting it through
// periodicRows requires.
VX_NodalForce::~VX_NodalForce() = default;

// Adds to each node the full volume of the force-bearing elements around it, not a volume divided
// among the nodes: force_to_regions needs only the ratio of an element's volume to this sum. With
// bodies set, two further columns take the volume times the material number and times its square,
// from which the caller can tell whether one material holds the whole volume. The rows are added
// to, so the caller clears them first.
void VX_NodalForce::AddVolumeWeights(const VX_Mesh& mesh, double* rows, int width, bool bodies) {
  const auto add = [rows, width, bodies](int node, double volume, int row) {
    double* at = rows + static_cast<size_t>(width) * static_cast<size_t>(node);
    at[0] += volume;
    if (!bodies) return;
    // Numbers start at 1 so that the mean number of a node is never 0 and a tolerance relative to
    // it keeps its meaning for the first material.
    const double number = row + 1.0;
    at[1] += number * volume;
    at[2] += number * number * volume;
  };
  const VX_SolidElementArray& solids = *mesh.solids;
  const int* nodeList = solids.nodeList.Array();
  for (int e = 0; e < solids.Count(); ++e) {
    if (!force_bearing(solid_material(solids, solids[e]))) continue;
    const int k = solid_material_index(solids, solids[e]);
    const int n = VX_SolidElementType::Registry(solids[e].typeIndex)->num_nodes;
    for (int j = 0; j < n; ++j) add(nodeList[solids[e].nodeStart + j], solids[e].volume, k);
  }
  if (facetAreas.empty()) return;
  const VX_FaceElementArray& facets = *mesh.facets;
  for (int f = 0; f < facets.Count(); ++f) {
    int index = -1;
    const VX_FaceProperty* material = thin_conductor(facets, facets[f], &index);
    if (!material) continue;
    const VX_FaceRef facet(f, &mesh);
    double& area = facetAreas[static_cast<size_t>(f)];
    // The area is integrated on first use and kept for later passes. The volume is then area times
    // thickness, so a facet of area 2 and thickness 0.01 weighs 0.02 beside the solids at its
    // nodes.
    if (area == 0.0) {
      double scratch = 0.0;
      integrate_over_facet(facet, area_integrand, 1, &area, &scratch, nullptr, nullptr);
    }
    const double volume = area * material->Thickness();
    each_facet_node(facet, [&](int node) { add(node, volume, solidCount + index); });
  }
}

// Collects in faceLoads the J x B shares of the element at its nodes on the sliding face.
// force_symmerry takes them off ownForces, so that the force read from the face nodes holds the
// stress alone and not the load that acts on the conductor there.
void VX_NodalForce::AddFaceLorentzLoads(const VX_MetricSolidRef& element,
                                        const VX_NodeArray& nodes, const double* edgeValues) {
  const int n = element.Type()->num_nodes;
  bool onFace = false;
  for (int i = 0; i < n && !onFace; ++i) {
    onFace = (nodes[element.NodeIndex(i)].state & VX_Node::SlidingMarksMask) != 0;
  }
  // Elements clear of the sliding face leave before the costly current evaluation.
  if (!onFace) return;
  double F[3];
  double shares[3 * kMaxSolidNodes];
  if (!JxB_force_in_a_v_element(element, edgeValues, field, options.sources, F, shares)) return;
  // Set only once an element really carries such a load; if none does, the subtraction over all
  // nodes is skipped.
  faceLoadsAdded = true;
  for (int i = 0; i < n; ++i) {
    const int node = element.NodeIndex(i);
    const int flags = nodes[node].boundaryFlags;
    if ((nodes[node].state & VX_Node::SlidingMarksMask) == 0 ||
        (flags & VX_Node::InterfaceKindMask) != 0) {
      continue;
    }
    for (int d = 0; d < 3; ++d) faceLoads[3 * static_cast<size_t>(node) + d] += shares[3 * i + d];
  }
}

// Decides which solids take part when coils give a field of their own. Elements outside the
// reduced-potential regions count; those inside count only if they touch a force-bearing body and
// hold no coil current. A node is taken only if no element around it was left out, over the
// domains and periodic partners too, because a partial ring of elements would give it a force that
// does not balance.
void VX_NodalForce::MarkCountedElements() {
  countedMarked = true;
  const bool coils = field.coils && field.coils->Count() > 0;
  // Without coils the lists stay empty, and force_symmerry falls back on the element and node
  // flags.
  if (!coils) return;
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  const int nodeCount = mesh ? mesh->nodes->Count() : 0;
  const VX_InterMeshBoundary* borders =
      field.meshSet ? field.meshSet->interMeshBoundary.get() : nullptr;
  const int elements = mesh ? mesh->solids->Count() : 0;
  const int* nodeList = mesh ? mesh->solids->nodeList.Array() : nullptr;
  const auto each_node = [&](int e, auto visit) {
    const VX_SolidElement& solid = (*mesh->solids)[e];
    const int n = VX_SolidElementType::Registry(solid.typeIndex)->num_nodes;
    for (int j = 0; j < n; ++j) visit(static_cast<size_t>(nodeList[solid.nodeStart + j]));
  };
  std::vector<double> marks(static_cast<size_t>(nodeCount), 0.0);
  for (int e = 0; e < elements; ++e) {
    if (force_bearing(solid_material(*mesh->solids, (*mesh->solids)[e])))
      each_node(e, [&](size_t node) { marks[node] = 1.0; });
  }
  // A node's marks count the elements of every domain that holds it and, on a periodic
  // face, those around its partner.
  const auto complete = [&](std::vector<double>& values) {
    if (borders) borders->SumSharedNodeValues(values.data(), 1, nodeCount);
    if (periodicRows) periodicRows->AddPartnerRows(values.data(), 1, false);
  };
  // After this sum a mark is a count and no longer 1, so later tests ask for more than 0.
  complete(marks);
  countedSolids.assign(static_cast<size_t>(elements), 1);
  double crossings = 0.0;
  const VX_CoilFieldAccess& access = *field.coils;
  std::unique_ptr<VX_CoilCurrentCrossings> currents =
      mesh ? std::make_unique<VX_CoilCurrentCrossings>(
                 *mesh, [&access](int c, const VX_3dPoint& p, double* B) {
                   access.FluxDensityAt(c, p, B);
                 })
           : nullptr;
  std::vector<double> crossed(static_cast<size_t>(nodeCount), 0.0);
  std::vector<double> left(static_cast<size_t>(nodeCount), 0.0);
  for (int e = 0; e < elements; ++e) {
    if (!((*mesh->solids)[e].flags & VX_SolidElement::PotentialRegionMask)) continue;
    bool body = false;
    // The box starts inside out at infinity, so the first node sets both corners.
    VX_3dPoint low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    each_node(e, [&](size_t node) {
      body = body || marks[node] > 0.0;
      const VX_Node& p = (*mesh->nodes)[static_cast<int>(node)];
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    });
    // The coil test is made only for elements that touch a body. Air further away is left out
    // without it and is not counted as a crossing.
    if (body && !holds_coil_current(e, access, potential_region((*mesh->solids)[e]), low, high,
                                    *currents))
      continue;
    if (body) crossings += 1.0;
    countedSolids[static_cast<size_t>(e)] = 0;
    each_node(e, [&](size_t node) {
      left[node] = 1.0;
      if (body) crossed[node] = 1.0;
    });
  }
  complete(left);
  coilCrossings = 0;
  // The count is summed over the processes so that they agree on the branch below: complete()
  // exchanges data, and it has to be entered by all of them or by none.
  for (const double count : mpi_allgather_doubles({crossings}))
    coilCrossings += static_cast<int>(count);
  crossedNodes.clear();
  if (coilCrossings > 0) {
    complete(crossed);
    crossedNodes.assign(static_cast<size_t>(nodeCount), 0);
    for (int i = 0; i < nodeCount; ++i) crossedNodes[static_cast<size_t>(i)] = crossed[i] > 0.0;
  }
  takenNodes.assign(static_cast<size_t>(nodeCount), 0);
  for (int i = 0; i < nodeCount; ++i) takenNodes[static_cast<size_t>(i)] = left[i] == 0.0;
}

// Runs one full pass and can be called again for a new field, since it clears the sums it builds.
// Lasting results are the marks of counted elements, the holder counts and the facet areas.
void VX_NodalForce::force_symmerry() {
  std::fill(nodal_forces.begin(), nodal_forces.end(), 0.0);
  faceLoadsAdded = false;
  // Moving coils can enter or leave an element between passes, so the marks are made anew for
  // them.
  if (!countedMarked || (field.coils && field.coils->Moving())) MarkCountedElements();
  const uint8_t* taken = takenNodes.empty() ? nullptr : takenNodes.data();
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  const int nodeCount = mesh ? mesh->nodes->Count() : 0;
  if (mesh) {
    const VX_SolidElementArray& solids = *mesh->solids;
    const VX_NodeArray& nodes = *mesh->nodes;
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    double values[kMaxSolidEdges];
    double forces[3 * kMaxSolidNodes];
    if (options.sliding) faceLoads.assign(nodal_forces.size(), 0.0);
    // An option above 1 skips the elements altogether and leaves the nodal forces at zero. Option
    // 1 leaves out magnetic materials and magnets, so the other solids alone contribute.
    for (int e = 0; options.option <= 1 && e < solids.Count(); ++e) {
      const bool counted = countedSolids.empty()
                               ? !(solids[e].flags & VX_SolidElement::PotentialRegionMask)
                               : countedSolids[static_cast<size_t>(e)] != 0;
      if (!counted) continue;
      const VX_MagneticSolidProperty* material = solid_material(solids, solids[e]);
      if (!material || !material->model) continue;
      if (options.option == 1 &&
          ((material->solidFlags & magnetic_flag) != 0 || material->sourceKind == 2)) {
        continue;
      }
      element.index = e;
      element.BindMetric();
      element_nodal_forces(field, element, *material->model, options.atPoints, values, forces);
      for (int i = 0; i < element.Type()->num_nodes; ++i) {
        const int node = element.NodeIndex(i);
        // The nodes dropped here are the ones that nodal_force_symmetry_factors gives factor 0, so
        // nothing is gathered that would later be cleared.
        if (taken ? !taken[node] : (nodes[node].boundaryFlags & VX_Node::InterfaceKindMask) != 0)
          continue;
        for (int d = 0; d < 3; ++d)
          nodal_forces[3 * static_cast<size_t>(node) + d] += forces[3 * i + d];
      }
      if (options.sliding) AddFaceLorentzLoads(element, nodes, values);
    }
  }
  if (options.sliding) {
    // The copy is made before the exchange between domains, so ownForces holds what this domain's
    // elements alone contribute. That is why the sums over the sliding face need no division by
    // holders.
    ownForces.assign(nodal_forces.begin(), nodal_forces.end());
    for (size_t k = 0; faceLoadsAdded && k < ownForces.size(); ++k) ownForces[k] -= faceLoads[k];
  }
  // Forces and volume weights of the nodes on domain borders are summed over the
  // domains that hold them, in one exchange: four values per node.
  const VX_InterMeshBoundary* borders =
      field.meshSet ? field.meshSet->interMeshBoundary.get() : nullptr;
  std::vector<double> rows(4 * static_cast<size_t>(nodeCount), 0.0);
  for (int i = 0; i < nodeCount; ++i) {
    for (int d = 0; d < 3; ++d) rows[4 * static_cast<size_t>(i) + d] = nodal_forces[3 * i + d];
  }
  // The weights go to the fourth column of the same rows by starting at offset 3 with a stride of
  // 4.
  if (mesh) AddVolumeWeights(*mesh, rows.data() + 3, 4);
  if (!holdersCounted) {
    // A border node counts once in the sums of the model: each domain that holds it
    // takes 1 / holders of it.
    holders.assign(static_cast<size_t>(nodeCount), 1.0);
    if (borders) borders->SumSharedNodeValues(holders.data(), 1, nodeCount);
    holdersCounted = true;
  }
  if (borders) borders->SumSharedNodeValues(rows.data(), 4, nodeCount);
  if (periodicRows) {
    // The total takes each node with the forces of the modelled elements alone. A node
    // on a periodic face takes its partner's row (force and volume weight) as well, so
    // that the bodies around it share the force of the elements of both sides as they
    // share a node's force off the faces, by their volumes: a body on one side gets its
    // part of the force of the other side's elements, carried over by the period. Where
    // the force-bearing volume of both sides is one body's (a body cut by the face: a
    // ring magnet, a rotor filling its mesh) each side keeps its own force, which gives
    // that body the same force and torque with its sum taken in the sector's frame.
    // Each row carries a mark of force-bearing volume and the volumes by material
    // number, which the partner's add to.
    constexpr int width = 7;
    std::vector<double> bodies(3 * static_cast<size_t>(nodeCount), 0.0);
    if (mesh) AddVolumeWeights(*mesh, bodies.data(), 3, true);
    if (borders) borders->SumSharedNodeValues(bodies.data(), 3, nodeCount);
    // The sector forces are kept as they are before the partner rows are added. The total is
    // formed from them, as it would otherwise count the elements next to a periodic face once on
    // each side.
    sectorForces.resize(3 * static_cast<size_t>(nodeCount));
    sectorFactors.resize(static_cast<size_t>(nodeCount));
    std::vector<double> completed(width * static_cast<size_t>(nodeCount));
    for (int i = 0; i < nodeCount; ++i) {
      const size_t at = static_cast<size_t>(i);
      double* row = &completed[width * at];
      for (int d = 0; d < 3; ++d) sectorForces[3 * at + d] = rows[4 * at + d];
      for (int c = 0; c < 4; ++c) row[c] = rows[4 * at + c];
      // The mark is 1 for a side with force-bearing volume, so after the partner row is added 2
      // means both sides have some, which the test against 1.5 picks out.
      row[4] = rows[4 * at + 3] > 0.0 ? 1.0 : 0.0;
      row[5] = bodies[3 * at + 1];
      row[6] = bodies[3 * at + 2];
    }
    periodicRows->AddPartnerRows(completed.data(), width, true);
    for (int i = 0; i < nodeCount; ++i) {
      const size_t at = static_cast<size_t>(i);
      const double* row = &completed[width * at];
      // One material number over both sides: its volumes' spread is nil.
      const double mean = row[5] / row[3];
      // The second moment over the volume less the squared mean is the variance of the material
      // numbers. Volumes 1 and 3 of number 2 give 16 / 4 - 2 * 2 = 0, one material; volumes 1 and
      // 1 of numbers 1 and 2 give 5 / 2 - 1.5 * 1.5 = 0.25, two. A node without bearing volume has
      // no mean, and testing row[3] first keeps it out.
      const bool oneBody = row[3] > 0.0 && row[6] / row[3] - mean * mean <= 1e-9 * mean * mean;
      if (rows[4 * at + 3] > 0.0 && row[4] > 1.5 && oneBody) continue;
      for (int c = 0; c < 4; ++c) rows[4 * at + c] = row[c];
    }
  }
  for (int i = 0; i < nodeCount; ++i) {
    for (int d = 0; d < 3; ++d) nodal_forces[3 * static_cast<size_t>(i) + d] = rows[4 * i + d];
    // These sums are the denominators in force_to_regions and must come from the same rows as the
    // forces: where the partner's force was added its volume was too, so the shares of both sides
    // together make up the whole.
    weights[static_cast<size_t>(i)] = rows[4 * static_cast<size_t>(i) + 3];
  }
  for (int d = 0; d < 3; ++d) total[d] = totalTorque[d] = 0.0;
  if (mesh) {
    const VX_NodeArray& nodes = *mesh->nodes;
    const VX_Boundaries* boundaries = run_boundaries.get();
    nodal_force_symmetry_factors(*mesh, boundaries ? boundaries->ht0Planes.get() : nullptr,
                                 boundaries ? boundaries->bn0Planes.get() : nullptr, options.axis2d,
                                 boundaries, nodal_forces.data(), factors.data(), geometry,
                                 taken);
    // The sector forces need the same treatment as the nodal forces, because the total below
    // divides them by the factors.
    if (periodicRows) {
      nodal_force_symmetry_factors(*mesh, boundaries ? boundaries->ht0Planes.get() : nullptr,
                                   boundaries ? boundaries->bn0Planes.get() : nullptr,
                                   options.axis2d, boundaries, sectorForces.data(),
                                   sectorFactors.data(), geometry, taken);
    }
    const std::vector<double>& modelled = periodicRows ? sectorForces : nodal_forces;
    for (int i = 0; i < nodeCount; ++i) {
      if (factors[i] == 0) continue;
      const double* F = &modelled[3 * static_cast<size_t>(i)];
      // Undoes the symmetry scaling and splits the node among its domains. A node on one mirror
      // plane held by two domains is scaled by 1 / (2 * 2), and the two quarters of the doubled
      // force add up to the modelled force once.
      const double scale = 1.0 / (factors[i] * holders[static_cast<size_t>(i)]);
      for (int d = 0; d < 3; ++d) total[d] += scale * F[d];
      add_cross(VX_3dVector{nodes[i].x, nodes[i].y, nodes[i].z}, F, scale, totalTorque);
    }
    if (options.sliding) {
      ownFactors.assign(static_cast<size_t>(nodeCount), 0);
      nodal_force_symmetry_factors(*mesh, boundaries ? boundaries->ht0Planes.get() : nullptr,
                                   boundaries ? boundaries->bn0Planes.get() : nullptr,
                                   options.axis2d, boundaries, ownForces.data(), ownFactors.data(),
                                   geometry, taken);
    }
    const MOTION* motion = mesh_motion(mesh->motionIndex);
    const auto rotate = [motion, nodeCount](std::vector<double>& forces) {
      for (int i = 0; i < nodeCount; ++i) {
        double* F = &forces[3 * static_cast<size_t>(i)];
        VX_3dVector f{F[0], F[1], F[2]};
        rotate_vector_by_motion(&f, motion);
        F[0] = f.x;
        F[1] = f.y;
        F[2] = f.z;
      }
    };
    // Turned only after the symmetry step, whose planes and normals belong to the mesh where it
    // was built. From here on the forces fit the moved position, and force_to_regions turns its
    // lever arms by the same motion.
    rotate(nodal_forces);
    if (options.sliding) rotate(ownForces);
  }
  // The shares are taken while the forces still carry the symmetry factor, which share() divides
  // out. The division for the per-node output therefore comes afterwards; done earlier, it would
  // be applied twice.
  force_to_regions();
  GatherSums();
  if (options.perNode) {
    for (int i = 0; i < nodeCount; ++i) {
      if (factors[i] == 0) continue;
      for (int d = 0; d < 3; ++d) nodal_forces[3 * static_cast<size_t>(i) + d] /= factors[i];
    }
  }
  if (!options.print) return;
  const std::vector<double> regions =
      force_region_results(field, options.atPoints, periodicRows.get(),
                           crossedNodes.empty() ? nullptr : crossedNodes.data());
  FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr;
  if (!output) return;
  PrintTable(output);
  print_force_regions(output, regions);
  std::fflush(output);
}

// Replaces the sums of this process by those over all processes, packed into one exchange. It may
// run once per pass: a second call would add up the finished sums again. Forces by element, facet
// and node are not gathered and stay local.
void VX_NodalForce::GatherSums() {
  std::vector<double> sums(total, total + 3);
  sums.insert(sums.end(), totalTorque, totalTorque + 3);
  sums.insert(sums.end(), force_to_region.begin(), force_to_region.end());
  sums.insert(sums.end(), torque_by_force_to_region.begin(), torque_by_force_to_region.end());
  sums.insert(sums.end(), &meshForce[0][0], &meshForce[0][0] + 24);
  sums.insert(sums.end(), &meshTorque[0][0], &meshTorque[0][0] + 24);
  sums.insert(sums.end(), meshFaceContacts, meshFaceContacts + 8);
  const std::vector<double> all = mpi_allgather_doubles(sums);
  // The processes must send equal lengths, which follow from the material tables. With 2 solid and
  // 1 face material that is 3 + 3 + 9 + 9 + 24 + 24 + 8 = 80 values, and 4 processes return 320.
  VX_CHECK(all.size() % sums.size() == 0);
  std::vector<double> added(sums.size(), 0.0);
  for (size_t at = 0; at < all.size(); at += sums.size()) {
    for (size_t k = 0; k < sums.size(); ++k) added[k] += all[at + k];
  }
  const double* from = added.data();
  const auto take = [&from](double* to, size_t count) {
    std::copy(from, from + count, to);
    from += count;
  };
  // The values are taken out in the order in which they were packed above; an entry added in one
  // place has to be added at the same position in the other.
  take(total, 3);
  take(totalTorque, 3);
  take(force_to_region.data(), force_to_region.size());
  take(torque_by_force_to_region.data(), torque_by_force_to_region.size());
  take(&meshForce[0][0], 24);
  take(&meshTorque[0][0], 24);
  take(meshFaceContacts, 8);
}

// Splits the force of each node among the force-bearing elements around it by volume and adds the
// pieces up by material and by element. A node in plain air has no such element, so its force
// appears in the total but in no material row.
void VX_NodalForce::force_to_regions() {
  const VX_Mesh* mesh = (field.meshSet ? field.meshSet->OwnMesh() : nullptr);
  std::fill(force_to_region.begin(), force_to_region.end(), 0.0);
  std::fill(torque_by_force_to_region.begin(), torque_by_force_to_region.end(), 0.0);
  std::fill(forces_to_v_elements.begin(), forces_to_v_elements.end(), 0.0);
  std::fill(forces_in_thin_conductor_elements.begin(), forces_in_thin_conductor_elements.end(),
            0.0);
  std::fill(&meshForce[0][0], &meshForce[0][0] + 24, 0.0);
  std::fill(&meshTorque[0][0], &meshTorque[0][0] + 24, 0.0);
  std::fill(meshFaceContacts, meshFaceContacts + 8, 0.0);
  if (!mesh) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  const VX_NodeArray& nodes = *mesh->nodes;
  const int* nodeList = solids.nodeList.Array();
  const MOTION* motion = mesh_motion(mesh->motionIndex);
  // Adds the share z of node's force to the material's entry k (and to the element or
  // facet entry `to`).
  const auto share = [&](int node, double z, size_t k, double* to) {
    // The force was turned by force_symmerry already, so only the position is turned here before
    // the torque is formed.
    const double* F = &nodal_forces[3 * static_cast<size_t>(node)];
    VX_3dVector r{nodes[node].x, nodes[node].y, nodes[node].z};
    rotate_vector_by_motion(&r, motion);
    for (int d = 0; d < 3; ++d) {
      force_to_region[3 * k + d] += z * F[d];
      to[d] += z * F[d];
    }
    add_cross(r, F, z, &torque_by_force_to_region[3 * k]);
  };
  for (int e = 0; e < solids.Count(); ++e) {
    const int k = solid_material_index(solids, solids[e]);
    if (k < 0 || !force_bearing((*current_properties->solids)[k])) continue;
    const int n = VX_SolidElementType::Registry(solids[e].typeIndex)->num_nodes;
    for (int j = 0; j < n; ++j) {
      const int node = nodeList[solids[e].nodeStart + j];
      const int f = factors[static_cast<size_t>(node)];
      if (f == 0) continue;
      // The weight at the node contains this element's own volume, since AddVolumeWeights picks
      // elements by the same test. An element of volume 1 at a node of weight 4 and factor 2 takes
      // 1 / 4 / 2 = 0.125, so a scaled force of 8 gives it 1.
      share(node, solids[e].volume / weights[static_cast<size_t>(node)] / f, static_cast<size_t>(k),
            &forces_to_v_elements[3 * static_cast<size_t>(e)]);
    }
  }
  if (!facetAreas.empty()) {
    const VX_FaceElementArray& facets = *mesh->facets;
    size_t running = 0;
    for (int f = 0; f < facets.Count(); ++f) {
      int index = -1;
      const VX_FaceProperty* material = thin_conductor(facets, facets[f], &index);
      if (!material) continue;
      const double volume = facetAreas[static_cast<size_t>(f)] * material->Thickness();
      // The running count moves on for each thin-conductor facet even if its nodes are left out,
      // which keeps the entries in step with the packing of the constructor.
      double* entry = &forces_in_thin_conductor_elements[3 * running++];
      each_facet_node(VX_FaceRef(f, mesh), [&](int node) {
        const int factor = factors[static_cast<size_t>(node)];
        if (factor == 0) return;
        share(node, volume / weights[static_cast<size_t>(node)] / factor,
              static_cast<size_t>(solidCount + index), entry);
      });
    }
  }
  if (!options.sliding) return;
  // The rows are those of the stator's and the rotor's mesh, however many domains each
  // was cut into: the domains below the stator count (domain 0 at least) hold the stator.
  const int stator = std::max(field.meshSet->Settings().noStatorMeshes, 1);
  const int m = mesh->meshNumber < stator ? 0 : 1;
  std::vector<char> touched(static_cast<size_t>(nodes.Count()), 0);
  for (int e = 0; e < solids.Count(); ++e) {
    const int k = solid_material_index(solids, solids[e]);
    if (k < 0) continue;
    const VX_MagneticSolidProperty* material = (*current_properties->solids)[k];
    // Only magnetic materials and magnets mark the face as touched. For other conductors the load
    // at the face nodes has been taken out through faceLoads.
    if ((material->solidFlags & magnetic_flag) == 0 && material->sourceKind != 2) continue;
    const int n = VX_SolidElementType::Registry(solids[e].typeIndex)->num_nodes;
    for (int j = 0; j < n; ++j) touched[static_cast<size_t>(nodeList[solids[e].nodeStart + j])] = 1;
  }
  // Each domain adds its own elements' share of a node held by several domains.
  for (int i = 0; i < nodes.Count(); ++i) {
    const int f = ownFactors[static_cast<size_t>(i)];
    if (f == 0 || (nodes[i].state & VX_Node::SlidingMarksMask) == 0) continue;
    // A node held by several domains is counted in each of them; the table asks only whether the
    // count is zero.
    if (touched[static_cast<size_t>(i)]) meshFaceContacts[m] += 1.0;
    const double scale = 1.0 / f;
    const double* F = &ownForces[3 * static_cast<size_t>(i)];
    VX_3dVector r{nodes[i].x, nodes[i].y, nodes[i].z};
    rotate_vector_by_motion(&r, motion);
    // Sums the forces at the sliding face nodes alone. As the forces of an element cancel over its
    // nodes, this sum is the opposite of what the rest of the mesh receives, and PrintTable turns
    // its sign.
    for (int d = 0; d < 3; ++d) meshForce[m][d] += scale * F[d];
    add_cross(r, F, scale, meshTorque[m]);
  }
}

const VX_Mesh* VX_NodalForce::Mesh() const {
  return field.meshSet ? field.meshSet->OwnMesh() : nullptr;
}

// Expects the sums after GatherSums, as the rows are for the whole model and not for one domain.
// Materials that bear no force are passed over, so the printed rows can be fewer than the table
// entries.
void VX_NodalForce::PrintTable(FILE* file) {
  std::fputs(
      "***   Total NODAL Forces and Torques   "
      "*****************************************************************\n",
      file);
  std::fputs(
      "           No.      Fx(N)          Fy(N)          Fz(N)          Mx(Nm)        My(Nm)  "
      "       Mz(Nm)\n",
      file);
  const char* row = "  %13.5e  %13.5e  %13.5e  %13.5e  %13.5e  %13.5e \n";
  const auto values = [&](const double* F, const double* M) {
    std::fprintf(file, row, F[0], F[1], F[2], M[0], M[1], M[2]);
  };
  for (int k = 0; k < solidCount; ++k) {
    const VX_MagneticSolidProperty* material = (*current_properties->solids)[k];
    if (!force_bearing(material)) continue;
    std::fprintf(file, "   MAT    %4d", material->id);
    values(&force_to_region[3 * static_cast<size_t>(k)],
           &torque_by_force_to_region[3 * static_cast<size_t>(k)]);
  }
  for (int k = 0; options.thinShares && k < face_material_count(); ++k) {
    const VX_FaceProperty* material = (*current_properties->faces)[k];
    if (material->Kind() != 4) continue;
    // Face materials follow the solids in force_to_region, hence the offset by solidCount.
    const size_t at = 3 * static_cast<size_t>(solidCount + k);
    std::fprintf(file, "  SMAT    %4d", material->id);
    values(&force_to_region[at], &torque_by_force_to_region[at]);
  }
  std::fputs(" Total        ", file);
  values(total, totalTorque);
  // At most two rows are printed, however many domains there are, because force_to_regions fills
  // only the stator and rotor entries. A single domain gives the stator row alone.
  const int meshes = field.meshSet ? std::min(field.meshSet->DomainCount(), 2) : 0;
  for (int m = 0; options.sliding && m < meshes; ++m) {
    for (int d = 0; d < 3; ++d) {
      // The face nodes carry the reaction, so the force on the mesh is its negative: a face sum of
      // -5 is printed as 5.
      meshForce[m][d] = -meshForce[m][d];
      meshTorque[m][d] = -meshTorque[m][d];
    }
    std::fputs(m == 0 ? " Stator       " : " Rotor        ", file);
    values(meshForce[m], meshTorque[m]);
  }
  if (coilCrossings > 0) {
    std::fprintf(file,
                 " Note: a coil's conductor passes through %d reduced-potential elements that "
                 "touch force-bearing bodies; the nodes of those elements are left out of every "
                 "row and force region: mesh the air between the coils and the bodies.\n",
                 coilCrossings);
  }
  for (int m = 0; options.sliding && m < meshes; ++m) {
    // With magnetic material right at the face the reaction there also holds the force on that
    // material, so the row is printed but a note qualifies it.
    if (meshFaceContacts[m] == 0.0) continue;
    std::fprintf(file,
                 " Note: elements of force-bearing materials touch the sliding face of the %s; "
                 "its row is the force on the mesh only with a layer of air along the face.\n",
                 m == 0 ? "Stator" : "Rotor");
  }
  std::fputc('\n', file);
}
