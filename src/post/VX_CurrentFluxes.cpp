/*
 * Finds the total current through named surfaces by integrating the current density over the one
 * layer of current-carrying solids that touches each surface on its chosen side.
 * read_current_surfaces fills the shared current_surfaces record, set_current_surfaces adds the
 * facets and layer elements of the own mesh, and print_current_fluxes integrates over those
 * layers, so the three run in that order. Each process works on its own mesh alone. All-gathers
 * merge the surface nodes and the partial currents, so the last two steps must run on every
 * process with the same list of surfaces.
 */
#include "post/VX_CurrentFluxes.h"

#include <array>
#include <cstdlib>
#include <map>

#include "basic/VX_3dVector.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_CardInput.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"

std::unique_ptr<VX_CurrentSurfaces> current_surfaces;

void read_current_surfaces(VX_TextFile* input) {
  // An earlier record is dropped first, so the early return for a count of 0 leaves the pointer
  // null, which set_current_surfaces takes as nothing to do and print_current_fluxes refuses.
  current_surfaces.reset();
  read_card(input, "* NO_SURFACES *\n", "%d");
  int count = 0;
  std::sscanf(CARD_INPUT.line, "%d", &count);
  // The bound ties the loop and the fluxes allocation to the size of the input: with 10 bytes
  // remaining a count of 11 passes and 12 is refused.
  if (count < 0 || count > remaining_card_bytes(input) + 1)
    card_error(input, "NO_SURFACES must be 0 or more and no more than the rest of the input holds");
  if (count == 0) return;
  auto record = std::make_unique<VX_CurrentSurfaces>();
  read_card(input, "* MAT_ID_NOS *\n");
  start_value_list();
  for (int k = 0; k < count; ++k) {
    const int id = next_list_int(input);
    if (id == 0) card_error(input, "a surface ID of 0 names no surface");
    VX_CurrentSurface surface;
    // The sign carries the side and the magnitude the material: -7 becomes material 7 with side 0,
    // and 7 becomes material 7 with side 1.
    surface.material = std::abs(id);
    surface.side = id > 0 ? 1 : 0;
    record->surfaces.push_back(surface);
  }
  record->fluxes.assign(static_cast<size_t>(count), 0.0);
  // The record is built aside and moved in last, so the global never points at a half-filled list.
  current_surfaces = std::move(record);
}

namespace {

// Gives the ID to compare with the card's. Without a face table the facet's stored property is the
// ID; with one, the ID of the material found wins. If the lookup finds nothing, the stored
// property counts only when the array says it holds IDs. The fallback of -1 matches no surface,
// since card IDs are stored as magnitudes.
int face_material_id(const VX_FaceElementArray& facets, const VX_FacetElement& facet) {
  if (!current_properties || !current_properties->faces) return facet.property;
  int index = -1;
  const VX_FaceProperty* material =
      face_material(facets, facet, *current_properties->faces, &index);
  return material ? material->id : (facets.propertyIds ? facet.property : -1);
}

using Point = std::array<double, 3>;

// The nodes of the surface's facets on every process, each with the sum of the area
// normals of the facets it lies on (a facet held by two processes adds twice, which
// leaves the direction as it is).
std::map<Point, Point> surface_nodes(const VX_Mesh* mesh, VX_CurrentSurface& surface) {
  // Six doubles per facet node, position then facet normal, as the gather carries plain doubles.
  std::vector<double> local;
  if (mesh && mesh->facets) {
    const VX_FaceElementArray& facets = *mesh->facets;
    for (int f = 0; f < facets.Count(); ++f) {
      if (face_material_id(facets, facets[f]) != surface.material) continue;
      surface.facets.push_back(f);
      const VX_FaceRef facet(f, mesh);
      const int nodes = facet.Type()->num_nodes;
      // Above 4 nodes the corners are the first half: 6 nodes give 3 corners and 8 give 4. The
      // other nodes stay out of the normal but are still recorded as surface nodes below.
      const int corners = nodes > 4 ? nodes / 2 : nodes;
      VX_3dVector normal{0.0, 0.0, 0.0};
      for (int k = 0; k < corners; ++k) {
        const VX_Node* p = facet.Node(k);
        const VX_Node* q = facet.Node((k + 1) % corners);
        // Half the sum of p x q around the corners is the area vector. The unit square (0,0),
        // (1,0), (1,1), (0,1) at z = 0 gives z terms 0, 1, 1, 0 and so the normal (0, 0, 1).
        normal.x += 0.5 * (p->y * q->z - p->z * q->y);
        normal.y += 0.5 * (p->z * q->x - p->x * q->z);
        normal.z += 0.5 * (p->x * q->y - p->y * q->x);
      }
      for (int k = 0; k < nodes; ++k) {
        const VX_Node* p = facet.Node(k);
        local.insert(local.end(), {p->x, p->y, p->z, normal.x, normal.y, normal.z});
      }
    }
  }
  // Stands outside the mesh test because the gather is collective: a process without facets sends
  // an empty list.
  const std::vector<double> all = mpi_allgather_doubles(local);
  std::map<Point, Point> nodes;
  for (size_t i = 0; i + 6 <= all.size(); i += 6) {
    // Position is the node's identity across processes and is compared exactly, without a
    // tolerance, so copies of a node merge only if their coordinates are equal. A new entry starts
    // with a zero normal.
    Point& n = nodes[{all[i], all[i + 1], all[i + 2]}];
    for (size_t d = 0; d < 3; ++d) n[d] += all[i + 3 + d];
  }
  return nodes;
}

// The solids of the own mesh that carry current and touch the surface on its chosen
// side: conductors, and the regions of current sources (ELMCUR, PHICOIL, SDEFCOIL),
// whose current flows whatever their material's SIGMA.
void find_layer(const VX_Mesh& mesh, const std::map<Point, Point>& surfaceNodes,
                VX_CurrentSurface& surface) {
  const VX_NodeArray& nodes = *mesh.nodes;
  // Null marks a node off the surface; the other pointers refer into surfaceNodes, which must not
  // change while they are in use.
  std::vector<const Point*> normals(static_cast<size_t>(nodes.Count()), nullptr);
  for (int i = 0; i < nodes.Count(); ++i) {
    const auto at = surfaceNodes.find({nodes[i].x, nodes[i].y, nodes[i].z});
    if (at != surfaceNodes.end()) normals[static_cast<size_t>(i)] = &at->second;
  }
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int e = 0; e < solids.Count(); ++e) {
    const int index = solid_material_index(solids, solids[e]);
    if (index < 0) continue;
    const VX_MagneticSolidProperty& material = *(*current_properties->solids)[index];
    if (!material.conductivity && !(material.solidFlags & current_flag)) continue;
    const VX_SolidRef solid(e, &mesh);
    const int count = solid.Type()->num_nodes;
    // The touching nodes are kept as bits of a 32-bit mask, so a local node number above 31 would
    // not fit.
    VX_CHECK(count <= 32);
    Point centre{0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k) {
      const VX_Node* p = solid.Node(k);
      centre[0] += p->x / count, centre[1] += p->y / count, centre[2] += p->z / count;
    }
    uint32_t touching = 0;
    double offset = 0.0;
    for (int k = 0; k < count; ++k) {
      const Point* n = normals[static_cast<size_t>(solid.NodeIndex(k))];
      if (!n) continue;
      touching |= 1u << k;
      const VX_Node* p = solid.Node(k);
      // Only the sign of this sum matters, so the normals need no scaling. With four nodes at z =
      // 0, normals (0, 0, 1) and the centre at z = -0.5, it is -2: the solid lies behind the
      // surface and is kept for side 1.
      offset += (centre[0] - p->x) * (*n)[0] + (centre[1] - p->y) * (*n)[1] +
                (centre[2] - p->z) * (*n)[2];
    }
    if (touching == 0 || offset == 0.0) continue;
    const bool behind = offset < 0.0;
    if (behind != (surface.side == 1)) continue;
    // w rises towards the surface, so its gradient follows the normals in a solid behind them and
    // opposes them in one in front. The sign turns both into current along the normals.
    surface.layer.push_back({e, touching, behind ? 1.0 : -1.0});
  }
}

// The integral of J . grad w over a layer element, w the sum of the shape functions of
// the element's nodes on the surface, by the element's rule: the element's share of
// the current that crosses the surface from the element's side.
double layer_current(const VX_MetricSolidRef& element, uint32_t touching, const VX_PostField& field,
                     const VX_FieldSources* sources) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  const int nodes = element.Type()->num_nodes;
  VX_RuleCurrents currents(element, field, sources);
  double current = 0.0;
  for (int p = 0; p < currents.Count(); ++p) {
    if (!currents.MoveTo(p)) continue;
    metric.Evaluate(currents.xi, currents.eta, currents.zeta);
    double J[3];
    currents.J(J);
    metric.ComputeGlobalGradients();
    const double* g = metric.global_gradients.get();
    double grad[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < nodes; ++k) {
      // Adds the shape function gradients of the marked nodes alone. If w rises from 0 to 1 across
      // a 1 m cube and J is 2 A/m2 along that rise, J . grad w is 2 everywhere and the integral
      // gives 2 A.
      if (!(touching >> k & 1u)) continue;
      for (int d = 0; d < 3; ++d) grad[d] += g[3 * k + d];
    }
    current += currents.Weight(p) * metric.Determinant() *
               (J[0] * grad[0] + J[1] * grad[1] + J[2] * grad[2]);
  }
  return current;
}

}  // namespace

void set_current_surfaces(const VX_MeshSet& meshSet) {
  if (!current_surfaces) return;
  const VX_Mesh* mesh = meshSet.OwnMesh();
  for (VX_CurrentSurface& surface : current_surfaces->surfaces) {
    // Both lists are appended to below, so a repeated call would count facets and elements twice
    // without this.
    surface.facets.clear();
    surface.layer.clear();
    // Called even without an own mesh, since it gathers from all processes.
    const std::map<Point, Point> nodes = surface_nodes(mesh, surface);
    if (mesh) find_layer(*mesh, nodes, surface);
  }
}

void print_current_fluxes(FILE* output, const VX_PostField& field, const VX_FieldSources* sources) {
  VX_CHECK(current_surfaces);
  VX_CurrentSurfaces& record = *current_surfaces;
  const size_t count = record.surfaces.size();
  std::vector<double> local(count, 0.0);
  const VX_Mesh* mesh = field.meshSet->OwnMesh();
  if (mesh) {
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    for (size_t k = 0; k < count; ++k) {
      for (const VX_CurrentSurface::LayerElement& layer : record.surfaces[k].layer) {
        element.index = layer.element;
        // The metric describes the previous element until it is bound again, so this must follow
        // each change of index.
        element.BindMetric();
        local[k] += layer.sign * layer_current(element, layer.nodes, field, sources);
      }
    }
  }
  const std::vector<double> all = mpi_allgather_doubles(local);
  std::fill(record.fluxes.begin(), record.fluxes.end(), 0.0);
  // The gathered list holds one block of count values per rank: with 3 surfaces, all[4] is surface
  // 1 of rank 1. The test for count > 0 stops a step of 0 from looping for ever.
  for (size_t r = 0; count > 0 && r + count <= all.size(); r += count) {
    for (size_t k = 0; k < count; ++k) record.fluxes[k] += all[r + k];
  }
  // A null output skips just the table; the gather and the stored fluxes are done by then.
  if (!output) return;
  std::fputs(
      "******  Current fluxes Through surfaces  "
      "********************************************************\n",
      output);
  std::fputs("       Surface Mat_id         Current flux (A)            \n", output);
  for (size_t k = 0; k < count; ++k) {
    std::fprintf(output, "           %4d  :           %12.5e\n", record.surfaces[k].material,
                 record.fluxes[k]);
  }
  std::fputs("\n\n", output);
  std::fflush(output);
}
