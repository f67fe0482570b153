/*
 * Writes forces, magnetization, electric field and node displacements as result files. Each output
 * builds its own VX_ResultWriter, fills the blocks it has, elements before nodes, and ends with
 * Finish. The force outputs take finished vectors from their force objects, scale them and drop
 * zero vectors, sharing the two helpers for solids and nodes. Magnetization and electric field are
 * evaluated here from the field, solid by solid, through a metric that is bound anew for each.
 * Displacements are differences of two node positions and have a node block only.
 */
#include "postfile/results/VX_ForceResult.h"

#include <cmath>

#include "basic/VX_AnalysisType.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_JxBForce.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "postfile/results/VX_ResultWriter.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/coil/VX_COIL.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_Motion.h"

namespace {

// (F, |F|) of a force vector scaled by `scale`; false for a vector of norm 0.
bool force_values(const double* F, double scale, double* values) {
  // The test is made on the unscaled vector and drops exact zeros only. The length is scaled along
  // with the components, which needs a positive scale: (3, 4, 0) with scale 0.5 gives 1.5, 2, 0
  // and 2.5.
  const double norm = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
  if (norm == 0.0) return false;
  for (int k = 0; k < 3; ++k) values[k] = F[k] * scale;
  values[3] = norm * scale;
  return true;
}

// The element lines of the solids of the mesh that `take` accepts (their material index
// given), from their force vectors: zero vectors skipped, densities F / V with density 2,
// the vector turned by the mesh's motion when `rotated`.
template <class Take>
void write_solid_forces(VX_ResultWriter& writer, const VX_Mesh& mesh,
                        const std::vector<double>& forces, int density, bool rotated, Take take) {
  const VX_SolidElementArray& solids = *mesh.solids;
  double values[4];
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    if (!post_output_selected(solids, solid) || !take(solid_material_index(solids, solid)))
      continue;
    const double scale = density == 2 ? 1.0 / solid.volume : 1.0;
    // The forces hold three numbers for each solid of the array, including those left out above,
    // so the offset comes from e and not from a count of written lines: solid 4 starts at 12.
    if (!force_values(&forces[3 * static_cast<size_t>(e)], scale, values)) continue;
    // Turning after the scaling is fine, as the length in values[3] does not change under a
    // rotation.
    if (rotated) rotate_to_global(mesh, values);
    writer.Element(solid.id, values, VX_SolidElementType::Registry(solid.typeIndex)->num_nodes);
  }
}

// The node block of the node forces of the mesh as they are; zero vectors skipped.
void write_node_forces(VX_ResultWriter& writer, const VX_Mesh* mesh,
                       const std::vector<double>& forces) {
  if (!writer.BeginNodes()) return;
  double values[4];
  // A null mesh ends the loop at once and leaves an empty block, which is still closed below.
  for (int i = 0; mesh && i < mesh->nodes->Count(); ++i) {
    if (!force_values(&forces[3 * static_cast<size_t>(i)], 1.0, values)) continue;
    writer.Node((*mesh->nodes)[i].id, values);
  }
  writer.EndNodes();
}

}  // namespace

void output_force_file(const VX_NodalForce& forces, FILE* stream, int step, double time,
                       int density, const PostFileOut& out) {
  VX_ResultWriter writer(stream, step, time, post_results::nfor, post_file_type.get(), out);
  const VX_Mesh* mesh = forces.Mesh();
  double values[4];
  if (writer.BeginElements()) {
    if (mesh) {
      write_solid_forces(writer, *mesh, forces.forces_to_v_elements, density, false,
                         [](int) { return true; });
    }
    const std::vector<double>& areas = forces.FacetAreas();
    // Without facet areas there is no facet part. Facets are then matched with their forces by
    // counting, so this loop has to run through them in array order.
    if (mesh && !areas.empty() && current_properties && current_properties->faces) {
      const VX_FaceElementArray& facets = *mesh->facets;
      size_t k = 0;
      for (int f = 0; f < facets.Count(); ++f) {
        int index = -1;
        const VX_FaceProperty* material =
            face_material(facets, facets[f], *current_properties->faces, &index);
        if (!material || !material->IsThinConductor()) continue;
        // Two numberings meet here: forces are counted over the thin-conductor facets, areas over
        // all facets. If facets 2, 5 and 9 are thin conductors, the force of facet 9 starts at 6.
        // The counter must move on before the mark is tested, since unmarked facets have a force
        // entry as well.
        const double* F = &forces.forces_in_thin_conductor_elements[3 * k++];
        if (!(material->flags & 1)) continue;
        const double volume = areas[static_cast<size_t>(f)] * material->Thickness();
        // For density 2 the force is divided by area times thickness: a force of 6 on area 4 with
        // thickness 0.5 becomes 3.
        if (!force_values(F, density == 2 ? 1.0 / volume : 1.0, values)) continue;
        writer.Element(facets[f].id, values, VX_FaceRef(f, mesh).Type()->num_nodes);
      }
    }
    writer.EndElements();
  }
  write_node_forces(writer, mesh, forces.nodal_forces);
  writer.Finish(false);
}

void output_magnetization_file(const VX_PostField& field, FILE* stream, int step, double time,
                               int option, const PostFileOut& out) {
  VX_ResultWriter writer(stream, step, time, post_results::magnet, post_file_type.get(), out);
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  if (writer.BeginElements()) {
    if (mesh) {
      const VX_SolidElementArray& solids = *mesh->solids;
      VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
      VX_MetricSolidRef element(0, mesh, &metric);
      constexpr double mu0 = 1.2566370614359173e-6;
      for (int e = 0; e < solids.Count(); ++e) {
        const VX_SolidElement& solid = solids[e];
        const VX_MagneticSolidProperty* material = solid_material(solids, solid);
        // Magnets of relative permeability 1 are not magnetic, yet their M is wanted.
        if (!material || !material->model || !post_output_selected(solids, solid)) continue;
        // A material without the magnetic flag is still taken when its sourceKind is 2, which
        // keeps the magnets just mentioned.
        if ((material->solidFlags & magnetic_flag) == 0 && material->sourceKind != 2) continue;
        element.index = e;
        element.BindMetric();
        const double* centre = element.Type()->centre;
        double B[3], H[3] = {0.0, 0.0, 0.0}, w = 0.0, values[4];
        field.B_at_a_local_point(element, centre[0], centre[1], centre[2], B);
        VX_ElementPoint point;
        point.element = &element;
        point.xi = centre[0];
        point.eta = centre[1];
        point.zeta = centre[2];
        material->model->GetHEnergy(B, point, H, w);
        for (int k = 0; k < 3; ++k) {
          // Option 1 gives B - mu0 H, the magnetization times mu0 in tesla: B = 1.2 T with H =
          // -100000 A/m gives about 1.326 T. Option -1 gives H itself. Any other option still
          // writes a line for the solid, filled with zeros.
          values[k] = option == 1 ? B[k] - mu0 * H[k] : option == -1 ? H[k] : 0.0;
        }
        values[3] =
            std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
        rotate_to_global(*mesh, values);
        writer.Element(solid.id, values, element.Type()->num_nodes);
      }
    }
    writer.EndElements();
  }
  writer.Finish();
}

void output_force_J_B_file(const VX_JxBForce& forces, FILE* stream, int step, double time,
                           int density, const PostFileOut& out) {
  VX_ResultWriter writer(stream, step, time, post_results::lfor, post_file_type.get(), out);
  const VX_Mesh* mesh = forces.Mesh();
  double values[4];
  if (writer.BeginElements()) {
    if (mesh) {
      // Two things differ from output_force_file: solids are taken only if their material carries
      // current for the force object, and their vectors are turned by the mesh's motion.
      write_solid_forces(writer, *mesh, forces.forces_to_v_elements, density, true,
                         [&forces](int k) { return forces.Carries(k); });
    }
    const std::vector<int>& thin = forces.ThinFacets();
    // The list names its facets directly, so k leads to the force and f to the area, and no
    // counting over other facets is needed. A non-empty list requires a mesh and loaded face
    // properties, as both are used untested.
    for (size_t k = 0; k < thin.size(); ++k) {
      const int f = thin[k];
      const VX_FaceElementArray& facets = *mesh->facets;
      int index = -1;
      const VX_FaceProperty* material =
          face_material(facets, facets[f], *current_properties->faces, &index);
      const double volume = forces.FacetAreas()[static_cast<size_t>(f)] * material->Thickness();
      if (!force_values(&forces.forces_in_thin_conductor_elements[3 * k],
                        density == 2 ? 1.0 / volume : 1.0, values))
        continue;
      writer.Element(facets[f].id, values, VX_FaceRef(f, mesh).Type()->num_nodes);
    }
    writer.EndElements();
  }
  write_node_forces(writer, mesh, forces.nodal_forces);
  writer.Finish();
}

void output_electric_file(const VX_PostField& field, FILE* stream, int step, double time,
                          const PostFileOut& out) {
  VX_ResultWriter writer(stream, step, time, post_results::elec, post_file_type.get(), out);
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  // visit(element) for every marked solid of the own mesh, its metric bound.
  const auto each_marked_solid = [&](auto visit) {
    // Returning here instead of testing at the callers lets a process without a mesh go on to the
    // shared averaging below.
    if (!mesh) return;
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_MetricSolidRef element(0, mesh, &metric);
    for (int e = 0; e < solids.Count(); ++e) {
      if (!post_output_selected(solids, solids[e])) continue;
      element.index = e;
      element.BindMetric();
      visit(element);
    }
  };
  if (writer.BeginElements()) {
    each_marked_solid([&](const VX_MetricSolidRef& element) {
      const double* c = element.Type()->centre;
      double values[4];
      E_in_a_v_element(element, c[0], c[1], c[2], field, values);
      values[3] = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
      writer.Element(element.Element().id, values, element.Type()->num_nodes);
    });
    writer.EndElements();
  }
  if (out.node_out) {
    VX_NodeAverages averages(mesh ? mesh->nodes->Count() : 0, 0);
    each_marked_solid([&](const VX_MetricSolidRef& element) {
      const VX_SolidElementType* type = element.Type();
      for (int n = 0; n < type->num_nodes; ++n) {
        const double* at = type->NodeCoordinates(n);
        double E[3];
        // There is no result to test, so each marked solid at a node counts in its mean, even
        // where its field is zero.
        E_in_a_v_element(element, at[0], at[1], at[2], field, E);
        averages.Add(element.NodeIndex(n), E);
      }
    });
    // The averages are partial until the domains have exchanged them, so this has to come before
    // the node block is written.
    if (field.meshSet) averages.ShareOverDomains(*field.meshSet);
    if (writer.BeginNodes()) {
      if (mesh) averages.Write(writer, *mesh, false);
      writer.EndNodes();
    }
  }
  writer.Finish();
}

void output_disp_file(FILE* stream, int step, double time, const VX_MeshSet& meshSet,
                      const PostFileOut& out, const VX_AnalysisType& type,
                      const VX_FieldSources* sources) {
  VX_ResultWriter writer(stream, step, time, post_results::disp, post_file_type.get(), out);
  // The result is not tested, so the loops below run whatever it is.
  writer.BeginNodes();
  // The two sources of displacement exclude each other: if a motion option is set, the deformed
  // mesh is not looked at, even with displacement3 equal to 1.
  if (type.displacement1 == 1 || type.displacement2 == 1) {
    for (int m = 0; m < meshSet.DomainCount(); ++m) {
      const VX_Mesh* mesh = meshSet.Mesh(m);
      const MOTION* motion = mesh && mesh->nodes ? mesh_motion(mesh->motionIndex) : nullptr;
      // Meshes without a motion get no lines, rather than lines of zeros.
      if (!motion) continue;
      const VX_NodeArray& nodes = *mesh->nodes;
      for (int i = 0; i < nodes.Count(); ++i) {
        const VX_3dPoint p{nodes[i].x, nodes[i].y, nodes[i].z};
        // The motion is applied to a copy, so the mesh keeps its stored coordinates. A quarter
        // turn about z takes (1, 0, 0) to (0, 1, 0) and yields the displacement (-1, 1, 0).
        VX_3dPoint moved = p;
        move_point(&moved, motion);
        const double d[3] = {moved.x - p.x, moved.y - p.y, moved.z - p.z};
        writer.Node(nodes[i].id, d);
      }
    }
  } else if (deformed_mesh && type.displacement3 == 1) {
    const VX_DeformedMesh& deformation = *deformed_mesh;
    for (size_t k = 0; k < deformation.nodes.size(); ++k) {
      const VX_Node& node = *deformation.nodes[k];
      // Here the nodes already stand at their deformed place, so the old position is what has to
      // be looked up, by the same k as the node. A node now at x = 1.02 that began at 1.00 gives
      // 0.02.
      const VX_3dPoint p0 = undeformed_position(deformation, k);
      const double d[3] = {node.x - p0.x, node.y - p0.y, node.z - p0.z};
      writer.Node(node.id, d);
    }
  }
  // Moving coils: their display-mesh nodes follow, as the post geometry numbers them.
  if (type.displacement1 == 1 && sources) {
    // These lines go straight to the stream and not through the writer, so the call has to stay
    // before EndNodes, while the node block is open.
    write_coil_display_displacements(*sources, stream, post_file_type.get(), &meshSet);
  }
  writer.EndNodes();
  writer.Finish();
}
