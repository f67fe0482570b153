#include "postfile/results/VX_MagneticResult.h"

#include <cmath>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/cards/VX_PlaneSurfaces.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/gen/VX_Geometry.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_ResultWriter.h"

namespace {

double norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// B at the centre of the element under the MAGNETIC switch for the element block, from
// the solved field there (unused with MAGNETIC 2).
void element_B(const VX_PostField& field, const VX_MetricSolidRef& element, const double* solved,
               double time, int magnetic, double* B) {
  double coils[3];
  if (magnetic == 2) {
    B_source_at_element_center(field.coils, time, element, B, CoilSelection::all, field.meshSet);
    return;
  }
  for (int m = 0; m < 3; ++m) B[m] = solved[m];
  if (magnetic == 1) {
    if (potential_region(element.Element()) == 0) return;
    B_source_at_element_center(field.coils, time, element, coils, CoilSelection::sameRegion,
                               field.meshSet);
    for (int m = 0; m < 3; ++m) B[m] += coils[m];
  } else {
    B_source_at_element_center(field.coils, time, element, coils, CoilSelection::otherRegions,
                               field.meshSet);
    for (int m = 0; m < 3; ++m) B[m] -= coils[m];
  }
}

// B at local node k of the element under the MAGNETIC switch for the node block, from
// the solved field there (unused with MAGNETIC 2).
void node_B(const VX_PostField& field, const VX_MetricSolidRef& element, int k,
            const double* solved, double time, int magnetic, double* B) {
  const int region = potential_region(element.Element());
  const int node = element.NodeIndex(k);
  double coils[3];
  if (magnetic == 2) {
    B_source_at_node(field.coils, time, node, region, B, CoilSelection::all, field.meshSet);
    return;
  }
  for (int m = 0; m < 3; ++m) B[m] = solved[m];
  if (magnetic == 1 && region != 0) {
    B_source_at_node(field.coils, time, node, region, coils, CoilSelection::sameRegion,
                     field.meshSet);
    for (int m = 0; m < 3; ++m) B[m] += coils[m];
  } else if (magnetic == -1) {
    B_source_at_node(field.coils, time, node, region, coils, CoilSelection::otherRegions,
                     field.meshSet);
    for (int m = 0; m < 3; ++m) B[m] -= coils[m];
  }
}

// Keeps only the normal component of B at a node on a tangential-field plane.
void project_on_ht0_planes(const VX_Node& node, double* B, const VX_GeometrySettings& geometry) {
  if (!(node.boundaryFlags & VX_Node::OnHt0Plane)) return;
  if (!run_boundaries || !run_boundaries->ht0Planes) return;
  const VX_Ht0Surfaces& planes = *run_boundaries->ht0Planes;
  const VX_3dPoint p{node.x, node.y, node.z};
  for (int k = 0; k < planes.Count(); ++k) {
    const VX_PlaneSurface& plane = planes[k];
    if (plane.DistanceTo(&p) >= geometry.distanceJudge) continue;
    const VX_3dVector& n = *plane.Normal();
    const double s = n.x * B[0] + n.y * B[1] + n.z * B[2];
    B[0] = s * n.x, B[1] = s * n.y, B[2] = s * n.z;
  }
}

// FLUX of two-dimensional geometry: the value of the last unfixed edge through each
// node, the coils' source line integral added outside the total-potential edges.
void fill_flux(const VX_PostField& field, const VX_Mesh& mesh, std::vector<double>& flux) {
  const VX_EdgeElementArray& edges = *mesh.edges;
  for (int e = 0; e < edges.Count(); ++e) {
    const VX_EdgeElement& edge = edges[e];
    if (edge.flags & VX_EdgeElement::OnBn0Plane) continue;
    double a = edge_field_value(field.field.accessors[0], VX_ItemRef{e, &mesh}, false, nullptr);
    if (!(edge.flags & VX_EdgeElement::TotalPotential) && field.coils)
      a += field.coils->SourceAOnEdge(mesh, e);
    flux[static_cast<size_t>(edge.startNode)] = a;
    flux[static_cast<size_t>(edge.endNode)] = a;
  }
}

// The nodes of the infinite elements' output layers: the solved field of the elements
// there (the layers lie in air, outside every coil's region).
void write_layer_values(const VX_PostField& field, FILE* stream) {
  VX_InfiniteElementBase* boundary = own_infinite_boundary(run_boundaries.get());
  const std::vector<VX_PotentialField::Entry>& entries = field.field.accessors[0].entries;
  if (!boundary || !boundary->HasLayerValues() || process_rank < 0 ||
      static_cast<size_t>(process_rank) >= entries.size())
    return;
  const VX_PotentialField::Entry* own = &entries[static_cast<size_t>(process_rank)];
  if (!own->potentials || !own->block) return;
  const size_t n = static_cast<size_t>(boundary->NumOutputNodes());
  std::vector<double> x(n, 0.0), y(n, 0.0), z(n, 0.0), fifth(n, 0.0);
  std::vector<int> counts(n, 0);
  boundary->AddLayerFields(*own->potentials, *own->block, x.data(), y.data(), z.data(),
                           counts.data(), 0);
  boundary->WriteOutputValues(stream, post_file_type.get(), 0, x.data(), y.data(), z.data(),
                              counts.data(), fifth.data(), 0);
}

}  // namespace

void output_magnetic_file(const VX_PostField& field, VX_OwnEdgeValues& ownEdgeValues, FILE* stream,
                          int step, double time, VX_MeshSet* meshSet, int magnetic,
                          const VX_GeometrySettings& tolerance, const PostFileOut& out) {
  VX_CHECK(meshSet && post_file_type);
  VX_CHECK(magnetic == 1 || magnetic == -1 || magnetic == 2);
  const int geometry = model_geometry_kind();
  const bool twoDimensional = geometry == 1 || geometry == 2;
  VX_ResultWriter writer(stream, step, time,
                         twoDimensional ? post_results::bmag_two_dimensional : post_results::bmag,
                         post_file_type.get(), out);
  VX_Mesh* mesh = meshSet->OwnMesh();
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);

  // One pass over the elements gives both blocks: each element is bound and its edge
  // values gathered once, for the B at its centre (written at once) and at its nodes
  // (summed for the node block written after).
  const bool elementsOut = writer.BeginElements();
  const bool nodesOut = out.node_out != 0;
  const int nodes = mesh && nodesOut ? mesh->nodes->Count() : 0;
  std::vector<double> flux;
  if (nodesOut && twoDimensional && mesh) {
    flux.assign(static_cast<size_t>(nodes), 0.0);
    fill_flux(field, *mesh, flux);
  }
  VX_NodeAverages averages(nodes, 0);
  if (mesh && (elementsOut || nodesOut)) {
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_MetricSolidRef element(0, mesh, &metric);
    double values[4];
    double edgeValues[kMaxSolidEdges];
    // The solved B at the type's reference points: the centre, then the nodes.
    double solved[kMaxSolidNodes + 1][3] = {};
    VX_TypePoints typePoints;
    for (int k = 0; k < solids.Count(); ++k) {
      const VX_SolidElement& solid = solids[k];
      if (!post_output_selected(solids, solid)) continue;
      element.index = k;
      element.BindMetric();
      const VX_SolidElementType* type = element.Type();
      const VX_ReferencePoint* points = typePoints.Of(type);
      if (magnetic != 2) {
        field.EdgeValues(element, ownEdgeValues.Get(), edgeValues);
        const int first = elementsOut ? 0 : 1;
        const int last = nodesOut ? type->num_nodes : 0;
        VX_CHECK(type->num_nodes <= kMaxSolidNodes);
        B_at_reference_points(element, points + first, last + 1 - first, edgeValues,
                              solved + first);
      }
      if (elementsOut) {
        element_B(field, element, solved[0], time, magnetic, values);
        values[3] = norm(values);
        rotate_to_global(*mesh, values);
        writer.Element(solid.id, values, type->num_nodes);
      }
      if (!nodesOut) continue;
      for (int n = 0; n < type->num_nodes; ++n) {
        node_B(field, element, n, solved[n + 1], time, magnetic, values);
        averages.Add(element.NodeIndex(n), values);
      }
    }
  }
  if (elementsOut) writer.EndElements();

  if (nodesOut) {
    averages.ShareOverDomains(*meshSet);
    writer.BeginNodes();
    double values[5];
    for (int i = 0; i < nodes; ++i) {
      if (!averages.Mean(i, values)) continue;
      const VX_Node& node = (*mesh->nodes)[i];
      project_on_ht0_planes(node, values, tolerance);
      values[3] = norm(values);
      if (twoDimensional) values[4] = flux[static_cast<size_t>(i)];
      rotate_to_global(*mesh, values);
      writer.Node(node.id, values);
    }
    if (magnetic != 2) write_layer_values(field, stream);
    writer.EndNodes();
  }
  writer.Finish();
}
